#pragma once
// What a simulated terminal remembers: identity, clock, counts, punches and the new-record pointer.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <array>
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

// One bell slot: the time it rings and its day mask (bit 0 Sunday, 1 Monday, ... 6 Saturday).
struct SimBell {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t days = 0;

    bool operator==(const SimBell&) const = default;
};

// One user as the terminal keeps it: the 30-byte record as last written (employee number in
// bytes 0..4) and the templates of both fingers (338 bytes each, empty when not enrolled).
struct SimUser {
    QByteArray record;
    QByteArray templates[2];

    std::uint64_t number() const;
    bool operator==(const SimUser&) const = default;
};

constexpr int kUserRecordSize = 30;
constexpr int kTemplateSize = 338;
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

// A new terminal's parameter blocks: firmware "V2.8", sleep 10, volume 3, yy-mm-dd and 24
// hours; precision good, no area code, Wiegand 26, template update on, lock delay 5, alarm
// threshold 1000, repeat interval 5.
QByteArray defaultBasicParams();
QByteArray defaultAdvancedParams();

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

    // The parameter blocks as the terminal answers them (16 bytes, firmware text first; 12
    // bytes) and the status list (count, then sixteen 10-byte texts).
    QByteArray basicParams = defaultBasicParams();
    QByteArray advancedParams = defaultAdvancedParams();
    QByteArray statusList = QByteArray(161, '\0');
    // Bell slots 1-30; door time periods 1-32 (per day Monday to Sunday: start hour, start
    // minute, end hour, end minute); access groups 2-16 (index 0 is group 2), four period
    // numbers each, 0 for none.
    std::array<SimBell, 30> bells{};
    std::array<std::array<std::uint8_t, 28>, 32> doorPeriods{};
    std::array<std::array<std::uint8_t, 4>, 15> doorGroups{};
    QByteArray network = defaultNetworkBlock();
    QString firmware = QStringLiteral("V2.8"); // answered in bytes 0-7 of the first parameter block
    // One entry per message slot: the 59 message bytes, or empty for a free slot.
    std::vector<QByteArray> messages = std::vector<QByteArray>(kMessageSlots);

    std::vector<SimRecord> records;
    // The users (handlers_users.cpp). Writing or deleting users sets `users` and `fingerprints`
    // to what the list holds.
    std::vector<SimUser> userList;
    // Users of a written batch whose bit is set here are refused (bit 0: the first user).
    std::uint16_t refuseUserMask = 0;
    // Where the user reads stand, as for the records. Not kept in the state file.
    std::size_t userCursor = 0;
    std::size_t lastUserPageStart = 0;
    std::size_t lastUserPageCount = 0;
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
// Users 1 to `count` with names, every third with a password, every second with a card and both
// fingers enrolled with templates made up from `seed`; replaces the user list.
void seedUsers(TerminalState& s, int count, quint32 seed);

// Whole-file load and save. save() replaces the file atomically so a crash never leaves half a
// state.
bool loadState(const QString& path, TerminalState& state, QString* error = nullptr);
bool saveState(const QString& path, const TerminalState& state, QString* error = nullptr);

} // namespace mirelo::termsim
