/*
 * Packs and unpacks the data of the attendance record commands as fixed big-endian layouts, and
 * converts record times to and from wall-clock dates counted from midnight of 2000-01-02. Decoders
 * check the length first and return nullopt or an incomplete reply instead of reading past the
 * data. Encoders clamp or mask each value to the width of its field.
 */
#include "commands/record_codec.h"

#include "link/byte_order.h"
#include "store/verification_kind.h"

#include "store/lang_text.h"

#include <algorithm>

namespace mirelo::commands {

using link::getBigEndian;
using link::putBigEndian;

namespace {

constexpr qint64 kSecondsPerDay = 86400;

QDate recordEpoch() {
    // Record time 0 is 00:00:00 at the start of this day.
    return {2000, 1, 2};
}

} // namespace

QByteArray encodeRecord(const AttRecord& r) {
    QByteArray out;
    out.reserve(kRecordSize);
    // A user number above five bytes is clamped to the largest one rather than losing its high
    // bits.
    putBigEndian(out, std::min(r.userId, kMaxUserId), 5);
    putBigEndian(out, r.seconds, 4);
    out.append(static_cast<char>(r.attFlag));
    out.append(static_cast<char>(r.status));
    // Only the low 24 bits of the work code fit its three bytes.
    putBigEndian(out, r.workCode & 0xFFFFFF, 3);
    return out;
}

std::optional<AttRecord> decodeRecord(const QByteArray& bytes, qsizetype offset) {
    // A negative offset, or fewer than 14 bytes after it, gives nullopt.
    if (offset < 0 || bytes.size() - offset < kRecordSize)
        return std::nullopt;
    AttRecord r;
    r.userId = getBigEndian(bytes, offset, 5);
    r.seconds = static_cast<std::uint32_t>(getBigEndian(bytes, offset + 5, 4));
    r.attFlag = static_cast<std::uint8_t>(bytes[offset + 9]);
    r.status = static_cast<std::uint8_t>(bytes[offset + 10]);
    r.workCode = static_cast<std::uint32_t>(getBigEndian(bytes, offset + 11, 3));
    return r;
}

QDate recordDate(std::uint32_t seconds) {
    // For example, 90061 seconds is 1 whole day, giving 2000-01-03, and recordTime takes the
    // remaining 3661 seconds as 01:01:01.
    return recordEpoch().addDays(static_cast<qint64>(seconds) / kSecondsPerDay);
}

QTime recordTime(std::uint32_t seconds) {
    return QTime(0, 0).addSecs(static_cast<int>(seconds % kSecondsPerDay));
}

QDateTime recordDateTime(std::uint32_t seconds) {
    return QDateTime(recordDate(seconds), recordTime(seconds), Qt::UTC);
}

std::uint32_t recordSeconds(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid())
        return 0;
    const qint64 ms = QTime(0, 0).msecsTo(time);
    // Milliseconds round to the nearest second: 499 rounds down and 500 rounds up. A date before
    // the epoch gives a negative count, which is clamped to 0.
    const qint64 secs = recordEpoch().daysTo(date) * kSecondsPerDay + (ms + 500) / 1000;
    return static_cast<std::uint32_t>(std::clamp<qint64>(secs, 0, 0xFFFFFFFF));
}

std::uint32_t recordSeconds(const QDateTime& wallClock) {
    return recordSeconds(wallClock.date(), wallClock.time());
}

QString recordTimeText(std::uint32_t seconds) {
    return recordDate(seconds).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           recordTime(seconds).toString(QStringLiteral("HH:mm:ss"));
}

std::optional<RecordCounts> decodeCounts(const QByteArray& data) {
    if (data.size() < 18)
        return std::nullopt;
    const auto at = [&](int i) { return static_cast<std::uint32_t>(getBigEndian(data, i * 3, 3)); };
    // The six counts sit at offsets 0, 3, ..., 15; bytes after 18 are ignored.
    return RecordCounts{at(0), at(1), at(2), at(3), at(4), at(5)};
}

QByteArray readRequestData(std::uint8_t mode, int count) {
    QByteArray out(2, '\0');
    out[0] = static_cast<char>(mode);
    // The count is clamped to 0..255 so that it fits in one byte.
    out[1] = static_cast<char>(std::clamp(count, 0, 255));
    return out;
}

ReadReply decodeReadReply(const QByteArray& data) {
    ReadReply r;
    if (data.isEmpty())
        return r;
    r.count = static_cast<std::uint8_t>(data[0]);
    // For example, 29 bytes of data with a count of 2 gives held 2, so the reply is complete; with
    // a count of 3, two records are returned and complete is false. Whole records beyond the count
    // are ignored.
    const qsizetype held = (data.size() - 1) / kRecordSize;
    const qsizetype n = std::min<qsizetype>(r.count, held);
    r.records.reserve(static_cast<std::size_t>(n));
    for (qsizetype k = 0; k < n; ++k)
        r.records.push_back(*decodeRecord(data, 1 + k * kRecordSize));
    r.complete = held >= r.count;
    return r;
}

QByteArray clearAllData() {
    return QByteArray(4, '\0');
}

QByteArray acknowledgeData(std::uint32_t count) {
    QByteArray out;
    out.reserve(4);
    // A count of 0 gives 01 00 00 00; any other count gives 02 followed by the count, clamped to
    // 0xFFFFFF.
    out.append(static_cast<char>(count == 0 ? AcknowledgeNone : AcknowledgeFirstNew));
    putBigEndian(out, std::min<std::uint32_t>(count, 0xFFFFFF), 3);
    return out;
}

QString attFlagName(int flag) {
    return store::verificationKindText(flag);
}

} // namespace mirelo::commands
