#pragma once
#include "link/command_codes.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <span>

namespace mirelo::link {

using TerminalId = std::array<std::uint8_t, 4>;

// The serial written as upper-case hex of at least 8 digits; its first 8 digits give the bytes.
TerminalId terminalId(std::int64_t serial);

// A complete command frame: A5, identifier, command, length (big-endian), data, CRC (low first).
// The caller keeps data within kMaxCommandData.
QByteArray buildCommand(std::int64_t serial, std::uint8_t command, std::span<const std::uint8_t> data = {});
QByteArray buildCommand(std::int64_t serial, Command command, const QByteArray& data = {});

// A reply frame as a terminal builds it (used by the simulator and tests).
QByteArray buildReply(const TerminalId& id, std::uint8_t replyCode, std::uint8_t returnCode,
                      std::span<const std::uint8_t> data = {});
QByteArray buildReply(const TerminalId& id, std::uint8_t replyCode, std::uint8_t returnCode,
                      const QByteArray& data);

// Declared data length of a frame whose header has arrived (bytes 7-8 of a reply, 6-7 of a command).
inline std::size_t replyDataLength(const std::uint8_t* bytes) {
    return (static_cast<std::size_t>(bytes[7]) << 8) | bytes[8];
}
inline std::size_t commandDataLength(const std::uint8_t* bytes) {
    return (static_cast<std::size_t>(bytes[6]) << 8) | bytes[7];
}

// True when the first L + 9 bytes checksum to bytes L + 9 (low) and L + 10 (high), where the
// sequence is exactly L + 11 bytes. Start byte and reply code are not examined here.
bool replyChecksumOk(std::span<const std::uint8_t> reply);

enum class ReplyVerdict {
    Incomplete, // fewer than 9 bytes or fewer than L + 11
    Valid,      // checksummed reply, not 0xDF
    Notice,     // checksummed 0xDF frame: not a reply
    BadCrc,     // exactly L + 11 bytes, checksum wrong
    Overlong,   // more than L + 11 bytes held
    TooLarge,   // L + 11 exceeds the 600-byte reply buffer
};

// Classifies what has been collected so far; the first byte is assumed to be 0xA5.
ReplyVerdict classifyReply(std::span<const std::uint8_t> held);

// A reply a command routine accepts: code is command + 0x80 and the return code is 0.
bool replyAccepted(const QByteArray& reply, std::uint8_t command);
inline bool replyAccepted(const QByteArray& reply, Command command) {
    return replyAccepted(reply, static_cast<std::uint8_t>(command));
}

// Data part of a reply (bytes 9 .. 9 + L - 1).
QByteArray replyData(const QByteArray& reply);

} // namespace mirelo::link
