// mirelo-cli's params and status-list commands against the simulator.
#include "cli/cli_app.h"
#include "commands/status_list_commands.h"
#include "core/clock.h"
#include "integration/cli_run.h"
#include "store/terminal_params_file.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::CliRun;

namespace {

class CliParams : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        ASSERT_TRUE(sim.ok()) << sim.errorString().toStdString();
        // The simulator's TCP port is known only once it runs, so the address is built here and
        // reused in the expected output.
        addr = QString("127.0.0.1:%1").arg(sim.tcpPort());
    }
    void TearDown() override { setClock(nullptr); }
    CliRun run(const QStringList& args) {
        return mirelo::testing::runCliCaptured(QStringList{"--home", home} + args);
    }
    // The arguments that point a command at the simulator, with id 20000.
    QStringList terminal() const { return {"--tcp", addr, "--id", "20000"}; }

    ManualClock clock{QDateTime(QDate(2026, 5, 4), QTime(8, 0, 0))};
    // Default options; the values GetPrints expects are the simulator's defaults.
    termsim::SimHost sim{termsim::SimOptions{}};
    QString addr;
    QString home = mirelo::testing::makeTempDir();
};

TEST_F(CliParams, GetPrintsBothBlocksAsNamedFields) {
    const CliRun r = run(QStringList{"params", "get"} + terminal());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(r.out, "0[" + addr +
                         "]\nFirmware=V2.8\nCommPassword=\nSleepTime=10\nVolume=3\n"
                         "DTFormat=0\nTTFormat=0\nVerPrecision=1\nRecordAlarm=1000\nRepeatAtt=5\n"
                         "WorkCode=0\nRealTime=0\nRing=0\nUpdateFP=1\nWiegandMode=0\n"
                         "WiegandHead=\nLockTime=5\n");
}

TEST_F(CliParams, SetChangesTheNamedFieldsWithTheDialogsLimits) {
    sim.editState([](termsim::TerminalState& s) {
        s.basicParams.replace(8, 3, QByteArray::fromHex("40 04 D2")); // password 1234
    });
    // Field names match without regard to case ("sleeptime"). 999 is accepted while 1000 is
    // refused in the next test, and an empty RecordAlarm value is taken.
    const CliRun r = run(QStringList{"params", "set", "sleeptime=999", "WiegandHead=300",
                                     "DTFormat=2", "RecordAlarm="} +
                         terminal());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("0[" + addr + "]设置考勤机参数成功")) << r.out.toStdString();
    const termsim::TerminalState s = sim.state();
    // Named fields changed (limited); the others, the password included, as they were.
    EXPECT_EQ(s.basicParams.toHex().toUpper(), "56322E38000000004004D2FA03FF20FF");
    EXPECT_EQ(s.advancedParams.toHex().toUpper(), "012C000000010005FFFFFF05");
    // The set also writes the fields to MachineInfo.dat under home, with the password as read from
    // the terminal.
    const store::TerminalParamFields saved = store::readTcParam(home + "MachineInfo.dat");
    EXPECT_EQ(saved.sleepTime, "999");
    EXPECT_EQ(saved.password, "1234");
}

TEST_F(CliParams, SetRefusesWhatTheDialogWouldNotTake) {
    // The cases are over the limit, not a number, out of range, a field that cannot be set, an
    // unknown name, and no '='. Each must be a usage error (2).
    for (const char* bad :
         {"SleepTime=1000", "Volume=x", "DTFormat=3", "Firmware=1", "Nope=1", "SleepTime"}) {
        const CliRun r = run(QStringList{"params", "set", bad} + terminal());
        EXPECT_EQ(r.rc, 2) << bad;
    }
    // No frame reached the simulator, so every case was refused before anything was sent.
    EXPECT_EQ(sim.framesReceived(), 0);
}

TEST_F(CliParams, StatusListSetStoresThenWrites) {
    const CliRun r =
        run(QStringList{"status-list", "set", "0=上班", "1=下班", "3=Late"} + terminal());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("设置终端状态列表成功")) << r.out.toStdString();
    const QByteArray sent = sim.state().statusList;
    // What was sent decodes to the first two names only; 3=Late does not appear in it.
    EXPECT_EQ(commands::decodeStatusList(sent), (QStringList{"上班", "下班"}));

    // show needs no terminal. It prints 16 lines, indexes 0 to 15, shows an unset entry as its
    // index, and marks only entries that were sent with "sent".
    const CliRun show = run({"status-list", "show"});
    ASSERT_EQ(show.rc, 0) << show.err.toStdString();
    const QStringList lines = show.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], "0\tI\t上班\tsent");
    EXPECT_EQ(lines[2], "2\t2\t2");
    EXPECT_EQ(lines[3], "3\t3\tLate");

    // 16 is one past the last index that show prints.
    EXPECT_EQ(run(QStringList{"status-list", "set", "16=x"} + terminal()).rc, 2);
}

} // namespace
