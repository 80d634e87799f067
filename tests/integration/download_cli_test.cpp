// mirelo-cli's record commands against the simulator: a download killed part-way and run
// again, and the monitor's punch lines.
#include "cli/cli_app.h"
#include "commands/record_codec.h"
#include "store/database.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlRecord>
#include <QTextStream>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace mirelo;

namespace {

// The program sits in the build folder, one level above the test executables.
QString cliPath() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (self.isEmpty())
        return {};
    const QString p = QFileInfo(self).dir().absoluteFilePath(QStringLiteral("../mirelo-cli"));
    return QFileInfo(p).isExecutable() ? QFileInfo(p).canonicalFilePath() : QString();
}

class DownloadCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        sim.editState([](termsim::TerminalState& s) {
            termsim::seedRecords(s, 1000, QDateTime(QDate(2024, 5, 6), QTime(17, 0)), 11);
        });
    }
    QStringList terminalArgs() const {
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort()),
                QStringLiteral("--id"), QStringLiteral("20000")};
    }
    // Runs mirelo-cli in this process on the test's folder.
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        QTextStream os(&o), es(&e);
        const int rc = cli::runCli(QStringList{QStringLiteral("--home"), home} + args, os, es);
        os.flush();
        es.flush();
        if (out)
            *out = o;
        if (err)
            *err = e;
        return rc;
    }
    // The simulator as terminal 3 "Sim" of the register.
    void registerSim(const QString& name = QStringLiteral("Sim")) {
        QString err;
        ASSERT_EQ(cli({"terminals", "add", "--number", "3", "--id", "20000", "--name", name,
                       "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort())},
                      nullptr, &err),
                  0)
            << err.toStdString();
    }

    termsim::SimHost sim{termsim::SimOptions{}};
    QString home = mirelo::testing::makeTempDir();
};

TEST_F(DownloadCli, AKilledDownloadLosesNothingAndTheNextStoresEveryPunchOnce) {
    const QString cli = cliPath();
    if (cli.isEmpty())
        GTEST_SKIP() << "mirelo-cli is not built";
    registerSim();
    const QStringList args =
        QStringList{QStringLiteral("--home"), home, QStringLiteral("download")} + terminalArgs();

    // Slow replies, so that the program is killed in the middle of its batches; twice, at
    // different points.
    for (int killAt : {12, 27}) {
        sim.setFaults({.delayMs = 20});
        const int framesBefore = sim.framesReceived();
        QProcess proc;
        proc.start(cli, args);
        ASSERT_TRUE(proc.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        while (sim.framesReceived() - framesBefore < killAt && t.elapsed() < 20000)
            QThread::msleep(2);
        proc.kill();
        ASSERT_TRUE(proc.waitForFinished(5000));
        EXPECT_EQ(proc.exitStatus(), QProcess::CrashExit);
        // Nothing may have been acknowledged: the download never reached its end.
        EXPECT_EQ(sim.state().newRecordIndex, 0u);
        EXPECT_LT(sim.framesReceived() - framesBefore, 41) << "killed after the last batch";
    }

    sim.setFaults({});
    QProcess again;
    again.start(cli, args);
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    EXPECT_TRUE(again.readAllStandardOutput().contains("1000"));

    const store::OpenResult r =
        store::Database::open(store::defaultConnectionString(home), QStringLiteral("cli-kill"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    {
        const auto check = store::selectRows(r.db, QStringLiteral("PRAGMA integrity_check"));
        ASSERT_EQ(check.size(), 1);
        EXPECT_EQ(check.first().value(0).toString(), "ok");
        QHash<QString, int> stored;
        for (const QSqlRecord& row :
             store::selectRows(r.db, QStringLiteral("SELECT Userid, CheckTime FROM Checkinout")))
            ++stored[row.value(0).toString() + '|' + row.value(1).toString()];
        const termsim::TerminalState s = sim.state();
        EXPECT_EQ(stored.size(), 1000);
        for (const auto& rec : s.records)
            EXPECT_EQ(stored.value(QString::number(rec.userId) + '|' +
                                   commands::recordTimeText(rec.seconds)),
                      1);
        EXPECT_EQ(s.newRecordCount(), 0u);
    }
    store::Database::close(QStringLiteral("cli-kill"));
}

// A tab or line break in the terminal's name stays inside its field of the punch's line.
TEST_F(DownloadCli, MonitorPrintsEveryNewPunchAsALiveGridLine) {
    registerSim(QStringLiteral("Sim\tgate\n2"));
    sim.editState([](termsim::TerminalState& s) {
        s.records.erase(s.records.begin(), s.records.end() - 3); // three punches waiting
        s.newRecordIndex = 0;
    });
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    // The first poll brings the three punches; the one added meanwhile comes with the next.
    std::thread punch([this] {
        QThread::msleep(1500);
        sim.editState([](termsim::TerminalState& s) {
            termsim::SimRecord r;
            r.userId = 4242;
            r.seconds = 86400;
            r.verifyFlag = 9;
            r.status = 1;
            s.records.push_back(r);
        });
    });
    const int rc =
        cli::runCli(QStringList{QStringLiteral("--home"), home, QStringLiteral("monitor"),
                                QStringLiteral("--seconds"), QStringLiteral("7")} +
                        terminalArgs(),
                    o, e);
    punch.join();
    o.flush();
    EXPECT_EQ(rc, 0) << err.toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("编号\t姓名\t日期/时间")));
    EXPECT_EQ(lines[4], QString::fromUtf8("4242\t\t2000-01-03 00:00:00\t1\t3\t20000\tSim gate 2\t\t\t0\t"
                                          "卡+指纹1"));
    EXPECT_EQ(sim.state().newRecordCount(), 0u);
}

// A terminal named by address and machine number stores its punches under its registered
// number (so the record query shows them); the record commands refuse one not registered, and
// say how to register it, while the commands that store nothing still work on it.
TEST_F(DownloadCli, RecordCommandsUseTheRegistrationOfATerminalNamedByAddress) {
    sim.editState([](termsim::TerminalState& s) {
        s.records.erase(s.records.begin(), s.records.end() - 5);
        s.newRecordIndex = 0;
    });
    for (const char* command : {"download", "clear-records", "write-back-records", "monitor"}) {
        QString out, err;
        QStringList args = QStringList{QString::fromLatin1(command)} + terminalArgs();
        if (QLatin1String(command) == QLatin1String("monitor"))
            args << "--seconds"
                 << "1";
        else if (QLatin1String(command) != QLatin1String("download"))
            args << "--yes";
        EXPECT_EQ(cli(args, &out, &err), 1) << command;
        EXPECT_TRUE(err.contains("is not registered")) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("mirelo-cli terminals add --number N --id 20000 "
                                                "--name NAME --tcp 127.0.0.1:%1")
                                     .arg(sim.tcpPort())))
            << err.toStdString();
    }
    EXPECT_EQ(sim.state().newRecordCount(), 5u); // nothing collected, nothing cleared
    EXPECT_EQ(sim.state().records.size(), 5u);
    QString out;
    EXPECT_EQ(cli(QStringList{"model"} + terminalArgs(), &out), 0);

    registerSim();
    QString err;
    ASSERT_EQ(cli(QStringList{"download"} + terminalArgs(), &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("3[Sim]")) << out.toStdString();
    const store::OpenResult r =
        store::Database::open(store::defaultConnectionString(home), QStringLiteral("cli-reg"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    {
        const auto rows =
            store::selectRows(r.db, QStringLiteral("SELECT DISTINCT Sensorid FROM Checkinout"));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().value(0).toString(), "3");
        EXPECT_EQ(store::selectRows(r.db, QStringLiteral("SELECT Logid FROM Checkinout")).size(),
                  5);
    }
    store::Database::close(QStringLiteral("cli-reg"));
}

} // namespace

namespace {

// The demo's simulator options: punches waiting at start, and one more now and then.
TEST(SimulatorPunches, SeededAtStartAndAddedWhileRunning) {
    termsim::SimOptions o;
    o.seedRecords = 30;
    o.punchEverySecs = 1;
    termsim::SimHost sim(o);
    ASSERT_TRUE(sim.ok());
    const termsim::TerminalState first = sim.state();
    ASSERT_GE(first.records.size(), 30u);
    EXPECT_EQ(first.newRecordIndex, 0u);
    // One minute apart, the last one now.
    EXPECT_EQ(first.records[1].seconds - first.records[0].seconds, 60u);
    for (const auto& r : first.records)
        EXPECT_TRUE(r.userId >= 1 && r.userId <= 100);
    QElapsedTimer t;
    t.start();
    while (sim.state().records.size() < 32 && t.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_GE(sim.state().records.size(), 32u);
}

} // namespace
