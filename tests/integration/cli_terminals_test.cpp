// mirelo-cli's terminal register and control commands, in-process against the simulator.
#include "cli/cli_app.h"
#include "integration/cli_run.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QTcpServer>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

using mirelo::testing::CliRun;

// Each test gets its own simulator and home folder; the simulator starts with 2 administrators, 4
// users and a clock one day behind, so that sync-time, clear-admins and init each leave a change
// the tests can measure.
class CliTerminals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.errorString().toStdString();
        sim.editState([](termsim::TerminalState& s) {
            s.admins = 2;
            s.users = 4;
            s.clockOffsetSecs = -86400;
        });
    }
    // `interactive`: whether a person can answer, with `answers` typed.
    CliRun run(const QStringList& args, int interactive = 0, const QString& answers = {}) {
        // A local copy, so that the QTextStream has a string of its own to read the answers from
        // for the length of the call.
        QString typed = answers;
        QTextStream in(&typed);
        cli::CliOptions opts;
        opts.interactive = interactive;
        opts.in = &in;
        return mirelo::testing::runCliCaptured(QStringList{"--home", home} + args, opts);
    }

    QString simAddress() const { return QString("127.0.0.1:%1").arg(sim.tcpPort()); }
    // Asks the system for a free port, then stops listening on it; the tests use it as an address
    // where no terminal answers.
    static quint16 closedPort() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const quint16 p = s.serverPort();
        s.close();
        return p;
    }

    // The simulator measures its clock offset against real time, so "now" stays real here.
    termsim::SimHost sim{termsim::SimOptions{}};
    QString home = mirelo::testing::makeTempDir();
};

QStringList unstamped(const QString& out) {
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    // A line counts as stamped when it starts with '[' and has ']' at index 20, that is '[' and 19
    // characters and ']'; the text from index 21 is kept, and a line of any other shape is left
    // whole.
    for (QString& l : lines)
        if (l.startsWith('[') && l.size() > 21 && l.at(20) == ']')
            l = l.mid(21);
    return lines;
}

TEST_F(CliTerminals, RegisterListRemoveAndSyncTimeOverTheRegister) {
    // Registered with an address where nothing listens, so sync-time fails on it.
    const QString lost = QString("127.0.0.1:%1").arg(closedPort());
    EXPECT_EQ(run({"terminals", "add", "--number", "1", "--id", "20000", "--name", "Front door",
                   "--tcp", simAddress()})
                  .out,
              "added 1[Front door]\n");
    EXPECT_EQ(run({"terminals", "add", "--number", "2", "--id", "20002", "--name", "Lost", "--tcp",
                   lost, "--group", "3", "--rec-status", "1"})
                  .rc,
              0);

    // The dialog's checks, on stderr with status 1; nothing is written.
    const CliRun dup =
        run({"terminals", "add", "--number", "3", "--id", "20000", "--name", "x", "--usb"});
    EXPECT_EQ(dup.rc, 1);
    EXPECT_EQ(dup.err, "mirelo-cli: 机器编号或机器序号已经存在！\n");
    // Without --name the entry is incomplete, again status 1.
    const CliRun partial = run({"terminals", "add", "--number", "3", "--id", "7", "--usb"});
    EXPECT_EQ(partial.rc, 1);
    EXPECT_EQ(partial.err, "mirelo-cli: 终端信息输入不完整！\n");

    const CliRun list = run({"terminals", "list"});
    EXPECT_EQ(list.rc, 0);
    const QStringList rows = list.out.split('\n', Qt::SkipEmptyParts);
    // The first line, which the test does not check, plus one row for each registered terminal.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].simplified(), "1 20000 tcp " + simAddress() + " 1 0 Front door");
    EXPECT_EQ(rows[2].simplified(), "2 20002 tcp " + lost + " 3 1 Lost");

    // Every registered terminal, in list order; the lost one fails the run.
    const CliRun all = run({"sync-time"});
    EXPECT_EQ(all.rc, 1);
    EXPECT_EQ(unstamped(all.out), (QStringList{"同步考勤机时间...", "1[Front door]同步时间成功",
                                               "2[Lost]连接不到机器", "同步考勤机完成"}));
    // Before unstamped() is applied, output lines begin with the stamp.
    EXPECT_TRUE(all.out.startsWith('[')) << all.out.toStdString();
    // The sync must bring the clock that was one day behind to within two seconds of real time.
    EXPECT_LE(std::abs(sim.state().clockOffsetSecs), 2);

    const CliRun one = run({"sync-time", "--terminal", "1"});
    EXPECT_EQ(one.rc, 0) << one.err.toStdString();
    // Start line, one terminal's line and end line.
    EXPECT_EQ(unstamped(one.out).size(), 3);

    const CliRun unknown = run({"sync-time", "--terminal", "9"});
    // A number not in the register is a usage error, status 2.
    EXPECT_EQ(unknown.rc, 2);
    EXPECT_TRUE(unknown.err.contains("no registered terminal 9"));

    EXPECT_EQ(run({"terminals", "remove", "2"}).out, "removed 2[Lost]\n");
    // Removing the same number again finds nothing and gives status 1, and only one terminal row
    // is left.
    EXPECT_EQ(run({"terminals", "remove", "2"}).rc, 1);
    EXPECT_EQ(run({"terminals", "list"}).out.count('\n'), 2);
}

// A tab or line break in a terminal's name (a name typed elsewhere, say) stays inside its line.
TEST_F(CliTerminals, ListKeepsAControlCharacterInANameOnItsLine) {
    ASSERT_EQ(run({"terminals", "add", "--number", "1", "--id", "20000", "--name", "Front\ndoor",
                   "--tcp", simAddress()})
                  .rc,
              0);
    ASSERT_EQ(
        run({"terminals", "add", "--number", "2", "--id", "20002", "--name", "Back\tdoor", "--usb"})
            .rc,
        0);
    const CliRun list = run({"terminals", "list"});
    EXPECT_EQ(list.rc, 0);
    const QStringList rows = list.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3) << list.out.toStdString();
    // Each name ends its own row, with the control character shown as a space, so the row count
    // still matches the terminals.
    EXPECT_TRUE(rows[1].endsWith(" Front door")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].endsWith(" Back door")) << rows[2].toStdString();
}

TEST_F(CliTerminals, DestructiveCommandsAskFirst) {
    ASSERT_EQ(run({"terminals", "add", "--number", "1", "--id", "20000", "--name", "Gate", "--tcp",
                   simAddress()})
                  .rc,
              0);

    // Nobody to ask and no --yes: nothing is sent.
    const CliRun refused = run({"init"});
    EXPECT_EQ(refused.rc, 2);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.contains("--yes")) << refused.err.toStdString();
    // With interactive 0 and no --yes, the destructive commands refuse with status 2, and the
    // simulator has received no frame at all.
    EXPECT_EQ(run({"clear-admins", "--terminal", "1"}).rc, 2);
    EXPECT_EQ(sim.framesReceived(), 0);

    // Asked on a terminal: the window's question, and No as the default answer.
    const CliRun declined = run({"clear-admins", "--terminal", "1"}, 1, "\n");
    EXPECT_EQ(declined.rc, 1);
    EXPECT_TRUE(declined.err.startsWith("确定要清除设备上的管理员吗？\n[y/N] "));
    EXPECT_EQ(sim.state().admins, 2u);

    // Answering y to init lists the selected terminals before the question, then runs it; the user
    // count drops to zero.
    const CliRun asked = run({"init"}, 1, "y\n");
    EXPECT_EQ(asked.rc, 0);
    EXPECT_TRUE(asked.err.startsWith("本操作将处理所有选择的机器：\n1[Gate]\n确定要继续吗？"));
    EXPECT_EQ(unstamped(asked.out),
              (QStringList{"初始化考勤机...", "1[Gate]初始化成功", "初始化考勤机完成"}));
    EXPECT_EQ(sim.state().users, 0u);

    // --yes skips the question, so nothing is read and no question is printed.
    const CliRun yes = run({"clear-admins", "--terminal", "1", "--yes"});
    EXPECT_EQ(yes.rc, 0);
    EXPECT_EQ(unstamped(yes.out), QStringList{"1[Gate]清除管理员成功"});
    EXPECT_EQ(sim.state().admins, 0u);

    // Single-terminal commands need the terminal named.
    EXPECT_EQ(run({"open-door"}).rc, 2);
    // A terminal given only by address has no register entry, so its caption is number 0 with the
    // address in brackets.
    const CliRun door = run({"open-door", "--tcp", simAddress(), "--id", "20000"});
    EXPECT_EQ(door.rc, 0);
    EXPECT_EQ(unstamped(door.out), QStringList{"0[" + simAddress() + "]软件开门成功"});
}

// Each case must be a usage error, status 2, whose stderr contains the given fragment.
TEST_F(CliTerminals, AddOptionsAreChecked) {
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{"terminals"}, "needs list, add or remove"},
        {{"terminals", "frob"}, "unknown subcommand frob"},
        {{"terminals", "add", "--number", "1", "--id", "2", "--name", "x"}, "needs one of"},
        {{"terminals", "add", "--usb", "--tcp", "h", "--number", "1"}, "needs one of"},
        {{"terminals", "add", "--usb", "--number", "1a"}, "--number takes up to 10 digits"},
        {{"terminals", "add", "--usb", "--id", "-5"}, "decimal machine number"},
        {{"terminals", "add", "--usb", "--group", "6"}, "--group takes 1 to 5"},
        {{"terminals", "add", "--usb", "--rec-status", "3"}, "--rec-status takes 0, 1 or 2"},
        {{"terminals", "add", "--tcp", "h:0"}, "not a network address"},
        {{"terminals", "remove"}, "one terminal number"},
        {{"sync-time", "--terminal", "1", "--tcp", "h", "--id", "1"}, "cannot be combined"},
        {{"sync-time", "--tcp", "h", "--id", "1", "extra"}, "unexpected argument extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run(c.args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

} // namespace
