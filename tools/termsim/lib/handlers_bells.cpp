// Bell slots, door time periods and access groups. A model without the feature refuses the
// command, as the console's model rule expects: bells need "RK-A", "RK-B" or "RK-C" in the
// model name, periods and groups "RK-B" or "RK-C".
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

namespace mirelo::termsim {

namespace {

using link::Command;

constexpr std::uint8_t code(Command c) {
    return static_cast<std::uint8_t>(c);
}

// Models with door control also count as having bells, through hasBells.
bool hasDoorControl(const TerminalState& s) {
    return s.model.contains(QLatin1String("RK-B")) || s.model.contains(QLatin1String("RK-C"));
}

bool hasBells(const TerminalState& s) {
    return s.model.contains(QLatin1String("RK-A")) || hasDoorControl(s);
}

// Reads byte i as an unsigned value 0 to 255; the handlers read fixed offsets, so the request must
// hold every byte they touch.
std::uint8_t byteAt(const CommandRequest& req, int i) {
    return static_cast<std::uint8_t>(req.data[i]);
}

HandlerResult writeBell(TerminalState& s, const CommandRequest& req) {
    // Slots are numbered from 1 on the wire, so slot 0 is refused and slot n lands in bells[n -
    // 1].
    const int slot = byteAt(req, 0);
    // Only hour and minute are range-checked; the third byte is stored as given.
    const SimBell bell{byteAt(req, 1), byteAt(req, 2), byteAt(req, 3)};
    if (!hasBells(s) || slot < 1 || slot > static_cast<int>(s.bells.size()) || bell.hour > 23 ||
        bell.minute > 59)
        return HandlerResult::failed();
    s.bells[slot - 1] = bell;
    return HandlerResult::changed();
}

HandlerResult writeDoorPeriod(TerminalState& s, const CommandRequest& req) {
    const int period = byteAt(req, 0);
    if (!hasDoorControl(s) || period < 1 || period > static_cast<int>(s.doorPeriods.size()))
        return HandlerResult::failed();
    // 28 bytes form 14 hour/minute pairs: even offsets are hours up to 23, odd offsets minutes up
    // to 59. A minute of 60 at i = 1 fails. The check runs before anything is stored, so a bad
    // pair leaves the stored period untouched.
    std::array<std::uint8_t, 28> days{};
    for (int i = 0; i < 28; ++i) {
        days[i] = byteAt(req, 1 + i);
        if (days[i] > (i % 2 == 0 ? 23 : 59))
            return HandlerResult::failed();
    }
    s.doorPeriods[period - 1] = days;
    return HandlerResult::changed();
}

HandlerResult writeGroup(TerminalState& s, const CommandRequest& req) {
    const int group = byteAt(req, 0);
    // Only groups 2 to 16 are writable; group 2 is stored at doorGroups[0].
    if (!hasDoorControl(s) || group < 2 || group > 16)
        return HandlerResult::failed();
    std::array<std::uint8_t, 4> periods{};
    for (int i = 0; i < 4; ++i) {
        periods[i] = byteAt(req, 1 + i);
        // Each of the four entries names a period from 1 to the number of period slots, or 0,
        // which passes the check.
        if (periods[i] > s.doorPeriods.size())
            return HandlerResult::failed();
    }
    s.doorGroups[group - 2] = periods;
    return HandlerResult::changed();
}

} // namespace

void addBellHandlers(HandlerRegistry& r) {
    r.add(code(Command::WriteBell), writeBell);
    r.add(code(Command::WriteDoorPeriods), writeDoorPeriod);
    r.add(code(Command::WriteGroup), writeGroup);
}

} // namespace mirelo::termsim
