/*
 * Reads, edits and writes the terminal's network parameter block, and reads its firmware text. The
 * block has a fixed byte layout: addresses at the offsets networkFieldOffset gives, the MAC at
 * bytes 8 to 13, a port at 23 and 24, and a zero byte at 25. An edit is a NetworkChange of
 * optional dotted texts. firstInvalidField checks them and invalidFieldText names the first bad
 * one. networkBlockToWrite then lays the valid ones over the block ReadNetworkParams returned, and
 * WriteNetworkParams sends the result.
 */
#include "commands/network_commands.h"

#include "commands/command_exchange.h"
#include "link/frame.h"
#include "store/texts.h"

#include <QStringList>

namespace mirelo::commands {

using link::Command;

namespace {

constexpr int kPortOffset = 23;
constexpr int kZeroOffset = 25;
// Written big-endian into bytes 23 and 24 of every block sent, whatever the read block held there.
constexpr int kTerminalPort = 5010;
constexpr int kMacOffset = 8;
constexpr int kMacSize = 6;
constexpr int kFirmwareSize = 8;

std::uint8_t byteAt(const QByteArray& b, int i) {
    return i < b.size() ? static_cast<std::uint8_t>(b.at(i)) : 0;
}

} // namespace

// Mask sits at 4, between Ip and Gateway, which leaves bytes 8 to 13 for the MAC. An enum value
// outside the four cases falls back to offset 0.
int networkFieldOffset(NetworkField f) {
    switch (f) {
    case NetworkField::Ip:
        return 0;
    case NetworkField::Mask:
        return 4;
    case NetworkField::Gateway:
        return 14;
    case NetworkField::Server:
        return 18;
    }
    return 0;
}

std::optional<Ipv4> parseDottedAddress(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    Ipv4 out{};
    bool allOnes = true;
    for (int i = 0; i < 4; ++i) {
        const QString& p = parts[i];
        // A leading zero would make "010" octal to a socket library: refused as ambiguous.
        if (p.isEmpty() || p.size() > 3 || (p.size() > 1 && p.at(0) == QLatin1Char('0')))
            return std::nullopt;
        // The digit test comes before toInt because toInt alone would accept a sign, as in "+1".
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        const int v = p.toInt();
        if (v > 255)
            return std::nullopt;
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
        allOnes = allOnes && v == 255;
    }
    if (allOnes)
        return std::nullopt;
    return out;
}

QString formatAddress(const QByteArray& block, int offset) {
    QStringList parts;
    // Bytes past the end of the block show as 0.
    for (int i = 0; i < 4; ++i)
        parts << QString::number(byteAt(block, offset + i));
    return parts.join(QLatin1Char('.'));
}

QString networkFieldText(const QByteArray& block, NetworkField f) {
    return formatAddress(block, networkFieldOffset(f));
}

QString formatMac(const QByteArray& block) {
    QStringList parts;
    // Each MAC byte becomes two upper-case hex digits, joined by dashes, as in 0A-1B-2C-3D-4E-5F.
    for (int i = 0; i < kMacSize; ++i)
        parts << QStringLiteral("%1")
                     .arg(byteAt(block, kMacOffset + i), 2, 16, QLatin1Char('0'))
                     .toUpper();
    return parts.join(QLatin1Char('-'));
}

const std::optional<QString>& NetworkChange::field(NetworkField f) const {
    switch (f) {
    case NetworkField::Ip:
        return ip;
    case NetworkField::Gateway:
        return gateway;
    case NetworkField::Mask:
        return mask;
    case NetworkField::Server:
        return server;
    }
    // An enum value outside the four cases gives back the ip field.
    return ip;
}

std::optional<NetworkField> firstInvalidField(const NetworkChange& change) {
    // The checking order is Ip, Gateway, Mask, Server, and only the first bad field in that order
    // is returned. Absent fields are not checked.
    for (const NetworkField f :
         {NetworkField::Ip, NetworkField::Gateway, NetworkField::Mask, NetworkField::Server}) {
        const std::optional<QString>& v = change.field(f);
        if (v && !parseDottedAddress(*v))
            return f;
    }
    return std::nullopt;
}

QString invalidFieldText(NetworkField f) {
    switch (f) {
    case NetworkField::Ip:
        return store::text(texts::Msg124);
    case NetworkField::Gateway:
        return store::text(texts::Msg127);
    case NetworkField::Mask:
        return store::text(texts::Msg130);
    case NetworkField::Server:
        return store::text(texts::Msg136);
    }
    return {};
}

QByteArray networkBlockToWrite(const QByteArray& read, const NetworkChange& change) {
    // The read block is cut or zero-padded to the block size, so the fixed offsets below always
    // stay in range.
    QByteArray block = read.left(kNetworkBlockSize);
    if (block.size() < kNetworkBlockSize)
        block.append(QByteArray(kNetworkBlockSize - block.size(), '\0'));
    for (const NetworkField f :
         {NetworkField::Ip, NetworkField::Gateway, NetworkField::Mask, NetworkField::Server}) {
        const std::optional<QString>& v = change.field(f);
        if (!v)
            continue;
        const std::optional<Ipv4> a = parseDottedAddress(*v);
        // A field that does not parse is skipped here and leaves the read bytes in place;
        // firstInvalidField is what reports it.
        if (!a)
            continue;
        for (int i = 0; i < 4; ++i)
            block[networkFieldOffset(f) + i] = static_cast<char>((*a)[static_cast<std::size_t>(i)]);
    }
    // 5010 is written as 0x13 followed by 0x92.
    block[kPortOffset] = static_cast<char>(kTerminalPort >> 8);
    block[kPortOffset + 1] = static_cast<char>(kTerminalPort & 0xFF);
    block[kZeroOffset] = 0;
    return block;
}

QString firmwareText(const QByteArray& basicBlock) {
    // Takes the first eight bytes, up to the first zero, as single-byte Latin-1 characters.
    QByteArray bytes = basicBlock.left(kFirmwareSize);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(bytes);
}

bool ReadNetworkParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                       QByteArray& block) {
    const link::ExchangeResult r = transact(ctx, serial, Command::ReadNetwork);
    // A failed exchange counts as an empty reply, so both kinds of failure take the same Msg123
    // path and leave block as it was.
    const QByteArray data = r.ok() ? link::replyData(r.reply) : QByteArray();
    // A reply too short to hold the block is no block at all.
    if (data.size() < kNetworkBlockSize) {
        reportLine(ctx, caption, store::text(texts::Msg123));
        return false;
    }
    // Reply bytes past the block size are dropped.
    block = data.left(kNetworkBlockSize);
    return true;
}

bool WriteNetworkParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                        const QByteArray& block) {
    return simpleCommand(ctx, caption, serial, Command::WriteNetwork, block.left(kNetworkBlockSize),
                         store::text(texts::Msg36), store::text(texts::Msg37));
}

bool ReadFirmwareVersion(session::CommandContext& ctx, qint64 serial, QString& firmware) {
    // Only the transport result counts, and no line is written either way.
    const link::ExchangeResult r = transact(ctx, serial, Command::ReadParams1);
    if (!r.ok())
        return false;
    firmware = firmwareText(link::replyData(r.reply));
    return true;
}

} // namespace mirelo::commands
