// mirelo-cli's model command, run in-process against the simulator.
#include "cli/cli_app.h"
#include "core/clock.h"
#include "integration/cli_run.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

using mirelo::testing::CliRun;

// A thin wrapper that runs the CLI in-process and captures its exit code, standard output and
// standard error.
CliRun runCli(const QStringList& args) {
    return mirelo::testing::runCliCaptured(args);
}

// A loopback port nobody listens on.
quint16 closedPort() {
    QTcpServer s;
    // Port 0 lets the system pick a free port. Closing the server right away leaves that port with
    // no listener, so connecting to it fails.
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

class CliModel : public ::testing::Test {
protected:
    // pacedSerial is off, so the simulator answers without serial pacing; pty asks it for a
    // pseudo-terminal serial port as well.
    static termsim::SimOptions options(const QString& model, bool pty = false) {
        termsim::SimOptions o;
        o.model = model;
        o.serialPty = pty;
        o.pacedSerial = false;
        return o;
    }
    // Every time the CLI reads comes from this fixed clock, which sets the log file name and the
    // bracketed timestamps in the expected output. TearDown removes it again.
    void SetUp() override { setClock(&clock); }
    void TearDown() override { setClock(nullptr); }

    ManualClock clock{QDateTime(QDate(2009, 3, 1), QTime(9, 15, 2))};
    QString home = mirelo::testing::makeTempDir();
};

TEST_F(CliModel, PrintsTheModelAndTracesTheExchange) {
    // The simulator listens on a loopback TCP port, and its model string is what the command must
    // print.
    termsim::SimHost sim(options("RK-BN"));
    ASSERT_TRUE(sim.ok()) << sim.errorString().toStdString();
    const QString addr = QString("127.0.0.1:%1").arg(sim.tcpPort());

    const CliRun r = runCli({"--home", home, "model", "--tcp", addr, "--id", "20000"});

    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "RK-BN\n");
    EXPECT_TRUE(r.err.isEmpty());
    // A run creates a Template directory under home and writes the exchange, stamped with the
    // clock's time, to Log/<date>.txt.
    EXPECT_TRUE(QDir(home + "Template").exists());
    EXPECT_EQ(readFile(home + "Log/2009-03-01.txt"),
              "09:15:02  A5 00 00 4E 20 48 00 00 82 79\r\n"
              " A5 00 00 4E 20 C8 00 00 08 52 4B 2D 42 4E 00 00 00 DF F1\r\n");
}

TEST_F(CliModel, UnreachableTerminalIsReportedAndTheOthersStillRun) {
    termsim::SimHost sim(options("K300"));
    ASSERT_TRUE(sim.ok());
    const QString good = QString("127.0.0.1:%1").arg(sim.tcpPort());
    const QString bad = QString("127.0.0.1:%1").arg(closedPort());

    // The unreachable terminal comes first and makes the exit code 1, but the reachable one still
    // prints its model.
    const CliRun r = runCli(
        {"--home", home, "model", "--tcp", bad, "--id", "1", "--tcp", good, "--id", "20000"});

    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "[2009-03-01 09:15:02]0[" + bad + "]连接不到机器\nK300\n");
}

// --tcp and --serial mixed: the terminals run in the order given, and the k-th --id goes with
// the k-th of them (the simulator answers only to 20000).
TEST_F(CliModel, MixedTerminalsKeepTheirOrderAndTheirIds) {
    termsim::SimHost sim(options("K300"));
    ASSERT_TRUE(sim.ok());
    const QString good = QString("127.0.0.1:%1").arg(sim.tcpPort());
    const QString bad = QString("127.0.0.1:%1").arg(closedPort());
    const QString noPort = home + "no-such-port";
    QFile settings(home + "DOZurov.dat");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[SYSCONTROL]\r\nDelayTime=10\r\n");
    settings.close();

    // Both argument forms are mixed: "--id=1" and "--tcp=" joined to their values, "--tcp good"
    // and "--id 20000" as separate arguments.
    const CliRun r = runCli({"--home", home, "model", "--serial", noPort, "--id=1", "--tcp", good,
                             "--id", "20000", "--tcp=" + bad, "--id", "2"});

    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "[2009-03-01 09:15:02]0[" + noPort + "]连接不到机器\nK300\n" +
                         "[2009-03-01 09:15:02]0[" + bad + "]连接不到机器\n");
}

TEST_F(CliModel, RefusedCommandGivesTheFailureLine) {
    termsim::SimHost sim(options("K300"));
    termsim::Faults f;
    // The simulator refuses the command with this code, so the terminal answers but the model
    // query fails.
    f.refuseCommand = 0x48;
    sim.setFaults(f);
    const QString addr = QString("127.0.0.1:%1").arg(sim.tcpPort());

    const CliRun r = runCli({"--home", home, "model", "--tcp", addr, "--id", "20000"});

    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "[2009-03-01 09:15:02]0[" + addr + "]获取终端型号失败\n");
}

TEST_F(CliModel, SerialTerminal) {
    termsim::SimHost sim(options("RK-C", true));
    // The test needs a pseudo-terminal; without one it is skipped rather than failed.
    if (sim.ptyPath().isEmpty())
        GTEST_SKIP() << "no pseudo-terminal: " << sim.errorString().toStdString();
    // A short DelayTime keeps the RS-485 pause from slowing the test.
    QFile settings(home + "DOZurov.dat");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[SYSCONTROL]\r\nDelayTime=10\r\n");
    settings.close();

    const CliRun r = runCli({"--home", home, "model", "--serial", sim.ptyPath(), "--id", "20000"});

    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    EXPECT_EQ(r.out, "RK-C\n");
}

TEST(CliUsage, ErrorsGoToStderrWithStatus2) {
    const QString home = mirelo::testing::makeTempDir();
    struct Case {
        QStringList args;
        const char* message;
    };
    // Each case is a usage error: exit code 2, nothing on standard output, and a message on
    // standard error that starts with the program name. 99999 is above the largest TCP port,
    // 65535.
    const Case cases[] = {
        {{}, "no command given"},
        {{"frob"}, "unknown command frob"},
        {{"--bogus", "model"}, "unknown option --bogus"},
        {{"model"}, "no terminal named"},
        {{"model", "--tcp", "127.0.0.1"}, "needs its own --id"},
        {{"model", "--tcp", "127.0.0.1", "--id", "12x"}, "decimal machine number"},
        {{"model", "--tcp", "127.0.0.1:99999", "--id", "1"}, "not a network address"},
        {{"model", "--id"}, "--id needs a value"},
        {{"model", "--tcp", "127.0.0.1", "--id", "1", "extra"}, "unexpected argument extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = runCli(QStringList{"--home", home} + c.args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("mirelo-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // --help, alone or after a command, exits with 0 and prints to standard output.
    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.rc, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: mirelo-cli"));
    EXPECT_TRUE(help.out.contains("model"));
    const CliRun modelHelp = runCli({"model", "--help"});
    EXPECT_EQ(modelHelp.rc, 0);
    EXPECT_TRUE(modelHelp.out.contains("--id SERIAL"));
}

} // namespace
