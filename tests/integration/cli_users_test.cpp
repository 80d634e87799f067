// mirelo-cli's user commands against two simulated terminals: users and fingerprints backed up
// from one into the database and the template files, and restored to the other byte for byte.
#include "cli/cli_app.h"
#include "store/database.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QDir>
#include <QSqlQuery>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

// Two simulators with serials 30001 and 30002, registered in SetUp as terminals 1 and 2; only the
// first is seeded with users, so anything on the second got there by restore.
class UsersCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(b.ok());
        a.editState([](termsim::TerminalState& s) { termsim::seedUsers(s, 25, 3); });
        add("1", "30001", a);
        add("2", "30002", b);
    }
    // Calls runCli with its default options and returns the status; stdout and stderr are copied
    // out only when a pointer is given.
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
    // Registers a simulator under the given number and serial, named "T" plus the number; a
    // failure stops the test with the stderr text.
    void add(const QString& number, const QString& serial, const termsim::SimHost& sim) {
        QString err;
        ASSERT_EQ(cli({"terminals", "add", "--number", number, "--id", serial, "--name",
                       QStringLiteral("T") + number, "--tcp",
                       QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort())},
                      nullptr, &err),
                  0)
            << err.toStdString();
    }
    // Runs one statement on the test's database, outside the program.
    void sql(const QString& statement) {
        // A connection name of its own, opened and closed around the one statement; the inner
        // block ends the query and the open result before the connection is closed.
        const QString conn = QStringLiteral("users-cli-test");
        {
            store::OpenResult r = store::Database::open(QStringLiteral("Driver=QSQLITE;Database=") +
                                                            home + QStringLiteral("Kadrix.db"),
                                                        conn);
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            QSqlQuery q(r.db);
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        }
        store::Database::close(conn);
    }

    static termsim::SimOptions options(int serial) {
        termsim::SimOptions o;
        o.serial = serial;
        return o;
    }

    termsim::SimHost a{options(30001)};
    termsim::SimHost b{options(30002)};
    QString home = mirelo::testing::makeTempDir();
};

TEST_F(UsersCli, BackupThenRestoreCopiesUsersAndFingerprintsByteForByte) {
    QString out, err;
    // The backup must report 25 records read out of 25 and leave 50 files in the home's Template
    // folder.
    ASSERT_EQ(cli({"users", "backup", "--terminal", "1"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8("记录总数：25 ，读取成功：25")))
        << out.toStdString();
    EXPECT_EQ(QDir(home + QStringLiteral("Template")).entryList(QDir::Files).size(), 50);

    // Gives terminal 2 a copy of terminal 1's UserPower rows; the restore to terminal 2 that
    // follows is then expected to send all 25 users.
    sql("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) "
        "SELECT Userid, '2', PowerFlag FROM UserPower WHERE ClientNumber = '1'");
    ASSERT_EQ(cli({"users", "restore", "--terminal", "2"}, &out, &err), 0) << err.toStdString();
    // Sorted by number, so the order in which each terminal keeps its users does not matter to the
    // comparison.
    auto sorted = [](std::vector<termsim::SimUser> list) {
        std::sort(list.begin(), list.end(),
                  [](const auto& x, const auto& y) { return x.number() < y.number(); });
        return list;
    };
    const auto restored = sorted(b.state().userList);
    ASSERT_EQ(restored.size(), 25u);
    EXPECT_TRUE(restored == sorted(a.state().userList));

    // Deleting asks first; the employees named go from the terminal and from its rights.
    EXPECT_EQ(cli({"users", "delete", "--terminal", "2", "--employee", "5"}, &out, &err), 2);
    EXPECT_EQ(b.state().userList.size(), 25u);
    // "5,6" names two employees, so 25 becomes 23.
    ASSERT_EQ(cli({"users", "delete", "--terminal", "2", "--employee", "5,6", "--yes"}, &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(b.state().userList.size(), 23u);
    // Not enrolled there any more: the upload passes them over.
    ASSERT_EQ(cli({"users", "upload", "--terminal", "2", "--employee", "5"}, &out, &err), 0);
    EXPECT_EQ(b.state().userList.size(), 23u);
}

TEST_F(UsersCli, EmployeeCommandsNeedKnownEmployees) {
    QString out, err;
    // An upload with no --employee is a usage error naming the option; an unknown employee number
    // gives status 1.
    EXPECT_EQ(cli({"users", "upload", "--terminal", "1"}, &out, &err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("--employee"))) << err.toStdString();
    EXPECT_EQ(
        cli({"users", "download-fingerprints", "--terminal", "1", "--employee", "77"}, &out, &err),
        1);
    EXPECT_TRUE(err.contains(QStringLiteral("no employee numbered 77"))) << err.toStdString();
}

} // namespace
