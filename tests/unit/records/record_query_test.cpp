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

TEST(RecordRange, WholeDaysAndTheFollowingMidnight) {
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
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("records_test"));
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
        const char* times[] = {"2024-03-04 23:59:59", "2024-03-05 00:00:00", "2024-03-05 12:34:56",
                               "2024-03-06 00:00:00", "2024-03-06 00:00:01"};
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
    void TearDown() override {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("records_test"));
    }
    QSqlDatabase db;
};

TEST_F(SqlRecordSourceTest, ReadsTheRangeOneRowAtATime) {
    const RecordRange range = recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5));
    EXPECT_EQ(countRecords(db, range), 3);
    SqlRecordSource src(db, range);
    ASSERT_TRUE(src.isActive()) << src.error().toStdString();
    std::vector<RecordRow> rows;
    RecordRow row;
    while (src.next(row))
        rows.push_back(row);
    EXPECT_TRUE(src.error().isEmpty());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].checkTime, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(rows[2].checkTime, QDateTime(QDate(2024, 3, 6), QTime(0, 0), Qt::UTC));
    const RecordRow& r = rows[1];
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

TEST_F(SqlRecordSourceTest, ExportReadsOnlyItsColumnsAndWritesTheSameFile) {
    const RecordRange range = recordRange(QDate(2024, 3, 4), QDate(2024, 3, 6));
    const QString dir = mirelo::testing::makeTempDir();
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
    ExportOptions o;
    o.fields = FieldUserid | FieldCheckTime;
    SqlRecordSource narrow(db, range, o);
    RecordRow row;
    ASSERT_TRUE(narrow.next(row));
    EXPECT_EQ(row.userId, QStringLiteral("51"));
    EXPECT_EQ(row.checkTime, QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59), Qt::UTC));
    EXPECT_TRUE(row.name.isEmpty()); // not read
}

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
    SqlRecordSource src(db, recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5)));
    RecordRow row;
    ASSERT_TRUE(src.next(row));
    EXPECT_EQ(row.userId, QStringLiteral("52"));
    EXPECT_FALSE(row.workType.has_value());
    EXPECT_FALSE(row.attFlag.has_value());
}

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

    EXPECT_EQ(
        fileExistQuestion(QStringLiteral("/home/u/out/records.csv")),
        QStringLiteral("此文件夹中已包含一个名为\" records.csv \"的文件,\r\n是否替换现有文件?"));
    EXPECT_EQ(exportDoneText(QStringLiteral("/home/u/out/records.csv")),
              QStringLiteral("记录已成功导出到“ /home/u/out/records.csv ”"));
    EXPECT_EQ(saveDialogFilter(ExportFormat::Xlsx), QStringLiteral("Excel文件 (*.xlsx)"));
    EXPECT_EQ(exportFieldTextsFromLanguage(), defaultExportFieldTexts());
}

} // namespace
} // namespace mirelo::records
