// The record grid's pages on both engines: every record of the range exactly once, in the
// chosen order, however the page boundaries fall among equal values and nulls.
#include "records/record_range.h"
#include "store/schema.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"
#include "ui/record_grid_model.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using mirelo::ui::RecordGridModel;

// Runs on each database engine that dbEngines lists. Seven employees each punch once a minute for
// 100 minutes on one day, giving 700 records in the range, plus one punch on the next day.
class RecordGridPaging : public mirelo::testing::DbTest {
protected:
    static constexpr int kUsers = 7;
    static constexpr int kTimes = 100;

    void SetUp() override {
        DbTest::SetUp();
        // The base fixture may skip an engine that is not available, or fail; seeding would then
        // run against no database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The schema is built before any insert, since the tables and the V_Record view the grid
        // reads come from it.
        mirelo::store::upgradeSchema(db());
        exec("insert into Dept (DeptName, SupDeptid) values ('Office', 0)");
        exec("insert into FingerClient (Clientid, ClientName, ClientNumber) "
             "values ('777', 'Gate', '3')");
        // The punches use CheckType 'I', and the view joins check types against Status, so the
        // status rows must exist before any punch is visible.
        ASSERT_TRUE(mirelo::store::EnsureStatusRows(db()));
        // Duty is null for employees 3 and 6, "A" for 1, 5 and 7 and "B" for 2 and 4, so sorting
        // by duty meets both nulls and runs of equal values.
        for (int u = 1; u <= kUsers; ++u)
            exec("insert into Userinfo (Userid, Name, Deptid, Duty) values (?, 'Ann', 1, ?)",
                 {QString::number(u), u % 3 == 0 ? QVariant(QMetaType::fromType<QString>())
                                                 : QVariant(u % 2 ? "A" : "B")});
        // Each time is shared by every employee, so equal values straddle the pages.
        ASSERT_TRUE(QSqlDatabase(db()).transaction());
        // CheckTime is 08:00 plus t minutes. WorkType is null where (t + u) % 4 == 0 and t % 3
        // otherwise; for t = 3 and u = 1 it is null.
        for (int t = 0; t < kTimes; ++t)
            for (int u = 1; u <= kUsers; ++u)
                exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, "
                     "AttFlag) values (?, ?, 'I', '3', ?, 1)",
                     {QString::number(u),
                      QDateTime(QDate(2024, 3, 5), QTime(8, 0))
                          .addSecs(60 * t)
                          .toString("yyyy-MM-dd HH:mm:ss"),
                      (t + u) % 4 == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(t % 3)});
        // Outside the range.
        exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag) "
             "values ('1', '2024-03-06 00:00:01', 'I', '3', 0, 1)");
        // One transaction for the 700 inserts keeps the seeding fast on either engine.
        ASSERT_TRUE(QSqlDatabase(db()).commit());
    }
};

// The four cases cover a text key ascending, a time descending, a nullable text column ascending
// and a nullable integer column descending.
TEST_P(RecordGridPaging, EveryRecordOnceInOrderAcrossPages) {
    struct Case {
        int column;
        Qt::SortOrder order;
    };
    for (const Case& c : {Case{RecordGridModel::ColUserid, Qt::AscendingOrder},
                          Case{RecordGridModel::ColCheckTime, Qt::DescendingOrder},
                          Case{RecordGridModel::ColDuty, Qt::AscendingOrder},
                          Case{RecordGridModel::ColWorkType, Qt::DescendingOrder}}) {
        RecordGridModel m;
        // Sorting before open makes the first page come out in the chosen order.
        m.sort(c.column, c.order);
        ASSERT_TRUE(
            m.open(db(), mirelo::records::recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5))))
            << m.lastError().toStdString();
        // Opening reads only the first page; the rest arrives through fetchMore.
        EXPECT_EQ(m.rowCount(), RecordGridModel::kFirstPage);
        while (m.canFetchMore())
            m.fetchMore();
        // The range covers only the one day, so the punch on the next day is excluded and exactly
        // 7 * 100 rows remain.
        ASSERT_EQ(m.rowCount(), kUsers * kTimes) << c.column;

        QSet<QString> seen;
        for (int r = 0; r < m.rowCount(); ++r) {
            // Each (employee, time) pair was inserted once, so a repeated id means a record that
            // appeared on two pages.
            const QString id = m.index(r, RecordGridModel::ColUserid).data().toString() + '@' +
                               m.index(r, RecordGridModel::ColCheckTime).data().toString();
            EXPECT_FALSE(seen.contains(id)) << id.toStdString();
            seen.insert(id);
            if (r == 0)
                continue;
            const QVariant a = m.index(r - 1, c.column).data();
            const QVariant b = m.index(r, c.column).data();
            // Nulls sort as the stand-ins "" and -1.
            const auto key = [&](const QVariant& v) {
                return c.column == RecordGridModel::ColWorkType
                           ? QVariant(v.isNull() ? -1 : v.toInt())
                           : QVariant(v.toString());
            };
            const QPartialOrdering cmp = QVariant::compare(key(a), key(b));
            // The check is non-strict because equal neighbours are allowed; only a step against
            // the chosen order fails.
            EXPECT_TRUE(c.order == Qt::AscendingOrder ? cmp != QPartialOrdering::Greater
                                                      : cmp != QPartialOrdering::Less)
                << "column " << c.column << " row " << r;
        }
    }
}

TEST_P(RecordGridPaging, ClosingEmptiesTheGridAndABrokenStatementReportsIt) {
    RecordGridModel m;
    ASSERT_TRUE(m.open(db(), mirelo::records::recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5))));
    EXPECT_TRUE(m.canFetchMore());
    // Closing drops the rows and the pending pages, so the grid reports neither.
    m.close();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_FALSE(m.canFetchMore());
    EXPECT_FALSE(m.isOpen());

    // A new order that cannot be read says so (the grid is then empty).
    ASSERT_TRUE(m.open(db(), mirelo::records::recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5))));
    QStringList failures;
    QObject::connect(&m, &RecordGridModel::readFailed, [&](const QString& e) { failures << e; });
    // Without the view, the re-query that the next sort starts cannot run.
    exec("DROP VIEW V_Record");
    // Sorting an open grid re-reads it from the database. The failure is reported through
    // readFailed exactly once and leaves the grid empty.
    m.sort(RecordGridModel::ColName, Qt::DescendingOrder);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(m.rowCount(), 0);

    // A fresh open against the missing view returns false and leaves the reason in lastError.
    EXPECT_FALSE(m.open(db(), mirelo::records::recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5))));
    EXPECT_FALSE(m.lastError().isEmpty());
    EXPECT_EQ(m.rowCount(), 0);
}

// An older database's view has no work code and no verification flags: those columns stay
// empty, and sorting by them keeps every record (in record order) instead of emptying the grid.
TEST_P(RecordGridPaging, ColumnsAnOlderViewLacksSortWithoutLosingTheQuery) {
    // This view lacks WorkType and AttFlag, so the grid must cope with columns its query cannot
    // name.
    exec("DROP VIEW V_Record");
    exec("CREATE VIEW V_Record AS SELECT Checkinout.Logid, Checkinout.Userid, "
         "Checkinout.CheckTime, Checkinout.CheckType, Checkinout.Sensorid, Userinfo.Name, "
         "Userinfo.Deptid, Userinfo.Duty, Dept.DeptName, FingerClient.Clientid, "
         "FingerClient.ClientName, Status.StatusText "
         "FROM (((Checkinout INNER JOIN Userinfo ON Checkinout.Userid = Userinfo.Userid) "
         "INNER JOIN Dept ON Userinfo.Deptid = Dept.Deptid) "
         "INNER JOIN FingerClient ON Checkinout.Sensorid = FingerClient.ClientNumber) "
         "INNER JOIN Status ON Checkinout.CheckType = Status.StatusChar");
    RecordGridModel m;
    std::vector<QString> failures;
    QObject::connect(&m, &RecordGridModel::readFailed,
                     [&](const QString& e) { failures.push_back(e); });
    ASSERT_TRUE(m.open(db(), mirelo::records::recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5))))
        << m.lastError().toStdString();
    // Both columns absent from this view are tried in both orders.
    for (int column : {int(RecordGridModel::ColWorkType), int(RecordGridModel::ColAttFlagText)}) {
        for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            m.sort(column, order);
            // Sorting by a missing column keeps the model open rather than failing the query.
            ASSERT_TRUE(m.isOpen()) << column << ": " << m.lastError().toStdString();
            while (m.canFetchMore())
                m.fetchMore();
            ASSERT_EQ(m.rowCount(), kUsers * kTimes) << column;
            // The missing column holds no data in any row.
            EXPECT_FALSE(m.index(0, column).data().isValid());
        }
    }
    // None of the four sorts counted as a read failure.
    EXPECT_TRUE(failures.empty());
}

// The suite is instantiated once per engine, with each run named by dbParamName.
INSTANTIATE_TEST_SUITE_P(Engines, RecordGridPaging,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
