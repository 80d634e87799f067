/*
 * Tests the network, firmware and message commands. The first tests cover the plain helpers:
 * checking dotted addresses, showing and rewriting the 27-byte network block, cutting and laying
 * out message bytes, and reading the 50-slot message index. The later tests run the routines
 * against the simulated terminal. The fixture opens a link to the simulator as terminal 20000 of
 * model RK-CN. setModel switches the model mid-test to show which commands a model without that
 * feature refuses, and which lines each refusal leaves.
 */
#include "commands/message_commands.h"
#include "commands/network_commands.h"
#include "session/recording_context.h"
#include "store/text_codec.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"
#include "unit/commands/record_sim_transport.h"

#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::hexBytes;
using mirelo::testing::SimTerminal;

namespace {

const QString kCaption = QStringLiteral("1[Front door]");

// As read from a terminal: IP 192.168.1.201, mask 255.255.255.0, MAC 00-0A-0B-0C-0D-0E,
// gateway 192.168.1.1, server 10.0.0.9, byte 22 0x5A, port 4000, byte 25 0x77, byte 26 0xA5.
const QByteArray kRead = hexBytes("C0A801C9FFFFFF00000A0B0C0D0EC0A801010A0000095A0FA077A5");

TEST(DottedAddress, OnlyFourDecimalPartsOf0To255AndNotAllOnes) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The all-zero address and a 255 part are accepted, but all four parts 255 are not. A
    // surrounding space, a sign, a hex prefix, an empty part or too few or too many parts are
    // refused.
    const Case cases[] = {
        {"192.168.1.10", true}, {"0.0.0.0", true},        {"255.255.255.0", true},
        {"10.0.0.255", true},   {"192.168.1.300", false}, {"255.255.255.255", false},
        {"1.2.3", false},       {"1.2.3.4.5", false},     {"0x1.2.3.4", false},
        {"1..2.3", false},      {"1.2.3.", false},        {"", false},
        {" 1.2.3.4", false},    {"1.2.3.-4", false},      {"1.2.3.1000", false},
        {"010.1.1.1", false}, // a socket parser reads a leading zero as octal
    };
    for (const Case& c : cases)
        EXPECT_EQ(commands::parseDottedAddress(QString::fromLatin1(c.text)).has_value(), c.valid)
            << c.text;
    EXPECT_EQ(*commands::parseDottedAddress(QStringLiteral("192.168.1.10")),
              (commands::Ipv4{192, 168, 1, 10}));
}

TEST(NetworkBlock, FieldsShownAsTheDialogShowsThem) {
    using commands::NetworkField;
    // Each field is read from its offset in the block as four decimal parts joined by dots.
    EXPECT_EQ(commands::networkFieldText(kRead, NetworkField::Ip), "192.168.1.201");
    EXPECT_EQ(commands::networkFieldText(kRead, NetworkField::Mask), "255.255.255.0");
    EXPECT_EQ(commands::networkFieldText(kRead, NetworkField::Gateway), "192.168.1.1");
    EXPECT_EQ(commands::networkFieldText(kRead, NetworkField::Server), "10.0.0.9");
    // The MAC is shown as six upper-case hex bytes joined by dashes.
    EXPECT_EQ(commands::formatMac(kRead), "00-0A-0B-0C-0D-0E");
}

TEST(NetworkBlock, WrittenBlockChangesOnlyTheGivenFieldsPortAndByte25) {
    struct Case {
        const char* name;
        commands::NetworkChange change;
        QByteArray expected;
    };
    commands::NetworkChange gatewayOnly;
    gatewayOnly.gateway = QStringLiteral("10.1.2.254");
    commands::NetworkChange all;
    all.ip = QStringLiteral("10.1.2.3");
    all.mask = QStringLiteral("255.255.0.0");
    all.gateway = QStringLiteral("10.1.0.1");
    // In every case the port becomes 5010, written 13 92, and byte 25 becomes 00, whatever was
    // read. Bytes 22 and 26 are kept, so even an empty change gives a block that differs from the
    // one read.
    const Case cases[] = {
        // Gateway only: IP, mask, MAC, server and bytes 22 and 26 as read; port 5010; byte 25 0.
        {"gateway only", gatewayOnly,
         hexBytes("C0A801C9FFFFFF00000A0B0C0D0E0A0102FE0A0000095A139200A5")},
        {"ip, mask and gateway", all,
         hexBytes("0A010203FFFF0000000A0B0C0D0E0A0100010A0000095A139200A5")},
        {"nothing", {}, hexBytes("C0A801C9FFFFFF00000A0B0C0D0EC0A801010A0000095A139200A5")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commands::networkBlockToWrite(kRead, c.change).toHex(), c.expected.toHex())
            << c.name;
}

TEST(NetworkBlock, FirstInvalidFieldInDialogOrderWithItsMessage) {
    using commands::NetworkField;
    commands::NetworkChange c;
    c.gateway = QStringLiteral("255.255.255.255");
    c.mask = QStringLiteral("255.255.0");
    // The mask is malformed too, yet the gateway is named, so the gateway is checked ahead of the
    // mask. A bad IP, once set, comes before both.
    EXPECT_EQ(commands::firstInvalidField(c), NetworkField::Gateway);
    EXPECT_EQ(commands::invalidFieldText(NetworkField::Gateway), "输入的默认网关不合法！");
    c.ip = QStringLiteral("192.168.1.300");
    EXPECT_EQ(commands::firstInvalidField(c), NetworkField::Ip);
    EXPECT_EQ(commands::invalidFieldText(NetworkField::Ip), "输入的IP不合法！");
    EXPECT_EQ(commands::invalidFieldText(NetworkField::Mask), "输入的子网掩码不合法！");
    EXPECT_EQ(commands::invalidFieldText(NetworkField::Server), "输入的服务器IP不合法！");
    c = {};
    c.mask = QStringLiteral("255.255.255.0");
    // An unset field is not checked, so a lone valid mask gives no invalid field.
    EXPECT_FALSE(commands::firstInvalidField(c).has_value());
}

TEST(Firmware, TextEndsAtTheFirstZeroByte) {
    // 56 32 2E 31 reads as "V2.1"; the zero byte ends the text and the bytes after it are dropped.
    EXPECT_EQ(commands::firmwareText(hexBytes("56322E3100414243FFFF")), "V2.1");
    // With no zero byte, the text stops after eight bytes.
    EXPECT_EQ(commands::firmwareText(hexBytes("5631323334353637FFFF")), "V1234567");
    EXPECT_EQ(commands::firmwareText(hexBytes("00313233")), "");
}

TEST(MessageBytes, EmployeeDatesAndZeroFilledText) {
    const QByteArray m = commands::encodeMessage(3000, QDate(2009, 3, 7), QDate(2009, 12, 31),
                                                 QStringLiteral("0123456789"));
    // 59 bytes: a five-byte user number, then the start and end dates as year minus 2000, month
    // and day, then 48 text bytes filled out with zeros.
    ASSERT_EQ(m.size(), 59);
    // 3000 is 0x0BB8 spread over five bytes; 2009-03-07 is 09 03 07 and 2009-12-31 is 09 0C 1F.
    EXPECT_EQ(m.left(11), hexBytes("0000000BB8"
                                   "090307"
                                   "090C1F"));
    EXPECT_EQ(m.mid(11, 10), QByteArray("0123456789"));
    EXPECT_EQ(m.mid(21), QByteArray(38, '\0'));
    // A public message: five zero bytes.
    EXPECT_EQ(commands::encodeMessage(0, QDate(2026, 1, 2), QDate(2026, 1, 2), QStringLiteral("x"))
                  .left(11),
              hexBytes("00000000001A01021A0102"));
}

TEST(MessageBytes, TextCutAtACharacterBoundaryOf48Bytes) {
    struct Case {
        QString text;
        int bytes; // what is kept
    };
    // The text is encoded with code page 936, where this character takes two bytes.
    const QString han = QString(30, QChar(0x4E2D)); // 中, two bytes each
    // For "a" plus Han characters: 1 + 23 × 2 = 47 bytes. The 24th character would need two more
    // bytes, so it is dropped whole rather than split.
    const Case cases[] = {
        {QString(48, u'a'), 48},         {QString(60, u'a'), 48}, {han, 48}, // 24 characters
        {QStringLiteral("a") + han, 47}, // the 24th would make 49
        {QStringLiteral("ab中"), 4},
    };
    for (const Case& c : cases) {
        const QByteArray b = commands::messageTextBytes(c.text);
        EXPECT_EQ(b.size(), c.bytes) << c.text.toStdString();
        const QByteArray m =
            commands::encodeMessage(1, QDate(2026, 1, 1), QDate(2026, 1, 1), c.text);
        // The kept bytes start at offset 11, and the block stays 59 bytes however long the text
        // is.
        EXPECT_EQ(m.mid(11, b.size()), b);
        EXPECT_EQ(m.size(), 59);
    }
    EXPECT_EQ(commands::messageTextBytes(QStringLiteral("中文")),
              store::TextCodec::encode(QStringLiteral("中文"), 936));
}

TEST(MessageIndex, EmptySlotsAreSkippedAndDatesRead) {
    QByteArray index;
    // Fifty slots of eleven bytes, each starting empty as all 0xFF.
    for (int slot = 0; slot < 50; ++slot)
        index += QByteArray(11, '\xFF');
    index.replace(0, 11, hexBytes("0000000BB8090307090C1F"));
    index.replace(3 * 11, 11, hexBytes("FFFFFFFFFF0903070A0B0C")); // empty whatever its dates
    index.replace(4 * 11, 11, hexBytes("00000000001A01021A0C1F"));
    // The first of the five number bytes is the highest, so 01 00 00 00 00 gives 0x0100000000.
    index.replace(49 * 11, 11, hexBytes("01000000000A0B0C0A0B0C")); // a 40-bit number
    const QVector<commands::MessageEntry> entries = commands::parseMessageIndex(index);
    // Three entries remain, and each keeps its slot number, so the public message is still slot 4.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], (commands::MessageEntry{0, 3000, "2009-03-07", "2009-12-31"}));
    EXPECT_EQ(entries[1], (commands::MessageEntry{4, 0, "2026-01-02", "2026-12-31"}));
    EXPECT_TRUE(entries[1].isPublic());
    EXPECT_EQ(entries[2].slot, 49);
    EXPECT_EQ(entries[2].userId, 0x0100000000ull);
    EXPECT_EQ(commands::messageKindText(0), "公共消息");
    EXPECT_EQ(commands::messageKindText(3000), "私人消息");
}

// The commands against the simulator's terminal side.
class TerminalCommands : public ::testing::Test {
protected:
    void SetUp() override {
        terminal->sim.editState(
            [](termsim::TerminalState& s) { s.model = QStringLiteral("RK-CN"); });
        lnk = std::make_unique<link::Link>(&trace, link::LinkSettings{},
                                           mirelo::testing::simFactory(terminal));
        ctx.setLink(lnk.get());
        ctx.machine().Serial = 20000;
        ASSERT_TRUE(lnk->open(ctx.machine()));
    }
    void TearDown() override { lnk->close(); }
    void setModel(const char* model) {
        terminal->sim.editState(
            [model](termsim::TerminalState& s) { s.model = QString::fromLatin1(model); });
    }

    std::shared_ptr<SimTerminal> terminal = std::make_shared<SimTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    session::RecordingContext ctx;
};

TEST_F(TerminalCommands, NetworkReadAndWriteWithTheirLinesAndFrames) {
    QByteArray block;
    ASSERT_TRUE(commands::ReadNetworkParams(ctx, kCaption, 20000, block));
    EXPECT_EQ(block, terminal->sim.state().network);
    // The read request is command 0x3A with no data. Its last two bytes are copied from the frame
    // itself, so they are not pinned.
    EXPECT_EQ(terminal->sent.last(), hexBytes("A500004E203A0000") + terminal->sent.last().right(2));
    EXPECT_TRUE(ctx.texts.isEmpty());

    commands::NetworkChange c;
    c.gateway = QStringLiteral("192.168.1.254");
    const QByteArray out = commands::networkBlockToWrite(block, c);
    ASSERT_TRUE(commands::WriteNetworkParams(ctx, kCaption, 20000, out));
    // 27 block bytes plus the ten that surround the data in every frame.
    EXPECT_EQ(terminal->sent.last().size(), 37);
    EXPECT_EQ(terminal->sim.state().network, out);
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "设置网络参数成功"});

    // A model without network support refuses both.
    setModel("RK-C");
    EXPECT_FALSE(commands::ReadNetworkParams(ctx, kCaption, 20000, block));
    EXPECT_FALSE(commands::WriteNetworkParams(ctx, kCaption, 20000, out));
    // The first line is the earlier write's success line. A refused read adds a failure line,
    // whereas the successful read added none.
    EXPECT_EQ(ctx.texts.mid(1),
              (QStringList{kCaption + "获取网络参数失败", kCaption + "设置网络参数失败"}));
}

TEST_F(TerminalCommands, FirmwareFromTheFirstParameterBlock) {
    terminal->sim.editState([](termsim::TerminalState& s) { s.firmware = QStringLiteral("V3.0"); });
    QString fw;
    ASSERT_TRUE(commands::ReadFirmwareVersion(ctx, 20000, fw));
    EXPECT_EQ(fw, "V3.0");
    // A successful firmware read adds no line.
    EXPECT_TRUE(ctx.texts.isEmpty());
}

TEST_F(TerminalCommands, MessagesAddedReadAndDeleted) {
    const QString text = QStringLiteral("明天放假");
    ASSERT_TRUE(commands::AddMessage(
        ctx, kCaption, 20000,
        commands::encodeMessage(3000, QDate(2009, 3, 7), QDate(2009, 12, 31), text)));
    ASSERT_TRUE(
        commands::AddMessage(ctx, kCaption, 20000,
                             commands::encodeMessage(0, QDate(2009, 3, 7), QDate(2009, 3, 8), {})));
    // 59 message bytes plus the ten frame bytes.
    EXPECT_EQ(terminal->sent[0].size(), 69);

    QVector<commands::MessageEntry> entries;
    ASSERT_TRUE(commands::ReadMessageIndex(ctx, kCaption, 20000, entries));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (commands::MessageEntry{0, 3000, "2009-03-07", "2009-12-31"}));
    EXPECT_TRUE(entries[1].isPublic());
    QString read;
    // Slot 0 holds the first message added, and its text comes back as it was written.
    ASSERT_TRUE(commands::ReadMessageText(ctx, 0, 20000, read));
    EXPECT_EQ(read, text);

    ASSERT_TRUE(commands::DeleteMessages(ctx, 0, 20000));
    // A second delete of the same slot fails, since nothing is left there.
    EXPECT_FALSE(commands::DeleteMessages(ctx, 0, 20000)); // already gone
    EXPECT_FALSE(commands::ReadMessageText(ctx, 0, 20000, read));
    ASSERT_TRUE(commands::DeleteMessages(ctx, commands::kAllMessages, 20000));
    ASSERT_TRUE(commands::ReadMessageIndex(ctx, kCaption, 20000, entries));
    EXPECT_TRUE(entries.isEmpty());
    // Reading a text and deleting add no lines; only adding and reading the index do.
    EXPECT_EQ(ctx.texts,
              (QStringList{kCaption + "增加消息成功", kCaption + "增加消息成功",
                           kCaption + "读取消息索引完成", kCaption + "读取消息索引完成"}));

    // A model without messages refuses them all.
    setModel("RK-AN");
    ctx.texts.clear();
    EXPECT_FALSE(commands::ReadMessageIndex(ctx, kCaption, 20000, entries));
    EXPECT_FALSE(commands::AddMessage(ctx, kCaption, 20000,
                                      commands::encodeMessage(0, {}, {}, QStringLiteral("x"))));
    EXPECT_FALSE(commands::DeleteMessages(ctx, commands::kAllMessages, 20000));
    // The refused delete adds no line; only the index read and the add report their failures.
    EXPECT_EQ(ctx.texts, (QStringList{kCaption + "读取消息索引失败", kCaption + "增加消息失败"}));
}

} // namespace
