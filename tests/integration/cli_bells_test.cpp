// mirelo-cli's bells, door-period and group commands, run in-process against the simulator.
#include "cli/cli_app.h"
#include "core/clock.h"
#include "integration/cli_run.h"
#include "store/bell_door_presets.h"
#include "store/profile_file.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::CliRun;

namespace {

// A manual clock makes the timestamps in the output fixed, and the simulator runs as model RK-C.
// TearDown restores the real clock so later tests are not affected.
class CliBells : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        ASSERT_TRUE(sim.ok());
    }
    void TearDown() override { setClock(nullptr); }

    static termsim::SimOptions options(const char* model) {
        termsim::SimOptions o;
        o.model = QString::fromLatin1(model);
        return o;
    }
    QString addr() const { return QString("127.0.0.1:%1").arg(sim.tcpPort()); }
    CliRun run(QStringList args) {
        // The home folder goes before the command, and the simulator's address and terminal id go
        // after it. "bells show" below calls runCliCaptured directly because it needs no terminal.
        args = QStringList{"--home", home} + args + QStringList{"--tcp", addr(), "--id", "20000"};
        return mirelo::testing::runCliCaptured(args);
    }

    ManualClock clock{QDateTime(QDate(2009, 3, 1), QTime(9, 15, 2))};
    QString home = mirelo::testing::makeTempDir();
    termsim::SimHost sim{options("RK-C")};
};

TEST_F(CliBells, BellsSetStoresTheListThenWritesItAndShowPrintsIt) {
    // Four earlier bells are stored first. The show output lists only the four new ones, so set
    // replaces the stored list.
    store::saveBellList(home + "MachineInfo.dat",
                        {{"06:00", 2}, {"07:00", 2}, {"08:00", 2}, {"09:00", 2}});
    const CliRun r =
        run({"bells", "set", "8:00", "12:30/mon,wed,sun", "17:45/none", "21:00/sat-sun"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString() << r.out.toStdString();
    const QString caption = "0[" + addr() + "]";
    EXPECT_EQ(r.out, "[2009-03-01 09:15:02]设置打铃时间...\n"
                     "[2009-03-01 09:15:02]" +
                         caption +
                         "设置打铃时间成功\n"
                         "设置打铃时间完成\n");
    const termsim::TerminalState s = sim.state();
    // Each SimBell holds hour, minute and a day mask. Matched with the show output: mon..fri is 62
    // (2+4+8+16+32), mon,wed,sun is 11 (2+8+1) and sat,sun is 65 (64+1). A bare 8:00 gets the
    // weekdays, and the two unused slots of six stay empty.
    const termsim::SimBell expected[] = {{8, 0, 62},  {12, 30, 11}, {17, 45, 0},
                                         {21, 0, 65}, {},           {}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.bells[i], expected[i]) << i;

    const CliRun show = mirelo::testing::runCliCaptured({"--home", home, "bells", "show"});
    EXPECT_EQ(show.rc, 0);
    EXPECT_EQ(show.out, "1\t08:00\t62\tmon,tue,wed,thu,fri\n"
                        "2\t12:30\t11\tmon,wed,sun\n"
                        "3\t17:45\t0\tnone\n"
                        "4\t21:00\t65\tsat,sun\n");
}

TEST_F(CliBells, BadListsAreRefusedBeforeAnythingIsStoredOrSent) {
    // Each list must exit 2 with a message containing its text: hour 24, the same time twice even
    // with other days, a range running backwards, an unknown day word, and an empty list.
    const struct {
        QStringList bells;
        const char* says;
    } cases[] = {
        {{"24:00"}, "打铃时间无效"},
        {{"08:00", "8:00/sat"}, "该打铃时间设置重复！"},
        {{"08:00/fri-mon"}, "not days"},
        {{"08:00/someday"}, "not days"},
        {{}, "at least one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bells.join(' ').toStdString());
        const CliRun r = run(QStringList{"bells", "set"} + c.bells);
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    // This gives 31 times, from 1:00 to 16:00 in half-hour steps: one more than the limit of 30.
    QStringList many;
    for (int i = 0; i < 31; ++i)
        many << QString("%1:%2").arg(i / 2 + 1).arg(i % 2 ? 30 : 0, 2, 10, QChar('0'));
    const CliRun r = run(QStringList{"bells", "set"} + many);
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(r.err.contains("最多只能设置30个打铃时间！"));
    // Nothing was stored or sent: the settings file does not exist and the simulator's first bell
    // is still empty.
    EXPECT_FALSE(QFile::exists(home + "MachineInfo.dat"));
    EXPECT_EQ(sim.state().bells[0], termsim::SimBell{});
}

TEST_F(CliBells, DoorPeriodAndGroupKeepWhatIsNotGivenAndSkipOtherModels) {
    store::ProfileFile(home + "MachineInfo.dat").writeString("DoorTime3", "StartTime2", "07:00:00");
    CliRun r = run({"door-period", "set", "3", "--all", "08:00-18:00", "--mon", "08:30-17:45",
                    "--sun", "00:00-00:00"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // The 28 bytes are seven days of start hour, start minute, end hour and end minute. --all sets
    // 08:00-18:00 and --mon overrides day 0. --sun 00:00-00:00 leaves day 6 all zero, so the loop
    // fills only days 0 to 5.
    std::array<std::uint8_t, 28> expected{};
    for (int d = 0; d < 6; ++d) {
        expected[4 * d] = 8;
        expected[4 * d + 2] = 18;
    }
    expected[1] = 30; // Monday 08:30-17:45
    expected[2] = 17;
    expected[3] = 45;
    EXPECT_EQ(sim.state().doorPeriods[2], expected);
    // The times are also saved to the settings file; EndTime1 holds Monday's end as HH:MM:SS.
    EXPECT_EQ(store::ProfileFile(home + "MachineInfo.dat").readString("DoorTime3", "EndTime1"),
              "17:45:00");

    // Group 5 is stored with periods 1, 2, 0, 9. Given --period1 3 and --period2 12, the third
    // keeps its stored 0 and --period4 none clears 9, which yields 3, 12, 0, 0.
    store::saveDoorGroup(home + "MachineInfo.dat", {5, {1, 2, 0, 9}});
    r = run({"group", "set", "5", "--period1", "3", "--period2", "12", "--period4", "none"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(sim.state().doorGroups[3], (std::array<std::uint8_t, 4>{3, 12, 0, 0}));
    EXPECT_TRUE(r.out.contains("]设置组成功\n")) << r.out.toStdString();

    // Usage errors exit 2: group 1, period 33 in either command, and "8-9", which is not
    // HH:MM-HH:MM.
    EXPECT_EQ(run({"group", "set", "1"}).rc, 2);
    EXPECT_EQ(run({"group", "set", "5", "--period1", "33"}).rc, 2);
    EXPECT_EQ(run({"door-period", "set", "33"}).rc, 2);
    EXPECT_EQ(run({"door-period", "set", "1", "--tue", "8-9"}).rc, 2);

    // A model without doors: the Msg99 line with its model, nothing sent, exit 1.
    sim.editState([](termsim::TerminalState& s) { s.model = "RK-A"; });
    r = run({"group", "set", "6", "--period1", "1"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains("]该机型无此功能RK-A\n")) << r.out.toStdString();
    EXPECT_EQ(sim.state().doorGroups[4], (std::array<std::uint8_t, 4>{}));
}

} // namespace
