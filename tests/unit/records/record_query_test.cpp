/*
 * Covers how a range of days becomes a time window, and how punches are read, counted and exported
 * from the record view on an in-memory SQLite database that has the program's schema. The fixture
 * builds that database and five punches. The punch tests read them through SqlRecordSource row by
 * row, count them with countRecords, or write them to files with exportRecords. Other tests
 * replace or drop the view V_Record to see how the source copes. The last test checks the built-in
 * texts when no language file is loaded.
 */
#include "records/export_texts.h"
#include "records/record_range.h"
#include "records/sql_record_source.h"
#include "records_fixture.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/test_support.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace mirelo::records {
namespace {

// recordRange runs from midnight UTC of the first day up to, but not including, midnight after the
// last day. For 2024-02-28..29, a leap year, the end is 2024-03-01, and for 2023-12-31 alone the
// end rolls into the next year.
TEST(RecordRange, WholeDaysUpToTheFollowingMidnight) {
    const RecordRange r = recordRange(QDate(2024, 2, 28), QDate(2024, 2, 29));
    EXPECT_EQ(r.from, QDateTime(QDate(2024, 2, 28), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(r.to, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    const RecordRange one = recordRange(QDate(2023, 12, 31), QDate(2023, 12, 31));
    EXPECT_EQ(one.to, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
}

// A new database with the program's schema and five punches around 2024-03-05.
class SqlRecordSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The named connection is removed in TearDown, so the next test can add it again under the
        // same name.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("records_test"));
        // An in-memory database gives each test a fresh schema and a fresh set of punches.
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        store::upgradeSchema(db);
        QSqlQuery q(db);
        for (const char* sql :
             {"insert into Dept (DeptName, SupDeptid) values ('Office', 0)",
              "insert into FingerClient (Clientid, ClientName, ClientNumber) "
              "values ('777', 'Gate', '3')",
              "insert into Status (Statusid, StatusChar, StatusText) values (0, 'I', 'In')",
              "insert into Status (Statusid, StatusChar, StatusText) values (1, 'O', 'Out')"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        // The five times straddle 2024-03-05: one second before its midnight, the midnight itself,
        // midday, the next midnight and one second after it.
        const char* times[] = {"2024-03-04 23:59:59", "2024-03-05 00:00:00", "2024-03-05 12:34:56",
                               "2024-03-06 00:00:00", "2024-03-06 00:00:01"};
        // n runs 1..5, giving Userid 51..55, CheckType "I" for odd n and "O" for even n, WorkType
        // 10+n, and AttFlag 9 only for n == 3.
        int n = 0;
        for (const char* t : times) {
            ++n;
            const QString id = QString::number(50 + n);
            ASSERT_TRUE(store::execSql(q,
                                       QStringLiteral("insert into Userinfo (Userid, Name, Deptid, "
                                                      "Duty) values (?, 'Ann', 1, 'Clerk')"),
                                       {id}));
            ASSERT_TRUE(store::execSql(
                q,
                QStringLiteral("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, "
                               "WorkType, AttFlag) values (?, ?, ?, '3', ?, ?)"),
                {id, QString::fromLatin1(t), n % 2 ? "I" : "O", 10 + n, n == 3 ? 9 : 1}))
                << q.lastError().text().toStdString();
        }
    }
    // The handle is reset before removeDatabase because Qt expects no QSqlDatabase to still refer
    // to a connection when it is removed.
    void TearDown() override {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("records_test"));
    }
    QSqlDatabase db;
};

// Only n=2 (00:00:00) and n=3 (12:34:56) fall in [2024-03-05 00:00, 2024-03-06 00:00), so both the
// count and the source give 2.
TEST_F(SqlRecordSourceTest, ReadsTheRangeOneRowAtATime) {
    const RecordRange range = recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5));
    EXPECT_EQ(countRecords(db, range), 2);
    SqlRecordSource src(db, range);
    ASSERT_TRUE(src.isActive()) << src.error().toStdString();
    std::vector<RecordRow> rows;
    RecordRow row;
    // next returns false both at the end and on failure, so error() is checked after the loop to
    // tell the two apart.
    while (src.next(row))
        rows.push_back(row);
    EXPECT_TRUE(src.error().isEmpty());
    // The day's own midnight is in, the next one belongs to the next day.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].checkTime, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    const RecordRow& r = rows[1];
    // Row 3 is n=3: user 53, "I", WorkType 10+3 = 13 and AttFlag 9, with the names joined in from
    // Dept, FingerClient and Status.
    EXPECT_EQ(r.logId, 3);
    EXPECT_EQ(r.userId, QStringLiteral("53"));
    EXPECT_EQ(r.checkTime, QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56), Qt::UTC));
    EXPECT_EQ(r.checkType, QStringLiteral("I"));
    EXPECT_EQ(rows[0].checkType, QStringLiteral("O"));
    EXPECT_EQ(rows[0].statusText, QStringLiteral("Out"));
    EXPECT_EQ(r.sensorId, QStringLiteral("3"));
    EXPECT_EQ(r.name, QStringLiteral("Ann"));
    EXPECT_EQ(r.duty, QStringLiteral("Clerk"));
    EXPECT_EQ(r.deptName, QStringLiteral("Office"));
    EXPECT_EQ(r.clientId, QStringLiteral("777"));
    EXPECT_EQ(r.clientName, QStringLiteral("Gate"));
    EXPECT_EQ(r.statusText, QStringLiteral("In"));
    EXPECT_EQ(r.workType, 13);
    EXPECT_EQ(r.attFlag, 9);
}

// Day by day, every punch is counted and exported once: a punch at midnight belongs to the day
// it starts.
TEST_F(SqlRecordSourceTest, DayByDayQueriesCountAMidnightPunchOnce) {
    // Each day is exported into its own file, named by its ISO date under the temp directory.
    const QString dir = mirelo::testing::makeTempDir();
    qint64 days = 0;
    qint64 exported = 0;
    // Per day: the 4th has 23:59:59 (1), the 5th has 00:00 and 12:34:56 (2), and the 6th has 00:00
    // and 00:00:01 (2), giving 5 in all.
    for (const QDate& d : {QDate(2024, 3, 4), QDate(2024, 3, 5), QDate(2024, 3, 6)}) {
        days += countRecords(db, recordRange(d, d));
        ExportOptions o;
        SqlRecordSource src(db, recordRange(d, d), o);
        PlainExportProgress progress;
        const ExportResult r = exportRecords(src, o, dir + d.toString(Qt::ISODate), progress, 0);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        exported += r.rowsWritten;
    }
    EXPECT_EQ(days, 5);
    EXPECT_EQ(exported, 5);
    // The three-day range also counts 5, so back-to-back days neither overlap nor leave a gap.
    EXPECT_EQ(countRecords(db, recordRange(QDate(2024, 3, 4), QDate(2024, 3, 6))), 5);
    EXPECT_EQ(countRecords(db, recordRange(QDate(2024, 3, 6), QDate(2024, 3, 6))), 2);
}

// The punches of a range that the view leaves out, counted by reason (a punch may have
// several), and said in words; nothing said when nothing is left out.
TEST_F(SqlRecordSourceTest, PunchesTheQueryCannotShowAreCountedWithTheirReasons) {
    // All fixture punches resolve in the view, so none are hidden and the text is empty.
    const RecordRange day = recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5));
    std::optional<HiddenRecords> h = countHiddenRecords(db, day);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->total, 0);
    EXPECT_TRUE(hiddenRecordsText(*h).isEmpty());

    QSqlQuery q(db);
    const QString punch = "insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, "
                          "WorkType, AttFlag) values (?, ?, ?, ?, 0, 1)";
    // User 60 is in department 99, which the fixture never inserts.
    ASSERT_TRUE(store::execSql(q, "insert into Userinfo (Userid, Name, Deptid) values "
                                  "('60', 'Bo', 99)"));
    // User 999 is not in Userinfo, sensor "8" is no ClientNumber, and CheckType "16" and "" match
    // no status. The second punch has two reasons, so the reasons sum to 6 while the total is 5.
    for (const QVariantList& p :
         {QVariantList{"999", "2024-03-05 09:00:00", "I", "3"},  // employee
          QVariantList{"999", "2024-03-05 09:00:01", "I", "8"},  // employee, terminal
          QVariantList{"60", "2024-03-05 09:00:02", "I", "3"},   // department
          QVariantList{"51", "2024-03-05 09:00:03", "16", "3"},  // status
          QVariantList{"51", "2024-03-05 09:00:04", "", "3"},    // status
          QVariantList{"999", "2024-03-06 00:00:00", "I", "3"}}) // outside the range
        ASSERT_TRUE(store::execSql(q, punch, p)) << q.lastError().text().toStdString();
    h = countHiddenRecords(db, day);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->total, 5);
    EXPECT_EQ(h->unknownEmployee, 2);
    EXPECT_EQ(h->unknownDepartment, 1);
    EXPECT_EQ(h->unknownTerminal, 1);
    EXPECT_EQ(h->unknownStatus, 2);
    // The view still shows only the fixture's two punches of that day.
    EXPECT_EQ(countRecords(db, day), 2); // what the view shows
    EXPECT_EQ(hiddenRecordsText(*h),
              QString::fromUtf8("此时间段还有 5 条记录未显示：人员不在人员档案中 2 条; "
                                "人员的部门不存在 1 条; 机器未登记 1 条; 状态不在状态表中 2 条"));
    // With a single nonzero reason, the text lists only that reason.
    HiddenRecords one;
    one.total = one.unknownEmployee = 1;
    EXPECT_EQ(hiddenRecordsText(one),
              QString::fromUtf8("此时间段还有 1 条记录未显示：人员不在人员档案中 1 条"));
}

// For each field set, a source reading only the chosen columns and a full source must export
// byte-identical CSV files.
TEST_F(SqlRecordSourceTest, ExportReadsOnlyItsColumnsAndWritesTheSameFile) {
    const RecordRange range = recordRange(QDate(2024, 3, 4), QDate(2024, 3, 6));
    const QString dir = mirelo::testing::makeTempDir();
    // The sets checked are the default fields, every field, and Duty alone.
    for (unsigned fields : {kDefaultExportFields, kAllExportFields, unsigned(FieldDuty)}) {
        ExportOptions o;
        o.format = ExportFormat::Csv;
        o.fields = fields;
        SqlRecordSource narrow(db, range, o);
        SqlRecordSource full(db, range);
        PlainExportProgress progress;
        const ExportResult a = exportRecords(narrow, o, dir + "narrow.csv", progress, 65001);
        const ExportResult b = exportRecords(full, o, dir + "full.csv", progress, 65001);
        ASSERT_TRUE(a.ok() && b.ok()) << a.error.toStdString() << b.error.toStdString();
        EXPECT_EQ(a.rowsWritten, 5);
        EXPECT_EQ(testing::readAll(dir + "narrow.csv"), testing::readAll(dir + "full.csv"));
    }
    // The narrow source fills only the requested columns: the earliest row is user 51 at 23:59:59,
    // and the name stays empty.
    ExportOptions o;
    o.fields = FieldUserid | FieldCheckTime;
    SqlRecordSource narrow(db, range, o);
    RecordRow row;
    ASSERT_TRUE(narrow.next(row));
    EXPECT_EQ(row.userId, QStringLiteral("51"));
    EXPECT_EQ(row.checkTime, QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59), Qt::UTC));
    EXPECT_TRUE(row.name.isEmpty()); // not read
}

// An older view without WorkType and AttFlag still reads, and those two fields come back as empty
// optionals rather than zero.
TEST_F(SqlRecordSourceTest, OlderViewWithoutWorkCodeAndFlags) {
    // The view as older databases define it: no work code, no verification flags.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("drop view V_Record"));
    ASSERT_TRUE(
        q.exec("create view V_Record as select Checkinout.Logid, Checkinout.Userid, "
               "Checkinout.CheckTime, Checkinout.CheckType, Checkinout.Sensorid, Userinfo.Name, "
               "Userinfo.Deptid, Userinfo.Duty, Dept.DeptName, FingerClient.Clientid, "
               "FingerClient.ClientName, Status.StatusText "
               "from (((Checkinout inner join Userinfo on Checkinout.Userid = Userinfo.Userid) "
               "inner join Dept on Userinfo.Deptid = Dept.Deptid) "
               "inner join FingerClient on Checkinout.Sensorid = FingerClient.ClientNumber) "
               "inner join Status on Checkinout.CheckType = Status.StatusChar"));
    // The first punch of 2024-03-05 is n=2, user 52.
    SqlRecordSource src(db, recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5)));
    RecordRow row;
    ASSERT_TRUE(src.next(row));
    EXPECT_EQ(row.userId, QStringLiteral("52"));
    EXPECT_FALSE(row.workType.has_value());
    EXPECT_FALSE(row.attFlag.has_value());
}

// Without the view, countRecords returns -1 and fills error, and next fails with error() set.
TEST_F(SqlRecordSourceTest, MissingViewIsAnError) {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("drop view V_Record"));
    const RecordRange range = recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5));
    QString error;
    EXPECT_EQ(countRecords(db, range, &error), -1);
    EXPECT_FALSE(error.isEmpty());
    SqlRecordSource src(db, range);
    RecordRow row;
    EXPECT_FALSE(src.next(row));
    EXPECT_FALSE(src.error().isEmpty());
}

// Flags combine by bits: 5=4+1, 6=4+2, 9=8+1, 10=8+2, 12=8+4. Both 0 and 3 (two fingerprints
// together) give empty text, and so does the unlisted 16.
TEST(RecordTexts, VerificationKindsAndQuestions) {
    // No language file: the built-in texts.
    const struct {
        int flag;
        const char* text;
    } cases[] = {{1, "指纹1"},      {2, "指纹2"},      {4, "密码"},     {8, "卡"},
                 {5, "密码+指纹1"}, {6, "密码+指纹2"}, {9, "卡+指纹1"}, {10, "卡+指纹2"},
                 {12, "卡+密码"},   {0, ""},           {3, ""},         {16, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(verificationKindText(c.flag), QString::fromUtf8(c.text)) << c.flag;

    // The question names only the file, taken from the path, while the done text shows the full
    // path.
    EXPECT_EQ(
        fileExistQuestion(QStringLiteral("/home/u/out/records.csv")),
        QStringLiteral("此文件夹中已包含一个名为\" records.csv \"的文件,\r\n是否替换现有文件?"));
    EXPECT_EQ(exportDoneText(QStringLiteral("/home/u/out/records.csv")),
              QStringLiteral("记录已成功导出到“ /home/u/out/records.csv ”"));
    EXPECT_EQ(saveDialogFilter(ExportFormat::Xlsx), QStringLiteral("Excel文件 (*.xlsx)"));
    // With no language file, the field texts read from the language equal the defaults.
    EXPECT_EQ(exportFieldTextsFromLanguage(), defaultExportFieldTexts());
}

} // namespace
} // namespace mirelo::records
