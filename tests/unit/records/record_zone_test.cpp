// Punch times are the terminal's wall clock: the workstation's time zone must not move or drop
// them, on either engine, in the export's reading of the range.
#include "records/export_job.h"
#include "records/record_range.h"
#include "records/sql_record_source.h"
#include "records_fixture.h"
#include "store/schema.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace mirelo::records {
namespace {

class RecordZone : public mirelo::testing::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        store::upgradeSchema(db());
        exec("insert into Dept (DeptName, SupDeptid) values ('Office', 0)");
        exec("insert into FingerClient (Clientid, ClientName, ClientNumber) "
             "values ('777', 'Gate', '3')");
        ASSERT_TRUE(store::EnsureStatusRows(db()));
        exec("insert into Userinfo (Userid, Name, Deptid) values ('56', 'Ann', 1)");
        for (const char* t : kTimes)
            exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, "
                 "AttFlag) values ('56', ?, 'I', '3', 0, 1)",
                 {QString::fromLatin1(t)});
    }

    static constexpr const char* kTimes[] = {"2024-03-31 01:59:59", "2024-03-31 02:30:00",
                                             "2024-03-31 03:00:00", "2024-10-27 02:30:00"};
};

TEST_P(RecordZone, SkippedAndRepeatedHoursKeepTheirTimes) {
    // Clocks skip 02:00-03:00 on 2024-03-31 and repeat 02:00-03:00 on 2024-10-27.
    const mirelo::testing::ScopedZone zone("Europe/Berlin");
    const struct {
        QDate day;
        QStringList times;
    } days[] = {
        {QDate(2024, 3, 31), {"2024-03-31 01:59:59", "2024-03-31 02:30:00", "2024-03-31 03:00:00"}},
        {QDate(2024, 10, 27), {"2024-10-27 02:30:00"}},
    };
    ExportOptions timeOnly;
    timeOnly.fields = FieldCheckTime;
    for (const auto& d : days) {
        const RecordRange range = recordRange(d.day, d.day);
        // The full rows and the export's narrow ones (one open statement at a time: PostgreSQL
        // reads a forward-only result row by row).
        for (bool narrow : {false, true}) {
            SqlRecordSource src =
                narrow ? SqlRecordSource(db(), range, timeOnly) : SqlRecordSource(db(), range);
            ASSERT_TRUE(src.isActive()) << src.error().toStdString();
            QStringList read;
            RecordRow row;
            while (src.next(row))
                read << row.checkTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            EXPECT_TRUE(src.error().isEmpty()) << src.error().toStdString();
            EXPECT_EQ(read, d.times) << (narrow ? "narrow" : "full");
        }
    }
    // And the file: every time of the day, the skipped hour's included.
    const QString path = mirelo::testing::makeTempDir() + "day.txt";
    SqlRecordSource src(db(), recordRange(QDate(2024, 3, 31), QDate(2024, 3, 31)), timeOnly);
    PlainExportProgress progress;
    ASSERT_TRUE(exportRecords(src, timeOnly, path, progress, 65001).ok());
    EXPECT_EQ(testing::readAll(path),
              QByteArray("2024-03-31 01:59:59\r\n2024-03-31 02:30:00\r\n2024-03-31 03:00:00\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordZone, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
} // namespace mirelo::records
