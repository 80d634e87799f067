// Clock and control commands: model, clock, initialise, open door, clear administrators.
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

namespace mirelo::termsim {

namespace {

using link::Command;

constexpr std::uint8_t code(Command c) {
    return static_cast<std::uint8_t>(c);
}

constexpr int kModelLength = 8;

HandlerResult readModel(TerminalState& s, const CommandRequest&) {
    // Up to 8 single-byte characters, zero-padded; a longer name is cut as the terminal would.
    QByteArray name = s.model.toLatin1().left(kModelLength);
    name.append(QByteArray(kModelLength - name.size(), '\0'));
    return HandlerResult::ok(name);
}

HandlerResult setClock(TerminalState& s, const CommandRequest& req) {
    const auto b = [&](int i) { return static_cast<std::uint8_t>(req.data[i]); };
    const QDate date(2000 + b(0), b(1), b(2));
    const QTime time(b(3), b(4), b(5));
    if (!date.isValid() || !time.isValid())
        return HandlerResult::failed();
    // Kept as an offset so the terminal's clock runs on with the host's.
    const QDateTime hostLocal(req.hostNow.date(), req.hostNow.time(), Qt::UTC);
    const QDateTime wanted(date, time, Qt::UTC);
    s.clockOffsetSecs = hostLocal.secsTo(wanted);
    return HandlerResult::changed();
}

HandlerResult initialise(TerminalState& s, const CommandRequest&) {
    // Wipes the enrolled people and the punches; identity and clock stay.
    s.users = s.fingerprints = s.passwords = s.cards = s.admins = 0;
    s.records.clear();
    s.newRecordIndex = 0;
    return HandlerResult::changed();
}

HandlerResult openDoor(TerminalState& s, const CommandRequest&) {
    ++s.doorOpenings;
    return HandlerResult::changed();
}

HandlerResult clearAdmins(TerminalState& s, const CommandRequest&) {
    s.admins = 0;
    return HandlerResult::changed();
}

} // namespace

void addControlHandlers(HandlerRegistry& r) {
    r.add(code(Command::ReadModel), readModel);
    r.add(code(Command::SetClock), setClock);
    r.add(code(Command::Initialise), initialise);
    r.add(code(Command::OpenDoor), openDoor);
    r.add(code(Command::ClearAdmins), clearAdmins);
}

} // namespace mirelo::termsim
