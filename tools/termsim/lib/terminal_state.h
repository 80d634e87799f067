#pragma once
// What a simulated terminal remembers: identity, clock, counts, punches and the new-record pointer.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace mirelo::termsim {

// One punch as the terminal keeps it. The time is the wire value: seconds since
// 2000-01-02 00:00:00 terminal-local time.
struct SimRecord {
    std::uint32_t userId = 0;
    std::uint32_t seconds = 0;
    std::uint8_t verifyFlag = 1;
    std::uint8_t status = 0;
    std::uint32_t workCode = 0; // 24 bits on the wire

    bool operator==(const SimRecord&) const = default;
};

constexpr int kRecordSize = 14;

// The network block (27 bytes) a new terminal answers with: 192.168.1.201/255.255.255.0,
// gateway 192.168.1.1, port 5010, and terminal-owned bytes 22 and 26 that are not zero.
QByteArray defaultNetworkBlock();
constexpr int kMessageSlots = 50;

// The 14-byte wire layout: user (5, first byte 0), time (4), flag, status, work code (3).
QByteArray encodeRecord(const SimRecord& r);
std::optional<SimRecord> decodeRecord(const QByteArray& bytes, qsizetype offset = 0);

// Conversions between a terminal-local date-time and the record's seconds. The arithmetic is
// naive (no daylight-saving steps), as on the terminal.
std::uint32_t recordSecondsOf(const QDateTime& localTime);
QDateTime recordTimeOf(std::uint32_t seconds);

struct TerminalState {
    std::int64_t serial = 20000;
    QString model = QStringLiteral("K300");
    qint64 clockOffsetSecs = 0; // terminal clock minus host clock

    std::uint32_t users = 0;
    std::uint32_t fingerprints = 0;
    std::uint32_t passwords = 0;
    std::uint32_t cards = 0;
    std::uint32_t admins = 0;
    std::uint32_t doorOpenings = 0;

    QByteArray network = defaultNetworkBlock();
    QString firmware = QStringLiteral("V1.2.3");
    // One entry per message slot: the 59 message bytes, or empty for a free slot.
    std::vector<QByteArray> messages = std::vector<QByteArray>(kMessageSlots);

    std::vector<SimRecord> records;
    std::size_t newRecordIndex = 0; // records from here on have not been collected
    // Where the record reads stand: the next batch starts at readCursor (read mode 0); the
    // last batch sent is the one read mode 0x10 sends again. Not kept in the state file.
    std::size_t readCursor = 0;
    std::size_t lastBatchStart = 0;
    std::size_t lastBatchCount = 0;

    std::size_t newRecordCount() const {
        return newRecordIndex < records.size() ? records.size() - newRecordIndex : 0;
    }
    QDateTime terminalNow(const QDateTime& hostNow) const {
        return hostNow.addSecs(clockOffsetSecs);
    }

    QJsonObject toJson() const;
    // Fields missing from the object keep their current values.
    void mergeJson(const QJsonObject& o);

    bool operator==(const TerminalState&) const = default;
};

// Punches made up for demos and tests, by users 1 to `users` (100 when 0) chosen by a
// generator seeded with `seed`: seedRecords appends `count` of them one minute apart, the last
// at `until`; addRandomPunch appends one at `now`.
void seedRecords(TerminalState& s, int count, const QDateTime& until, quint32 seed);
void addRandomPunch(TerminalState& s, const QDateTime& now, QRandomGenerator& rng);

// Whole-file load and save. save() replaces the file atomically so a crash never leaves half a
// state.
bool loadState(const QString& path, TerminalState& state, QString* error = nullptr);
bool saveState(const QString& path, const TerminalState& state, QString* error = nullptr);

} // namespace mirelo::termsim
