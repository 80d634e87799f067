// Terminal messages (0x56 to 0x59) for models whose name contains "RK-B" or "RK-C": 50 slots,
// an added message takes the first free one.
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

namespace mirelo::termsim {

namespace {

using link::Command;

constexpr std::uint8_t code(Command c) {
    return static_cast<std::uint8_t>(c);
}

// Each index entry is the first 11 bytes of a stored message.
constexpr int kEntrySize = 11;
// An added message must be exactly this many bytes; anything longer or shorter is refused.
constexpr int kMessageSize = 59;
// A delete request for this slot number clears every slot at once.
constexpr std::uint8_t kAll = 0xFF;

bool hasMessages(const TerminalState& s) {
    return s.model.contains(QLatin1String("RK-B")) || s.model.contains(QLatin1String("RK-C"));
}

// Grows the list to kMessageSlots on first use, so a fresh state has all slots empty. The slot
// number itself is not checked here, so callers test slot < kMessageSlots before calling.
QByteArray& slotOf(TerminalState& s, int slot) {
    if (s.messages.size() < static_cast<std::size_t>(kMessageSlots))
        s.messages.resize(kMessageSlots);
    return s.messages[static_cast<std::size_t>(slot)];
}

HandlerResult readIndex(TerminalState& s, const CommandRequest&) {
    if (!hasMessages(s))
        return HandlerResult::failed();
    QByteArray index;
    for (int slot = 0; slot < kMessageSlots; ++slot) {
        const QByteArray& m = slotOf(s, slot);
        // An empty slot reads as 11 bytes of 0xFF, so the index always holds kMessageSlots entries
        // of equal length.
        index += m.isEmpty() ? QByteArray(kEntrySize, '\xFF') : m.left(kEntrySize);
    }
    return HandlerResult::ok(index);
}

HandlerResult readMessage(TerminalState& s, const CommandRequest& req) {
    const int slot = static_cast<std::uint8_t>(req.data.at(0));
    // The range test comes before slotOf, so an out-of-range slot never reaches the indexing.
    if (!hasMessages(s) || slot >= kMessageSlots || slotOf(s, slot).isEmpty())
        return HandlerResult::failed();
    return HandlerResult::ok(slotOf(s, slot));
}

HandlerResult addMessage(TerminalState& s, const CommandRequest& req) {
    if (!hasMessages(s) || req.data.size() != kMessageSize)
        return HandlerResult::failed();
    // Scans from slot 0, so after slot 3 is deleted the next added message fills slot 3 again.
    for (int slot = 0; slot < kMessageSlots; ++slot) {
        if (slotOf(s, slot).isEmpty()) {
            slotOf(s, slot) = req.data;
            return HandlerResult::changed();
        }
    }
    return HandlerResult::failed(); // every slot is taken
}

HandlerResult deleteMessages(TerminalState& s, const CommandRequest& req) {
    const int slot = static_cast<std::uint8_t>(req.data.at(0));
    if (!hasMessages(s))
        return HandlerResult::failed();
    if (slot == kAll) {
        // assign also restores the list to exactly kMessageSlots entries.
        s.messages.assign(kMessageSlots, QByteArray());
        return HandlerResult::changed();
    }
    if (slot >= kMessageSlots || slotOf(s, slot).isEmpty())
        return HandlerResult::failed();
    slotOf(s, slot).clear();
    return HandlerResult::changed();
}

} // namespace

void addMessageHandlers(HandlerRegistry& r) {
    r.add(code(Command::ReadMessageIndex), readIndex);
    r.add(code(Command::ReadMessage), readMessage);
    r.add(code(Command::AddMessage), addMessage);
    r.add(code(Command::DeleteMessages), deleteMessages);
}

} // namespace mirelo::termsim
