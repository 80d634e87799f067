/*
 * Converts terminal messages between their wire form and the list's form, and runs the four
 * message commands. parseMessageIndex splits an index reply into fixed 11-byte entries.
 * encodeMessage builds the 59 bytes of a message to add, taking its text part from
 * messageTextBytes. fitMessageText uses that same routine, so the editor shows exactly what fits.
 * messageTextOf cuts a read reply back to text.
 */
#include "commands/message_commands.h"

#include "commands/command_exchange.h"
#include "link/frame.h"
#include "store/text_codec.h"
#include "store/texts.h"

namespace mirelo::commands {

using link::Command;

namespace {

std::uint8_t byteAt(const QByteArray& b, qsizetype i) {
    // Reads past the end give 0 instead of failing, so a short buffer yields zero bytes.
    return i < b.size() ? static_cast<std::uint8_t>(b.at(i)) : 0;
}

QString dateText(const QByteArray& d, qsizetype at) {
    // Each byte is a binary number printed as at least two decimal digits: bytes 24, 1, 5 give
    // "2024-01-05".
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("20") + two(byteAt(d, at)) + QLatin1Char('-') + two(byteAt(d, at + 1)) +
           QLatin1Char('-') + two(byteAt(d, at + 2));
}

void putDate(QByteArray& m, int at, const QDate& d) {
    // "yymmdd", each pair a number: the year within its century.
    m[at] = static_cast<char>(d.year() % 100);
    m[at + 1] = static_cast<char>(d.month());
    m[at + 2] = static_cast<char>(d.day());
}

} // namespace

QVector<MessageEntry> parseMessageIndex(const QByteArray& data) {
    QVector<MessageEntry> out;
    for (int slot = 0; slot < kMessageSlots; ++slot) {
        const qsizetype at = static_cast<qsizetype>(slot) * kMessageEntrySize;
        // Entry slot starts at slot * 11, and a reply that ends inside an entry stops the parse
        // there.
        if (at + kMessageEntrySize > data.size())
            break;
        std::uint64_t user = 0;
        bool empty = true;
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t b = byteAt(data, at + i);
            // Five bytes, most significant first, make the employee number: 00 00 00 01 02 gives
            // 258. The slot is empty only when all five are 0xFF, and an empty slot is skipped
            // without ending the loop.
            empty = empty && b == 0xFF;
            user = (user << 8) | b;
        }
        if (empty)
            continue;
        out.append({slot, user, dateText(data, at + 5), dateText(data, at + 8)});
    }
    return out;
}

QByteArray messageTextBytes(const QString& text) {
    const store::TextCodec codec(kTerminalCodePage);
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        // One character at a time, a surrogate pair being one character.
        const qsizetype len =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        const QByteArray bytes = codec.fromUnicode(text.mid(i, len));
        // Encoding stops at the first character that does not fit, even if a later, shorter one
        // would. With 47 bytes used, a two-byte character ends the text at 47.
        if (out.size() + bytes.size() > kMessageTextSize)
            break;
        out += bytes;
        i += len;
    }
    return out;
}

QString fitMessageText(const QString& text) {
    return store::TextCodec::decode(messageTextBytes(text), kTerminalCodePage);
}

QByteArray encodeMessage(std::uint64_t userId, const QDate& start, const QDate& end,
                         const QString& text) {
    QByteArray m(kMessageSize, '\0');
    // Byte 0 takes bits 32 to 39 of the id and byte 4 takes bits 0 to 7; bits above 40 are
    // dropped.
    for (int i = 0; i < 5; ++i)
        m[i] = static_cast<char>((userId >> (8 * (4 - i))) & 0xFF);
    putDate(m, 5, start);
    putDate(m, 8, end);
    const QByteArray t = messageTextBytes(text);
    // The text overwrites from byte 11 on. The bytes after it stay zero, so a short text ends with
    // a zero.
    m.replace(kMessageEntrySize, t.size(), t);
    return m;
}

QString messageTextOf(const QByteArray& data) {
    // A short reply gives fewer bytes here, and decoding stops at the first zero.
    QByteArray t = data.mid(kMessageEntrySize, kMessageTextSize);
    const qsizetype zero = t.indexOf('\0');
    if (zero >= 0)
        t.truncate(zero);
    return store::TextCodec::decode(t, kTerminalCodePage);
}

QString messageKindText(std::uint64_t userId) {
    return store::text(userId == 0 ? texts::Msg143 : texts::Msg144);
}

bool ReadMessageIndex(session::CommandContext& ctx, const QString& caption, qint64 serial,
                      QVector<MessageEntry>& entries) {
    const link::ExchangeResult r = transact(ctx, serial, Command::ReadMessageIndex);
    if (!r.ok()) {
        reportLine(ctx, caption, store::text(texts::Msg103));
        return false;
    }
    // entries is replaced only on success; on failure the caller's list stays untouched.
    entries = parseMessageIndex(link::replyData(r.reply));
    reportLine(ctx, caption, store::text(texts::Msg104));
    return true;
}

bool ReadMessageText(session::CommandContext& ctx, int slot, qint64 serial, QString& text) {
    const link::ExchangeResult r =
        transact(ctx, serial, Command::ReadMessage, QByteArray(1, static_cast<char>(slot)));
    if (!r.ok())
        return false;
    text = messageTextOf(link::replyData(r.reply));
    return true;
}

bool AddMessage(session::CommandContext& ctx, const QString& caption, qint64 serial,
                const QByteArray& message) {
    // Longer data is cut to 59 bytes; shorter data is sent as it is.
    return simpleCommand(ctx, caption, serial, Command::AddMessage, message.left(kMessageSize),
                         store::text(texts::Msg140), store::text(texts::Msg141));
}

bool DeleteMessages(session::CommandContext& ctx, std::uint8_t slot, qint64 serial) {
    return transact(ctx, serial, Command::DeleteMessages, QByteArray(1, static_cast<char>(slot)))
        .ok();
}

} // namespace mirelo::commands
