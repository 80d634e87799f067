// mirelo-cli employees list: every employee, or those of a department and the departments
// below it, one line each with the department name and the terminals.
#include "cli/cli_app.h"
#include "integration/cli_run.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/test_support.h"

#include <QSqlQuery>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

using mirelo::testing::CliRun;

// Seeds a database in a fresh temporary home, then drives the CLI against that home, so every
// expected line follows from the rows seed() inserts.
class CliEmployees : public ::testing::Test {
protected:
    void SetUp() override {
        seed();
        // The seeding connection is closed before any run, so the CLI reaches the database on its
        // own connection and sees the rows seed() wrote.
        store::Database::close(QStringLiteral("seed"));
    }
    void seed() {
        // Opened with the default connection string for home, the same home each run passes with
        // --home, so the CLI finds these rows.
        store::OpenResult r =
            store::Database::open(store::defaultConnectionString(home), QStringLiteral("seed"));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        store::upgradeSchema(r.db);
        {
            QSqlQuery q(r.db);
            auto exec = [&](const QString& sql, const QVariantList& params = {}) {
                ASSERT_TRUE(store::execSql(q, sql, params)) << sql.toStdString();
            };
            // HQ(1) > Works(2) > Line(3); HQ > Sales(4)
            for (const auto& [name, parent] : {std::pair{"HQ", 0}, std::pair{"Works", 1},
                                               std::pair{"Line", 2}, std::pair{"Sales", 1}})
                exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES (?, ?)",
                     {QString::fromLatin1(name), parent});
            // Each tuple is Userid, Name, Deptid. The card number becomes "10" plus the id, so Ann
            // gets 101. Bob's name holds a tab and a line break to test the output's field and
            // line separators.
            const std::tuple<const char*, const char*, int> people[] = {
                {"1", "Ann", 2}, {"2", "Bob\tTab\nLine", 3}, {"3", "Cy", 4}, {"4", "Di", 1}};
            for (const auto& [id, name, dept] : people)
                exec("INSERT INTO Userinfo (Userid, Name, Cardnum, Deptid) VALUES (?, ?, ?, ?)",
                     {QString::fromLatin1(id), QString::fromLatin1(name),
                      QStringLiteral("10%1").arg(id), dept});
            // Only employee 1 gets terminals, inserted as 3 then 12. The expected line lists them
            // as "12,3", the reverse of insertion order.
            for (const char* terminal : {"3", "12"})
                exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', ?, 0)",
                     {QString::fromLatin1(terminal)});
        }
    }

    CliRun run(const QStringList& args) {
        cli::CliOptions opts;
        // Zero turns off prompting, so a run never waits for input.
        opts.interactive = 0;
        return mirelo::testing::runCliCaptured(QStringList{"--home", home} + args, opts);
    }

    QString home = mirelo::testing::makeTempDir();
};

TEST_F(CliEmployees, ListsEveryoneOrADepartmentWithTheDepartmentsBelowIt) {
    const CliRun all = run({"employees", "list"});
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    // A tab or line break inside a name must not split its line.
    EXPECT_EQ(all.out, "NUMBER\tNAME\tCARD\tDEPARTMENT\tTERMINALS\n"
                       "1\tAnn\t101\tWorks\t12,3\n"
                       "2\tBob Tab Line\t102\tLine\t\n"
                       "3\tCy\t103\tSales\t\n"
                       "4\tDi\t104\tHQ\t\n");

    // Department 2 is Works. With Line (3) below it, the result is the header plus Ann and Bob,
    // three lines, and it leaves out Cy (Sales) and Di (HQ).
    const CliRun works = run({"employees", "list", "--dept", "2"});
    ASSERT_EQ(works.rc, 0) << works.err.toStdString();
    EXPECT_EQ(works.out.split('\n', Qt::SkipEmptyParts).size(), 3) << works.out.toStdString();
    EXPECT_TRUE(works.out.contains("\n1\tAnn\t")) << works.out.toStdString();
    EXPECT_TRUE(works.out.contains("\n2\tBob Tab Line\t")) << works.out.toStdString();

    // An unknown department is a failure (1). A non-numeric or missing value is a usage error (2).
    EXPECT_EQ(run({"employees", "list", "--dept=99"}).rc, 1);
    EXPECT_EQ(run({"employees", "list", "--dept", "x"}).rc, 2);
    EXPECT_EQ(run({"employees", "list", "--dept"}).rc, 2);
}

} // namespace
