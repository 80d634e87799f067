/*
 * Builds and checks terminal frames: 0xA5, four identifier bytes taken from the serial, a code,
 * for replies a return code, a big-endian 16-bit length, the data and a CRC-16 low byte first.
 * classifyReply judges the bytes collected so far; replyAccepted and replyData read a reply
 * already judged valid.
 */
#include "link/frame.h"

#include "link/crc16.h"

namespace mirelo::link {

TerminalId terminalId(std::int64_t serial) {
    // Upper-case hex of the (two's complement) 64-bit value with at least 8 digits;
    // the first 8 digits are taken, so large serials contribute their leading digits.
    std::uint64_t v = static_cast<std::uint64_t>(serial);
    int digits = 1;
    // Counts the hex digits of v, at least one; e.g. 0x1234 has 4.
    for (std::uint64_t t = v >> 4; t != 0; t >>= 4)
        ++digits;
    if (digits < 8)
        digits = 8;
    // Worked: 0x1234 pads to 8 digits, top is v, bytes 00 00 12 34; 0x123456789A has 10 digits,
    // shifts right 8 bits, bytes 12 34 56 78; -1 has 16 F digits, bytes FF FF FF FF.
    const std::uint64_t top = v >> (4 * (digits - 8));
    return {static_cast<std::uint8_t>(top >> 24), static_cast<std::uint8_t>(top >> 16),
            static_cast<std::uint8_t>(top >> 8), static_cast<std::uint8_t>(top)};
}

namespace {

// The CRC covers every byte already in the frame, the 0xA5 start included.
void appendCrc(QByteArray& frame) {
    const auto crc = crc16(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                           static_cast<std::size_t>(frame.size()));
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
}

std::span<const std::uint8_t> bytesOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

} // namespace

QByteArray buildCommand(std::int64_t serial, std::uint8_t command, std::span<const std::uint8_t> data) {
    const auto id = terminalId(serial);
    QByteArray frame;
    frame.reserve(static_cast<qsizetype>(data.size() + 10));
    frame.append(static_cast<char>(kFrameStart));
    for (auto b : id)
        frame.append(static_cast<char>(b));
    frame.append(static_cast<char>(command));
    frame.append(static_cast<char>((data.size() >> 8) & 0xFF));
    frame.append(static_cast<char>(data.size() & 0xFF));
    frame.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    appendCrc(frame);
    return frame;
}

QByteArray buildCommand(std::int64_t serial, Command command, const QByteArray& data) {
    return buildCommand(serial, static_cast<std::uint8_t>(command), bytesOf(data));
}

QByteArray buildReply(const TerminalId& id, std::uint8_t replyCode, std::uint8_t returnCode,
                      std::span<const std::uint8_t> data) {
    QByteArray frame;
    // Nine header bytes, one more than a command because of the return code, plus the two CRC
    // bytes.
    frame.reserve(static_cast<qsizetype>(data.size() + 11));
    frame.append(static_cast<char>(kFrameStart));
    for (auto b : id)
        frame.append(static_cast<char>(b));
    frame.append(static_cast<char>(replyCode));
    frame.append(static_cast<char>(returnCode));
    frame.append(static_cast<char>((data.size() >> 8) & 0xFF));
    frame.append(static_cast<char>(data.size() & 0xFF));
    frame.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    appendCrc(frame);
    return frame;
}

QByteArray buildReply(const TerminalId& id, std::uint8_t replyCode, std::uint8_t returnCode,
                      const QByteArray& data) {
    return buildReply(id, replyCode, returnCode, bytesOf(data));
}

bool replyChecksumOk(std::span<const std::uint8_t> reply) {
    if (reply.size() < 11)
        return false;
    const std::size_t l = replyDataLength(reply.data());
    if (reply.size() != l + 11)
        return false;
    // The checksum covers the nine header bytes and the L data bytes.
    const auto crc = crc16(reply.data(), l + 9);
    return reply[l + 9] == (crc & 0xFF) && reply[l + 10] == (crc >> 8);
}

ReplyVerdict classifyReply(std::span<const std::uint8_t> held) {
    if (held.size() < kReplyHeaderSize)
        return ReplyVerdict::Incomplete;
    const std::size_t total = replyDataLength(held.data()) + 11;
    // The declared length is judged before the rest arrives, so a header announcing L = 590 (total
    // 601) is rejected without waiting for its bytes.
    if (total > kFrameBufferSize)
        return ReplyVerdict::TooLarge;
    if (held.size() < total)
        return ReplyVerdict::Incomplete;
    if (held.size() > total)
        return ReplyVerdict::Overlong;
    if (!replyChecksumOk(held))
        return ReplyVerdict::BadCrc;
    // Byte 5 holds the reply code; only a fully checksummed frame is called a notice.
    return held[5] == kNoticeReplyCode ? ReplyVerdict::Notice : ReplyVerdict::Valid;
}

bool replyAccepted(const QByteArray& reply, std::uint8_t command) {
    if (reply.size() < 11)
        return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(reply.constData());
    // command + 0x80 is cut to 8 bits, e.g. 0x48 expects 0xC8; checksum and length are not checked
    // here.
    return b[5] == static_cast<std::uint8_t>(command + 0x80) && b[6] == 0;
}

QByteArray replyData(const QByteArray& reply) {
    if (reply.size() < 11)
        return {};
    const auto l = replyDataLength(reinterpret_cast<const std::uint8_t*>(reply.constData()));
    // mid stops at the array's end, so a declared length longer than the bytes held yields only
    // what is there.
    return reply.mid(9, static_cast<qsizetype>(l));
}

} // namespace mirelo::link
