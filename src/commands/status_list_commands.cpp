/*
 * Builds, parses, reads and writes the terminals' 161-byte status list of sixteen descriptions.
 * encodeStatusList turns descriptions into a block; cutToBytes fits each one into its 10 bytes,
 * and statusDescribed decides where the list ends. decodeStatusList turns a block read back into
 * texts. ReadStatusList and WriteStatusList move the block over the link the caller opened and
 * report the result as a line.
 */
#include "commands/status_list_commands.h"

#include "commands/command_exchange.h"
#include "link/frame.h"
#include "store/text_codec.h"
#include "store/texts.h"

namespace mirelo::commands {

using link::Command;

// Status 3 with text "3" counts as undescribed, so a description that only repeats the number ends
// the list.
bool statusDescribed(int n, const QString& text) {
    return !text.isEmpty() && text != QString::number(n);
}

QByteArray cutToBytes(const QString& text, int maxBytes, int codePage) {
    const store::TextCodec codec(codePage);
    QByteArray out;
    // Character by character (surrogate pairs kept together), so a cut never splits one.
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate counts as a pair only when a low one follows; a lone surrogate is
        // encoded on its own.
        const qsizetype len =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QByteArray bytes = codec.fromUnicode(text.mid(i, len));
        // With 9 of 10 bytes used, a double-byte character stops the loop, so the result is 9
        // bytes and no later, narrower character is taken either.
        if (out.size() + bytes.size() > maxBytes)
            break;
        out += bytes;
        i += len;
    }
    return out;
}

QByteArray encodeStatusList(const std::array<QString, kStatusCount>& texts, int codePage) {
    QByteArray block(kStatusListSize, '\0');
    for (int n = 0; n < kStatusCount; ++n) {
        const QString text = texts[n].trimmed();
        if (!statusDescribed(n, text))
            break;
        const QByteArray bytes = cutToBytes(text, kStatusTextBytes, codePage);
        // The count is rewritten after each entry, so it ends as the number of described statuses
        // from status 0. It stays 0 when status 0 has no description. Bytes past a short text stay
        // zero, which pads the entry.
        block[0] = static_cast<char>(n + 1);
        block.replace(1 + n * kStatusTextBytes, bytes.size(), bytes);
    }
    return block;
}

QStringList decodeStatusList(const QByteArray& block, int codePage) {
    QStringList out;
    if (block.isEmpty())
        return out;
    // The count byte is capped at 16. Entry n starts at 1 + n*10; entry 2, for example, starts at
    // byte 21.
    const int count = qMin<int>(static_cast<quint8>(block.at(0)), kStatusCount);
    for (int n = 0; n < count; ++n) {
        QByteArray entry = block.mid(1 + n * kStatusTextBytes, kStatusTextBytes);
        const qsizetype zero = entry.indexOf('\0');
        if (zero >= 0)
            entry.truncate(zero);
        out << store::TextCodec::decode(entry, codePage).trimmed();
    }
    return out;
}

bool ReadStatusList(session::CommandContext& ctx, const QString& caption, qint64 serial,
                    QByteArray* block) {
    const link::ExchangeResult r = transact(ctx, serial, Command::ReadStatusList);
    const QByteArray data = r.ok() ? link::replyData(r.reply) : QByteArray();
    // A failed exchange yields empty data, so it takes the same Msg166 path as a short reply.
    if (data.size() < kStatusListSize) {
        reportLine(ctx, caption, store::text(texts::Msg166));
        return false;
    }
    // A null block only checks that the list can be read.
    if (block)
        *block = data.left(kStatusListSize);
    return true;
}

bool WriteStatusList(session::CommandContext& ctx, const QString& caption, qint64 serial,
                     const QByteArray& block) {
    // The block is cut or zero-padded to exactly 161 bytes, so a short block is sent with empty
    // entries at its end.
    return simpleCommand(ctx, caption, serial, Command::WriteStatusList,
                         block.left(kStatusListSize).leftJustified(kStatusListSize, '\0'),
                         store::text(texts::Msg170), store::text(texts::Msg171));
}

} // namespace mirelo::commands
