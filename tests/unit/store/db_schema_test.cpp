/*
 * Tests upgradeSchema and schemaReport on empty, partly upgraded, foreign and fully upgraded
 * databases, once per engine. upgradeSchema reports named steps and additions separately. Steps
 * run only when T_UpdateClient is missing. Additions, such as the view columns and the indexes,
 * run at every start. The views are checked on rows with and without each joined partner, and
 * stored times on ordering and day bounds. The fixture helpers probe an object by running a query
 * that returns no rows and report only whether it succeeded.
 */
#include "store/schema.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"

#include <algorithm>

using namespace mirelo::store;
using mirelo::testing::DbTest;

namespace {

class DbSchemaTest : public DbTest {
protected:
    // WHERE 1=0 returns no rows; only whether the statement runs matters, so a missing table or
    // view makes it fail.
    bool has(const QString& object) { return tryExec("SELECT * FROM " + object + " WHERE 1=0"); }
    bool hasColumn(const QString& table, const QString& col) {
        // col may be a comma-separated list, so one probe can check several columns at once.
        return tryExec("SELECT " + col + " FROM " + table + " WHERE 1=0");
    }
    // Returns a pointer into r.steps that is valid only while r lives, or nullptr when no step has
    // that name.
    const SchemaStepResult* step(const UpgradeResult& r, const QString& name) {
        for (const auto& s : r.steps)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

TEST_P(DbSchemaTest, EmptyDatabaseGetsBaseTablesThenTheWholeUpgrade) {
    const UpgradeResult r = upgradeSchema(db());
    // An empty database is first given the base tables and then the whole upgrade.
    EXPECT_TRUE(r.bootstrapped);
    EXPECT_FALSE(r.alreadyUpgraded);
    ASSERT_FALSE(r.steps.isEmpty());
    for (const char* s : {"T_Checkinout", "T_UpdateClient", "Status", "UserPower", "V_UserClient",
                          "V_Record", "Userinfo.Picture", "FingerClient.ClientNumber",
                          "FingerClient.RecStatus", "FingerClient.MachineType"}) {
        const SchemaStepResult* st = step(r, s);
        ASSERT_NE(st, nullptr) << s;
        EXPECT_TRUE(st->ok) << s << ": " << st->error.toStdString();
    }
    // The indexes are made after the upgrade, as at every start.
    for (const char* s : {"IX_Checkinout_CheckTime", "IX_Checkinout_Punch", "IX_UserPower_User",
                          "IX_UserPower_Client", kUniquePunchIndex}) {
        // Indexes appear among the additions, not the steps, so they are searched for there.
        const auto it = std::find_if(r.additions.cbegin(), r.additions.cend(),
                                     [&](const SchemaStepResult& a) { return a.name == s; });
        ASSERT_NE(it, r.additions.cend()) << s;
        EXPECT_TRUE(it->ok) << s << ": " << it->error.toStdString();
    }
    // EnsureStatusRows fills Status, so the report can count 16 rows and call the schema complete.
    ASSERT_TRUE(EnsureStatusRows(db()));
    const SchemaReport rep = schemaReport(db(), conn());
    EXPECT_TRUE(rep.complete()) << formatSchemaReport(rep).toStdString();
    EXPECT_TRUE(rep.upgraded);
    EXPECT_EQ(rep.statusRows, 16);

    // Defaults the upgrade adds: a terminal row written without them reads 0.
    exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, LinkMode) "
         "VALUES ('1', '20000', 'Door', 1)");
    // The insert left out RecStatus and MachineType, so the values read back are the defaults the
    // upgrade added.
    EXPECT_EQ(column("SELECT RecStatus FROM FingerClient").value(0).toInt(), 0);
    EXPECT_EQ(column("SELECT MachineType FROM FingerClient").value(0).toInt(), 0);

    // Logid numbers the records in insert order.
    exec("INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag) "
         "VALUES (?, ?, 'I', '1', 0, 1)",
         {"7", sqlDateTime(QDateTime(QDate(2024, 5, 1), QTime(8, 0)))});
    exec("INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag) "
         "VALUES (?, ?, 'O', '1', 0, 1)",
         {"7", sqlDateTime(QDateTime(QDate(2024, 5, 1), QTime(17, 0)))});
    const QVariantList ids = column("SELECT Logid FROM Checkinout ORDER BY CheckTime");
    ASSERT_EQ(ids.size(), 2);
    // The database assigns Logid, which is positive and rises with each insert.
    EXPECT_LT(ids[0].toInt(), ids[1].toInt());
    EXPECT_GT(ids[0].toInt(), 0);

    // A second start finds T_UpdateClient and runs nothing.
    const UpgradeResult again = upgradeSchema(db());
    EXPECT_FALSE(again.bootstrapped);
    EXPECT_TRUE(again.alreadyUpgraded);
    EXPECT_TRUE(again.steps.isEmpty());
    // The second run adds nothing either, because the views and indexes made by the first run
    // already exist.
    EXPECT_TRUE(again.additions.isEmpty());
}

TEST_P(DbSchemaTest, UpgradedDatabaseGetsNoStatementEvenWhenObjectsAreMissing) {
    // Base tables plus a bare T_UpdateClient count as upgraded, so no step runs and the missing
    // objects stay missing.
    ASSERT_TRUE(bootstrapBaseTables(db()));
    exec("CREATE TABLE T_UpdateClient (Clientid varchar(10) NOT NULL PRIMARY KEY)");

    const UpgradeResult r = upgradeSchema(db());
    EXPECT_FALSE(r.bootstrapped);
    EXPECT_TRUE(r.alreadyUpgraded);
    EXPECT_TRUE(r.steps.isEmpty());
    EXPECT_FALSE(has("Status"));
    EXPECT_FALSE(has("UserPower"));
    EXPECT_FALSE(has("V_Record"));
    EXPECT_FALSE(hasColumn("Userinfo", "Picture"));

    // The report names each missing object as 'table X' or 'column T.C', and the formatted text of
    // an incomplete report says so.
    const SchemaReport rep = schemaReport(db(), conn());
    EXPECT_FALSE(rep.complete());
    EXPECT_TRUE(rep.missing.contains("table Status"));
    EXPECT_TRUE(rep.missing.contains("column Userinfo.Picture"));
    EXPECT_TRUE(formatSchemaReport(rep).contains("schema: incomplete"));
}

// A database upgraded by an earlier program: the views in their first form, no indexes. Every
// start gives the views their extra columns and makes the indexes, without the upgrade steps.
TEST_P(DbSchemaTest, AnUpgradedDatabaseGetsTheViewColumnsAndIndexesAtEveryStart) {
    const UpgradeResult first = upgradeSchema(db());
    ASSERT_FALSE(first.alreadyUpgraded);
    ASSERT_TRUE(EnsureStatusRows(db()));
    // The views are recreated without their newer columns and every index is dropped, so the
    // report below is incomplete.
    exec("DROP VIEW V_UserClient");
    exec("DROP VIEW V_Record");
    for (const char* idx : {"IX_Checkinout_CheckTime", "IX_Checkinout_Punch", "IX_UserPower_User",
                            "IX_UserPower_Client", kUniquePunchIndex})
        exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(idx)));
    exec("CREATE VIEW V_UserClient AS SELECT UserPower.Logid, UserPower.Userid, "
         "UserPower.ClientNumber, UserPower.PowerFlag, Userinfo.Name, Userinfo.Pwd, "
         "Userinfo.Cardnum FROM UserPower INNER JOIN Userinfo ON UserPower.Userid = "
         "Userinfo.Userid");
    exec("CREATE VIEW V_Record AS SELECT Checkinout.Logid, Checkinout.Userid, "
         "Checkinout.CheckTime, Checkinout.CheckType, Checkinout.Sensorid, Userinfo.Name, "
         "Userinfo.Deptid, Userinfo.Duty, Dept.DeptName, FingerClient.Clientid, "
         "FingerClient.ClientName, Status.StatusText FROM (((Checkinout INNER JOIN Userinfo ON "
         "Checkinout.Userid = Userinfo.Userid) INNER JOIN Dept ON Userinfo.Deptid = Dept.Deptid) "
         "INNER JOIN FingerClient ON Checkinout.Sensorid = FingerClient.ClientNumber) INNER JOIN "
         "Status ON Checkinout.CheckType = Status.StatusChar");
    EXPECT_FALSE(schemaReport(db(), conn()).complete());

    const UpgradeResult r = upgradeSchema(db());
    EXPECT_TRUE(r.alreadyUpgraded);
    EXPECT_TRUE(r.steps.isEmpty());
    for (const SchemaStepResult& a : r.additions)
        EXPECT_TRUE(a.ok) << a.name.toStdString() << ": " << a.error.toStdString();
    // One probe with a comma list checks that all the extra view columns now exist.
    EXPECT_TRUE(hasColumn("V_UserClient", "Groupid, UserFlag, MgFlag"));
    EXPECT_TRUE(hasColumn("V_Record", "WorkType, AttFlag"));
    const SchemaReport rep = schemaReport(db(), conn());
    EXPECT_TRUE(rep.complete()) << formatSchemaReport(rep).toStdString();

    // A view that cannot be made with the columns keeps its old form; the rest goes on.
    exec("DROP VIEW V_UserClient");
    exec("CREATE VIEW V_UserClient AS SELECT UserPower.Logid FROM UserPower");
    exec("DROP INDEX IX_UserPower_Client");
    exec("DROP VIEW V_Record");
    exec("CREATE VIEW V_Record AS SELECT Logid FROM Checkinout");
    // With MgFlag renamed, V_UserClient cannot be rebuilt with its extra columns and keeps the
    // one-column form. V_Record still gains WorkType and AttFlag, and the dropped index is made
    // again.
    exec("ALTER TABLE Userinfo RENAME COLUMN MgFlag TO MgFlag2");
    const UpgradeResult again = upgradeSchema(db());
    EXPECT_TRUE(hasColumn("V_UserClient", "Logid"));
    EXPECT_FALSE(hasColumn("V_UserClient", "Groupid"));
    EXPECT_TRUE(hasColumn("V_Record", "WorkType, AttFlag"));
    EXPECT_TRUE(indexExists(db(), "IX_UserPower_Client"));
}

TEST_P(DbSchemaTest, ExistingStatusAndUserPowerAreKeptAndTheRestIsAdded) {
    // A database of its own kind: only Userinfo exists, so it is not bootstrapped.
    exec("CREATE TABLE Userinfo (Userid varchar(20) NOT NULL PRIMARY KEY, Name varchar(50), "
         "Pwd varchar(50), Cardnum varchar(20), Deptid integer, Duty varchar(50), "
         "MgFlag integer, Groupid integer, UserFlag integer)");
    // Status and UserPower already exist with rows of their own. Their creation steps fail, and
    // those rows are left untouched.
    exec("CREATE TABLE Status (Statusid integer NOT NULL PRIMARY KEY, "
         "StatusChar varchar(2) NOT NULL, StatusText varchar(50) NOT NULL)");
    exec("INSERT INTO Status VALUES (3, 'L', 'Lunch')");
    exec("CREATE TABLE UserPower (Logid integer PRIMARY KEY, Userid varchar(20) NOT NULL, "
         "ClientNumber varchar(10) NOT NULL, PowerFlag integer NOT NULL)");
    exec("INSERT INTO UserPower VALUES (1, '5', '2', 3)");

    const UpgradeResult r = upgradeSchema(db());
    EXPECT_FALSE(r.bootstrapped);
    EXPECT_FALSE(r.alreadyUpgraded);
    EXPECT_FALSE(step(r, "Status")->ok);
    EXPECT_FALSE(step(r, "UserPower")->ok);
    EXPECT_TRUE(step(r, "T_UpdateClient")->ok);
    EXPECT_TRUE(step(r, "V_UserClient")->ok);
    EXPECT_TRUE(step(r, "Userinfo.Picture")->ok);
    // Steps on tables this database lacks fail quietly.
    EXPECT_FALSE(step(r, "FingerClient.ClientNumber")->ok);
    // V_Record joins tables this database lacks, so it does not exist after the upgrade.
    EXPECT_FALSE(has("V_Record"));

    EXPECT_TRUE(has("T_UpdateClient"));
    EXPECT_EQ(column("SELECT StatusText FROM Status WHERE Statusid = 3"), QVariantList{"Lunch"});
    EXPECT_EQ(count("SELECT count(*) FROM UserPower"), 1);
    // count reads the first value, here the PowerFlag 3 of the row that was kept.
    EXPECT_EQ(count("SELECT PowerFlag FROM UserPower WHERE Userid = '5'"), 3);
}

TEST_P(DbSchemaTest, ViewsKeepOnlyRowsWhoseEveryPartnerIsOnFile) {
    upgradeSchema(db());
    ASSERT_TRUE(EnsureStatusRows(db()));
    exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('HQ', 0)");
    const int dept = count("SELECT Deptid FROM Dept WHERE DeptName = 'HQ'");
    exec("INSERT INTO Userinfo (Userid, Name, Deptid, Duty, Pwd, Cardnum, Groupid, UserFlag, "
         "MgFlag) VALUES ('1', 'Ann', ?, 'Clerk', '123', '99', 4, 2, 3)",
         {dept});
    exec("INSERT INTO Userinfo (Userid, Name, Deptid) VALUES ('2', 'Bob', 999)"); // no such dept
    exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName) VALUES ('1', '20000', "
         "'Gate')");

    const QDateTime t(QDate(2024, 3, 4), QTime(9, 30));
    const QString ins =
        "INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag) "
        "VALUES (?, ?, ?, ?, ?, ?)";
    // The record download binds the employee number as an integer.
    exec(ins, {1, sqlDateTime(t), "I", "1", 7, 9}); // every partner on file
    exec(ins, {3, sqlDateTime(t), "I", "1", 0, 1}); // unknown employee
    exec(ins, {2, sqlDateTime(t), "I", "1", 0, 1}); // employee without department
    exec(ins, {1, sqlDateTime(t), "I", "9", 0, 1}); // unknown terminal
    exec(ins, {1, sqlDateTime(t), "X", "1", 0, 1}); // unknown status
    // Binding the integer 1 still matches the three punches stored for employee '1', the second,
    // fourth and fifth inserts.
    EXPECT_EQ(count("SELECT count(*) FROM Checkinout WHERE Userid = ?", {1}), 3);

    QString err;
    const auto rec = selectRows(db(), "SELECT * FROM V_Record", {}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // Only the first punch has an employee, a department, a terminal and a status all on file, so
    // it alone comes through the view.
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].value("Userid").toString(), "1");
    EXPECT_EQ(rec[0].value("Name").toString(), "Ann");
    EXPECT_EQ(rec[0].value("DeptName").toString(), "HQ");
    EXPECT_EQ(rec[0].value("ClientName").toString(), "Gate");
    EXPECT_EQ(rec[0].value("Clientid").toString(), "20000");
    EXPECT_EQ(rec[0].value("StatusText").toString(), "0");
    EXPECT_EQ(rec[0].value("WorkType").toInt(), 7);
    EXPECT_EQ(rec[0].value("AttFlag").toInt(), 9);
    // The times are compared as formatted text, so the check does not depend on which type each
    // engine returns for the stored time.
    EXPECT_EQ(dateTimeText(readDateTime(rec[0].value("CheckTime"))), dateTimeText(t));

    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', '1', 0)");
    exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('8', '1', 0)");
    // Employee 8 has a UserPower row but no Userinfo row, so the view leaves it out.
    const auto uc = selectRows(db(), "SELECT * FROM V_UserClient WHERE ClientNumber = ?", {"1"});
    ASSERT_EQ(uc.size(), 1);
    EXPECT_EQ(uc[0].value("Userid").toString(), "1");
    EXPECT_EQ(uc[0].value("Cardnum").toString(), "99");
    EXPECT_EQ(uc[0].value("Groupid").toInt(), 4);
    EXPECT_EQ(uc[0].value("UserFlag").toInt(), 2);
    EXPECT_EQ(uc[0].value("MgFlag").toInt(), 3);
}

TEST_P(DbSchemaTest, StoredTimesCompareAsTimesIncludingMidnight) {
    upgradeSchema(db());
    const QDate d(2024, 2, 29);
    // The times surround day d: one second before, midnight, one second after, mid-morning, the
    // last second, the next midnight, one second after that, and a noon months earlier.
    const QVector<QDateTime> times = {wallClock(d.addDays(-1), QTime(23, 59, 59)),
                                      wallClock(d, QTime(0, 0)),
                                      wallClock(d, QTime(0, 0, 1)),
                                      wallClock(d, QTime(9, 5, 7)),
                                      wallClock(d, QTime(23, 59, 59)),
                                      wallClock(d.addDays(1), QTime(0, 0)),
                                      wallClock(d.addDays(1), QTime(0, 0, 1)),
                                      wallClock(QDate(2023, 12, 31), QTime(12, 0))};
    for (const QDateTime& t : times)
        exec("INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid) "
             "VALUES ('1', ?, 'I', '1')",
             {sqlDateTime(t)});
    // A null QDateTime is stored as NULL, so it falls in neither the range nor the sorted list.
    exec("INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid) "
         "VALUES ('1', ?, 'I', '1')",
         {sqlDateTime(QDateTime())}); // no time at all

    // A whole day as the record query asks for it: from 00:00:00 to the next 00:00:00.
    QVector<QDateTime> got;
    // The bounds are the bare dates d and d+1, and the expected result is times[1..5]. So d
    // 00:00:00 and d+1 00:00:00 are included by >= and <=, while d+1 00:00:01 is not.
    for (const QVariant& v :
         column("SELECT CheckTime FROM Checkinout WHERE CheckTime >= ? AND CheckTime <= ? "
                "ORDER BY CheckTime",
                {sqlDate(d), sqlDate(d.addDays(1))}))
        got << readDateTime(v);
    EXPECT_EQ(got, times.mid(1, 5));

    QVector<QDateTime> all;
    for (const QVariant& v :
         column("SELECT CheckTime FROM Checkinout WHERE CheckTime IS NOT NULL ORDER BY CheckTime"))
        all << readDateTime(v);
    QVector<QDateTime> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // Ordering by CheckTime gives time order across midnight and the year boundary.
    EXPECT_EQ(all, sorted);
    // The NULL time is the one row left out of both queries above.
    EXPECT_EQ(count("SELECT count(*) FROM Checkinout WHERE CheckTime IS NULL"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbSchemaTest, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
