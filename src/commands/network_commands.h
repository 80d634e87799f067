#pragma once
#include "session/command_context.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace mirelo::commands {

// The 27-byte network block of commands 0x3A (read) and 0x3B (write): IP address (0-3),
// subnet mask (4-7), MAC address (8-13), default gateway (14-17), server IP (18-21), a byte the
// terminal owns (22), the TCP port high byte first (23-24), a byte always written as 0 (25) and
// another the terminal owns (26).
constexpr int kNetworkBlockSize = 27;

using Ipv4 = std::array<std::uint8_t, 4>;

// The address fields of the block, in the order the dialog checks them.
enum class NetworkField { Ip, Gateway, Mask, Server };

// Where a field sits in the block.
int networkFieldOffset(NetworkField f);

// A dotted address as the terminal takes it: exactly four decimal parts of 1 to 3 digits, each
// 0 to 255. Forms a socket library's parser also accepts (fewer parts, hexadecimal or octal
// parts, a part with a leading zero) are refused, and so is 255.255.255.255, which that parser
// cannot tell from an error.
std::optional<Ipv4> parseDottedAddress(const QString& text);

// Four decimal numbers joined by "." (no leading zeros).
QString formatAddress(const QByteArray& block, int offset);
QString networkFieldText(const QByteArray& block, NetworkField f);
// Six two-digit upper-case hexadecimal numbers joined by "-".
QString formatMac(const QByteArray& block);

// The fields to change; an empty one is left as read.
struct NetworkChange {
    std::optional<QString> ip, gateway, mask, server;

    const std::optional<QString>& field(NetworkField f) const;
    bool empty() const { return !ip && !gateway && !mask && !server; }
};

// The first field of the change that is not an address the terminal takes, in the order IP,
// gateway, mask, server; nullopt when all are good.
std::optional<NetworkField> firstInvalidField(const NetworkChange& change);
// Msg124, Msg127, Msg130 or Msg136: the message for an invalid field.
QString invalidFieldText(NetworkField f);

// The block to write: `read` with the changed fields put in, the port set to 5010 and byte 25
// to 0; bytes 22 and 26 and every field not changed go back as read. The change must be valid
// (firstInvalidField() nullopt); a block of the wrong size is padded or cut to 27 bytes.
QByteArray networkBlockToWrite(const QByteArray& read, const NetworkChange& change);

// The firmware version of the first parameter block (command 0x30): bytes 0-7, one character
// per byte, up to the first zero byte.
QString firmwareText(const QByteArray& basicBlock);

// 0x3A into `block` (27 bytes); caption + Msg123 on failure.
bool ReadNetworkParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                       QByteArray& block);
// 0x3B with `block`; caption + Msg37 on success, Msg36 on failure.
bool WriteNetworkParams(session::CommandContext& ctx, const QString& caption, qint64 serial,
                        const QByteArray& block);
// 0x30, keeping only the firmware version; no line.
bool ReadFirmwareVersion(session::CommandContext& ctx, qint64 serial, QString& firmware);

} // namespace mirelo::commands
