// Attendance records: counts, reads in batches, acknowledging and clearing, writing one back.
#include "link/command_codes.h"
#include "termsim/lib/command_handler.h"

#include <algorithm>

namespace mirelo::termsim {

namespace {

using link::Command;

constexpr int kMaxBatch = 25;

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

// 0x40: mode, count. Mode 1 starts at the first of all records, 2 at the first new one, 0 goes
// on after the last batch, 0x10 sends the last batch again. The reply holds the number of
// records sent (up to the count asked for, fewer at the end) and the records.
HandlerResult readRecords(TerminalState& s, const CommandRequest& req) {
    const auto mode = static_cast<std::uint8_t>(req.data[0]);
    const int count = static_cast<std::uint8_t>(req.data[1]);
    if (count < 1 || count > kMaxBatch)
        return HandlerResult::failed();
    const std::size_t size = s.records.size();
    std::size_t start = 0;
    std::size_t n = 0;
    switch (mode) {
    case 0x01:
        start = 0;
        break;
    case 0x02:
        start = s.newRecordIndex;
        break;
    case 0x00:
        start = s.readCursor;
        break;
    case 0x10:
        start = s.lastBatchStart;
        n = s.lastBatchCount;
        break;
    default:
        return HandlerResult::failed();
    }
    start = std::min(start, size);
    if (mode != 0x10)
        n = static_cast<std::size_t>(count);
    n = std::min(n, size - start);

    QByteArray d;
    d.reserve(1 + static_cast<qsizetype>(n) * kRecordSize);
    d.append(static_cast<char>(n));
    for (std::size_t k = 0; k < n; ++k)
        d.append(encodeRecord(s.records[start + k]));
    s.lastBatchStart = start;
    s.lastBatchCount = n;
    s.readCursor = start + n;
    return HandlerResult::ok(d);
}

// 0x4E: mode 0 clears every record; mode 2 with a count marks that many new records collected;
// mode 1 (sent for a count of 0) changes nothing.
HandlerResult clearRecords(TerminalState& s, const CommandRequest& req) {
    const auto mode = static_cast<std::uint8_t>(req.data[0]);
    const std::size_t count =
        (static_cast<std::size_t>(static_cast<std::uint8_t>(req.data[1])) << 16) |
        (static_cast<std::size_t>(static_cast<std::uint8_t>(req.data[2])) << 8) |
        static_cast<std::uint8_t>(req.data[3]);
    switch (mode) {
    case 0x00:
        s.records.clear();
        s.newRecordIndex = 0;
        s.readCursor = s.lastBatchStart = s.lastBatchCount = 0;
        return HandlerResult::changed();
    case 0x01:
        return HandlerResult::ok();
    case 0x02:
        s.newRecordIndex = std::min(s.records.size(), s.newRecordIndex + count);
        return HandlerResult::changed();
    default:
        return HandlerResult::failed();
    }
}

// 0x41: one record appended, as a punch the terminal had taken itself.
HandlerResult writeRecord(TerminalState& s, const CommandRequest& req) {
    const auto r = decodeRecord(req.data);
    if (!r)
        return HandlerResult::failed();
    s.records.push_back(*r);
    return HandlerResult::changed();
}

SimRecord randomPunch(std::uint32_t users, const QDateTime& at, QRandomGenerator& rng) {
    SimRecord r;
    r.userId = 1 + rng.bounded(users > 0 ? users : 100u);
    r.seconds = recordSecondsOf(at);
    static const std::uint8_t flags[] = {1, 1, 1, 2, 4, 8, 9};
    r.verifyFlag = flags[rng.bounded(static_cast<quint32>(std::size(flags)))];
    r.status = static_cast<std::uint8_t>(rng.bounded(2u));
    return r;
}

} // namespace

void seedRecords(TerminalState& s, int count, const QDateTime& until, quint32 seed) {
    QRandomGenerator rng(seed);
    s.records.reserve(s.records.size() + static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        s.records.push_back(randomPunch(s.users, until.addSecs(-60LL * (count - 1 - i)), rng));
}

void addRandomPunch(TerminalState& s, const QDateTime& now, QRandomGenerator& rng) {
    s.records.push_back(randomPunch(s.users, now, rng));
}

void addRecordHandlers(HandlerRegistry& r) {
    r.add(static_cast<std::uint8_t>(Command::ReadRecordCounts), readCounts);
    r.add(static_cast<std::uint8_t>(Command::ReadRecords), readRecords);
    r.add(static_cast<std::uint8_t>(Command::ClearRecords), clearRecords);
    r.add(static_cast<std::uint8_t>(Command::WriteRecord), writeRecord);
}

} // namespace mirelo::termsim
