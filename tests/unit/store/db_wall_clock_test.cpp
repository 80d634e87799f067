/*
 * Checks how date and time values cross the database boundary when the local zone skips or repeats
 * an hour. readDateTime turns a stored value into a wall-clock QDateTime, and dateTimeText prints
 * it. sqlDateTime and sqlDate turn a time or a date into the value that is bound, and wallClock
 * builds a time from a date and a clock reading. ScopedZone sets the local zone while it lives, so
 * values whose local time Qt calls invalid must still round-trip exactly as written.
 */
#include "store/schema.h"
#include "support/db_fixture.h"
#include "support/test_support.h"

using namespace mirelo::store;
using mirelo::testing::DbTest;
using mirelo::testing::ScopedZone;

namespace {

// Berlin skips 02:00-03:00 on 2026-03-29 and repeats 02:00-03:00 on 2026-10-25; Santiago
// skips the midnight hour of 2024-09-08.
const QDate kSpringForward(2026, 3, 29);
const QDate kFallBack(2026, 10, 25);
const QDate kMidnightGap(2024, 9, 8);

TEST(WallClock, ReadAndWriteKeepTimesTheLocalZoneSkips) {
    const ScopedZone zone("Europe/Berlin");
    // The zone really skips that hour: Qt calls the local time invalid.
    ASSERT_FALSE(QDateTime(kSpringForward, QTime(2, 30)).isValid());

    // Each case pairs a stored form (a string, a QDateTime or a QDate) with the text it must read
    // back as.
    struct Case {
        QVariant stored;
        QString expected; // empty: no time
    };
    // Fractions of a second are dropped from the text, and a bare date reads as midnight. A
    // QDateTime that Qt calls invalid still yields its written fields. An hour of 25, free text
    // and a null QDateTime variant give no time.
    const Case cases[] = {
        {QStringLiteral("2026-03-29 02:30:00"), QStringLiteral("2026-03-29 02:30:00")},
        {QStringLiteral("2026-03-29T02:30:15.250"), QStringLiteral("2026-03-29 02:30:15")},
        {QStringLiteral("2026-10-25 02:30:00"), QStringLiteral("2026-10-25 02:30:00")},
        {QStringLiteral("2026-03-29"), QStringLiteral("2026-03-29 00:00:00")},
        {QDateTime(kSpringForward, QTime(2, 30)), QStringLiteral("2026-03-29 02:30:00")},
        {kSpringForward, QStringLiteral("2026-03-29 00:00:00")},
        {QStringLiteral("2026-03-29 25:00:00"), QString()},
        {QStringLiteral("not a time"), QString()},
        {QVariant(QMetaType::fromType<QDateTime>()), QString()},
    };
    for (const Case& c : cases) {
        const QDateTime t = readDateTime(c.stored);
        // Streaming the stored value names the failing case, since every case runs inside one
        // test.
        EXPECT_EQ(t.isValid(), !c.expected.isEmpty()) << c.stored.toString().toStdString();
        EXPECT_EQ(dateTimeText(t), c.expected) << c.stored.toString().toStdString();
    }
    // Written as given, whether the caller built a wall clock or a local time.
    EXPECT_EQ(sqlDateTime(QDateTime(kSpringForward, QTime(2, 30))).toString(),
              QStringLiteral("2026-03-29 02:30:00"));
    EXPECT_EQ(sqlDateTime(wallClock(kSpringForward, QTime(2, 30))).toString(),
              QStringLiteral("2026-03-29 02:30:00"));
    // An invalid time is written as a null value rather than as text.
    EXPECT_TRUE(sqlDateTime(QDateTime()).isNull());
}

class DbWallClockTest : public DbTest {};

TEST_P(DbWallClockTest, PunchesInSkippedAndRepeatedHoursComeBackAsStored) {
    upgradeSchema(db());
    const ScopedZone zone("Europe/Berlin");
    ASSERT_FALSE(QDateTime(kSpringForward, QTime(2, 30)).isValid());

    // Listed in ascending order so they can be compared with the rows sorted by CheckTime. They
    // straddle both edges of the skipped hour, and two of them fall one second apart inside the
    // repeated hour.
    const QVector<QDateTime> times = {
        wallClock(kSpringForward, QTime(1, 59, 59)), wallClock(kSpringForward, QTime(2, 0)),
        wallClock(kSpringForward, QTime(2, 30, 5)),  wallClock(kSpringForward, QTime(3, 0)),
        wallClock(kFallBack, QTime(2, 30)),          wallClock(kFallBack, QTime(2, 30, 1))};
    for (const QDateTime& t : times)
        exec("INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid) "
             "VALUES ('1', ?, 'I', '1')",
             {sqlDateTime(t)});
    // A local time the caller built in the skipped hour is stored the same way.
    exec("INSERT INTO Checkinout (Userid, CheckTime, CheckType, Sensorid) "
         "VALUES ('2', ?, 'I', '1')",
         {sqlDateTime(QDateTime(kSpringForward, QTime(2, 45)))});

    QStringList got;
    // Only user 1's six rows are read, and sorting by CheckTime must give back the order of times.
    for (const QVariant& v : column("SELECT CheckTime FROM Checkinout WHERE Userid = '1' "
                                    "ORDER BY CheckTime")) {
        const QDateTime t = readDateTime(v);
        EXPECT_TRUE(t.isValid()) << v.toString().toStdString();
        got << dateTimeText(t);
    }
    QStringList want;
    for (const QDateTime& t : times)
        want << dateTimeText(t);
    EXPECT_EQ(got, want);
    // The local time built inside the skipped hour reads back equal to the wall clock with the
    // same fields.
    EXPECT_EQ(readDateTime(column("SELECT CheckTime FROM Checkinout WHERE Userid = '2'").value(0)),
              wallClock(kSpringForward, QTime(2, 45)));

    // The day's range, as the record query binds it, holds every punch of that day.
    EXPECT_EQ(count("SELECT count(*) FROM Checkinout WHERE CheckTime >= ? AND CheckTime <= ?",
                    {sqlDate(kSpringForward), sqlDate(kSpringForward.addDays(1))}),
              5);
}

TEST_P(DbWallClockTest, DatesWhoseMidnightTheZoneSkipsAreKept) {
    upgradeSchema(db());
    const ScopedZone zone("America/Santiago");
    // Guards that the zone really lacks that midnight, since otherwise the test would prove
    // nothing.
    ASSERT_FALSE(QDateTime(kMidnightGap, QTime(0, 0)).isValid());

    exec("INSERT INTO Userinfo (Userid, Name, Brithday, EmployDate) VALUES ('1', 'Ann', ?, ?)",
         {sqlDate(kMidnightGap), sqlDate(QDate())});
    const QVariantList born = column("SELECT Brithday FROM Userinfo WHERE Userid = '1'");
    ASSERT_EQ(born.size(), 1);
    // Only the date is compared; the time part is not checked.
    EXPECT_EQ(readDateTime(born[0]).date(), kMidnightGap);
    EXPECT_EQ(count("SELECT count(*) FROM Userinfo WHERE EmployDate IS NULL"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbWallClockTest,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
