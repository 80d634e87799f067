// mirelo-cli's network, info and messages commands, run in-process against the simulator.
#include "cli/cli_app.h"
#include "commands/message_commands.h"
#include "core/clock.h"
#include "integration/cli_run.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <gtest/gtest.h>

using namespace mirelo;

namespace {

using mirelo::testing::CliRun;
using mirelo::testing::runCliCaptured;

class CliTerminalData : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        ASSERT_TRUE(sim.ok());
    }
    void TearDown() override { setClock(nullptr); }
    // Every command in this fixture goes to the simulator, because its TCP address and id 20000
    // are appended after the command's own arguments.
    CliRun run(QStringList args) {
        args = QStringList{"--home", home} + args +
               QStringList{"--tcp", QString("127.0.0.1:%1").arg(sim.tcpPort()), "--id", "20000"};
        return runCliCaptured(args);
    }
    static termsim::SimOptions options() {
        termsim::SimOptions o;
        o.model = QStringLiteral("RK-CN");
        return o;
    }

    // The fixed clock gives the messages their start date of 2009-03-07.
    ManualClock clock{QDateTime(QDate(2009, 3, 7), QTime(9, 0, 0))};
    QString home = mirelo::testing::makeTempDir();
    // RK-CN is a model with network support. The last network check switches the model to RK-C to
    // see the refusal.
    termsim::SimHost sim{options()};
};

TEST_F(CliTerminalData, NetworkGetAndSetOfTheGatewayAndMask) {
    CliRun r = run({"network", "get"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "ip=192.168.1.201\ngateway=192.168.1.1\nmask=255.255.255.0\n"
                     "mac=00-0A-0B-0C-0D-0E\nserver=0.0.0.0\n");

    // The raw network block is captured before and after the set. Mask and gateway are read at the
    // offsets checked below, and the first four bytes, which the set did not name, must stay as
    // they were.
    const QByteArray before = sim.state().network;
    r = run({"network", "set", "--gateway", "10.0.0.1", "--mask", "255.0.0.0"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QByteArray after = sim.state().network;
    EXPECT_EQ(after.mid(4, 4).toHex(), "ff000000");
    EXPECT_EQ(after.mid(14, 4).toHex(), "0a000001");
    EXPECT_EQ(after.left(4), before.left(4));
    EXPECT_EQ(after.mid(23, 3).toHex(), "139200");

    // A bad address is refused before anything is sent.
    r = run({"network", "set", "--ip", "192.168.1.300"});
    EXPECT_EQ(r.rc, cli::ExitUsage);
    EXPECT_TRUE(r.err.contains("输入的IP不合法！")) << r.err.toStdString();
    EXPECT_EQ(sim.state().network, after);

    // A model without network support: the Msg99 line with the model name.
    sim.editState([](termsim::TerminalState& s) { s.model = QStringLiteral("RK-C"); });
    r = run({"network", "get"});
    EXPECT_EQ(r.rc, cli::ExitFailed);
    EXPECT_TRUE(r.out.contains("0[127.0.0.1:") && r.out.contains("]该机型无此功能RK-C"))
        << r.out.toStdString();
}

TEST_F(CliTerminalData, InfoPrintsTheCountsAndFirmware) {
    // The info counts come straight from the simulator's state; the ones not set here are expected
    // as 0.
    sim.editState([](termsim::TerminalState& s) {
        s.users = 5;
        s.fingerprints = 9;
        s.firmware = QStringLiteral("V2.0");
    });
    const CliRun r = run({"info"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "employees=5\nfingerprints=9\npasswords=0\ncards=0\nnew-records=0\n"
                     "all-records=0\nfirmware=V2.0\n");
}

TEST_F(CliTerminalData, MessagesAddListAndDelete) {
    CliRun r = run({"messages", "add", "--end", "2009-12-31", "下班后开会"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Without --end, the message ends on the day it starts.
    r = run({"messages", "add", "second"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(sim.state().messages.at(0).mid(5, 6).toHex(), "090307090c1f");

    r = run({"messages", "list"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3); // the index line, then one per message
    EXPECT_EQ(lines[1], "0\t公共消息\t0\t\t2009-03-07\t2009-12-31\t下班后开会");
    EXPECT_EQ(lines[2], "1\t公共消息\t0\t\t2009-03-07\t2009-03-07\tsecond");

    // Too long for the terminal: refused, not cut.
    r = run({"messages", "add", QString(25, QChar(0x4E2D))});
    EXPECT_EQ(r.rc, cli::ExitUsage);

    // Deleting stops at the first refusal: slot 1 goes, slot 7 is empty, slot 0 stays.
    r = run({"messages", "delete", "1", "7", "0"});
    // After a refusal the exit code is ExitFailed, even though an earlier deletion took effect.
    EXPECT_EQ(r.rc, cli::ExitFailed);
    EXPECT_TRUE(sim.state().messages.at(1).isEmpty());
    EXPECT_FALSE(sim.state().messages.at(0).isEmpty());

    r = run({"messages", "delete", "--all"});
    EXPECT_EQ(r.rc, cli::ExitUsage); // asks, and nobody can answer without --yes
    // With --yes every slot is cleared, including slot 0, which survived the stopped delete.
    r = run({"messages", "delete", "--all", "--yes"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(sim.state().messages.at(0).isEmpty());
}

} // namespace
