#pragma once
// Wire layouts of the attendance record commands: counts (0x3C), read (0x40), acknowledge and
// clear (0x4E) and write one record (0x41). Pure functions, no I/O.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mirelo::commands {

// One punch as the terminal sends it (14 bytes, big-endian):
//   0  5  user number
//   5  4  time: seconds since 2000-01-02 00:00:00 on the terminal's clock
//   9  1  verification flag (1 fingerprint 1, 2 fingerprint 2, 4 password, 8 card)
//  10  1  status index (0..15 select a StatusCache entry)
//  11  3  work code
struct AttRecord {
    std::uint64_t userId = 0; // all five bytes: terminals keep the first at 0
    std::uint32_t seconds = 0;
    std::uint8_t attFlag = 0;
    std::uint8_t status = 0;
    std::uint32_t workCode = 0; // 24 bits

    bool operator==(const AttRecord&) const = default;
};

constexpr int kRecordSize = 14;
constexpr int kMaxRecordsPerRead = 25;
constexpr std::uint64_t kMaxUserId = 0xFFFFFFFFFFull; // five bytes

QByteArray encodeRecord(const AttRecord& r);
// The record at `offset`; nullopt when fewer than 14 bytes are there.
std::optional<AttRecord> decodeRecord(const QByteArray& bytes, qsizetype offset = 0);

// Record time <-> the terminal's wall-clock time. Plain calendar arithmetic: the terminal
// knows no zones, so neither direction may apply a zone or daylight-saving rule.
QDate recordDate(std::uint32_t seconds);
QTime recordTime(std::uint32_t seconds);
// The same as a date-time whose fields are the wall-clock time. It is labelled UTC only so
// that no local zone rule can move it (a spring-forward hour does exist on the terminal);
// format it, never convert it.
QDateTime recordDateTime(std::uint32_t seconds);
// Seconds since 2000-01-02 00:00:00, from the fields as they stand (milliseconds round to the
// nearest second); times outside what four bytes hold are clamped to their ends.
std::uint32_t recordSeconds(const QDate& date, const QTime& time);
std::uint32_t recordSeconds(const QDateTime& wallClock);
// "yyyy-MM-dd HH:mm:ss" of the record time, as the live grid and information lines show it.
QString recordTimeText(std::uint32_t seconds);

// Reply data of 0x3C: users, fingerprints, passwords, cards, all records, new records; each an
// unsigned 24-bit big-endian number.
struct RecordCounts {
    std::uint32_t users = 0;
    std::uint32_t fingerprints = 0;
    std::uint32_t passwords = 0;
    std::uint32_t cards = 0;
    std::uint32_t records = 0;
    std::uint32_t newRecords = 0;

    bool operator==(const RecordCounts&) const = default;
};
// Nullopt when the data holds fewer than 18 bytes.
std::optional<RecordCounts> decodeCounts(const QByteArray& data);

// Read modes of 0x40.
enum ReadMode : std::uint8_t {
    ReadContinue = 0x00, // the records after the last batch
    ReadFirstOfAll = 0x01,
    ReadFirstNew = 0x02,
    ReadAgain = 0x10, // the last batch once more
};
// Data of 0x40: mode, count (1..25).
QByteArray readRequestData(std::uint8_t mode, int count);

// Data of a 0x40 reply: byte 0 the number n of records, then n records. `records` holds what
// the data carries; `complete` is false when the data is shorter than 1 + 14·n.
struct ReadReply {
    int count = -1; // -1: no data at all
    std::vector<AttRecord> records;
    bool complete = false;
};
ReadReply decodeReadReply(const QByteArray& data);

// Data of 0x4E.
enum ClearMode : std::uint8_t {
    ClearAll = 0x00,
    AcknowledgeNone = 0x01,
    AcknowledgeFirstNew = 0x02,
};
QByteArray clearAllData();                       // 00 00 00 00
QByteArray acknowledgeData(std::uint32_t count); // 02 + count (24 bits); 01 00 00 00 for 0

// The name a verification flag is shown with: fingerprint 1, fingerprint 2, password, card and
// the pairs 5, 6, 9, 10 and 12 (the second kind after a "+"); empty for any other value. The
// words come from section "Resource" of the language file (AttFlag1..AttFlag4).
QString attFlagName(int flag);

} // namespace mirelo::commands
