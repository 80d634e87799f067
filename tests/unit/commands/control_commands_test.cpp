/*
 * Tests the control commands over a link whose transport is a scripted terminal. They check the
 * clock data bytes, the full frame each simple command sends, and the lines added to the recording
 * context. They also show how a link failure, a wrong reply code and a non-zero return code each
 * end in the command's failure line. Other tests cover the RS-485 pause, reading and trimming the
 * model name, and which features the model names allow. The fixture shares one FakeTerminal with
 * the transport, so a test scripts replies and reads the sent frames through `terminal`.
 */
#include "commands/command_exchange.h"
#include "commands/control_commands.h"
#include "core/clock.h"
#include "link/frame.h"
#include "session/recording_context.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::FakeTerminal;
using mirelo::testing::hexBytes;

namespace {

const QDateTime kMarch1st(QDate(2009, 3, 1), QTime(9, 15, 2));
const QString kCaption = QStringLiteral("1[Front door]");

// An open link to a scripted terminal with serial 20000, seen through a recording context.
class ControlCommands : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        lnk = std::make_unique<link::Link>(&trace, link::LinkSettings{},
                                           mirelo::testing::fakeFactory(terminal));
        ctx.setLink(lnk.get());
        ctx.machine().Serial = 20000;
        ctx.machine().LinkKind = link::LinkTcp;
        ASSERT_TRUE(lnk->open(ctx.machine()));
    }
    void TearDown() override {
        lnk->close();
        setClock(nullptr);
    }

    ManualClock clock{kMarch1st};
    std::shared_ptr<FakeTerminal> terminal = std::make_shared<FakeTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    session::RecordingContext ctx;
};

// The RS-485 pause of a job the stop button can end, and of one it cannot.
TEST(Rs485Pause, EndsWhenTheRunningFlagIsClearedElseRunsInFull) {
    session::RecordingContext ctx;
    ctx.setSleepOnPause(true);
    store::Settings s;
    s.delayTime = 60000;
    ctx.setSettings(s);
    ctx.setRunning(true);
    std::unique_ptr<QThread> pause(QThread::create([&ctx] { ctx.rs485Pause(); }));
    pause->start();
    QThread::msleep(50);
    ctx.setRunning(false);
    // If the pause ignored the flag, this wait would give up after ten seconds and return false.
    const bool ended = pause->wait(10000); // a minute when the flag is not looked at
    // This second wait has no limit, so the thread ends before ctx does even when the first wait
    // timed out.
    pause->wait();
    EXPECT_TRUE(ended);

    s.delayTime = 100;
    ctx.setSettings(s);
    QElapsedTimer t;
    t.start();
    ctx.rs485Pause(); // the flag was never raised: the bus gets its full pause
    EXPECT_GE(t.elapsed(), 100);
}

TEST(ClockData, PlainBytesOfTheLocalTime) {
    // 2009 - 2000 = 9, then month 3 and day 1, then 09:15:02 as 09 0F 02, one byte each.
    EXPECT_EQ(commands::clockData(kMarch1st), hexBytes("090301090F02"));
    EXPECT_EQ(commands::clockData(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
              hexBytes("1A0C1F173B3B"));
    // Years past 2255 wrap in their single byte.
    EXPECT_EQ(static_cast<quint8>(commands::clockData(QDateTime(QDate(2300, 1, 1), {})).at(0)),
              (2300 - 2000) & 0xFF);
}

TEST_F(ControlCommands, SetClockSendsTheWorkstationTime) {
    ASSERT_TRUE(commands::SetClock(ctx, kCaption, 20000));
    ASSERT_EQ(terminal->sent.size(), 1);
    // The frame carries serial 20000 as 4E 20 and command 0x39 at byte 5. The two bytes 00 06 come
    // just before the six data bytes at byte 8, and two more bytes follow the data.
    EXPECT_EQ(terminal->sent[0], hexBytes("A500004E20390006090301090F025DAA"));
    // The line starts with the fixed clock time, so the whole text can be pinned.
    EXPECT_EQ(ctx.lines, QStringList{"[2009-03-01 09:15:02]1[Front door]同步时间成功"});
}

// Every simple command: its frame, its success line, and the same failure line for a link
// failure, a wrong reply code and a non-zero return code.
struct SimpleCase {
    const char* name;
    bool (*routine)(session::CommandContext&, const QString&, qint64);
    quint8 command;
    const char* ok;
    const char* fail;
};

const SimpleCase kSimple[] = {
    {"SetClock", commands::SetClock, 0x39, "同步时间成功", "同步时间失败"},
    {"Initialise", commands::Initialise, 0x4F, "初始化成功", "初始化失败"},
    {"OpenDoor", commands::OpenDoor, 0x5E, "软件开门成功", "软件开门失败"},
    {"ClearAdministrators", commands::ClearAdministrators, 0x3D, "清除管理员成功",
     "清除管理员失败"},
};

TEST_F(ControlCommands, SimpleCommandsReportSuccessAndEveryKindOfFailure) {
    enum Fault { None, Silent, WrongCode, ReturnCode1 };
    for (const auto& c : kSimple) {
        for (Fault f : {None, Silent, WrongCode, ReturnCode1}) {
            // Each case resets the shared terminal in place. The transport keeps its pointer to
            // it, while the previous case's script and sent frames are dropped.
            SCOPED_TRACE(std::string(c.name) + " fault " + std::to_string(f));
            *terminal = FakeTerminal{};
            ctx.texts.clear();
            if (f == Silent)
                terminal->silent = {c.command};
            // Command + 0x81 replaces the expected command + 0x80, so the reply answers with a
            // code the routine does not accept.
            if (f == WrongCode)
                terminal->replyCodes[c.command] = static_cast<quint8>(c.command + 0x81);
            if (f == ReturnCode1)
                terminal->returnCodes[c.command] = 1;

            const bool ok = c.routine(ctx, kCaption, 20000);

            EXPECT_EQ(ok, f == None);
            // Every case sends exactly one frame, so a failure is not retried.
            ASSERT_EQ(terminal->sent.size(), 1);
            EXPECT_EQ(static_cast<quint8>(terminal->sent[0].at(5)), c.command);
            const qsizetype dataLen = c.command == 0x39 ? 6 : 0;
            // Only SetClock carries data, six bytes; ten more bytes surround the data in every
            // frame.
            EXPECT_EQ(terminal->sent[0].size(), dataLen + 10);
            EXPECT_EQ(ctx.texts,
                      QStringList{kCaption + QString::fromUtf8(f == None ? c.ok : c.fail)});
            // The same frame once more, asking why.
            const link::LinkError why[] = {link::LinkError::None, link::LinkError::Timeout,
                                           link::LinkError::Refused, link::LinkError::Refused};
            // Sending the recorded data again through transact shows the cause. No reply gives
            // Timeout; a wrong code or return code 1 gives Refused.
            EXPECT_EQ(commands::transact(ctx, 20000, static_cast<link::Command>(c.command),
                                         terminal->sent[0].mid(8, dataLen))
                          .error,
                      why[f]);
        }
    }
}

TEST_F(ControlCommands, ReadModelStoresTheNameAndIsSilentOnSuccess) {
    // The reply data is eight bytes, with zeros padding the name.
    terminal->data[0x48] = QByteArray("RK-BN\0\0\0", 8);
    ASSERT_TRUE(commands::ReadModel(ctx, kCaption, 20000));
    EXPECT_EQ(ctx.machine().Model, "RK-BN");
    EXPECT_TRUE(ctx.lines.isEmpty());
    // The model request carries no data: 00 00 stands where a data length would be, followed by
    // the two trailing bytes.
    EXPECT_EQ(terminal->sent.value(0), hexBytes("A500004E204800008279"));

    terminal->returnCodes[0x48] = 1;
    terminal->data[0x48] = QByteArray("K300", 4);
    EXPECT_FALSE(commands::ReadModel(ctx, kCaption, 20000));
    // A refused read leaves the stored model as it was, even though the reply carried other data.
    EXPECT_EQ(ctx.machine().Model, "RK-BN");
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "获取终端型号失败"});
}

TEST(ModelName, EndsAtTheFirstZeroOrTheEighthCharacter) {
    EXPECT_EQ(commands::modelName(QByteArray("RK-A\0XYZ", 8)), "RK-A");
    // With no zero byte, the name is the first eight bytes.
    EXPECT_EQ(commands::modelName(QByteArray("ABCDEFGH")), "ABCDEFGH");
    EXPECT_EQ(commands::modelName(QByteArray("ABCDEFGHIJ")), "ABCDEFGH");
    EXPECT_EQ(commands::modelName(QByteArray(8, '\0')), "");
    EXPECT_EQ(commands::modelName(QByteArray("K3")), "K3"); // a short reply is taken as it is
}

TEST(ModelRule, FeaturesByName) {
    struct Row {
        const char* model;
        bool bells, groups, network;
    };
    // The names are case sensitive: lower-case rk-b gets no feature. In these rows network needs a
    // final upper-case N, as RK-BN1 and K300n show.
    const Row rows[] = {
        {"RK-A", true, false, false},   {"RK-B", true, true, false},
        {"RK-C", true, true, false},    {"RK-BN", true, true, true},
        {"RK-BN1", true, true, false},  {"XRK-C2N", true, true, true},
        {"rk-b", false, false, false},  {"K300N", false, false, true},
        {"K300n", false, false, false}, {"", false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.model);
        EXPECT_EQ(commands::modelSupportsBells(r.model), r.bells);
        EXPECT_EQ(commands::modelSupportsGroupsAndMessages(r.model), r.groups);
        EXPECT_EQ(commands::modelSupportsNetwork(r.model), r.network);
    }
}

} // namespace
