/*
 * Tests OperationWorker, which runs posted jobs one after another on its own thread and gives each
 * an OperationContext. Calls on that context come back as signals, in the order made, to the
 * thread that owns the worker. The fixture installs a manual clock, an app directory and a fake
 * transport factory, while WindowLog turns every signal into a line of text. waitFinished pumps
 * the event loop because the signals arrive queued. The cases cover per-job running flags and stop
 * requests, closing links a job leaves open, reporting a throwing job, and where the database hook
 * runs.
 */
#include "ops/operation_worker.h"

#include "ops/model_cache.h"
#include "core/clock.h"
#include "ops/terminal_visit.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::FakeTerminal;

namespace {

// Everything the window would receive, in arrival order.
struct WindowLog : QObject {
    // Signals from all jobs accumulate here for the whole test.
    QStringList events;
    explicit WindowLog(ops::OperationWorker& w) {
        using W = ops::OperationWorker;
        connect(&w, &W::jobStarted, this, [this](int id) { add("started", id); });
        connect(&w, &W::jobFinished, this, [this](int id) { add("finished", id); });
        connect(&w, &W::infoLine, this, [this](const QString& s) { events << "info " + s; });
        connect(&w, &W::statusText, this, [this](const QString& s) { events << "status " + s; });
        connect(&w, &W::progressMaximum, this, [this](int n) { add("max", n); });
        connect(&w, &W::progressPosition, this, [this](int n) { add("pos", n); });
        connect(&w, &W::progressAdvance, this, [this](int n) { add("advance", n); });
        // The terminal number comes from the context's current terminal number, not from the job's
        // call, as "mark 0 7 1" shows.
        connect(&w, &W::terminalMarked, this, [this](int row, const QString& number, bool ok) {
            events << QString("mark %1 %2 %3").arg(row).arg(number).arg(ok);
        });
        connect(&w, &W::modelCached, this,
                [this](int row, const QString& number, const QString& m) {
                    events << QString("model %1 %2 %3").arg(row).arg(number, m);
                });
        connect(&w, &W::jobFailed, this, [this](int id, const QString& what) {
            events << QString("failed %1 %2").arg(id).arg(what);
        });
    }
    void add(const char* what, int n) { events << QString("%1 %2").arg(what).arg(n); }
};

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock fixes the info-line timestamp and the trace file name. TearDown resets
        // it so no pointer to this fixture's clock outlives the test.
        setClock(&clock);
        worker.setAppDir(home);
        // Every link the worker opens talks to this one shared fake terminal.
        worker.setTransportFactory(mirelo::testing::fakeFactory(terminal));
    }
    void TearDown() override { setClock(nullptr); }

    // Runs the event loop until `total` jobs have finished since the test began (the window
    // learns it from the queued jobFinished signal).
    bool waitFinished(int total = 1) {
        QElapsedTimer t;
        t.start();
        // Only lines beginning "finished" are counted, so total counts jobs finished since the
        // test began.
        while (log.events.filter(QRegularExpression("^finished")).size() < total) {
            if (t.elapsed() > 5000)
                return false;
            // Delivers the worker's queued signals in bounded 20 ms slices; the 1 ms sleep keeps
            // the loop from spinning, and the 5000 ms check gives up on a job that never ends.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        return true;
    }

    ManualClock clock{QDateTime(QDate(2009, 3, 1), QTime(9, 15, 2))};
    QString home = mirelo::testing::makeTempDir();
    std::shared_ptr<FakeTerminal> terminal = std::make_shared<FakeTerminal>();
    ops::OperationWorker worker;
    // Declared after worker so it is built once worker exists and destroyed before it.
    WindowLog log{worker};
};

TEST_F(Worker, ForwardsReportsInOrderFromItsOwnThread) {
    QThread* jobThread = nullptr;
    const int id = worker.post([&](ops::OperationContext& ctx) {
        jobThread = QThread::currentThread();
        ctx.statusText("working");
        ctx.progressMaximum(2);
        ctx.progressPosition(0);
        ctx.infoLine("1[A]hello");
        ctx.progressAdvance(1);
        ctx.setCurrentTerminalNumber("7");
        ctx.markTerminal(0, true);
        ctx.cacheModel(0, "RK-B");
    });
    ASSERT_TRUE(waitFinished());
    // The job ran on a thread other than the test's.
    EXPECT_NE(jobThread, QThread::currentThread());
    const QString s = QString::number(id);
    // The info line gains a timestamp prefix from the manual clock, and mark and model carry the
    // terminal number "7" set just before.
    EXPECT_EQ(log.events, (QStringList{"started " + s, "status working", "max 2", "pos 0",
                                       "info [2009-03-01 09:15:02]1[A]hello", "advance 1",
                                       "mark 0 7 1", "model 0 7 RK-B", "finished " + s}));
    EXPECT_FALSE(worker.busy());
}

TEST_F(Worker, JobsRunOneAfterAnotherOnTheWorkersLinkAndTrace) {
    store::Settings s;
    // A zero delay keeps the jobs from pausing.
    s.delayTime = 0;
    worker.setSettings(s);
    terminal->data[0x48] = QByteArray("RK-BN\0\0\0", 8);
    auto item = ops::makeTerminalItem("1", "Front door", "20000", 1, "127.0.0.1");
    for (int i = 0; i < 2; ++i) {
        // Each job copies the item with an empty model column, so both jobs query the terminal and
        // both cache the model. mutable is needed because visitTerminal takes the item by
        // non-const reference.
        worker.post([item](ops::OperationContext& ctx) mutable {
            ops::visitTerminal(
                ctx, 0, item,
                [](ops::OperationContext& c, ops::TerminalItem& it, const QString& caption,
                   qint64 serial) { return ops::EnsureModel(c, it, caption, serial); });
        });
    }
    ASSERT_TRUE(waitFinished(2));
    // The number 1 comes from the item, since visitTerminal sets the current terminal.
    EXPECT_EQ(log.events.filter("model"), (QStringList{"model 0 1 RK-BN", "model 0 1 RK-BN"}));
    EXPECT_EQ(log.events.filter("started").size(), 2);
    // started/finished never interleave: each job ends before the next begins.
    const QStringList order = log.events.filter(QRegularExpression("^(started|finished)"));
    ASSERT_EQ(order.size(), 4);
    EXPECT_TRUE(order[0].startsWith("started") && order[1].startsWith("finished") &&
                order[2].startsWith("started") && order[3].startsWith("finished"));
    // The trace file sits under the worker's app directory in Log, named after the manual clock's
    // date.
    QFile traceFile(home + "Log/2009-03-01.txt");
    ASSERT_TRUE(traceFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(traceFile.readAll().startsWith("09:15:02  A5 00 00 4E 20 48 00 00 82 79\r\n"));
    // busy is static, so it shows no link of any job was left open.
    EXPECT_FALSE(link::Link::busy());
}

TEST_F(Worker, StopClearsTheRunningFlagTheJobSees) {
    std::atomic<bool> sawStop{false};
    std::atomic<bool> started{false};
    worker.post(
        [&](ops::OperationContext& ctx) {
            started = true;
            // Polls up to 500 times 10 ms, leaving as soon as the flag drops.
            for (int i = 0; i < 500 && ctx.running(); ++i)
                QThread::msleep(10);
            sawStop = !ctx.running();
        },
        ops::JobOptions{.raiseRunning = true});
    // raiseRunning sets the flag at post time, before the job thread picks the job up.
    EXPECT_TRUE(worker.running()); // raised at once, before the job starts
    while (!started)
        QThread::msleep(1);
    worker.requestStop();
    ASSERT_TRUE(waitFinished());
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(worker.running());
}

TEST_F(Worker, EachJobHasItsOwnRunningFlag) {
    // A job that ends, or is stopped, leaves the flag of the job queued behind it raised.
    std::atomic<bool> firstStarted{false};
    std::atomic<bool> firstSawStop{false};
    std::atomic<int> secondSteps{0};
    worker.post(
        [&](ops::OperationContext& ctx) {
            firstStarted = true;
            for (int i = 0; i < 500 && ctx.running(); ++i)
                QThread::msleep(10);
            firstSawStop = !ctx.running();
        },
        ops::JobOptions{.raiseRunning = true});
    worker.post(
        [&](ops::OperationContext& ctx) {
            for (int i = 0; i < 5 && ctx.running(); ++i)
                ++secondSteps;
            ctx.setRunning(false);
        },
        ops::JobOptions{.raiseRunning = true});
    // Both flags are raised as soon as each job is posted.
    EXPECT_EQ(worker.runningJobs(), 2);
    while (!firstStarted)
        QThread::msleep(1);
    // The queued second job keeps its flag, runs all 5 steps, and then clears its own flag, so the
    // worker reports not running.
    worker.requestStop(); // the running one only
    ASSERT_TRUE(waitFinished(2));
    EXPECT_TRUE(firstSawStop);
    EXPECT_EQ(secondSteps.load(), 5);
    EXPECT_FALSE(worker.running());
}

TEST_F(Worker, AJobLeftOpenIsClosedUnlessItAskedToKeepTheLink) {
    auto open = [](ops::OperationContext& ctx) {
        ctx.machine().LinkKind = link::LinkTcp;
        ctx.link()->open(ctx.machine());
    };
    // A job that returns with its link open has it closed by the worker, counted as one close on
    // the fake terminal.
    worker.post(open);
    ASSERT_TRUE(waitFinished(1));
    EXPECT_FALSE(link::Link::busy());
    EXPECT_EQ(terminal->closes, 1);

    worker.post(open, ops::JobOptions{.keepLinkOpen = true});
    ASSERT_TRUE(waitFinished(2));
    EXPECT_TRUE(link::Link::busy());
    bool exchanged = false;
    // This job exchanges without opening, using the link kept open by the previous job, and then
    // closes it itself.
    worker.post([&](ops::OperationContext& ctx) {
        exchanged = ctx.link()->exchange(link::buildCommand(20000, link::Command::OpenDoor)).ok();
        ctx.link()->close();
    });
    ASSERT_TRUE(waitFinished(3));
    EXPECT_TRUE(exchanged);
    EXPECT_FALSE(link::Link::busy());
}

TEST_F(Worker, AThrowingJobIsReportedAndTheWorkerGoesOn) {
    worker.post([](ops::OperationContext&) { throw std::runtime_error("boom"); });
    worker.post([](ops::OperationContext& ctx) { ctx.statusText("after"); });
    ASSERT_TRUE(waitFinished(2));
    // The first posted job got id 1, and the message is the exception's what() text. The next job
    // still runs.
    EXPECT_TRUE(log.events.contains("failed 1 boom"));
    EXPECT_TRUE(log.events.contains("status after"));
}

TEST_F(Worker, DatabaseHookRunsOnTheWorkerThread) {
    QThread* hookThread = nullptr;
    worker.setDatabaseHook([&] {
        hookThread = QThread::currentThread();
        // An invalid database is enough, since only the calling thread is checked.
        return QSqlDatabase();
    });
    worker.post([](ops::OperationContext&) {});
    ASSERT_TRUE(waitFinished());
    EXPECT_NE(hookThread, nullptr);
    EXPECT_NE(hookThread, QThread::currentThread());
}

} // namespace
