// The next scheduled download, Timer3's decision, the schedule dialog's time list and the
// BasePara row, on both database engines.
#include "ops/schedule.h"
#include "store/schema.h"
#include "support/db_fixture.h"

#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::DbTest;

namespace {

// A string not in the form "HH:mm:ss.zzz" gives an invalid QTime.
QTime at(const char* hhmmss) {
    return QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("HH:mm:ss.zzz"));
}

// The expected next time is the first listed time strictly after now, taken in clock order rather
// than list order. When no time is later, it is the earliest time (tomorrow's). A disabled
// schedule, or one with no readable entry, gives an empty string. An entry must be exactly HH:mm.
// For example, "18:00;08:00" at 19:00 has no later time, so it gives "08:00".
TEST(Schedule, NextDownloadTime) {
    const struct {
        bool enabled;
        const char* times;
        const char* now; // HH:mm:ss.zzz
        const char* next;
    } cases[] = {
        {true, "08:00;12:00;18:00", "10:15:00.000", "12:00"},
        {true, "08:00;12:00;18:00", "18:00:30.000", "08:00"}, // none later: tomorrow's first
        {true, "08:00;12:00;18:00", "07:59:00.000", "08:00"},
        {true, "08:00;12:00;18:00", "12:00:00.000", "18:00"}, // a time equal to now has passed
        {true, "08:00;12:00;18:00", "11:59:59.999", "12:00"},
        {true, "12:00", "09:00:00.000", "12:00"},
        {true, "12:00", "12:00:00.000", "12:00"}, // a single time is always next
        {true, "12:00", "23:59:59.000", "12:00"},
        {true, "00:00;06:30;12:00;17:45;23:59", "23:59:00.000", "00:00"},
        {true, "00:00;06:30;12:00;17:45;23:59", "17:45:01.000", "23:59"},
        // Added out of order: every time still comes in turn.
        {true, "18:00;08:00", "10:00:00.000", "18:00"},
        {true, "18:00;08:00", "19:00:00.000", "08:00"},
        {true, "18:00;08:00", "07:00:00.000", "08:00"},
        // No schedule.
        {false, "08:00;12:00", "07:00:00.000", ""},
        {true, "", "07:00:00.000", ""},
        {true, "24:00", "07:00:00.000", ""},
        {true, "08:60", "07:00:00.000", ""},
        {true, "8:00 ", "07:00:00.000", ""},
        // An entry that is not a time is skipped; the others keep working.
        {true, "08:00;12:00;2x:00", "10:00:00.000", "12:00"},
        {true, "08:00;12:00;2x:00", "13:00:00.000", "08:00"},
        {true, "08:00;12", "07:00:00.000", "08:00"},
        {true, "08:00;12:00;", "09:00:00.000", "12:00"},
        {true, "1x:00;;18:00", "07:00:00.000", "18:00"},
        {true, "08:00;12:00;18:00;20:00;21:00;22:00", "21:30:00.000", "22:00"}, // six times
    };
    // On failure, the times string and the current time are printed with the case.
    for (const auto& c : cases)
        EXPECT_EQ(ops::nextDownloadTime(c.enabled, QString::fromLatin1(c.times), at(c.now)),
                  QString::fromLatin1(c.next))
            << c.times << " at " << c.now;
}

// Readable times are kept in the order given. Unreadable entries are kept verbatim, including "
// 9:00" with its leading space. The empty entry between ";;" lands in neither list.
TEST(Schedule, UnreadableEntriesAreNamed) {
    const ops::ScheduleTimes t = ops::parseScheduleTimes("08:00;2x:00;;12:00; 9:00");
    EXPECT_EQ(t.times, (QList<QTime>{QTime(8, 0), QTime(12, 0)}));
    EXPECT_EQ(t.invalid, (QStringList{"2x:00", " 9:00"}));
    EXPECT_TRUE(ops::parseScheduleTimes("").invalid.isEmpty());
}

// The expected results match this rule: due when `now` falls inside the minute of `next` and
// `previous` is before that minute's second 00. An invalid `previous` counts as before, and
// `previous` may lie on the day before.
TEST(Schedule, Timer3FiresOnceInTheMinuteOfTheNextTime) {
    const QDate day(2024, 3, 5);
    const auto t = [&](const char* hms, int addDays = 0) {
        return QDateTime(day.addDays(addDays), at(hms));
    };
    const struct {
        const char* next;
        QDateTime previous;
        QDateTime now;
        bool due;
    } cases[] = {
        {"12:00", t("11:59:59.400"), t("12:00:00.400"), true},
        {"12:00", t("12:00:00.400"), t("12:00:01.400"), false}, // fired on the tick before
        {"12:00", t("11:59:58.900"), t("11:59:59.900"), false},
        // A late tick skipped the second HH:MM:00; the download still starts.
        {"12:00", t("11:59:59.990"), t("12:00:01.010"), true},
        // Schedule computed at 12:00:30 after a skip: the passed time waits for tomorrow.
        {"12:00", t("12:00:30.000"), t("12:00:31.000"), false},
        {"12:00", t("12:00:59.500"), t("12:01:00.500"), false},
        // The timer was not running during the minute: too late, tomorrow again.
        {"12:00", t("11:00:00.000"), t("12:01:05.000"), false},
        {"00:00", t("23:59:59.600", -1), t("00:00:00.600"), true},
        {"00:00", QDateTime(), t("00:00:00.100"), true},
        {"", t("11:59:59.400"), t("12:00:00.400"), false},
    };
    // On failure, the case's next time and both tick times are printed.
    for (const auto& c : cases)
        EXPECT_EQ(ops::scheduleDue(QString::fromLatin1(c.next), c.previous, c.now), c.due)
            << c.next << " " << c.previous.toString().toStdString() << " -> "
            << c.now.toString("HH:mm:ss.zzz").toStdString();
}

// Times are appended as HH:mm joined by ';', with seconds dropped. A minute already listed gives
// AlreadyThere. A sixth time gives TooMany even when it is a duplicate, such as 09:00. The final
// length is 5 × 5 characters plus 4 separators, which is 29.
TEST(Schedule, DialogAddsUpToFiveDistinctTimesInTheOrderGiven) {
    QString list;
    EXPECT_EQ(ops::addScheduleTime(list, QTime(18, 0)), ops::AddTimeResult::Added);
    EXPECT_EQ(list, "18:00");
    EXPECT_EQ(ops::addScheduleTime(list, QTime(8, 5, 59)), ops::AddTimeResult::Added);
    EXPECT_EQ(list, "18:00;08:05");
    EXPECT_EQ(ops::addScheduleTime(list, QTime(8, 5)), ops::AddTimeResult::AlreadyThere);
    for (int h : {9, 10, 11})
        EXPECT_EQ(ops::addScheduleTime(list, QTime(h, 0)), ops::AddTimeResult::Added);
    EXPECT_EQ(list, "18:00;08:05;09:00;10:00;11:00");
    EXPECT_EQ(ops::addScheduleTime(list, QTime(12, 0)), ops::AddTimeResult::TooMany);
    EXPECT_EQ(ops::addScheduleTime(list, QTime(9, 0)), ops::AddTimeResult::TooMany);
    EXPECT_EQ(list.size(), 29);
}

class ScheduleDb : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // BasePara must exist before the schedule is loaded or saved.
        store::upgradeSchema(db());
    }
};

TEST_P(ScheduleDb, SavingInsertsTheRowOnceThenEditsIt) {
    EXPECT_FALSE(ops::loadSchedule(db()).hasRow);

    QString error;
    // The first save inserts the BasePara row, so it also stores the Company value given here.
    ASSERT_TRUE(ops::saveSchedule(db(), true, "08:00;12:00", "总公司", &error))
        << error.toStdString();
    ops::BaseParaSchedule s = ops::loadSchedule(db());
    EXPECT_TRUE(s.hasRow);
    EXPECT_TRUE(s.isAutoDownRec);
    EXPECT_EQ(s.downRecTime, "08:00;12:00");

    // The second save edits the existing row: the schedule changes, but Company keeps its first
    // value and the table still has one row.
    ASSERT_TRUE(ops::saveSchedule(db(), false, "", "other", &error)) << error.toStdString();
    s = ops::loadSchedule(db());
    EXPECT_FALSE(s.isAutoDownRec);
    EXPECT_EQ(s.downRecTime, "");
    const auto rows = store::selectRows(db(), "SELECT Company FROM BasePara");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0).toString(), "总公司"); // kept from the row's creation
}

TEST_P(ScheduleDb, AnExistingRowWithoutScheduleColumnsValuesReadsAsNoSchedule) {
    // The row is inserted with only Company, so the schedule columns keep their defaults.
    exec("INSERT INTO BasePara (Company) VALUES ('Acme')");
    const ops::BaseParaSchedule s = ops::loadSchedule(db());
    EXPECT_TRUE(s.hasRow);
    EXPECT_FALSE(s.isAutoDownRec);
    // With such a row, hasRow is true but the schedule is off, so no next time is shown.
    EXPECT_EQ(ops::nextDownloadTime(s.isAutoDownRec, s.downRecTime, QTime(7, 0)), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, ScheduleDb, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
