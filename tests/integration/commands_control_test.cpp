// The clock and control commands against the simulator over TCP.
#include "commands/control_commands.h"
#include "link/link.h"
#include "link/trace_log.h"
#include "ops/recording_context.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <gtest/gtest.h>

using namespace mirelo;

namespace {

// Opens one TCP link to the simulator before each test, for machine number 20000, and closes it in
// TearDown; the commands run through the recording context, which keeps each result line in texts.
class ControlOnSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.errorString().toStdString();
        link::LinkSettings ls;
        // Limits how long each read waits, which also bounds how long the no-reply case takes to
        // fail.
        ls.netReadTimeoutMs = 500;
        lnk = std::make_unique<link::Link>(&trace, ls);
        ctx.setLink(lnk.get());
        ctx.machine().Serial = 20000;
        ctx.machine().LinkKind = link::LinkTcp;
        ctx.machine().Address = QString("127.0.0.1:%1").arg(sim.tcpPort());
        ASSERT_TRUE(lnk->open(ctx.machine()));
    }
    void TearDown() override { lnk->close(); }

    termsim::SimHost sim{termsim::SimOptions{}};
    // The link's trace is written to a Log folder inside a fresh temp folder.
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    ops::RecordingContext ctx;
    const QString caption = "1[Front door]";
};

TEST_F(ControlOnSimulator, CommandsTakeEffectOnTheTerminal) {
    sim.editState([](termsim::TerminalState& s) {
        s.admins = 2;
        s.users = 5;
        s.clockOffsetSecs = -86400;
    });

    // Each command must return true and leave its effect on the simulator; ReadModel adds no line
    // to texts but sets the machine's Model.
    EXPECT_TRUE(commands::SetClock(ctx, caption, 20000));
    EXPECT_TRUE(commands::OpenDoor(ctx, caption, 20000));
    EXPECT_TRUE(commands::ClearAdministrators(ctx, caption, 20000));
    EXPECT_TRUE(commands::Initialise(ctx, caption, 20000));
    EXPECT_TRUE(commands::ReadModel(ctx, caption, 20000));

    const termsim::TerminalState s = sim.state();
    EXPECT_LE(std::abs(s.clockOffsetSecs), 2);
    EXPECT_EQ(s.doorOpenings, 1u);
    EXPECT_EQ(s.admins, 0u);
    EXPECT_EQ(s.users, 0u);
    EXPECT_EQ(ctx.machine().Model, "K300");
    EXPECT_EQ(ctx.texts, (QStringList{caption + "同步时间成功", caption + "软件开门成功",
                                      caption + "清除管理员成功", caption + "初始化成功"}));
}

TEST_F(ControlOnSimulator, FaultsOnTheLineGiveTheFailureLine) {
    struct Case {
        const char* name;
        termsim::Faults faults;
        bool ok;
    };
    termsim::Faults refuse;
    refuse.refuseCommand = 0x5E;
    termsim::Faults badCrc;
    badCrc.badCrc = true;
    // onlyNextFrames = 1 limits the fault to the next frame, so the connection is usable again
    // afterwards.
    badCrc.onlyNextFrames = 1;
    termsim::Faults silent;
    silent.noReply = true;
    silent.onlyNextFrames = 1;
    termsim::Faults noisy; // stray bytes and a 0xDF frame before the reply are skipped
    noisy.junkBefore = true;
    noisy.noticeBefore = true;
    noisy.splitReply = true;
    const Case cases[] = {
        {"refused", refuse, false},
        {"bad CRC", badCrc, false},
        {"no reply", silent, false},
        {"noisy line", noisy, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh connection, so nothing left over from the last one is read.
        lnk->close();
        ASSERT_TRUE(lnk->open(ctx.machine()));
        sim.setFaults(c.faults);
        ctx.texts.clear();
        // A failed command still records exactly one line, the failure text in place of the
        // success text.
        EXPECT_EQ(commands::OpenDoor(ctx, caption, 20000), c.ok);
        EXPECT_EQ(ctx.texts, QStringList{caption + (c.ok ? "软件开门成功" : "软件开门失败")});
    }
    // Faults cleared again, so TearDown's close runs against a normal simulator.
    sim.setFaults({});
}

} // namespace
