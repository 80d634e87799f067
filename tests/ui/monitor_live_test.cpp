// The live tab and the scheduled download in the main window, polling an in-process simulated
// terminal through the window's own worker.
#include "core/clock.h"
#include "ops/announcement.h"
#include "ops/operation_worker.h"
#include "ops/schedule.h"
#include "ops/terminal_list.h"
#include "scripted_prompter.h"
#include "store/data_module.h"
#include "store/database.h"
#include "store/language.h"
#include "store/mem_table.h"
#include "termsim/lib/sim_host.h"
#include "ui/batch_controller.h"
#include "ui/live_grid_model.h"
#include "ui/main_window.h"
#include "ui/monitor_controller.h"
#include "ui/ribbon.h"
#include "window_sim_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo;
using namespace mirelo::testing;
using mirelo::ui::MonitorController;
using mirelo::ui::TFrmMain;

namespace {

// Each test gets a fresh app directory and a fake clock set to 2024-03-05 09:30:00. It also gets
// one department with two users, Ann and Bob, and a window over two terminals. Notices from the
// monitor go into notices and photos instead of the screen.
class LiveTab : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator must be up before the window is built, because the first terminal's
        // address is taken from sim.tcpPort().
        ASSERT_TRUE(sim.ok());
        // The clock is installed before the window exists, so every time the window writes, from
        // E_Start to info prefixes, starts at 09:30:00; TearDown clears it again.
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0)));
        setClock(&clock);
        freshAppDir();
        // The scripted prompter answers the window's confirmation and information boxes, so no
        // modal dialog blocks the test.
        window = std::make_unique<TFrmMain>(&prompter);
        ASSERT_TRUE(window->startupComplete());
        monitor = &window->monitorController();
        ASSERT_NE(monitor, nullptr);
        // Each notice adds its lines joined by '|' to notices and adds whether its image was
        // non-null to photos. Tests then compare the exact order of notices, and which of them
        // carried a photo.
        monitor->setNoticeFunction([this](const QImage& photo, const QStringList& lines) {
            notices << lines.join('|');
            photos << !photo.isNull();
        });

        // The department goes in first so that the subqueries in both user inserts resolve to its
        // Deptid.
        sql("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('Sales', 0)");
        sql("INSERT INTO Userinfo (Userid, Name, Deptid, Duty) VALUES ('1', 'Ann', "
            "(SELECT Deptid FROM Dept WHERE DeptName='Sales'), 'Clerk')");
        sql("INSERT INTO Userinfo (Userid, Name, Deptid, Duty) VALUES ('2', 'Bob', "
            "(SELECT Deptid FROM Dept WHERE DeptName='Sales'), 'Driver')");
        // Only the first item, "Front", reaches the simulator. "Back" is created unticked and
        // points at port 1. Polls skip it, but the scheduled download still tries it and logs a
        // connection failure.
        window->terminalList().setItems({
            ops::makeTerminalItem("1", "Front", "30001", link::LinkTcp,
                                  QString("127.0.0.1:%1").arg(sim.tcpPort())),
            ops::makeTerminalItem("2", "Back", "30002", link::LinkTcp, "127.0.0.1:1", false),
        });
        window->show();
    }
    void TearDown() override {
        // The worker is asked to stop before the window is destroyed, so no operation is still in
        // flight while its owner goes away.
        if (window)
            window->worker().requestStop();
        window.reset();
        // The global clock and language state outlive the window, so they are reset here or they
        // would leak into the next test.
        setClock(nullptr);
        store::resetLanguageState();
    }

    // Runs the statement on the window's own database connection; on failure the test reports the
    // statement text.
    void sql(const QString& s) {
        QSqlQuery q(window->dataModule().db());
        ASSERT_TRUE(store::execSql(q, s)) << s.toStdString();
    }
    // Looks a widget up by objectName anywhere under the window; it returns nullptr when no child
    // of that type and name exists.
    template <class T = QObject> T* child(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* edit) const { return child<QLineEdit>(edit)->text(); }
    // Lines of the info pane with blanks dropped; each line keeps its bracketed timestamp prefix.
    QStringList infoLines() const {
        return child<QPlainTextEdit>("cx_info")->toPlainText().split('\n', Qt::SkipEmptyParts);
    }
    // New punches on the terminal by users 1, 2, 1, ... one minute apart from 08:00.
    void punch(const QVector<int>& statuses) {
        // m_punches counts across calls, so the user alternates 1, 2, 1 and the time moves on one
        // minute per punch. Example: punch({1, 0, 4}) on a fresh fixture adds user 1 at 08:00 with
        // status 1, user 2 at 08:01 with status 0, and user 1 at 08:02 with status 4.
        sim.editState([&](termsim::TerminalState& st) {
            for (int status : statuses) {
                termsim::SimRecord r;
                r.userId = 1 + m_punches % 2;
                r.seconds = termsim::recordSecondsOf(
                    QDateTime(QDate(2024, 3, 5), QTime(8, 0)).addSecs(60 * m_punches++));
                r.status = std::uint8_t(status);
                st.records.push_back(r);
            }
        });
    }
    // Tab 1 is the live tab. The ASSERT inside this void helper only returns from the helper, not
    // from the calling test.
    void startMonitoring() {
        window->ribbon()->setCurrentTab(1);
        child<QAbstractButton>("S_Start")->click();
        ASSERT_TRUE(monitor->monitoringOn());
    }
    // One poll as Timer1 runs it, until the window is enabled again.
    ops::PollResult poll() {
        ops::PollResult result;
        bool done = false;
        // The handler is connected before Timer1Timer runs, so a finish signal emitted before
        // waitFor starts is still caught.
        auto c = QObject::connect(monitor, &MonitorController::pollFinished,
                                  [&](const ops::PollResult& r) {
                                      result = r;
                                      done = true;
                                  });
        monitor->Timer1Timer();
        EXPECT_TRUE(waitFor([&] { return done; }));
        // The handler captures the locals result and done by reference. Disconnecting stops a
        // later pollFinished from writing into a dead stack frame.
        QObject::disconnect(c);
        return result;
    }
    // One string per grid row, with its cells joined by '|', in the model's current row order.
    QStringList gridRows() const {
        QStringList rows;
        const auto* m = monitor->liveModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join('|');
        }
        return rows;
    }

    // The simulator is built from simAt(30001), the same terminal number that the "Front" item
    // registers.
    termsim::SimHost sim{simAt(30001)};
    ManualClock clock;
    ScriptedPrompter prompter;
    std::unique_ptr<TFrmMain> window;
    MonitorController* monitor = nullptr;
    QStringList notices;
    QVector<bool> photos;
    // Drives both the alternating user and the minute offset in punch().
    int m_punches = 0;
};

TEST_F(LiveTab, StartAndStopFillTheTimesAndCountersAndLeavingTheTabStops) {
    auto* start = child<QAbstractButton>("S_Start");
    auto* end = child<QAbstractButton>("S_End");
    // The stopped state has only Start enabled, with End shown as checked.
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(end->isEnabled());
    EXPECT_TRUE(end->isChecked());

    startMonitoring();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(end->isEnabled());
    EXPECT_TRUE(start->isChecked());
    // The start time is read from the fake clock, not the system time.
    EXPECT_EQ(text("E_Start"), "2024-03-05 09:30:00");
    EXPECT_EQ(text("E_End"), "");
    // The user count is 2, matching the two Userinfo rows inserted in SetUp.
    EXPECT_EQ(text("E_UserCount"), "2");
    // The IN, Out and Other counters are concatenated, so "000" means all three start at zero.
    EXPECT_EQ(text("E_IN") + text("E_Out") + text("E_Other"), "000");
    EXPECT_TRUE(monitor->timer1()->isActive());
    EXPECT_EQ(monitor->timer1()->interval(), 5000);
    EXPECT_EQ(window->frontView(), TFrmMain::View::Live);

    // The personnel tab ends monitoring as S_End does.
    clock.advanceSecs(90);
    // Tab 2 is the personnel tab.
    window->ribbon()->setCurrentTab(2);
    EXPECT_FALSE(monitor->monitoringOn());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(end->isChecked());
    EXPECT_EQ(text("E_End"), "2024-03-05 09:31:30");
    EXPECT_FALSE(monitor->timer1()->isActive());
    // Coming back does not switch it on again.
    window->ribbon()->setCurrentTab(1);
    EXPECT_FALSE(monitor->monitoringOn());
    EXPECT_FALSE(monitor->timer1()->isActive());
}

// Marking the worker as running stands for another operation in progress. Start then only logs the
// busy line, and monitoring, End and Timer1 stay as they were.
TEST_F(LiveTab, StartingWhileAnotherOperationRunsOnlyWritesMsg111) {
    window->ribbon()->setCurrentTab(1);
    window->worker().setRunning(true);
    child<QAbstractButton>("S_Start")->click();
    // The running flag is cleared right away so it cannot affect the checks below or TearDown.
    window->worker().setRunning(false);
    EXPECT_FALSE(monitor->monitoringOn());
    EXPECT_TRUE(child<QAbstractButton>("S_End")->isChecked());
    EXPECT_FALSE(monitor->timer1()->isActive());
    EXPECT_EQ(infoLines(),
              QStringList{"[2024-03-05 09:30:00]正在执行其他操作，本次定时下载被忽略！"});
}

TEST_F(LiveTab, APollFillsTheGridCountersNoticesAndAnnouncement) {
    // SilentAnnouncer records each text it is given instead of speaking, so the test can check
    // what the speech thread received.
    ops::SilentAnnouncer voice;
    monitor->setAnnouncer(&voice);
    window->state().settings.enableTTS = true;
    monitor->startVoiceThread();
    // Bob has a photo.
    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(Qt::red);
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    face.save(&buf, "BMP");
    QSqlQuery q(window->dataModule().db());
    ASSERT_TRUE(store::execSql(q, "UPDATE Userinfo SET Picture=? WHERE Userid='2'", {bmp}));
    startMonitoring();
    // Status 0 counts as IN (the backlog test shows six zeros giving E_IN 6). So the statuses 1, 0
    // and 4 give one each in IN, Out and Other, which is the "111" below.
    punch({1, 0, 4});

    const ops::PollResult r = poll();

    EXPECT_EQ(r.reached, 1);
    EXPECT_EQ(r.visited, 1); // the unticked terminal is not polled
    EXPECT_EQ(gridRows(),
              (QStringList{"1|Ann|2024-03-05 08:00:00|1|1|30001|Front|Sales|Clerk|0|1|指纹1",
                           "2|Bob|2024-03-05 08:01:00|0|1|30001|Front|Sales|Driver|0|1|指纹1",
                           "1|Ann|2024-03-05 08:02:00|4|1|30001|Front|Sales|Clerk|0|1|指纹1"}));
    EXPECT_EQ(text("E_IN") + text("E_Out") + text("E_Other"), "111");
    EXPECT_EQ(notices, (QStringList{"编号：1|姓名：Ann|部门：Sales|职务：Clerk",
                                    "编号：2|姓名：Bob|部门：Sales|职务：Driver",
                                    "编号：1|姓名：Ann|部门：Sales|职务：Clerk"}));
    EXPECT_EQ(photos, (QVector<bool>{false, true, false})); // Ann has none: the placeholder
    // The speech thread speaks the latest announcement; earlier ones may have been overwritten.
    ASSERT_TRUE(
        waitFor([&] { return !voice.said().isEmpty() && voice.said().last() == "Sales Ann"; }));
    EXPECT_LE(voice.said().size(), 3);
    // The thread is stopped before voice, a local, goes out of scope, so the thread never calls
    // into a destroyed announcer.
    monitor->stopVoiceThread();

    // Polls are quiet; the list shows the answer; the window is enabled again and the next
    // poll is five seconds away.
    EXPECT_TRUE(infoLines().isEmpty()) << infoLines().join('\n').toStdString();
    // The reached terminal's answered column reads "1".
    EXPECT_EQ(window->terminalList().item(0).subItems[ops::SubAnswered], "1");
    EXPECT_TRUE(window->ribbon()->isEnabled());
    EXPECT_TRUE(child<QWidget>("cxListView1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("SP_Stop")->isEnabled());
    EXPECT_TRUE(monitor->timer1()->isActive());
    EXPECT_FALSE(window->worker().running());

    // The grid is sorted by time: an older punch that arrives later goes first.
    sim.editState([](termsim::TerminalState& st) {
        termsim::SimRecord early;
        early.userId = 2;
        early.seconds = termsim::recordSecondsOf(QDateTime(QDate(2024, 3, 5), QTime(7, 0)));
        st.records.push_back(early);
    });
    poll();
    EXPECT_TRUE(gridRows().first().startsWith("2|Bob|2024-03-05 07:00:00|"));
    // Four rows means the three from the first poll plus the new one: records already fetched are
    // not added a second time.
    EXPECT_EQ(window->dataModule().MemRecord()->rows(), 4);
}

// Six punches arriving in one poll are all listed and counted, but none of them raises a notice.
TEST_F(LiveTab, ABacklogIsListedAndCountedWithoutNotices) {
    startMonitoring();
    punch(QVector<int>(6, 0));
    poll();
    EXPECT_EQ(gridRows().size(), 6);
    EXPECT_EQ(text("E_IN"), "6");
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(LiveTab, TheScheduledDownloadRunsAtItsMinuteOverEveryTerminal) {
    QString error;
    // Two download times are saved, 12:00 and 08:00, so the next run after 12:00 must roll over to
    // tomorrow's 08:00.
    ASSERT_TRUE(ops::saveSchedule(window->dataModule().db(), true, "12:00;08:00", "总公司", &error))
        << error.toStdString();
    // Half a second before noon, the next download computes as 12:00 and Timer3 is armed.
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(11, 59, 59, 500)));
    monitor->ComputeNextDownload();
    EXPECT_EQ(monitor->nextDownloadTime(), "12:00");
    EXPECT_TRUE(monitor->timer3()->isActive());
    punch({0, 1});

    // The first tick, at 11:59:59.5, falls before the scheduled minute, so nothing starts.
    monitor->Timer3Timer(); // 11:59:59.5: not yet
    EXPECT_FALSE(window->worker().busy());
    bool done = false;
    // The handler is connected before the tick that starts the download, so its finish signal is
    // not missed.
    QObject::connect(monitor, &MonitorController::scheduledDownloadFinished,
                     [&](const ops::PollResult&) { done = true; });
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0, 500)));
    monitor->Timer3Timer();
    ASSERT_TRUE(waitFor([&] { return done; }));

    // The scheduled download visits both terminals, ticked or not. "Back" fails to connect, and
    // every line carries the 12:00:00 stamp from the fake clock.
    EXPECT_EQ(
        infoLines(),
        (QStringList{
            "[2024-03-05 12:00:00]读取考勤记录...", "[2024-03-05 12:00:00]1[Front]读取考勤记录...",
            "[2024-03-05 12:00:00]1[Front]读取考勤记录完成，记录总数：2 ，读取成功：2 ",
            "[2024-03-05 12:00:00]2[Back]读取考勤记录...",
            "[2024-03-05 12:00:00]2[Back]连接不到机器", "[2024-03-05 12:00:00]读取考勤记录完成"}));
    // While monitoring is off, downloaded records are stored but not listed in the live grid.
    EXPECT_TRUE(gridRows().isEmpty()); // not monitoring: stored only
    EXPECT_EQ(window->terminalList().item(1).subItems[ops::SubAnswered], "0");
    EXPECT_EQ(monitor->nextDownloadTime(), "08:00"); // tomorrow
    EXPECT_TRUE(monitor->timer3()->isActive());
    EXPECT_TRUE(window->ribbon()->isEnabled());
}

// With monitoring on, the scheduled minute only logs the busy line and starts nothing on the
// worker.
TEST_F(LiveTab, AScheduledDownloadDuringMonitoringIsSkippedWithMsg111) {
    ASSERT_TRUE(ops::saveSchedule(window->dataModule().db(), true, "12:00", "总公司"));
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(11, 59, 59, 500)));
    monitor->ComputeNextDownload();
    startMonitoring();
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0, 200)));
    monitor->Timer3Timer();
    EXPECT_FALSE(window->worker().busy());
    EXPECT_EQ(infoLines(),
              QStringList{"[2024-03-05 12:00:00]正在执行其他操作，本次定时下载被忽略！"});
    // The next download time stays 12:00 after the skip.
    EXPECT_EQ(monitor->nextDownloadTime(), "12:00");
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 1, 200)));
    // A second tick in the same minute adds no second line, so the skip happens once per scheduled
    // time.
    monitor->Timer3Timer(); // once per day only
    EXPECT_EQ(infoLines().size(), 1);
}

// The scheduled download fires while the batch's confirmation box is still open. A 200 ms reply
// delay keeps the batch busy after the download ends, which tests that the download's finish does
// not re-enable the window under the batch.
TEST_F(LiveTab, ABatchConfirmedAsTheScheduledDownloadStartsWaitsAndRunsInFull) {
    ASSERT_TRUE(ops::saveSchedule(window->dataModule().db(), true, "12:00", "总公司"));
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(11, 59, 59, 500)));
    monitor->ComputeNextDownload();
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0, 500)));
    // The download starts while the batch's confirmation box is open.
    prompter.whileAsking = [this] { monitor->Timer3Timer(); };
    // Slow replies keep the batch at work well after the window learns the download ended.
    termsim::Faults slow;
    slow.delayMs = 200;
    sim.setFaults(slow);

    auto* stop = child<QPushButton>("SP_Stop");
    bool downloaded = false, batchDone = false;
    bool ribbonAfterDownload = true, stopAfterDownload = false;
    // The ribbon and stop-button state are captured at the moment the download finishes, because
    // they are checked only after the batch ends.
    QObject::connect(monitor, &MonitorController::scheduledDownloadFinished,
                     [&](const ops::PollResult&) {
                         downloaded = true;
                         ribbonAfterDownload = window->ribbon()->isEnabled();
                         stopAfterDownload = stop->isEnabled();
                     });
    QObject::connect(&window->batchController(), &ui::BatchController::batchFinished,
                     [&](ops::OperationId) { batchDone = true; });
    child<QToolButton>("S_Init")->click();
    ASSERT_TRUE(waitFor([&] { return batchDone; }));
    EXPECT_TRUE(downloaded);
    // The batch still waited: the window stayed disabled and the stop button live.
    EXPECT_FALSE(ribbonAfterDownload);
    EXPECT_TRUE(stopAfterDownload);
    const QStringList lines = infoLines();
    EXPECT_TRUE(lines.contains("[2024-03-05 12:00:00]1[Front]初始化成功"))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.contains("[2024-03-05 12:00:00]结束当前操作"))
        << lines.join('\n').toStdString();
    // Only after the batch finishes are the ribbon re-enabled, the stop button disabled and the
    // worker idle.
    EXPECT_TRUE(window->ribbon()->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(window->worker().running());
}

} // namespace
