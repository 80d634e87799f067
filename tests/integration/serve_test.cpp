// mirelo-cli serve as a service runs it: a separate process against the simulator, with its
// clock started a few seconds before a scheduled time; and the download lock between two
// programs downloading from one terminal.
#include "cli_run.h"
#include "commands/record_codec.h"
#include "ops/schedule.h"
#include "store/database.h"
#include "store/texts.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>

using namespace mirelo;
using mirelo::testing::runCliCaptured;

namespace {

// The program sits in the build folder, one level above the test executables.
QString cliPath() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (self.isEmpty())
        return {};
    const QString p = QFileInfo(self).dir().absoluteFilePath(QStringLiteral("../mirelo-cli"));
    return QFileInfo(p).isExecutable() ? QFileInfo(p).canonicalFilePath() : QString();
}

// The clock of serve starts three seconds before the scheduled 12:00.
const char* const kClockStart = "2024-05-06T11:59:57";

class Serve : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        sim.editState([](termsim::TerminalState& s) {
            termsim::seedRecords(s, 1000, QDateTime(QDate(2024, 5, 6), QTime(11, 0)), 7);
        });
        cli = cliPath();
        if (cli.isEmpty())
            GTEST_SKIP() << "mirelo-cli is not built";
        const auto r = runCliCaptured({"--home", home, "terminals", "add", "--number", "3", "--id",
                                       "20000", "--name", "Sim", "--tcp", simAddress()});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    }
    void TearDown() override { store::Database::close(QStringLiteral("serve-test")); }

    QString simAddress() const { return QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort()); }

    QSqlDatabase db() {
        const store::OpenResult r = store::Database::open(store::defaultConnectionString(home),
                                                          QStringLiteral("serve-test"));
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.db;
    }

    void schedule(const QString& times) {
        QString error;
        ASSERT_TRUE(ops::saveSchedule(db(), true, times, QStringLiteral("Acme"), &error))
            << error.toStdString();
    }

    void startServe(QProcess& proc, const QStringList& more = {}) {
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.start(cli, QStringList{"--home", home, "serve", "--clock-start",
                                    QString::fromLatin1(kClockStart)} +
                            more);
        ASSERT_TRUE(proc.waitForStarted(5000));
    }

    // Reads the process's output until `done` holds for what came so far (or 30 s pass).
    static bool readUntil(QProcess& proc, QString& out, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 30000) {
            proc.waitForReadyRead(100);
            out += QString::fromUtf8(proc.readAllStandardOutput());
        }
        return done();
    }

    static void stop(QProcess& proc, QString& out) {
        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        ASSERT_TRUE(proc.waitForFinished(30000));
        out += QString::fromUtf8(proc.readAllStandardOutput());
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    }

    // Every punch of the simulator is stored exactly once.
    void expectEveryPunchStoredOnce() {
        QHash<QString, int> stored;
        for (const QSqlRecord& row :
             store::selectRows(db(), QStringLiteral("SELECT Userid, CheckTime FROM Checkinout")))
            ++stored[row.value(0).toString() + '|' + row.value(1).toString()];
        const termsim::TerminalState s = sim.state();
        EXPECT_EQ(stored.size(), s.records.size());
        int wrong = 0;
        for (const auto& rec : s.records)
            wrong += stored.value(QString::number(rec.userId) + '|' +
                                  commands::recordTimeText(rec.seconds)) != 1;
        EXPECT_EQ(wrong, 0);
    }

    int framesNow() const { return sim.framesReceived(); }

    termsim::SimHost sim{termsim::SimOptions{}};
    QString home = mirelo::testing::makeTempDir();
    QString cli;
};

QString readDoneLine() {
    return QStringLiteral("3[Sim]") + store::text(texts::Msg16).section(QLatin1Char('%'), 0, 0);
}

TEST_F(Serve, DownloadsAtTheScheduledTimeWithTheConsolesLinesAndStopsOnSigterm) {
    schedule("12:00;18:00");
    QProcess proc;
    startServe(proc);
    QString out;
    ASSERT_TRUE(readUntil(proc, out, [&] {
        return out.contains("next scheduled download at 18:00");
    })) << out.toStdString();
    stop(proc, out);

    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    const QString reading = store::text(texts::Msg61);
    EXPECT_TRUE(lines.contains("serve: next scheduled download at 12:00")) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("[2024-05-06 12:00:00]") + reading));
    EXPECT_TRUE(lines.contains(QStringLiteral("[2024-05-06 12:00:00]3[Sim]") + reading));
    EXPECT_TRUE(out.contains(readDoneLine())) << out.toStdString();
    EXPECT_EQ(lines.last(), "serve: stopped");
    EXPECT_EQ(sim.state().newRecordCount(), 0u);
    expectEveryPunchStoredOnce();
    // The day's trace file of the clock serve runs on, as the console keeps it.
    EXPECT_TRUE(QFileInfo::exists(home + "/Log/2024-05-06.txt"));
}

// SIGTERM in the middle of a download ends serve after that terminal: its records stored and
// acknowledged. A second SIGTERM stops the download itself: what was stored stays, nothing is
// acknowledged, and the next scheduled download after a restart stores every punch once.
TEST_F(Serve, SigtermInTheMiddleOfADownloadLosesAndDoublesNothing) {
    schedule("12:00");
    sim.setFaults({.delayMs = 20}); // the 1000 records take about a second
    for (int sigterms : {1, 2}) {
        if (sigterms == 2) // a thousand new punches of the day before
            sim.editState([](termsim::TerminalState& s) {
                termsim::seedRecords(s, 1000, QDateTime(QDate(2024, 5, 5), QTime(11, 0)), 8);
            });
        const int framesBefore = framesNow();
        QProcess proc;
        startServe(proc);
        QElapsedTimer t;
        t.start();
        while (framesNow() - framesBefore < 15 && t.elapsed() < 30000)
            QThread::msleep(2);
        ASSERT_LT(framesNow() - framesBefore, 41) << "the download ended before the signal";
        for (int k = 0; k < sigterms; ++k) {
            ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
            QThread::msleep(30);
        }
        ASSERT_TRUE(proc.waitForFinished(30000));
        const QString out = QString::fromUtf8(proc.readAllStandardOutput());
        EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
        EXPECT_TRUE(out.endsWith("serve: stopped\n")) << out.toStdString();
        if (sigterms == 1) {
            EXPECT_TRUE(out.contains(readDoneLine())) << out.toStdString();
            EXPECT_EQ(sim.state().newRecordCount(), 0u);
            expectEveryPunchStoredOnce();
        } else {
            EXPECT_FALSE(out.contains(readDoneLine())) << out.toStdString();
            EXPECT_EQ(sim.state().newRecordCount(), 1000u); // nothing acknowledged
        }
    }

    sim.setFaults({});
    QProcess again;
    startServe(again);
    QString out;
    ASSERT_TRUE(readUntil(again, out, [&] { return out.contains(readDoneLine()); }))
        << out.toStdString();
    stop(again, out);
    EXPECT_EQ(sim.state().newRecordCount(), 0u);
    expectEveryPunchStoredOnce();
}

// Polled every second, a terminal that does not answer gets its line at the first poll and at
// the scheduled download, not at every poll.
TEST_F(Serve, AnUnreachableTerminalIsReportedOncePerScheduledTime) {
    schedule("12:00");
    const auto r = runCliCaptured({"--home", home, "terminals", "add", "--number", "4", "--id", "1",
                                   "--name", "Gone", "--tcp", "127.0.0.1:1"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    QProcess proc;
    startServe(proc, {"--poll", "1"});
    QString out;
    // Three seconds of polls, the scheduled download at 12:00, three more seconds of polls.
    const QString next = QStringLiteral("serve: next scheduled download at 12:00");
    ASSERT_TRUE(readUntil(proc, out, [&] { return out.count(next) == 2; })) << out.toStdString();
    QElapsedTimer t;
    t.start();
    readUntil(proc, out, [&] { return t.elapsed() > 3000; });
    stop(proc, out);
    const QString gone = QStringLiteral("]4[Gone]") + store::text(texts::Msg42);
    EXPECT_EQ(out.count(gone), 2) << out.toStdString();
    const qsizetype first = out.indexOf(gone);
    // The scheduled download's line is stamped within the minute it starts (a slow machine may
    // begin it a second or two after 12:00:00).
    const QRegularExpression scheduledLine(QStringLiteral("\\[2024-05-06 12:00:\\d\\d\\]") +
                                           QRegularExpression::escape(store::text(texts::Msg61)));
    const qsizetype scheduled = out.indexOf(scheduledLine);
    ASSERT_GE(scheduled, 0) << out.toStdString();
    EXPECT_LT(first, scheduled);
    EXPECT_GT(out.lastIndexOf(gone), out.indexOf(next));
}

// While one program downloads a terminal, a second one started on the same data folder skips
// it with its line and reads nothing; the first stores every punch once.
TEST_F(Serve, TwoDownloadersNeverBothReadATerminal) {
    sim.setFaults({.delayMs = 20});
    const int framesBefore = framesNow();
    QProcess first;
    first.start(cli, {"--home", home, "download", "--terminal", "3"});
    ASSERT_TRUE(first.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    while (framesNow() - framesBefore < 5 && t.elapsed() < 30000)
        QThread::msleep(2);

    const auto second = runCliCaptured({"--home", home, "download", "--terminal", "3"});
    EXPECT_EQ(second.rc, 1);
    EXPECT_TRUE(second.out.contains(QStringLiteral("3[Sim]") + store::text(texts::MsgDownloadBusy)))
        << second.out.toStdString();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    // Every frame the simulator got came from the first program: 1 count, 40 batches, 1 ack.
    EXPECT_EQ(framesNow() - framesBefore, 42);
    EXPECT_EQ(sim.state().newRecordCount(), 0u);
    expectEveryPunchStoredOnce();

    // Once it is done, the terminal is free again.
    const auto third = runCliCaptured({"--home", home, "download", "--terminal", "3"});
    EXPECT_EQ(third.rc, 0) << third.out.toStdString() << third.err.toStdString();
}

} // namespace
