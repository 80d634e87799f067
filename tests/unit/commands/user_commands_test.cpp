// The user and template commands against the simulator, with replies changed where a terminal
// would answer otherwise.
#include "commands/user_commands.h"
#include "link/frame.h"
#include "session/recording_context.h"
#include "store/app_dir.h"
#include "store/template_file.h"
#include "support/test_support.h"
#include "unit/commands/record_sim_transport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace mirelo;
using namespace mirelo::commands;
using mirelo::testing::SimTerminal;

namespace {

// Serial of the simulated terminal; answer() builds its replies with this terminal id.
constexpr qint64 kSerial = 20000;

class UserCommands : public ::testing::Test {
protected:
    // Each test works in its own temporary app directory with a Template folder, and the link is
    // open before any command runs.
    void SetUp() override {
        m_oldAppDir = store::appDir();
        store::setAppDir(mirelo::testing::makeTempDir());
        QDir(store::appDir()).mkpath(QStringLiteral("Template"));
        ctx.setLink(&lnk);
        ASSERT_TRUE(lnk.open(ctx.machine()));
    }
    void TearDown() override {
        lnk.close();
        // clearBusy is called on the class, not on lnk, so a busy mark is cleared before the next
        // test.
        link::Link::clearBusy();
        store::setAppDir(m_oldAppDir);
    }
    // Every reply from now on is one with these codes and data.
    void answer(quint8 replyCode, quint8 returnCode, const QByteArray& data = {}) {
        // The simulator still handles each frame first, so its state changes even when its reply
        // is replaced.
        terminal->spoil = [=](int, QByteArray& reply) {
            reply = link::buildReply(link::terminalId(kSerial), replyCode, returnCode, data);
        };
    }
    // Three users numbered 1 to 3, as the page read and the delete counts below rely on.
    static std::shared_ptr<SimTerminal> threeUsers() {
        termsim::TerminalState s;
        termsim::seedUsers(s, 3, 5);
        return std::make_shared<SimTerminal>(s);
    }

    // Declared before lnk, so the factory captures a built pointer, and every transport the link
    // makes shares this terminal and its record of frames.
    std::shared_ptr<SimTerminal> terminal = threeUsers();
    link::Link lnk{nullptr, {}, mirelo::testing::simFactory(terminal)};
    session::RecordingContext ctx;
    QString m_oldAppDir;
};

TEST_F(UserCommands, ASpoiledPageIsAskedAgainWithFlag10) {
    // Only the first reply is cut to seven bytes.
    terminal->spoil = [](int i, QByteArray& reply) {
        if (i == 0)
            mirelo::testing::cutShort(reply);
    };
    const auto page = ReadUserPage(ctx, kSerial, UsersFirstPage, 3);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 3u);
    EXPECT_EQ((*page)[2].number, 3u);
    // The read sends 0x72 twice: a 12-byte frame whose data, starting at offset 8, is 01 03, then
    // a retry with 10 in place of 01.
    const auto frames = terminal->framesOf(0x72);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].size(), 12);
    EXPECT_EQ(frames[0].mid(8, 2).toHex(), QByteArray("0103"));
    EXPECT_EQ(frames[1].mid(8, 2).toHex(), QByteArray("1003"));

    // Silence is not asked again; a spoiled reply at most three more times.
    terminal->sent.clear();
    // Silence ends the read after its single frame.
    terminal->spoil = [](int, QByteArray& reply) { reply.clear(); };
    EXPECT_FALSE(ReadUserPage(ctx, kSerial, UsersNextPage, 3));
    EXPECT_EQ(terminal->sent.size(), 1);
    terminal->sent.clear();
    // A reply cut short every time is asked 1 + 3 = 4 times before the read fails.
    terminal->spoil = [](int, QByteArray& reply) { mirelo::testing::cutShort(reply); };
    EXPECT_FALSE(ReadUserPage(ctx, kSerial, UsersNextPage, 3));
    EXPECT_EQ(terminal->sent.size(), 4);
}

// Only reply code F3 with return code 0 or 2 succeeds; with code 2, no data means all stored, two
// data bytes are the mask, and one byte fails. Each case sends exactly one frame, with no retry.
TEST_F(UserCommands, BatchResultFollowsReplyCodeReturnCodeAndData) {
    struct Case {
        const char* name;
        int replyCode; // -1: no reply
        quint8 returnCode;
        QByteArray data;
        bool ok;
        std::uint16_t result;
    } cases[] = {
        {"stored", 0xF3, 0, {}, true, kBatchAllStored},
        {"refused", 0xF3, 1, {}, false, kBatchFailed},
        {"other reply", 0xC3, 0, {}, false, kBatchFailed},
        {"no reply", -1, 0, {}, false, kBatchFailed},
        {"code 2 without data", 0xF3, 2, {}, true, kBatchAllStored},
        {"mask", 0xF3, 2, QByteArray::fromHex("0FFD"), true, 0x0FFD},
        {"half a mask", 0xF3, 2, QByteArray::fromHex("0F"), false, kBatchFailed},
    };
    EmployeeToSend e;
    e.userid = QStringLiteral("42");
    const QByteArray records = encodeUserRecord(e).bytes;
    for (const Case& c : cases) {
        terminal->sent.clear();
        if (c.replyCode < 0)
            terminal->spoil = [](int, QByteArray& reply) { reply.clear(); };
        else
            answer(quint8(c.replyCode), c.returnCode, c.data);
        std::uint16_t result = 0;
        EXPECT_EQ(WriteUserBatch(ctx, kSerial, records, result), c.ok) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        ASSERT_EQ(terminal->sent.size(), 1) << c.name;
        // The 30-byte record, one more data byte, and the 10 bytes of header and CRC.
        EXPECT_EQ(terminal->sent[0].size(), 30 + 11) << c.name;
    }
}

// Return code 2 counts as done without writing a file, 1 fails, and 0 with data too short for a
// whole template fails without writing one.
TEST_F(UserCommands, TemplateReadSavesOnlyOnReturnCodeZero) {
    const QString file = store::templateFilePath(QStringLiteral("2"), 1);
    answer(0xC4, 2);
    EXPECT_TRUE(ReadTemplate(ctx, kSerial, QStringLiteral("2"), 1));
    EXPECT_FALSE(QFile::exists(file));
    answer(0xC4, 1);
    EXPECT_FALSE(ReadTemplate(ctx, kSerial, QStringLiteral("2"), 1));
    answer(0xC4, 0, QByteArray(100, 'x')); // no whole template
    EXPECT_FALSE(ReadTemplate(ctx, kSerial, QStringLiteral("2"), 1));
    EXPECT_FALSE(QFile::exists(file));

    terminal->spoil = {};
    terminal->sent.clear();
    // Against the simulator the request carries six data bytes, and the saved file matches finger
    // 1 of user 2, which is templates[0] of userList[1].
    ASSERT_TRUE(ReadTemplate(ctx, kSerial, QStringLiteral("2"), 1));
    EXPECT_EQ(terminal->sent[0].size(), 16);
    const store::TemplateLoad saved = store::loadTemplateFile(file);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.tmpl, terminal->sim.state().userList[1].templates[0]);
}

// A missing file and a file cut to 359 bytes both return true and send nothing.
TEST_F(UserCommands, ATemplateWithoutAUsableFileIsNotSent) {
    const QString file = store::templateFilePath(QStringLiteral("3"), 2);
    const QByteArray tmpl(338, char(0xC0));
    EXPECT_TRUE(WriteTemplate(ctx, kSerial, QStringLiteral("3"), 2)); // no file
    ASSERT_EQ(store::saveTemplateFile(file, tmpl), store::TemplateFileError::None);
    QFile f(file);
    const qint64 full = f.size();
    ASSERT_TRUE(f.resize(359));
    EXPECT_TRUE(WriteTemplate(ctx, kSerial, QStringLiteral("3"), 2)); // cut short
    EXPECT_TRUE(terminal->sent.isEmpty());

    ASSERT_EQ(store::saveTemplateFile(file, tmpl), store::TemplateFileError::None);
    // Saving again writes the file back to its full length.
    EXPECT_EQ(f.size(), full);
    ASSERT_TRUE(WriteTemplate(ctx, kSerial, QStringLiteral("3"), 2));
    ASSERT_EQ(terminal->sent.size(), 1);
    // The 338-byte template, six more data bytes and the 10-byte frame overhead.
    EXPECT_EQ(terminal->sent[0].size(), 354);
    EXPECT_EQ(terminal->sim.state().userList[2].templates[1], tmpl);
    answer(0xC5, 1);
    EXPECT_FALSE(WriteTemplate(ctx, kSerial, QStringLiteral("3"), 2));
}

// Only the reply code decides: return code 1 for a user already gone still counts as done, and
// reply code C0 fails even though the simulator did delete user 1.
TEST_F(UserCommands, DeleteLooksOnlyAtTheReplyCode) {
    EXPECT_TRUE(DeleteTerminalUser(ctx, kSerial, QStringLiteral("2")));
    EXPECT_EQ(terminal->sim.state().userList.size(), 2u);
    // The terminal no longer holds user 2: return code 1, still done.
    EXPECT_TRUE(DeleteTerminalUser(ctx, kSerial, QStringLiteral("2")));
    // The data is user number 2 in five bytes followed by FF.
    EXPECT_EQ(terminal->sent.last().mid(8, 6).toHex(), QByteArray("0000000002ff"));
    answer(0xC0, 0);
    EXPECT_FALSE(DeleteTerminalUser(ctx, kSerial, QStringLiteral("1")));
    EXPECT_EQ(terminal->sim.state().userList.size(), 1u); // the terminal did delete it
}

} // namespace
