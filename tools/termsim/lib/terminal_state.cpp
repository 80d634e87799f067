/*
 * Converts the terminal state to and from other forms: the attendance record as 5+4+1+1+3
 * big-endian bytes, record times as seconds from a fixed epoch, and the JSON used for the state
 * file. toJson() writes every field. mergeJson() reads back only the keys that are present with
 * the expected JSON type, so a partial or hand-edited file changes only what it names. loadState()
 * parses a file and merges it into the state passed in. saveState() writes through QSaveFile, so
 * the file on disk is replaced only when the commit succeeds.
 */
#include "termsim/lib/terminal_state.h"

#include "link/byte_order.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>

namespace mirelo::termsim {

using link::getBigEndian;
using link::putBigEndian;

namespace {

// Record times are stored as wall-clock text without a time zone and are read back with the same
// format.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDateTime recordEpoch() {
    return QDateTime(QDate(2000, 1, 2), QTime(0, 0), Qt::UTC);
}

// A missing key or a value that is not a number keeps the fallback. Numbers are clamped to 32
// bits, so -5 becomes 0 and 5000000000 becomes 4294967295.
std::uint32_t countFrom(const QJsonObject& o, const char* key, std::uint32_t fallback) {
    const auto v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return fallback;
    return static_cast<std::uint32_t>(std::clamp<qint64>(v.toInteger(), 0, 0xFFFFFFFF));
}

// The time is written as readable text. recordFromJson also accepts a plain number of seconds.
QJsonObject recordToJson(const SimRecord& r) {
    return {{QStringLiteral("user"), static_cast<qint64>(r.userId)},
            {QStringLiteral("time"), recordTimeOf(r.seconds).toString(kTimeFormat)},
            {QStringLiteral("flag"), r.verifyFlag},
            {QStringLiteral("status"), r.status},
            {QStringLiteral("workCode"), static_cast<qint64>(r.workCode)}};
}

// Missing fields take defaults: user and workCode become 0 through toInteger(), flag becomes 1 and
// status 0. A time string that does not parse leaves seconds as SimRecord starts it.
SimRecord recordFromJson(const QJsonObject& o) {
    SimRecord r;
    r.userId = static_cast<std::uint32_t>(
        std::clamp<qint64>(o.value(QStringLiteral("user")).toInteger(), 0, 0xFFFFFFFF));
    const auto t = o.value(QStringLiteral("time"));
    if (t.isString()) {
        const auto dt = QDateTime::fromString(t.toString(), kTimeFormat);
        if (dt.isValid())
            r.seconds = recordSecondsOf(dt);
    } else if (t.isDouble()) {
        r.seconds = static_cast<std::uint32_t>(std::clamp<qint64>(t.toInteger(), 0, 0xFFFFFFFF));
    }
    // The casts keep only the low byte, so a flag of 257 is read as 1.
    r.verifyFlag = static_cast<std::uint8_t>(o.value(QStringLiteral("flag")).toInt(1));
    r.status = static_cast<std::uint8_t>(o.value(QStringLiteral("status")).toInt(0));
    r.workCode = static_cast<std::uint32_t>(
        std::clamp<qint64>(o.value(QStringLiteral("workCode")).toInteger(), 0, 0xFFFFFF));
    return r;
}

// A block kept as hexadecimal text; one of another size keeps the current block.
void blockFrom(const QJsonObject& o, const char* key, QByteArray& block) {
    const auto v = o.value(QLatin1String(key));
    if (!v.isString())
        return;
    const QByteArray bytes = QByteArray::fromHex(v.toString().toLatin1());
    // Only text that decodes to exactly the current size is taken, so a block keeps its size
    // whatever the file holds.
    if (bytes.size() == block.size())
        block = bytes;
}

// A user as hex texts: the record and the two templates ("" for none).
QJsonArray usersToJson(const std::vector<SimUser>& list) {
    QJsonArray out;
    for (const SimUser& u : list)
        out.append(
            QJsonObject{{QStringLiteral("record"), QString::fromLatin1(u.record.toHex())},
                        {QStringLiteral("finger1"), QString::fromLatin1(u.templates[0].toHex())},
                        {QStringLiteral("finger2"), QString::fromLatin1(u.templates[1].toHex())}});
    return out;
}

std::vector<SimUser> usersFromJson(const QJsonArray& a) {
    std::vector<SimUser> list;
    for (const auto& v : a) {
        const QJsonObject o = v.toObject();
        SimUser u;
        u.record = QByteArray::fromHex(o.value(QStringLiteral("record")).toString().toLatin1());
        // A user whose record does not decode to kUserRecordSize bytes is skipped entirely. A
        // template of the wrong size, including "" for none, stays as SimUser starts it.
        if (u.record.size() != kUserRecordSize)
            continue;
        const char* keys[] = {"finger1", "finger2"};
        for (int f = 0; f < 2; ++f) {
            const QByteArray t =
                QByteArray::fromHex(o.value(QLatin1String(keys[f])).toString().toLatin1());
            if (t.size() == kTemplateSize)
                u.templates[f] = t;
        }
        list.push_back(u);
    }
    return list;
}

// Messages as hexadecimal strings, "" for a free slot.
QJsonArray messagesToJson(const std::vector<QByteArray>& messages) {
    QJsonArray a;
    for (const QByteArray& m : messages)
        a.append(QString::fromLatin1(m.toHex()));
    return a;
}

std::vector<QByteArray> messagesFromJson(const QJsonArray& a) {
    // The result always has kMessageSlots entries: extra items in the array are ignored, and slots
    // the array does not reach stay empty.
    std::vector<QByteArray> out(kMessageSlots);
    for (int i = 0; i < kMessageSlots && i < a.size(); ++i)
        out[static_cast<std::size_t>(i)] = QByteArray::fromHex(a.at(i).toString().toLatin1());
    return out;
}

} // namespace

QByteArray defaultBasicParams() {
    return QByteArray::fromHex("56322E38000000000000000A03FF00FF");
}

QByteArray defaultAdvancedParams() {
    return QByteArray::fromHex("01FF0000000100050003E805");
}

// The user number is the first five record bytes read big-endian; a record shorter than five bytes
// gives 0.
std::uint64_t SimUser::number() const {
    return record.size() >= 5 ? getBigEndian(record, 0, 5) : 0;
}

QByteArray defaultNetworkBlock() {
    return QByteArray::fromHex("C0A801C9"     // IP 192.168.1.201
                               "FFFFFF00"     // mask
                               "000A0B0C0D0E" // MAC
                               "C0A80101"     // gateway 192.168.1.1
                               "00000000"     // server
                               "5A"           // the terminal's own byte 22
                               "1392"         // port 5010
                               "00"           // byte 25
                               "A5");         // the terminal's own byte 26
}

// The record is laid out as a 5-byte user, 4-byte seconds, flag, status and a 3-byte work code.
// The work code's top byte is masked off, so 0x12345678 is stored as 34 56 78.
QByteArray encodeRecord(const SimRecord& r) {
    QByteArray out;
    out.reserve(kRecordSize);
    putBigEndian(out, r.userId, 5);
    putBigEndian(out, r.seconds, 4);
    out.append(static_cast<char>(r.verifyFlag));
    out.append(static_cast<char>(r.status));
    putBigEndian(out, r.workCode & 0xFFFFFF, 3);
    return out;
}

// A record needs kRecordSize bytes from the offset; a negative offset or too few bytes returns
// nullopt.
std::optional<SimRecord> decodeRecord(const QByteArray& bytes, qsizetype offset) {
    if (offset < 0 || bytes.size() - offset < kRecordSize)
        return std::nullopt;
    SimRecord r;
    // The user number is kept in 32 bits; the leading byte of the five is always 0.
    r.userId = static_cast<std::uint32_t>(getBigEndian(bytes, offset + 1, 4));
    r.seconds = static_cast<std::uint32_t>(getBigEndian(bytes, offset + 5, 4));
    r.verifyFlag = static_cast<std::uint8_t>(bytes[offset + 9]);
    r.status = static_cast<std::uint8_t>(bytes[offset + 10]);
    r.workCode = static_cast<std::uint32_t>(getBigEndian(bytes, offset + 11, 3));
    return r;
}

// Only the date and time on the clock are used, relabelled as UTC, so the time zone never shifts
// the count. One hour after the epoch gives 3600, and any time before the epoch gives 0.
std::uint32_t recordSecondsOf(const QDateTime& localTime) {
    const QDateTime naive(localTime.date(), localTime.time(), Qt::UTC);
    return static_cast<std::uint32_t>(
        std::clamp<qint64>(recordEpoch().secsTo(naive), 0, 0xFFFFFFFF));
}

// Adds the seconds to the epoch and returns the same date and time marked as local time, with no
// zone conversion.
QDateTime recordTimeOf(std::uint32_t seconds) {
    const QDateTime naive = recordEpoch().addSecs(seconds);
    return QDateTime(naive.date(), naive.time());
}

namespace {

// A table of small numbers as an array of arrays, and back (rows or cells missing from the file
// keep their values).
template <std::size_t Rows, std::size_t Cols>
QJsonArray tableToJson(const std::array<std::array<std::uint8_t, Cols>, Rows>& t) {
    QJsonArray rows;
    for (const auto& row : t) {
        QJsonArray cells;
        for (std::uint8_t c : row)
            cells.append(c);
        rows.append(cells);
    }
    return rows;
}

template <std::size_t Rows, std::size_t Cols>
void tableFromJson(const QJsonValue& v, std::array<std::array<std::uint8_t, Cols>, Rows>& t) {
    const QJsonArray rows = v.toArray();
    // Only rows and cells that exist both in the file and in the table are read. Each cell is
    // clamped to 0..255, so 300 becomes 255, and a value that is not a number reads as 0.
    for (std::size_t r = 0; r < Rows && r < static_cast<std::size_t>(rows.size()); ++r) {
        const QJsonArray cells = rows[static_cast<qsizetype>(r)].toArray();
        for (std::size_t c = 0; c < Cols && c < static_cast<std::size_t>(cells.size()); ++c)
            t[r][c] = static_cast<std::uint8_t>(
                std::clamp(cells[static_cast<qsizetype>(c)].toInt(), 0, 255));
    }
}

} // namespace

QJsonObject TerminalState::toJson() const {
    // The bells are flattened into rows of hour, minute and days so that they use the same table
    // format as the door tables. Rows past bells.size() stay zero.
    std::array<std::array<std::uint8_t, 3>, 30> bellTable{};
    for (std::size_t i = 0; i < bells.size(); ++i)
        bellTable[i] = {bells[i].hour, bells[i].minute, bells[i].days};
    QJsonArray recs;
    for (const auto& r : records)
        recs.append(recordToJson(r));
    QJsonObject o{{QStringLiteral("serial"), static_cast<qint64>(serial)},
                  {QStringLiteral("model"), model},
                  {QStringLiteral("clockOffsetSecs"), clockOffsetSecs},
                  {QStringLiteral("users"), static_cast<qint64>(users)},
                  {QStringLiteral("fingerprints"), static_cast<qint64>(fingerprints)},
                  {QStringLiteral("passwords"), static_cast<qint64>(passwords)},
                  {QStringLiteral("cards"), static_cast<qint64>(cards)},
                  {QStringLiteral("admins"), static_cast<qint64>(admins)},
                  {QStringLiteral("doorOpenings"), static_cast<qint64>(doorOpenings)},
                  {QStringLiteral("basicParams"), QString::fromLatin1(basicParams.toHex())},
                  {QStringLiteral("advancedParams"), QString::fromLatin1(advancedParams.toHex())},
                  {QStringLiteral("statusList"), QString::fromLatin1(statusList.toHex())},
                  {QStringLiteral("bells"), tableToJson(bellTable)},
                  {QStringLiteral("doorPeriods"), tableToJson(doorPeriods)},
                  {QStringLiteral("doorGroups"), tableToJson(doorGroups)},
                  {QStringLiteral("records"), recs},
                  {QStringLiteral("network"), QString::fromLatin1(network.toHex())},
                  {QStringLiteral("firmware"), firmware},
                  {QStringLiteral("messages"), messagesToJson(messages)},
                  {QStringLiteral("newRecordIndex"), static_cast<qint64>(newRecordIndex)}};
    // A terminal that only counts its users (seeded punches, tests of the counts) keeps its
    // count; one that holds users is counted from them when read back.
    if (!userList.empty())
        o.insert(QStringLiteral("userList"), usersToJson(userList));
    // The mask is left out when it is 0. On reading, a missing key keeps the current value.
    if (refuseUserMask != 0)
        o.insert(QStringLiteral("refuseUserMask"), int(refuseUserMask));
    return o;
}

void TerminalState::mergeJson(const QJsonObject& o) {
    if (o.value(QStringLiteral("serial")).isDouble())
        serial = o.value(QStringLiteral("serial")).toInteger();
    if (o.value(QStringLiteral("model")).isString())
        model = o.value(QStringLiteral("model")).toString();
    if (o.value(QStringLiteral("clockOffsetSecs")).isDouble())
        clockOffsetSecs = o.value(QStringLiteral("clockOffsetSecs")).toInteger();
    users = countFrom(o, "users", users);
    fingerprints = countFrom(o, "fingerprints", fingerprints);
    passwords = countFrom(o, "passwords", passwords);
    cards = countFrom(o, "cards", cards);
    admins = countFrom(o, "admins", admins);
    doorOpenings = countFrom(o, "doorOpenings", doorOpenings);
    blockFrom(o, "basicParams", basicParams);
    blockFrom(o, "advancedParams", advancedParams);
    blockFrom(o, "statusList", statusList);
    // The bells take the same table route as in toJson. Only bells.size() rows are copied back, so
    // extra rows in the file are dropped, and cells missing from the file keep their current
    // values.
    std::array<std::array<std::uint8_t, 3>, 30> bellTable{};
    for (std::size_t i = 0; i < bells.size(); ++i)
        bellTable[i] = {bells[i].hour, bells[i].minute, bells[i].days};
    tableFromJson(o.value(QStringLiteral("bells")), bellTable);
    for (std::size_t i = 0; i < bells.size(); ++i)
        bells[i] = {bellTable[i][0], bellTable[i][1], bellTable[i][2]};
    tableFromJson(o.value(QStringLiteral("doorPeriods")), doorPeriods);
    tableFromJson(o.value(QStringLiteral("doorGroups")), doorGroups);
    // A records array replaces the whole list, even when the array is empty.
    if (o.value(QStringLiteral("records")).isArray()) {
        records.clear();
        for (const auto& v : o.value(QStringLiteral("records")).toArray())
            records.push_back(recordFromJson(v.toObject()));
        // A file listing records but no pointer offers all of them as new.
        newRecordIndex = 0;
    }
    if (o.value(QStringLiteral("userList")).isArray()) {
        userList = usersFromJson(o.value(QStringLiteral("userList")).toArray());
        // With a user list, the users count follows the list and overrides any users count read
        // above.
        users = static_cast<std::uint32_t>(userList.size());
    }
    if (o.value(QStringLiteral("refuseUserMask")).isDouble())
        refuseUserMask =
            static_cast<std::uint16_t>(o.value(QStringLiteral("refuseUserMask")).toInt());
    if (o.value(QStringLiteral("network")).isString())
        network = QByteArray::fromHex(o.value(QStringLiteral("network")).toString().toLatin1());
    if (o.value(QStringLiteral("firmware")).isString())
        firmware = o.value(QStringLiteral("firmware")).toString();
    if (o.value(QStringLiteral("messages")).isArray())
        messages = messagesFromJson(o.value(QStringLiteral("messages")).toArray());
    // A negative index is raised to 0. The clamp below then limits the index to the number of
    // records, so 7 with 5 records becomes 5.
    if (o.value(QStringLiteral("newRecordIndex")).isDouble())
        newRecordIndex = static_cast<std::size_t>(
            std::max<qint64>(0, o.value(QStringLiteral("newRecordIndex")).toInteger()));
    // The clamp runs even when the key is absent, so it also covers an old index after the records
    // were replaced.
    newRecordIndex = std::min(newRecordIndex, records.size());
}

// The file is merged into the state passed in rather than replacing it, so fields the file lacks
// keep the caller's values; start() passes a default-constructed state.
bool loadState(const QString& path, TerminalState& state, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QJsonParseError pe;
    const auto doc = QJsonDocument::fromJson(f.readAll(), &pe);
    // A document that parses but is an array rather than an object gets its own message.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = pe.error != QJsonParseError::NoError ? pe.errorString()
                                                          : QStringLiteral("not a JSON object");
        return false;
    }
    state.mergeJson(doc.object());
    return true;
}

bool saveState(const QString& path, const TerminalState& state, QString* error) {
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // save leaves the previous file untouched.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // An error during this write makes commit() fail below.
    f.write(QJsonDocument(state.toJson()).toJson(QJsonDocument::Indented));
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace mirelo::termsim
