#include "termsim/lib/terminal_state.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>

namespace mirelo::termsim {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDateTime recordEpoch() {
    return QDateTime(QDate(2000, 1, 2), QTime(0, 0), Qt::UTC);
}

void putBigEndian(QByteArray& out, std::uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t getBigEndian(const QByteArray& in, qsizetype at, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(in[at + i]);
    return v;
}

std::uint32_t countFrom(const QJsonObject& o, const char* key, std::uint32_t fallback) {
    const auto v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return fallback;
    return static_cast<std::uint32_t>(std::clamp<qint64>(v.toInteger(), 0, 0xFFFFFFFF));
}

QJsonObject recordToJson(const SimRecord& r) {
    return {{QStringLiteral("user"), static_cast<qint64>(r.userId)},
            {QStringLiteral("time"), recordTimeOf(r.seconds).toString(kTimeFormat)},
            {QStringLiteral("flag"), r.verifyFlag},
            {QStringLiteral("status"), r.status},
            {QStringLiteral("workCode"), static_cast<qint64>(r.workCode)}};
}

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
    r.verifyFlag = static_cast<std::uint8_t>(o.value(QStringLiteral("flag")).toInt(1));
    r.status = static_cast<std::uint8_t>(o.value(QStringLiteral("status")).toInt(0));
    r.workCode = static_cast<std::uint32_t>(
        std::clamp<qint64>(o.value(QStringLiteral("workCode")).toInteger(), 0, 0xFFFFFF));
    return r;
}

// Messages as hexadecimal strings, "" for a free slot.
QJsonArray messagesToJson(const std::vector<QByteArray>& messages) {
    QJsonArray a;
    for (const QByteArray& m : messages)
        a.append(QString::fromLatin1(m.toHex()));
    return a;
}

std::vector<QByteArray> messagesFromJson(const QJsonArray& a) {
    std::vector<QByteArray> out(kMessageSlots);
    for (int i = 0; i < kMessageSlots && i < a.size(); ++i)
        out[static_cast<std::size_t>(i)] = QByteArray::fromHex(a.at(i).toString().toLatin1());
    return out;
}

} // namespace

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

std::uint32_t recordSecondsOf(const QDateTime& localTime) {
    const QDateTime naive(localTime.date(), localTime.time(), Qt::UTC);
    return static_cast<std::uint32_t>(
        std::clamp<qint64>(recordEpoch().secsTo(naive), 0, 0xFFFFFFFF));
}

QDateTime recordTimeOf(std::uint32_t seconds) {
    const QDateTime naive = recordEpoch().addSecs(seconds);
    return QDateTime(naive.date(), naive.time());
}

QJsonObject TerminalState::toJson() const {
    QJsonArray recs;
    for (const auto& r : records)
        recs.append(recordToJson(r));
    return {{QStringLiteral("serial"), static_cast<qint64>(serial)},
            {QStringLiteral("model"), model},
            {QStringLiteral("clockOffsetSecs"), clockOffsetSecs},
            {QStringLiteral("users"), static_cast<qint64>(users)},
            {QStringLiteral("fingerprints"), static_cast<qint64>(fingerprints)},
            {QStringLiteral("passwords"), static_cast<qint64>(passwords)},
            {QStringLiteral("cards"), static_cast<qint64>(cards)},
            {QStringLiteral("admins"), static_cast<qint64>(admins)},
            {QStringLiteral("doorOpenings"), static_cast<qint64>(doorOpenings)},
            {QStringLiteral("records"), recs},
            {QStringLiteral("network"), QString::fromLatin1(network.toHex())},
            {QStringLiteral("firmware"), firmware},
            {QStringLiteral("messages"), messagesToJson(messages)},
            {QStringLiteral("newRecordIndex"), static_cast<qint64>(newRecordIndex)}};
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
    if (o.value(QStringLiteral("records")).isArray()) {
        records.clear();
        for (const auto& v : o.value(QStringLiteral("records")).toArray())
            records.push_back(recordFromJson(v.toObject()));
        // A file listing records but no pointer offers all of them as new.
        newRecordIndex = 0;
    }
    if (o.value(QStringLiteral("network")).isString())
        network = QByteArray::fromHex(o.value(QStringLiteral("network")).toString().toLatin1());
    if (o.value(QStringLiteral("firmware")).isString())
        firmware = o.value(QStringLiteral("firmware")).toString();
    if (o.value(QStringLiteral("messages")).isArray())
        messages = messagesFromJson(o.value(QStringLiteral("messages")).toArray());
    if (o.value(QStringLiteral("newRecordIndex")).isDouble())
        newRecordIndex = static_cast<std::size_t>(
            std::max<qint64>(0, o.value(QStringLiteral("newRecordIndex")).toInteger()));
    newRecordIndex = std::min(newRecordIndex, records.size());
}

bool loadState(const QString& path, TerminalState& state, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QJsonParseError pe;
    const auto doc = QJsonDocument::fromJson(f.readAll(), &pe);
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
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write(QJsonDocument(state.toJson()).toJson(QJsonDocument::Indented));
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace mirelo::termsim
