// mirelo-cli db check: a fresh folder gets a complete database; a string it cannot use fails.
#include "cli/cli_app.h"
#include "store/database.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

int runDbCheck(const QString& home, QString& out, QString& err) {
    QTextStream o(&out);
    QTextStream e(&err);
    cli::CliOptions opts;
    opts.interactive = 0;
    return cli::runCli(QStringList{"--home", home, "db", "check"}, o, e, opts);
}

// The Qt messages of warning level or above logged while it lives (they would go to stderr).
class QtWarnings {
public:
    QtWarnings() { s_previous = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() { qInstallMessageHandler(s_previous); }
    QStringList seen() const { return s_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_seen << text;
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_seen;
};

} // namespace

TEST(CliDbCheck, FreshFolderGetsACompleteSqliteDatabase) {
    const QString home = mirelo::testing::makeTempDir();
    QString out, err;
    EXPECT_EQ(runDbCheck(home, out, err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("engine: SQLite")) << out.toStdString();
    EXPECT_TRUE(out.contains("schema: complete")) << out.toStdString();
    EXPECT_TRUE(QFile::exists(home + "Kadrix.db"));

    // A second run finds the same database already upgraded.
    out.clear();
    EXPECT_EQ(runDbCheck(home, out, err), 0);
    EXPECT_TRUE(out.contains("schema: complete"));
}

TEST(CliDbCheck, UnusableConnectionStringFailsWithItsReason) {
    const QString home = mirelo::testing::makeTempDir();
    QFile f(home + "DOZurov.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SYSCONTROL]\r\nDBConnection=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb\r\n");
    f.close();

    QString out, err;
    EXPECT_EQ(runDbCheck(home, out, err), 1);
    EXPECT_TRUE(out.contains("open: failed: ")) << out.toStdString();
    EXPECT_TRUE(out.contains("Jet")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(home + "x.mdb"));
}

TEST(CliDbCheck, UsageErrors) {
    const QString home = mirelo::testing::makeTempDir();
    QString out, err;
    QTextStream o(&out), e(&err);
    cli::CliOptions opts;
    opts.interactive = 0;
    EXPECT_EQ(cli::runCli(QStringList{"--home", home, "db"}, o, e, opts), 2);
    EXPECT_EQ(cli::runCli(QStringList{"--home", home, "db", "check", "extra"}, o, e, opts), 2);
}

// Every table is there, but a page of the file is damaged: the engine's check says so.
TEST(CliDbCheck, DamagedDatabaseFailsTheIntegrityCheck) {
    const QString home = mirelo::testing::makeTempDir();
    QString out, err;
    ASSERT_EQ(runDbCheck(home, out, err), 0) << err.toStdString();
    const QString path = home + "Kadrix.db";
    {
        const store::OpenResult r =
            store::Database::open("Driver=QSQLITE;Database=" + path, "junk");
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QSqlQuery q(r.db);
        ASSERT_TRUE(q.exec("CREATE TABLE Junk (a TEXT)"));
        ASSERT_TRUE(
            q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
                   "INSERT INTO Junk SELECT printf('%.1000c', 'x') FROM n"));
        q.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    store::Database::close("junk");
    // The last page is a leaf of Junk, which the schema check does not read.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(100);
    const int pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
    ASSERT_GT(pageSize, 0);
    ASSERT_TRUE(f.seek(f.size() - pageSize));
    f.write(QByteArray(64, char(0xA5)));
    f.close();

    out.clear();
    EXPECT_EQ(runDbCheck(home, out, err), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("integrity: ")) << out.toStdString();
    EXPECT_FALSE(out.contains("integrity: ok")) << out.toStdString();
    EXPECT_FALSE(out.contains("schema: complete")) << out.toStdString();
}

// A mistyped SQLite path is reported, and no database is made there.
TEST(CliDbCheck, MissingDatabaseFileFails) {
    const QString home = mirelo::testing::makeTempDir();
    QFile f(home + "DOZurov.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        ("[SYSCONTROL]\r\nDBConnection=Driver=QSQLITE;Database=" + home + "Kadrx.db\r\n").toUtf8());
    f.close();
    QString out, err;
    EXPECT_EQ(runDbCheck(home, out, err), 1);
    EXPECT_TRUE(out.contains("does not exist")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(home + "Kadrx.db"));
}

// db check opens the database twice (a probe, then as start-up does); neither run, on a new
// or on an existing database, makes Qt warn (a connection removed while still in use did).
TEST(CliDbCheck, PrintsNothingOnStandardError) {
    const QString home = mirelo::testing::makeTempDir();
    QtWarnings warnings;
    for (const char* run : {"fresh", "existing"}) {
        SCOPED_TRACE(run);
        QString out, err;
        EXPECT_EQ(runDbCheck(home, out, err), 0) << out.toStdString();
        EXPECT_EQ(err, QString());
    }
    EXPECT_EQ(warnings.seen(), QStringList());
}

// A Log folder that cannot be written is said once, on one line of stderr; the command runs.
TEST(CliDbCheck, UnwritableLogFolderIsReportedOnce) {
    const QString home = mirelo::testing::makeTempDir();
    ASSERT_TRUE(QDir(home).mkpath("Log"));
    mirelo::testing::ReadOnlyFolder readOnly(home + "Log");
    ASSERT_TRUE(readOnly.ok());
    QString out, err;
    EXPECT_EQ(runDbCheck(home, out, err), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("schema: complete")) << out.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("mirelo-cli: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(home + "Log"))) << err.toStdString();
}
