/*
 * Checks command framing, terminal ids, reply classification and the CRC against fixed bytes. A
 * command is A5, four id bytes, a command byte, a two-byte length, the data and a CRC stored low
 * byte first; a reply has a return code after its reply code, so an empty reply is 11 bytes and an
 * empty command is 10.
 */
#include "link/crc16.h"
#include "link/frame.h"

#include <gtest/gtest.h>

using namespace mirelo::link;

namespace {
QByteArray hex(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }
std::span<const std::uint8_t> bytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}
} // namespace

TEST(Frame, ModelQueryToSerial20000) {
    // ReadModel is 48 with no data, so the length is 00 00, and the CRC 7982 of the first eight
    // bytes is stored as 82 79.
    EXPECT_EQ(buildCommand(20000, Command::ReadModel), hex("A5 00 00 4E 20 48 00 00 82 79"));
}

TEST(Frame, ClockCommandHeader) {
    const QByteArray data(6, '\0');
    const auto f = buildCommand(20000, Command::SetClock, data);
    EXPECT_EQ(f.left(8), hex("A5 00 00 4E 20 39 00 06"));
    // 8 header bytes, 6 data bytes and 2 CRC bytes.
    EXPECT_EQ(f.size(), 16);
}

TEST(Frame, TerminalIdentifier) {
    struct Case { std::int64_t serial; TerminalId id; };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {20000, {0x00, 0x00, 0x4E, 0x20}},
        {4294967295LL, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x123456789LL, {0x12, 0x34, 0x56, 0x78}}, // nine hex digits: the leading eight
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminalId(c.serial), c.id) << c.serial;
}

TEST(Frame, ReplyValidation) {
    const auto ok = hex("A5 00 00 4E 20 C8 00 00 00 0D 8A");
    EXPECT_EQ(classifyReply(bytes(ok)), ReplyVerdict::Valid);
    // This reply carries return code 0.
    EXPECT_TRUE(replyAccepted(ok, Command::ReadModel));

    auto refused = buildReply(TerminalId{0, 0, 0x4E, 0x20}, 0xC8, 1, QByteArray());
    EXPECT_EQ(classifyReply(bytes(refused)), ReplyVerdict::Valid);
    // The frame is well formed, but return code 1 is not accepted.
    EXPECT_FALSE(replyAccepted(refused, Command::ReadModel));

    // Zeroing a CRC byte gives BadCrc, one byte short gives Incomplete and one extra gives
    // Overlong.
    auto bad = ok;
    bad[9] = 0;
    EXPECT_EQ(classifyReply(bytes(bad)), ReplyVerdict::BadCrc);
    EXPECT_EQ(classifyReply(bytes(ok.left(10))), ReplyVerdict::Incomplete);
    EXPECT_EQ(classifyReply(bytes(ok + QByteArray(1, '\x01'))), ReplyVerdict::Overlong);

    const auto notice = buildReply(TerminalId{0, 0, 0, 0}, 0xDF, 0, QByteArray());
    EXPECT_EQ(classifyReply(bytes(notice)), ReplyVerdict::Notice);

    // L = 590 would need 601 bytes: more than the reply buffer holds.
    EXPECT_EQ(classifyReply(bytes(hex("A5 00 00 00 00 C8 00 02 4E"))), ReplyVerdict::TooLarge);
}

TEST(Crc16, KnownValue) {
    const auto f = hex("A5 00 00 4E 20 48 00 00");
    EXPECT_EQ(crc16(reinterpret_cast<const std::uint8_t*>(f.constData()), 8), 0x7982);
}
