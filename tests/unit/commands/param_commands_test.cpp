// The two parameter blocks and the status list: their encodings as tables of cases, and the
// command routines against the simulated terminal.
#include "commands/param_commands.h"
#include "commands/status_list_commands.h"
#include "link/trace_log.h"
#include "session/recording_context.h"
#include "store/profile_file.h"
#include "store/text_codec.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"
#include "unit/commands/record_sim_transport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::hexBytes;
using store::TerminalParamFields;

namespace {

// Every expected message below starts with this caption, followed by the routine's own text.
const QString kCaption = QStringLiteral("1[Front door]");

// Upper-case hexadecimal strings make a failed comparison print readable bytes, and they let
// expected blocks be written in the same form.
QString hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex().toUpper());
}

// Fields as the dialog shows them after the defaults button, with one field changed.
TerminalParamFields with(const std::function<void(TerminalParamFields&)>& change) {
    // Starting from the defaults means each case changes one field against a known block, so a
    // case only has to name the bytes at its own offset.
    TerminalParamFields f = store::defaultParamFields();
    change(f);
    return f;
}

// Each case changes one field, encodes the block that holds it and compares the bytes from offset
// `at`. For example, sleep "999" is limited to 250 and sent as 0xFA, and volume "9" is sent as 5.
// Area code "300" goes out as its low byte 0x2C (44), which is what the read-back test further
// down expects.
TEST(ParamBlocks, NumberFieldsAreClampedOrSentAs0xFFWhenEmpty) {
    struct Case {
        const char* what;
        std::function<void(TerminalParamFields&)> change;
        int block; // 0 basic, 1 advanced
        int at;
        const char* bytes;
    };
    // In block 0, the password is bytes 8 to 10, sleep is 11, volume is 12 and the formats are 14.
    // In block 1, precision is byte 0, area code 1, lock 7, alarm 8 to 10 as a 24-bit number, and
    // repeat 11. Byte 14 holds the date format in its high nibble and the time format in its low
    // one, so 2 and 1 give 0x21.
    const Case cases[] = {
        {"sleep 999", [](auto& f) { f.sleepTime = "999"; }, 0, 11, "FA"},
        {"sleep 250", [](auto& f) { f.sleepTime = "250"; }, 0, 11, "FA"},
        {"sleep empty", [](auto& f) { f.sleepTime.clear(); }, 0, 11, "FF"},
        {"volume 9", [](auto& f) { f.volume = "9"; }, 0, 12, "05"},
        {"volume empty", [](auto& f) { f.volume.clear(); }, 0, 12, "FF"},
        {"lock delay 40", [](auto& f) { f.lockTime = "40"; }, 1, 7, "0F"},
        {"lock delay empty", [](auto& f) { f.lockTime.clear(); }, 1, 7, "FF"},
        {"alarm 9999", [](auto& f) { f.recordAlarm = "9999"; }, 1, 8, "001388"},
        {"alarm 1000", [](auto& f) { f.recordAlarm = "1000"; }, 1, 8, "0003E8"},
        {"alarm empty", [](auto& f) { f.recordAlarm.clear(); }, 1, 8, "FFFFFF"},
        {"repeat 300", [](auto& f) { f.repeatInterval = "300"; }, 1, 11, "FA"},
        {"repeat empty", [](auto& f) { f.repeatInterval.clear(); }, 1, 11, "FF"},
        {"area code 300", [](auto& f) { f.wiegandHead = "300"; }, 1, 1, "2C"},
        {"area code 255", [](auto& f) { f.wiegandHead = "255"; }, 1, 1, "FF"},
        {"area code empty", [](auto& f) { f.wiegandHead.clear(); }, 1, 1, "FF"},
        // A value that is no number (a hand-edited file) is sent as an empty field.
        {"sleep not a number", [](auto& f) { f.sleepTime = "1a"; }, 0, 11, "FF"},
        {"dd/mm/yy, 12 hours", [](auto& f) { f.dateFormat = 2, f.timeFormat = 1; }, 0, 14, "21"},
        {"no date format", [](auto& f) { f.dateFormat = -1; }, 0, 14, "FF"},
        {"no time format", [](auto& f) { f.timeFormat = -1; }, 0, 14, "FF"},
        {"no precision", [](auto& f) { f.precision = -1; }, 1, 0, "FF"},
        {"password empty", [](auto& f) { f.password.clear(); }, 0, 8, "000000"},
        {"password 123456", [](auto& f) { f.password = "123456"; }, 0, 8, "61E240"},
        // The count of characters keeps leading zeros apart from a shorter password.
        {"password 007", [](auto& f) { f.password = "007"; }, 0, 8, "300007"},
        {"password 999999", [](auto& f) { f.password = "999999"; }, 0, 8, "6F423F"},
    };
    for (const Case& c : cases) {
        const TerminalParamFields f = with(c.change);
        // The top hex digit of the password bytes is the character count, and the other five
        // digits are the value. "123456" is 6 then 0x1E240, and "007" is 3 then 0x00007, so
        // decoding "007" gives "007" and not "7".
        if (c.block == 0 && c.at == 8) { // the password reads back as it was typed
            EXPECT_EQ(commands::decodeParamPassword(commands::encodeBasicParams(f).mid(8, 3)),
                      f.password)
                << c.what;
        }
        const QByteArray block =
            c.block == 0 ? commands::encodeBasicParams(f) : commands::encodeAdvancedParams(f);
        // The length of `want` sets how many bytes are compared: three for the alarm and password,
        // one for the other fields.
        const QByteArray want = hexBytes(c.bytes);
        EXPECT_EQ(hex(block.mid(c.at, want.size())), hex(want)) << c.what;
        // Limiting changes only the bytes sent.
        EXPECT_EQ(f, with(c.change)) << c.what;
    }
}

TEST(ParamBlocks, WholeBlocksOfTheDefaults) {
    // The defaults give an empty password 000000, sleep 10 (0x0A), volume 3 and format byte 0x00
    // in the basic block. In the advanced block they give precision 1 and an empty area code,
    // 0xFF.
    const TerminalParamFields f = store::defaultParamFields();
    // Bytes 0-7 are not sent; 13 and 15 are always 0xFF.
    EXPECT_EQ(hex(commands::encodeBasicParams(f)), "00000000000000000000000A03FF00FF");
    // Template update on, Wiegand mode 1, lock 5, alarm 1000, repeat 0.
    EXPECT_EQ(hex(commands::encodeAdvancedParams(f)), "01FF0100000100050003E800");
}

TEST(ParamBlocks, ReadBackFillsTheFieldsAndLeavesBadIndexesUnselected) {
    // The password and language are set first, so the checks below can see that decodeParams
    // leaves both alone.
    TerminalParamFields f;
    f.password = "42";
    f.language = 3;
    // The basic block carries sleep 0x10 = 16, volume 5 and format byte 0x10. The advanced block
    // gives, in order: precision 2, area code 0xFE, Wiegand mode 2, work code, real time, template
    // update and ring 1 each, lock 0x0F, alarm 0x001388 and repeat 0x0C.
    commands::decodeParams(hexBytes("56322E380000000000000010050010FF"),
                           hexBytes("02FE02010101010F0013880C"), f);
    EXPECT_EQ(f.sleepTime, "16");
    EXPECT_EQ(f.volume, "5");
    EXPECT_EQ(f.dateFormat, 1); // 0x10: mm/dd/yy and 24 hours
    EXPECT_EQ(f.timeFormat, 0);
    EXPECT_EQ(f.precision, 2);
    // Number fields come back as decimal text, so 0xFE shows as "254" and the alarm bytes 0x001388
    // as "5000".
    EXPECT_EQ(f.wiegandHead, "254");
    EXPECT_EQ(f.wiegandMode, 2);
    EXPECT_EQ(f.workCode, 1);
    EXPECT_EQ(f.realTime, 1);
    EXPECT_EQ(f.updateTemplates, 1);
    EXPECT_EQ(f.ring, 1);
    EXPECT_EQ(f.lockTime, "15");
    EXPECT_EQ(f.recordAlarm, "5000");
    EXPECT_EQ(f.repeatInterval, "12");
    // Neither the password nor the language comes from the terminal.
    EXPECT_EQ(f.password, "42");
    EXPECT_EQ(f.language, 3);

    // Out-of-range nibbles and indexes leave their lists without a selection, and they go
    // back as 0xFF; bytes that say "empty" show an empty field and go back the same.
    commands::decodeParams(hexBytes("0000000000000000000000FF0000F2FF"),
                           hexBytes("03FF03020209FFFFFFFFFFFF"), f);
    EXPECT_EQ(f.dateFormat, -1);
    EXPECT_EQ(f.timeFormat, -1);
    EXPECT_EQ(f.precision, -1);
    EXPECT_EQ(f.wiegandMode, -1);
    EXPECT_EQ(f.workCode, -1);
    EXPECT_EQ(f.ring, -1);
    EXPECT_EQ(f.sleepTime, "");
    EXPECT_EQ(f.recordAlarm, "");
    // Encoding again gives 0xFF for sleep and for both formats, while volume 0x00 stays a real
    // zero. In the advanced block even real time 2 and template update 9 go back as 0xFF.
    EXPECT_EQ(hex(commands::encodeBasicParams(f).mid(11)), "FF00FFFFFF");
    EXPECT_EQ(hex(commands::encodeAdvancedParams(f)), "FFFFFFFFFFFFFFFFFFFFFFFF");
}

TEST(ParamBlocks, FirmwareTextEndsAtTheFirstZeroByte) {
    // The text stops at the first zero byte even when readable bytes follow it. Eight bytes with
    // no zero give all eight letters, and the ninth byte, 0xFF, is not taken.
    EXPECT_EQ(commands::firmwareVersion(hexBytes("56322E3800414243")), "V2.8");
    EXPECT_EQ(commands::firmwareVersion(hexBytes("4142434445464748FF")), "ABCDEFGH");
}

// Each row first gets its own index as text, which the encoder counts as undescribed. The given
// strings then replace rows from 0 upward.
std::array<QString, commands::kStatusCount> statusTexts(std::initializer_list<const char*> first) {
    std::array<QString, commands::kStatusCount> t;
    for (int n = 0; n < commands::kStatusCount; ++n)
        t[n] = QString::number(n); // the default rows
    int n = 0;
    for (const char* s : first)
        t[n++] = QString::fromUtf8(s);
    return t;
}

// The count byte is the length of the run, starting at status 0, of rows that are neither blank
// nor their default number. "In", "Out", then the default "2" gives a count of 2, even though
// status 3 has a text.
TEST(StatusList, TheLongestDescribedRunFromStatusZero) {
    struct Case {
        const char* what;
        std::array<QString, commands::kStatusCount> texts;
        int count;
        QStringList entries; // the first entries, as hexadecimal bytes of 10
    };
    // Each entry is trimmed, encoded and cut to 10 bytes without splitting a character, and zeros
    // fill the rest. "Check-in at gate" keeps its first ten bytes, and six double-byte characters
    // keep five. Four double-byte characters plus "A" make nine bytes, then a zero.
    const Case cases[] = {
        {"default table", statusTexts({}), 0, {}},
        {"0, 1 and 3 described",
         statusTexts({"In", "Out", "2", "Break"}),
         2,
         {"496E0000000000000000", "4F757400000000000000", "00000000000000000000"}},
        {"blank description ends the list",
         statusTexts({"In", "  ", "Late"}),
         1,
         {"496E0000000000000000", "00000000000000000000"}},
        {"blanks around a text are removed", statusTexts({"  In  "}), 1, {"496E0000000000000000"}},
        {"status 5 described as 5", statusTexts({"a", "b", "c", "d", "e", "5", "g"}), 5, {}},
        {"more than 10 bytes", statusTexts({"Check-in at gate"}), 1, {"436865636B2D696E2061"}},
        // Six double-byte characters: twelve bytes, the sixth would not fit whole.
        {"six double-byte characters", statusTexts({"上班签到打卡"}), 1, {"C9CFB0E0C7A9B5BDB4F2"}},
        // A single-byte character after four double-byte ones still fits.
        {"mixed widths", statusTexts({"上班签到A打"}), 1, {"C9CFB0E0C7A9B5BD4100"}},
    };
    for (const Case& c : cases) {
        const QByteArray block = commands::encodeStatusList(c.texts);
        // The block is one count byte followed by sixteen entries of ten bytes: 1 + 16 × 10 = 161.
        ASSERT_EQ(block.size(), 161) << c.what;
        EXPECT_EQ(static_cast<quint8>(block.at(0)), c.count) << c.what;
        for (int n = 0; n < c.entries.size(); ++n)
            EXPECT_EQ(hex(block.mid(1 + 10 * n, 10)), c.entries[n]) << c.what << " entry " << n;
        // Nothing after the run.
        EXPECT_EQ(block.mid(1 + 10 * c.count), QByteArray(160 - 10 * c.count, '\0')) << c.what;
    }
}

TEST(StatusList, ReadBackTakesTheCountedEntriesUpToTheirZeroByte) {
    // The block starts as zeros, so each entry's text ends at the zero byte after it. The second
    // entry is encoded with code page 936.
    QByteArray block(161, '\0');
    block[0] = 2;
    block.replace(1, 4, " In ");
    block.replace(11, 4, store::TextCodec::encode(QStringLiteral("签退"), 936));
    block.replace(21, 5, "Later"); // beyond the count
    EXPECT_EQ(commands::decodeStatusList(block), (QStringList{"In", "签退"}));
    // A count above sixteen is limited to the sixteen entries the block holds, rather than read
    // past its end.
    block[0] = static_cast<char>(200); // a count beyond 16 reads all sixteen
    EXPECT_EQ(commands::decodeStatusList(block).size(), 16);
}

// The routines over an open link to the simulated terminal (serial 20000).
class ParamRoutines : public ::testing::Test {
protected:
    // Each test opens a TCP link to the simulated terminal as serial 20000, and every routine
    // below is called with that same serial.
    void SetUp() override {
        lnk = std::make_unique<link::Link>(&trace, link::LinkSettings{},
                                           mirelo::testing::simFactory(terminal));
        ctx.setLink(lnk.get());
        ctx.machine().Serial = 20000;
        ctx.machine().LinkKind = link::LinkTcp;
        ASSERT_TRUE(lnk->open(ctx.machine()));
    }
    void TearDown() override { lnk->close(); }

    std::shared_ptr<mirelo::testing::SimTerminal> terminal =
        std::make_shared<mirelo::testing::SimTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    session::RecordingContext ctx;
    // The routine writes this file only after both blocks are accepted, so the refusal test can
    // check that it does not exist.
    const QString presets = mirelo::testing::makeTempDir() + "MachineInfo.dat";
};

// Fields typed out of range still go out limited: "999" as 0xFA and "300" as 0x2C. Password "1234"
// goes out as 0x4004D2, that is four characters and then 1234 = 0x4D2. The preset file keeps the
// typed "999" and "300".
TEST_F(ParamRoutines, WritesBothBlocksThenSavesTheFieldsAsTyped) {
    TerminalParamFields f = store::defaultParamFields();
    f.sleepTime = "999";
    f.password = "1234";
    f.wiegandHead = "300";
    ASSERT_TRUE(commands::SetTerminalParams(ctx, kCaption, 20000, f, presets));
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "设置考勤机参数成功"});

    const auto& s = terminal->sim.state();
    // The firmware text stays; bytes 8-15 are what the dialog gave.
    EXPECT_EQ(hex(s.basicParams), "56322E38000000004004D2FA03FF00FF");
    EXPECT_EQ(hex(s.advancedParams), "012C0100000100050003E800");
    // Frames of 20 and 25 bytes: bytes 8-15 plus FF FF, the block plus FF FF FF.
    ASSERT_EQ(terminal->framesOf(0x31).size(), 1);
    EXPECT_EQ(terminal->framesOf(0x31).at(0).size(), 20);
    EXPECT_EQ(hex(terminal->framesOf(0x31).at(0).mid(8, 10)), "4004D2FA03FF00FFFFFF");
    EXPECT_EQ(hex(terminal->framesOf(0x33).at(0).mid(8, 15)), "012C0100000100050003E800FFFFFF");

    EXPECT_EQ(store::readTcParam(presets).sleepTime, "999");
    EXPECT_EQ(store::readTcParam(presets).wiegandHead, "300");
    // The fallback of 99 makes sure a missing key cannot pass as the saved language 0.
    EXPECT_EQ(store::ProfileFile(presets).readInt("TCParam", "Language", 99), 0);

    // And they read back as they were sent.
    QByteArray basic, advanced;
    ASSERT_TRUE(commands::ReadBasicParams(ctx, kCaption, 20000, &basic));
    ASSERT_TRUE(commands::ReadAdvancedParams(ctx, kCaption, 20000, &advanced));
    TerminalParamFields back;
    commands::decodeParams(basic, advanced, back);
    // Reading back gives what the terminal holds, the limited 250 and 44, not the typed values in
    // the preset file.
    EXPECT_EQ(back.sleepTime, "250");
    EXPECT_EQ(back.wiegandHead, "44");
    EXPECT_EQ(back.wiegandMode, 1);
}

TEST_F(ParamRoutines, ARefusedBlockStopsThereAndSavesNothing) {
    for (const quint8 refused : {0x31, 0x33}) {
        terminal->sent.clear();
        ctx.texts.clear();
        // The hook looks at byte 5 of the frame sent at the same index. It answers the refused
        // command with its reply code (command + 0x80) and status 1.
        terminal->spoil = [refused, this](int index, QByteArray& reply) {
            if (static_cast<quint8>(terminal->sent.at(index).at(5)) == refused)
                reply = link::buildReply(terminal->sim.id(), refused + 0x80, 1);
        };
        EXPECT_FALSE(commands::SetTerminalParams(ctx, kCaption, 20000, store::defaultParamFields(),
                                                 presets));
        EXPECT_EQ(ctx.texts, QStringList{kCaption + "设置考勤机参数失败"});
        // A refused basic block sends no advanced block.
        EXPECT_EQ(terminal->framesOf(0x33).size(), refused == 0x31 ? 0 : 1);
        // Nothing is saved in either run, including the run where the basic block was accepted and
        // only the advanced one was refused.
        EXPECT_FALSE(QFile::exists(presets));
    }
}

TEST_F(ParamRoutines, AShortOrFailedReadIsMsg46) {
    // Every reply becomes an accepted one with only ten data bytes, fewer than the 16-byte basic
    // block, so the read fails.
    terminal->spoil = [this](int, QByteArray& reply) {
        reply = link::buildReply(terminal->sim.id(), 0xB0, 0, QByteArray(10, '\1'));
    };
    QByteArray block("untouched");
    EXPECT_FALSE(commands::ReadBasicParams(ctx, kCaption, 20000, &block));
    // A failed read leaves the caller's buffer unchanged. An empty reply then fails the advanced
    // read with the same message.
    EXPECT_EQ(block, "untouched");
    terminal->spoil = [](int, QByteArray& reply) { reply.clear(); };
    EXPECT_FALSE(commands::ReadAdvancedParams(ctx, kCaption, 20000, &block));
    EXPECT_EQ(ctx.texts,
              (QStringList{kCaption + "获取终端参数失败", kCaption + "获取终端参数失败"}));
}

TEST_F(ParamRoutines, StatusListWrittenAndReadBack) {
    const QByteArray block = commands::encodeStatusList(statusTexts({"上班", "下班"}));
    ASSERT_TRUE(commands::WriteStatusList(ctx, kCaption, 20000, block));
    EXPECT_EQ(terminal->sim.state().statusList, block);
    // The write frame is the 161-byte block plus ten framing bytes, 171 in all.
    EXPECT_EQ(terminal->framesOf(0x71).at(0).size(), 171);
    QByteArray back;
    ASSERT_TRUE(commands::ReadStatusList(ctx, kCaption, 20000, &back));
    EXPECT_EQ(commands::decodeStatusList(back), (QStringList{"上班", "下班"}));

    // With replies dropped, the write and the read each fail with their own message, after the
    // earlier success message.
    terminal->spoil = [](int, QByteArray& reply) { reply.clear(); };
    EXPECT_FALSE(commands::WriteStatusList(ctx, kCaption, 20000, block));
    EXPECT_FALSE(commands::ReadStatusList(ctx, kCaption, 20000, &back));
    EXPECT_EQ(ctx.texts,
              (QStringList{kCaption + "设置终端状态列表成功", kCaption + "设置终端状态列表失败",
                           kCaption + "获取终端状态列表失败"}));
}

} // namespace
