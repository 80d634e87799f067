// Live polls and scheduled downloads against an in-process simulated terminal, storing into a
// real database; the popup rule, the counters and the tab rule.
#include "ops/monitoring.h"

#include "link/link.h"
#include "link/trace_log.h"
#include "ops/recording_context.h"
#include "store/schema.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"
#include "termsim/lib/sim_host.h"

#include <QTcpServer>

using namespace mirelo;
using mirelo::testing::DbTest;

namespace {

// Collects every live row handed to the context, in arrival order, so tests can check what a
// monitoring window would be shown.
class LiveContext : public ops::RecordingContext {
public:
    void liveRecord(const session::LiveRecord& r) override { live.push_back(r); }
    std::vector<session::LiveRecord> live;
};

// Binds an ephemeral localhost port, reads its number and closes it, so a later connection to that
// port is refused. Used for the two terminals that cannot be reached.
quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

// Serial 30001 matches the serial string of row 0, the only terminal pointed at the simulator.
termsim::SimOptions simOptions() {
    termsim::SimOptions o;
    o.serial = 30001;
    o.checkIdentifier = true;
    return o;
}

class MonitoringOnSimulator : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Stops before touching db() when the database fixture failed or skipped this engine.
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(sim.ok()) << sim.errorString().toStdString();
        store::upgradeSchema(db());
        ASSERT_TRUE(store::EnsureStatusRows(db()));
        // Ann and Bob in Sales fill the employee columns of the live rows and give the count of 2
        // in EmployeeCountForTheLiveTab.
        exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('Sales', 0)");
        exec("INSERT INTO Userinfo (Userid, Name, Deptid, Duty) VALUES ('1', 'Ann', "
             "(SELECT Deptid FROM Dept WHERE DeptName='Sales'), 'Clerk')");
        exec("INSERT INTO Userinfo (Userid, Name, Deptid, Duty) VALUES ('2', 'Bob', "
             "(SELECT Deptid FROM Dept WHERE DeptName='Sales'), 'Driver')");

        link::LinkSettings ls;
        // The link starts at 1000 ms, but the poll test expects 3000 ms during a visit and 7000 ms
        // afterwards. The 7000 is netRespTimeout 7 in milliseconds, so the poll does not restore
        // this starting value.
        ls.netReadTimeoutMs = 1000;
        lnk = std::make_unique<link::Link>(&trace, ls);
        store::Settings s;
        s.netRespTimeout = 7;
        ctx.setSettings(s);
        ctx.setLink(lnk.get());
        ctx.setDatabase(db());
        // Row 0 reaches the simulator, row 1 is unticked on a closed port, and row 2 is ticked on
        // a closed port. That gives one reached terminal, one skipped and one unreached.
        items = {
            ops::makeTerminalItem("1", "Front", "30001", link::LinkTcp,
                                  QString("127.0.0.1:%1").arg(sim.tcpPort())),
            ops::makeTerminalItem("2", "Spare", "30002", link::LinkTcp,
                                  QString("127.0.0.1:%1").arg(closedPort()), false),
            ops::makeTerminalItem("3", "Lost", "30003", link::LinkTcp,
                                  QString("127.0.0.1:%1").arg(closedPort())),
        };
    }

    void TearDown() override {
        ctx.setDatabase({});
        DbTest::TearDown();
    }

    // `statuses.size()` new punches on the terminal: users 1, 2, 1, ... one minute apart from
    // 2024-03-05 08:00 on, never the same time twice.
    void punch(const QVector<int>& statuses) {
        // Records are added through editState, inside the simulator's own state.
        sim.editState([&](termsim::TerminalState& st) {
            for (int i = 0; i < statuses.size(); ++i) {
                termsim::SimRecord r;
                // Users alternate 1, 2, 1, ... by index within this call.
                r.userId = 1 + i % 2;
                r.seconds = termsim::recordSecondsOf(
                    QDateTime(QDate(2024, 3, 5), QTime(8, 0)).addSecs(60 * m_punches++));
                r.status = std::uint8_t(statuses[i]);
                st.records.push_back(r);
            }
        });
    }
    int m_punches = 0;

    termsim::SimHost sim{simOptions()};
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    LiveContext ctx;
    QVector<ops::TerminalItem> items;
};

TEST_P(MonitoringOnSimulator, APollStoresTheTickedTerminalsPunchesQuietly) {
    ctx.setMonitoring(true);
    punch({0, 1, 3});
    QVector<int> timeoutsDuring;
    // Wraps the real download so each visit records the read timeout the link holds while the
    // routine runs.
    const ops::TerminalRoutine download = ops::newRecordsRoutine();
    const auto routine = [&](ops::OperationContext& c, ops::TerminalItem& it, const QString& cap,
                             qint64 serial) {
        timeoutsDuring << c.link()->settings().netReadTimeoutMs;
        return download(c, it, cap, serial);
    };

    const ops::PollResult r = ops::runPoll(ctx, items, routine);

    // Two visits are rows 0 and 2; row 0 answers and row 2 does not.
    EXPECT_EQ(r.visited, 2); // the unticked terminal is left alone
    EXPECT_EQ(r.reached, 1);
    EXPECT_EQ(r.unreached, 1);
    EXPECT_FALSE(r.stopped);
    // A poll writes no info lines; progress goes only to the status bar.
    EXPECT_TRUE(ctx.texts.isEmpty()) << ctx.texts.join('\n').toStdString();
    EXPECT_EQ(ctx.statusTexts, (QStringList{"读取考勤记录...", "1[Front]读取考勤记录...",
                                            "3[Lost]读取考勤记录...", "读取考勤记录完成"}));
    // Each mark pairs a row with whether it was reached: row 0 yes, row 2 no.
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{0, true}, {2, false}}));
    EXPECT_FALSE(ctx.running());
    EXPECT_FALSE(link::Link::busy());
    EXPECT_EQ(timeoutsDuring, QVector<int>{3000});
    EXPECT_EQ(lnk->settings().netReadTimeoutMs, 7000);

    // All three punches are stored under terminal 1, and the simulator has none left as new, so
    // the download was acknowledged.
    EXPECT_EQ(count("SELECT count(*) FROM Checkinout WHERE Sensorid='1'"), 3);
    EXPECT_EQ(sim.state().newRecordCount(), 0u);
    ASSERT_EQ(ctx.live.size(), 3u);
    ops::LiveCounters counters;
    QStringList shown;
    for (const session::LiveRecord& l : ctx.live) {
        // Statuses 0, 1 and 3 fall one each into in, out and other.
        counters.count(l.status);
        EXPECT_TRUE(ops::wantsNotice(l));
        shown << QStringList{l.Ucode,       l.Uname,    l.Udept,        l.Uduty,     l.Udate,
                             l.UStatusText, l.Sensorid, l.SensorNumber, l.SensorName}
                     .join('|');
    }
    EXPECT_EQ(shown, (QStringList{"1|Ann|Sales|Clerk|2024-03-05 08:00:00|0|1|30001|Front",
                                  "2|Bob|Sales|Driver|2024-03-05 08:01:00|1|1|30001|Front",
                                  "1|Ann|Sales|Clerk|2024-03-05 08:02:00|3|1|30001|Front"}));
    EXPECT_EQ(counters.in, 1);
    EXPECT_EQ(counters.out, 1);
    EXPECT_EQ(counters.other, 1);
}

// A backlog comes in one reply asked for 5 or more records: listed and counted, no notices.
TEST_P(MonitoringOnSimulator, ABacklogOfFiveOrMoreGetsNoNotices) {
    ctx.setMonitoring(true);
    for (int n : {4, 5, 27}) {
        ctx.live.clear();
        // Re-raised for every pass because a poll ends with running cleared.
        ctx.setRunning(true);
        punch(QVector<int>(n, 0));
        ops::runPoll(ctx, items);
        ASSERT_EQ(int(ctx.live.size()), n);
        int notices = 0;
        for (const session::LiveRecord& l : ctx.live)
            notices += ops::wantsNotice(l) ? 1 : 0;
        // 27 come as 25 and 2: only the punches of the small reply are announced.
        EXPECT_EQ(notices, n == 4 ? 4 : n == 27 ? 2 : 0) << n;
    }
}

TEST_P(MonitoringOnSimulator, TheStopButtonEndsThePollBeforeTheNextTerminal) {
    ctx.setMonitoring(true);
    // All three rows are ticked, so only the stop can keep the poll to one visit.
    items[1].checked = true;
    int visits = 0;
    const auto stopper = [&](ops::OperationContext& c, ops::TerminalItem&, const QString&, qint64) {
        ++visits;
        // Clearing the running flag inside the first visit is what ends the poll before row 1.
        c.setRunning(false);
        return true;
    };
    const ops::PollResult r = ops::runPoll(ctx, items, stopper);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(r.visited, 1);
    EXPECT_EQ(ctx.statusTexts.last(), "结束当前操作");
}

TEST_P(MonitoringOnSimulator, AScheduledDownloadVisitsEveryTerminalTickedOrNot) {
    punch({0, 0});
    // A scheduled download ignores the ticks, so clearing them shows all three rows are still
    // visited.
    for (ops::TerminalItem& it : items)
        it.checked = false;

    const ops::PollResult r = ops::runScheduledDownload(ctx, items);

    EXPECT_EQ(r.visited, 3);
    // Unlike a poll, a scheduled download writes each step, result and connection failure as an
    // info line.
    EXPECT_EQ(ctx.texts,
              (QStringList{"读取考勤记录...", "1[Front]读取考勤记录...",
                           "1[Front]读取考勤记录完成，记录总数：2 ，读取成功：2 ",
                           "2[Spare]读取考勤记录...", "2[Spare]连接不到机器",
                           "3[Lost]读取考勤记录...", "3[Lost]连接不到机器", "读取考勤记录完成"}));
    EXPECT_EQ(ctx.statusTexts.last(), "读取考勤记录完成");
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{0, true}, {1, false}, {2, false}}));
    EXPECT_EQ(count("SELECT count(*) FROM Checkinout"), 2);
    // No live rows, since monitoring was never turned on.
    EXPECT_TRUE(ctx.live.empty()); // not monitoring
    EXPECT_FALSE(ctx.running());
}

TEST_P(MonitoringOnSimulator, EmployeeCountForTheLiveTab) {
    EXPECT_EQ(ops::employeeCount(db()), 2);
}

// Each fixture test runs once for every engine dbEngines lists.
INSTANTIATE_TEST_SUITE_P(Engines, MonitoringOnSimulator,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

// Tab 1 with monitoring on arms the timer and stops nothing; tab 1 with monitoring off changes
// nothing. Tabs 0, 2 and 3 with monitoring on stop both monitoring and the timer; with monitoring
// off they still stop the timer.
TEST(Monitoring, OnlyTheLiveTabKeepsMonitoring) {
    const struct {
        int tab;
        bool on;
        bool stop, stopTimer, arm;
    } cases[] = {
        {0, true, true, true, false},   {0, false, false, true, false},
        {1, true, false, false, true},  {1, false, false, false, false},
        {2, true, true, true, false},   {3, true, true, true, false},
        {3, false, false, true, false},
    };
    for (const auto& c : cases) {
        const ops::TabEffect e = ops::tabChangeEffect(c.tab, c.on);
        EXPECT_EQ(e.stopMonitoring, c.stop) << c.tab << c.on;
        EXPECT_EQ(e.stopTimer, c.stopTimer) << c.tab << c.on;
        EXPECT_EQ(e.armTimer, c.arm) << c.tab << c.on;
    }
}

} // namespace
