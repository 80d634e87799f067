// The record grid's page statements on both engines, for what the grid's own tests
// (tests/ui/record_grid_model_test.cpp: every record once and in order across pages, an older
// view, a broken statement) do not reach.
#include "records/record_page.h"
#include "records/sql_record_source.h"
#include "store/schema.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"

#include <gtest/gtest.h>

namespace mirelo::records {
namespace {

// Runs once per database engine. Each test gets one department, terminal number "3", the status
// rows, and users 1..3 with one punch each on 2024-03-05.
class RecordPages : public mirelo::testing::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // DbTest::SetUp may skip when an engine is unavailable, or fail. Returning early keeps the
        // inserts off an unusable connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        store::upgradeSchema(db());
        exec("insert into Dept (DeptName, SupDeptid) values ('Office', 0)");
        exec("insert into FingerClient (Clientid, ClientName, ClientNumber) "
             "values ('777', 'Gate', '3')");
        // The status rows are ensured before the punches, which use CheckType 'I'.
        ASSERT_TRUE(store::EnsureStatusRows(db()));
        // User u punches at 08:0u, so a descending sort by time gives users 3, 2, 1.
        for (int u = 1; u <= 3; ++u) {
            exec("insert into Userinfo (Userid, Name, Deptid) values (?, 'Ann', 1)",
                 {QString::number(u)});
            exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, "
                 "AttFlag) values (?, ?, 'I', '3', 0, 1)",
                 {QString::number(u), QStringLiteral("2024-03-05 08:0%1:00").arg(u)});
        }
    }
    // The page functions take a connection name rather than the QSqlDatabase handle.
    QString name() const { return db().connectionName(); }
};

TEST_P(RecordPages, APageAfterTheLastRowIsEmptyAndKeepsItsCursor) {
    PageRequest request;
    request.range = recordRange(QDate(2024, 3, 5), QDate(2024, 3, 5));
    request.sortBy = ViewColumn::CheckTime;
    request.order = Qt::DescendingOrder;
    // The limit equals the three rows, so the first page holds all of them.
    request.limit = 3;
    std::vector<PageRow> rows;
    PageCursor last;
    QString error;
    ASSERT_TRUE(readRecordPage(name(), request, rows, last, error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][size_t(ViewColumn::Userid)].toString(), QStringLiteral("3"));
    EXPECT_EQ(rows[2][size_t(ViewColumn::Userid)].toString(), QStringLiteral("1"));
    // The cursor keeps the last row's key: in descending order that is user 1 at 08:01.
    EXPECT_EQ(readCheckTime(last.key), QDateTime(QDate(2024, 3, 5), QTime(8, 1), Qt::UTC));
    EXPECT_FALSE(last.atStart());

    // Exactly a page's worth: the next page is empty, and the cursor stays where it was.
    request.after = last;
    PageCursor after;
    ASSERT_TRUE(readRecordPage(name(), request, rows, after, error)) << error.toStdString();
    // rows still has three entries, so the empty page added none.
    EXPECT_EQ(rows.size(), 3u);
    // The returned cursor equals the one passed in, so paging can resume from the same place.
    EXPECT_EQ(after.logid, last.logid);
    EXPECT_EQ(after.key, last.key);
}

// With the upgraded schema every column flag is true. Once the view is dropped, the result has no
// value at all rather than all-false flags.
TEST_P(RecordPages, TheViewsColumnsAreKnownOnlyWhenTheViewCanBeRead) {
    const auto has = recordViewColumns(name());
    ASSERT_TRUE(has.has_value());
    for (bool column : *has)
        EXPECT_TRUE(column);
    exec("DROP VIEW V_Record");
    EXPECT_FALSE(recordViewColumns(name()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordPages, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
} // namespace mirelo::records
