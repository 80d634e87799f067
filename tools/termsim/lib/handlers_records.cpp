// Attendance records: the count information.
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

#include <algorithm>

namespace mirelo::termsim {

namespace {

using link::Command;

void putCount(QByteArray& out, std::size_t v) {
    const auto c = static_cast<std::uint32_t>(std::min<std::size_t>(v, 0xFFFFFF));
    out.append(static_cast<char>(c >> 16));
    out.append(static_cast<char>((c >> 8) & 0xFF));
    out.append(static_cast<char>(c & 0xFF));
}

// Six 24-bit big-endian counts: users, fingerprints, passwords, cards, all records, new records.
HandlerResult readCounts(TerminalState& s, const CommandRequest&) {
    QByteArray d;
    d.reserve(18);
    putCount(d, s.users);
    putCount(d, s.fingerprints);
    putCount(d, s.passwords);
    putCount(d, s.cards);
    putCount(d, s.records.size());
    putCount(d, s.newRecordCount());
    return HandlerResult::ok(d);
}

} // namespace

void addRecordHandlers(HandlerRegistry& r) {
    r.add(static_cast<std::uint8_t>(Command::ReadRecordCounts), readCounts);
}

} // namespace mirelo::termsim
