// mirelo-cli db check: a fresh folder gets a complete database; a string it cannot use fails.
#include "cli/cli_app.h"
#include "support/test_support.h"

#include <QFile>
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
