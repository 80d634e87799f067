/*
 * Converts the terminal's working parameters between dialog fields and the two wire blocks, and
 * runs the commands that read and write those blocks. Number fields pass through fieldValue, which
 * accepts plain decimal digits only. They are then clamped into single bytes, or into three
 * big-endian bytes for the alarm threshold. An empty field is sent as 0xFF, so that decodeParams
 * shows it empty again. Both readers share readBlock. SetTerminalParams encodes and writes the
 * basic block before the advanced one, and saves the fields to the presets file only after both
 * writes are accepted.
 */
#include "commands/param_commands.h"

#include "commands/command_exchange.h"
#include "link/frame.h"
#include "store/texts.h"

#include <optional>

namespace mirelo::commands {

using link::Command;

namespace {

constexpr int kMaxSleep = 250;
constexpr int kMaxVolume = 5;
constexpr int kMaxLockTime = 15;
constexpr int kMaxRecordAlarm = 5000;
constexpr int kMaxRepeat = 250;
constexpr int kPasswordDigits = 6;
// 0xFF marks an empty number field or an unselected list in both directions, so a real value of
// 255 (for example an area code of 255) reads back as empty.
constexpr quint8 kUnset = 0xFF;

// The value of a number field: decimal digits only (at most 9, so it fits an int), else none.
std::optional<int> fieldValue(const QString& text, int maxDigits = 9) {
    // Empty text, or more digits than allowed, is refused before parsing; the default of 9 digits
    // keeps the value below 10^9, inside an int. For example, "0123" gives 123, while "-1" and "
    // 5" give none.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    int v = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// A list choice as sent: its index, or 0xFF (the low byte of -1) without a selection.
char listByte(int index) {
    // For example, -1 & 0xFF gives 0xFF, and an index from 0 to 255 passes unchanged.
    return static_cast<char>(index & 0xFF);
}

int listIndex(const QByteArray& block, int at, int count) {
    const int v = static_cast<quint8>(block.at(at));
    // A stored byte at or above count (0xFF, or 2 for an on/off list of two) gives -1, which means
    // no selection.
    return v < count ? v : -1;
}

QString byteField(const QByteArray& block, int at) {
    const int v = static_cast<quint8>(block.at(at));
    return v == kUnset ? QString() : QString::number(v);
}

bool readBlock(session::CommandContext& ctx, const QString& caption, qint64 serial, Command command,
               int size, QByteArray* block) {
    const link::ExchangeResult r = transact(ctx, serial, command);
    // A failed exchange counts as empty data, so it and a short reply share the single failure
    // path below.
    const QByteArray data = r.ok() ? link::replyData(r.reply) : QByteArray();
    if (data.size() < size) {
        reportLine(ctx, caption, store::text(texts::Msg46));
        return false;
    }
    // block may be null, so a caller can check that the read succeeds without keeping the data;
    // reply bytes past size are dropped.
    if (block)
        *block = data.left(size);
    return true;
}

} // namespace

QByteArray encodeParamPassword(const QString& text) {
    const std::optional<int> v = fieldValue(text, kPasswordDigits);
    if (!v)
        return QByteArray(3, '\0');
    // The digit count goes into the top 4 bits of the 24-bit code and the value into the low 20.
    // For example, "0042" gives 0x40002A, which is sent as 40 00 2A. Six digits at most (999999)
    // always fit in 20 bits.
    const quint32 code =
        (static_cast<quint32>(text.size()) << 20) | (static_cast<quint32>(*v) & 0xFFFFF);
    QByteArray out(3, '\0');
    out[0] = static_cast<char>((code >> 16) & 0xFF);
    out[1] = static_cast<char>((code >> 8) & 0xFF);
    out[2] = static_cast<char>(code & 0xFF);
    return out;
}

QString decodeParamPassword(const QByteArray& bytes) {
    if (bytes.size() < 3)
        return {};
    const quint32 code = (static_cast<quint32>(static_cast<quint8>(bytes.at(0))) << 16) |
                         (static_cast<quint32>(static_cast<quint8>(bytes.at(1))) << 8) |
                         static_cast<quint8>(bytes.at(2));
    // The top four bits hold the digit count; a count of 0 means no password.
    const int digits = static_cast<int>(code >> 20);
    if (digits == 0)
        return {};
    // The field width and '0' fill restore leading zeros: 40 00 2A gives "0042" again.
    return QStringLiteral("%1").arg(code & 0xFFFFF, digits, 10, QLatin1Char('0'));
}

quint8 clampedByte(const QString& text, int max) {
    const std::optional<int> v = fieldValue(text);
    if (!v)
        return kUnset;
    // For example, "300" with max 250 gives 250, and "abc" or an empty field gives 0xFF.
    return static_cast<quint8>(qMin(*v, max));
}

QByteArray encodeBasicParams(const store::TerminalParamFields& f) {
    QByteArray b(kBasicParamSize, '\0');
    // The password fills bytes 8-10; bytes 0-7 stay zero here because WriteBasicParams sends only
    // bytes 8-15.
    b.replace(8, 3, encodeParamPassword(f.password));
    b[11] = static_cast<char>(clampedByte(f.sleepTime, kMaxSleep));
    b[12] = static_cast<char>(clampedByte(f.volume, kMaxVolume));
    b[13] = static_cast<char>(kUnset);
    // A list left without a selection (an out-of-range nibble was read) makes the whole byte
    // 0xFF: there is no index to put in its nibble.
    const bool formats =
        f.dateFormat >= 0 && f.dateFormat < 16 && f.timeFormat >= 0 && f.timeFormat < 16;
    // For example, date format 2 and time format 1 give 0x21; decodeParams splits it into its high
    // and low nibbles.
    b[14] =
        formats ? static_cast<char>(f.dateFormat * 16 + f.timeFormat) : static_cast<char>(kUnset);
    b[15] = static_cast<char>(kUnset);
    return b;
}

QByteArray encodeAdvancedParams(const store::TerminalParamFields& f) {
    QByteArray b(kAdvancedParamSize, '\0');
    b[0] = listByte(f.precision);
    // The area code is taken modulo 256 with no range check: 255 is the byte of an empty field.
    const std::optional<int> head = fieldValue(f.wiegandHead);
    // For example, "300" is sent as 300 & 0xFF = 44.
    b[1] = head ? static_cast<char>(*head & 0xFF) : static_cast<char>(kUnset);
    b[2] = listByte(f.wiegandMode);
    b[3] = listByte(f.workCode);
    b[4] = listByte(f.realTime);
    b[5] = listByte(f.updateTemplates);
    b[6] = listByte(f.ring);
    b[7] = static_cast<char>(clampedByte(f.lockTime, kMaxLockTime));
    if (const std::optional<int> alarm = fieldValue(f.recordAlarm)) {
        // Big-endian over bytes 8-10: 5000 gives 00 13 88.
        const int v = qMin(*alarm, kMaxRecordAlarm);
        b[8] = static_cast<char>((v >> 16) & 0xFF);
        b[9] = static_cast<char>((v >> 8) & 0xFF);
        b[10] = static_cast<char>(v & 0xFF);
    } else {
        b[8] = b[9] = b[10] = static_cast<char>(kUnset);
    }
    b[11] = static_cast<char>(clampedByte(f.repeatInterval, kMaxRepeat));
    return b;
}

void decodeParams(const QByteArray& basic, const QByteArray& advanced,
                  store::TerminalParamFields& f) {
    // A block shorter than its size leaves its fields as they were, so a failed read does not
    // blank the dialog.
    if (basic.size() >= kBasicParamSize) {
        f.sleepTime = byteField(basic, 11);
        f.volume = byteField(basic, 12);
        const int formats = static_cast<quint8>(basic.at(14));
        // For example, 0x21 gives date 2 and time 1; 0xFF gives -1 for both, because 15 is outside
        // both lists.
        f.dateFormat = (formats >> 4) < kDateFormats ? formats >> 4 : -1;
        f.timeFormat = (formats & 0x0F) < kTimeFormats ? formats & 0x0F : -1;
    }
    if (advanced.size() >= kAdvancedParamSize) {
        f.precision = listIndex(advanced, 0, kPrecisions);
        f.wiegandHead = byteField(advanced, 1);
        f.wiegandMode = listIndex(advanced, 2, kWiegandModes);
        f.workCode = listIndex(advanced, 3, kOnOff);
        f.realTime = listIndex(advanced, 4, kOnOff);
        f.updateTemplates = listIndex(advanced, 5, kOnOff);
        f.ring = listIndex(advanced, 6, kOnOff);
        f.lockTime = byteField(advanced, 7);
        const int alarm = (static_cast<quint8>(advanced.at(8)) << 16) |
                          (static_cast<quint8>(advanced.at(9)) << 8) |
                          static_cast<quint8>(advanced.at(10));
        // Any other value, including one above 5000, is shown exactly as read.
        f.recordAlarm = alarm == 0xFFFFFF ? QString() : QString::number(alarm);
        f.repeatInterval = byteField(advanced, 11);
    }
}

QString firmwareVersion(const QByteArray& basic) {
    QByteArray text = basic.left(8);
    // The text ends at the first zero byte; eight bytes with no zero are kept whole. fromLatin1
    // maps each byte to one character.
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return QString::fromLatin1(text);
}

bool ReadBasicParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                     QByteArray* block) {
    return readBlock(ctx, caption, serial, Command::ReadParams1, kBasicParamSize, block);
}

bool ReadAdvancedParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                        QByteArray* block) {
    return readBlock(ctx, caption, serial, Command::ReadParams2, kAdvancedParamSize, block);
}

bool WriteBasicParams(session::CommandContext& ctx, qint64 serial, const QByteArray& block) {
    // Bytes 8-15, then two filler bytes.
    QByteArray data = block.mid(8, 8).leftJustified(8, '\0');
    data.append(2, static_cast<char>(kUnset));
    return transact(ctx, serial, Command::WriteParams1, data).ok();
}

bool WriteAdvancedParams(session::CommandContext& ctx, qint64 serial, const QByteArray& block) {
    // A block of any size becomes exactly 12 bytes, followed by three 0xFF filler bytes.
    QByteArray data = block.left(kAdvancedParamSize).leftJustified(kAdvancedParamSize, '\0');
    data.append(3, static_cast<char>(kUnset));
    return transact(ctx, serial, Command::WriteParams2, data).ok();
}

bool SetTerminalParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                       const store::TerminalParamFields& f, const QString& presetsFile) {
    if (!WriteBasicParams(ctx, serial, encodeBasicParams(f))) {
        reportLine(ctx, caption, store::text(texts::Msg13));
        return false;
    }
    // The pause between the two writes is made only on an RS-485 link.
    if (ctx.machine().LinkKind == link::LinkRs485)
        ctx.rs485Pause();
    if (!WriteAdvancedParams(ctx, serial, encodeAdvancedParams(f))) {
        reportLine(ctx, caption, store::text(texts::Msg13));
        return false;
    }
    // The fields are saved only after both blocks were accepted, so the file never holds values
    // the terminal refused.
    if (!presetsFile.isEmpty())
        store::writeTcParam(presetsFile, f);
    reportLine(ctx, caption, store::text(texts::Msg14));
    return true;
}

} // namespace mirelo::commands
