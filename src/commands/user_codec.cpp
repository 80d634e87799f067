/*
 * Converts between database text and the fixed byte fields of the 30-byte terminal user record:
 * number, password, card, name and the type byte. The encoders return nullopt for text a field
 * cannot carry, and encodeUserRecord turns the first such case into a UserRecordProblem.
 * decodeUserRecord reads the same offsets back. binaryText16 and batchUserStored read the per-user
 * mask a written batch returns.
 */
#include "commands/user_codec.h"

#include "link/byte_order.h"

#include "store/text_codec.h"

namespace mirelo::commands {

using link::getBigEndian;
using link::putBigEndian;

namespace {

// 1099511627775, the largest value five bytes hold. It has 13 digits, which is why
// encodeUserNumber reads at most 13.
constexpr std::uint64_t kMaxNumber = 0xFFFFFFFFFFull; // five bytes
constexpr std::uint32_t kMaxPasswordValue = 0xFFFFF;  // 20 bits
constexpr int kMaxPasswordDigits = 15;

bool allDigits(const QString& s) {
    // Only ASCII 0-9 pass; other Unicode digits are rejected.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A decimal number of at most `maxDigits` digits, read without overflow.
std::optional<std::uint64_t> decimal(const QString& s, int maxDigits) {
    if (s.isEmpty() || s.size() > maxDigits || !allDigits(s))
        return std::nullopt;
    // At most 15 digits are read, below the 2^64 limit, so the accumulation cannot wrap.
    std::uint64_t v = 0;
    for (QChar c : s)
        v = v * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
    return v;
}

// A number the database holds as text or integer; 0 when it is not one.
int smallNumber(const QString& s) {
    bool ok = false;
    // The value is later cast to one byte, so only its low byte reaches the record.
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

std::optional<QByteArray> encodeUserNumber(const QString& userid) {
    const QString t = userid.trimmed();
    // 13 digits is more than five bytes hold; the canonical text only, so the number read back
    // from the terminal names the same employee.
    const auto v = decimal(t, 13);
    // The round trip rejects leading zeros: "007" reads as 7, prints as "7" and does not match.
    if (!v || *v > kMaxNumber || QString::number(*v) != t)
        return std::nullopt;
    QByteArray out;
    putBigEndian(out, *v, 5);
    return out;
}

std::uint64_t decodeUserNumber(const QByteArray& bytes, qsizetype at) {
    return getBigEndian(bytes, at, 5);
}

std::optional<QByteArray> encodePassword(const QString& pwd) {
    const QString p = pwd.trimmed();
    if (p.isEmpty())
        return QByteArray(3, char(0xFF));
    const auto v = decimal(p, kMaxPasswordDigits);
    if (!v || *v > kMaxPasswordValue)
        return std::nullopt;
    const auto digits = static_cast<std::uint32_t>(p.size());
    QByteArray out;
    // The nibble holds the digit count and the low four bits the top of the 20-bit value. For
    // "0123", v is 123 and there are 4 digits, giving 40 00 7B.
    out.append(static_cast<char>(digits * 16 + *v / 65536));
    out.append(static_cast<char>((*v / 256) % 256));
    out.append(static_cast<char>(*v % 256));
    return out;
}

QString decodePassword(const QByteArray& bytes, qsizetype at) {
    const auto first = static_cast<std::uint8_t>(bytes[at]);
    if (first == 0xFF)
        return {};
    const int digits = first >> 4;
    // The mask drops the digit-count nibble. For 40 00 7B the value is 123 and the digit count is
    // 4, so "123" is padded back to "0123".
    const auto value = static_cast<std::uint32_t>(getBigEndian(bytes, at, 3) & kMaxPasswordValue);
    QString text = QString::number(value);
    // Every leading zero the password was written with comes back.
    if (text.size() < digits)
        text = QString(digits - text.size(), QLatin1Char('0')) + text;
    else if (text.size() > digits)
        text = text.right(digits);
    return text;
}

std::optional<QByteArray> encodeCard(const QString& card) {
    const QString c = card.trimmed();
    if (c.isEmpty())
        return QByteArray(4, char(0xFF));
    // Unlike the employee number, leading zeros are accepted here; they are lost, since only the
    // value is stored.
    const auto v = decimal(c, 10);
    if (!v || *v > 0xFFFFFFFFull)
        return std::nullopt;
    QByteArray out;
    putBigEndian(out, *v, 4);
    return out;
}

QString decodeCard(const QByteArray& bytes, qsizetype at) {
    const std::uint64_t v = getBigEndian(bytes, at, 4);
    return v == 0xFFFFFFFFull ? QString() : QString::number(v);
}

QByteArray encodeUserName(const QString& name, int codePage) {
    const store::TextCodec codec(codePage);
    QByteArray out;
    // Character by character, so a double-byte character is either whole or left out.
    for (qsizetype i = 0; i < name.size();) {
        // Any high surrogate takes two units whether or not a low one follows. A character whose
        // bytes would exceed 10 ends the name.
        const qsizetype len = (name.at(i).isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const QByteArray b = codec.fromUnicode(name.mid(i, len));
        if (out.size() + b.size() > kUserNameBytes)
            break;
        out += b;
        i += len;
    }
    // Zero-filled to exactly 10 bytes; decodeUserName stops at the first zero.
    out.append(kUserNameBytes - out.size(), '\0');
    return out;
}

QString decodeUserName(const QByteArray& bytes, qsizetype at, int codePage) {
    QByteArray name = bytes.mid(at, kUserNameBytes);
    const qsizetype zero = name.indexOf('\0');
    if (zero >= 0)
        name.truncate(zero);
    return store::TextCodec::decode(name, codePage);
}

std::uint8_t userTypeByte(int mgFlag, std::uint8_t firstCardByte) {
    std::uint8_t t = mgFlag == 3 ? 0xC0 : 0x40;
    // An empty card encodes as FF..., so it also adds 0x10. An administrator with no card gets
    // 0xD0; one with card 5 (00 00 00 05) gets 0xC0.
    if (firstCardByte != 0)
        t += 0x10;
    return t;
}

int authOfUserType(std::uint8_t typeByte) {
    return typeByte >= 0xC0 ? 3 : 1;
}

std::optional<TerminalUser> decodeUserRecord(const QByteArray& bytes, qsizetype at, int codePage) {
    if (at < 0 || bytes.size() - at < kUserRecordSize)
        return std::nullopt;
    // The offsets follow encodeUserRecord's layout: 0 number, 5 password, 8 card, 12 name, 22 to
    // 26 single bytes, 29 type. Bytes 27 and 28 are not read.
    const auto byte = [&](int offset) { return static_cast<std::uint8_t>(bytes[at + offset]); };
    TerminalUser u;
    u.number = decodeUserNumber(bytes, at);
    u.password = decodePassword(bytes, at + 5);
    u.card = decodeCard(bytes, at + 8);
    u.name = decodeUserName(bytes, at + 12, codePage);
    u.dept = byte(22);
    u.group = byte(23);
    u.attMode = byte(24);
    u.fp1 = byte(25);
    u.fp2 = byte(26);
    u.auth = authOfUserType(byte(29));
    return u;
}

EncodedUser encodeUserRecord(const EmployeeToSend& e, int codePage) {
    EncodedUser r;
    const auto number = encodeUserNumber(e.userid);
    // The checks run in the order number, password, card, and only the first failure is reported.
    if (!number) {
        r.problem = UserRecordProblem::Number;
        return r;
    }
    const auto pwd = encodePassword(e.pwd);
    if (!pwd) {
        r.problem = UserRecordProblem::Password;
        return r;
    }
    const auto card = encodeCard(e.cardnum);
    if (!card) {
        r.problem = UserRecordProblem::Card;
        return r;
    }
    // 5+3+4+10 bytes, then 22 to 24, four zero bytes and the type byte make 30.
    QByteArray out;
    out.reserve(kUserRecordSize);
    out += *number;
    out += *pwd;
    out += *card;
    out += encodeUserName(e.name, codePage);
    out.append(char(0));                                    // 22 department
    out.append(static_cast<char>(smallNumber(e.groupid)));  // 23 group
    out.append(static_cast<char>(smallNumber(e.userFlag))); // 24 verification mode
    out.append(4, char(0));                                 // 25..28
    out.append(static_cast<char>(
        userTypeByte(smallNumber(e.mgFlag), static_cast<std::uint8_t>(card->at(0))))); // 29
    r.bytes = out;
    return r;
}

QByteArray readUsersData(std::uint8_t pageFlag, int count) {
    QByteArray d;
    d.append(static_cast<char>(pageFlag));
    // Only the low byte of count is sent.
    d.append(static_cast<char>(count));
    return d;
}

QString binaryText16(std::uint32_t v) {
    QString text = QString::number(v, 2);
    if (text.size() < 16)
        text = QString(16 - text.size(), QLatin1Char('0')) + text;
    return text;
}

bool batchUserStored(std::uint16_t result, int i) {
    if (i < 0 || i >= 16)
        return false;
    // User i is the (16 - i)-th character of the text, counting from 1.
    return binaryText16(result).at(15 - i) == QLatin1Char('1');
}

} // namespace mirelo::commands
