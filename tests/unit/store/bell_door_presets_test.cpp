// The bell list and the door time periods and groups in MachineInfo.dat: what a file gives,
// what is written back, and that other sections are kept.
#include "store/bell_door_presets.h"
#include "store/profile_file.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

// Each test gets its own temp directory. The file does not exist until write is called.
class BellDoorPresets : public ::testing::Test {
protected:
    QString file = mirelo::testing::makeTempDir() + "MachineInfo.dat";
    // write replaces the whole file. A failed ASSERT here returns only from this helper.
    void write(const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(BellDoorPresets, BellListEndsAtTheFirstEmptyTimeAndKeepsBellsWithoutDays) {
    // No file: no bells, slot 1 free.
    store::StoredBells none = store::loadBellList(file);
    EXPECT_TRUE(none.bells.isEmpty());
    EXPECT_EQ(none.firstFree, 1);

    // The empty time in slot 4 ends the list even though slot 5 has a time. Slot 2, with days 0,
    // is still kept, and firstFree is 4.
    write("[RingTime]\r\nRingTime1=08:00\r\nRingWeek1=62\r\nRingTime2=12:00\r\nRingWeek2=0\r\n"
          "RingTime3=17:30\r\nRingWeek3=11\r\nRingTime4=\r\nRingWeek4=0\r\n"
          "RingTime5=20:00\r\nRingWeek5=1\r\n");
    const store::StoredBells s = store::loadBellList(file);
    EXPECT_EQ(s.bells, (QVector<store::Bell>{{"08:00", 62}, {"12:00", 0}, {"17:30", 11}}));
    EXPECT_EQ(s.firstFree, 4);
}

TEST_F(BellDoorPresets, SavedBellListReadsBackWithEveryOtherSlotEmpty) {
    write("[TCParam]\r\nSleepTime=5\r\n");
    QVector<store::Bell> bells;
    // Thirty bells fill every slot: the time is i mod 24 as two digits and the days are i+1, so
    // firstFree becomes 31.
    for (int i = 0; i < 30; ++i)
        bells.append({QStringLiteral("%1:00").arg(i % 24, 2, 10, QLatin1Char('0')), i + 1});
    ASSERT_TRUE(store::saveBellList(file, bells));
    store::StoredBells full = store::loadBellList(file);
    EXPECT_EQ(full.bells, bells);
    EXPECT_EQ(full.firstFree, 31);

    // Saving one bell over thirty clears slots 2..30 to an empty time and days "0", and leaves the
    // TCParam section as it was.
    ASSERT_TRUE(store::saveBellList(file, {{"06:45", 127}}));
    const store::ProfileFile f(file);
    EXPECT_EQ(f.readString("RingTime", "RingTime1"), "06:45");
    EXPECT_EQ(f.readString("RingTime", "RingWeek1"), "127");
    // The default "x" is not returned, so the key is present with an empty value.
    EXPECT_EQ(f.readString("RingTime", "RingTime2", "x"), "");
    EXPECT_EQ(f.readString("RingTime", "RingWeek30"), "0");
    EXPECT_EQ(f.readString("TCParam", "SleepTime"), "5"); // another dialog's section
    EXPECT_EQ(store::loadBellList(file).firstFree, 2);
}

TEST_F(BellDoorPresets, DoorPeriodKeysEmptyMissingAndUnreadable) {
    // Values run StartTime1, EndTime1, StartTime2 and so on, 14 in all. Empty reads as midnight,
    // "7:05" without seconds is accepted, and "noon" and "25:00:00" read as no value.
    write("[DoorTime7]\r\nStartTime1=08:30:00\r\nEndTime1=17:45:00\r\nStartTime2=\r\n"
          "EndTime2=noon\r\nStartTime3=7:05\r\nEndTime3=25:00:00\r\n");
    const auto t = store::loadDoorPeriod(file, 7);
    EXPECT_EQ(t[0], QTime(8, 30));
    EXPECT_EQ(t[1], QTime(17, 45));
    EXPECT_EQ(t[2], QTime(0, 0));  // empty
    EXPECT_EQ(t[3], std::nullopt); // not a time: the picker keeps its value
    EXPECT_EQ(t[4], QTime(7, 5));
    EXPECT_EQ(t[5], std::nullopt);
    for (int i = 6; i < 14; ++i)
        EXPECT_EQ(t[i], QTime(0, 0)) << i; // missing
    // A period with no section at all: midnight everywhere.
    for (const auto& v : store::loadDoorPeriod(file, 8))
        EXPECT_EQ(v, QTime(0, 0));

    store::DoorPeriod p;
    p.number = 8;
    p.start.fill(QTime(6, 0, 15));
    p.end.fill(QTime(22, 10));
    // Times are saved with seconds. back[13] is EndTime7, and period 7's section stays untouched.
    ASSERT_TRUE(store::saveDoorPeriod(file, p));
    const store::ProfileFile f(file);
    EXPECT_EQ(f.readString("DoorTime8", "StartTime7"), "06:00:15");
    EXPECT_EQ(f.readString("DoorTime8", "EndTime1"), "22:10:00");
    const auto back = store::loadDoorPeriod(file, 8);
    EXPECT_EQ(back[0], QTime(6, 0, 15));
    EXPECT_EQ(back[13], QTime(22, 10));
    EXPECT_EQ(store::loadDoorPeriod(file, 7)[0], QTime(8, 30));
}

TEST_F(BellDoorPresets, GroupPeriodsRoundTripAndNonsenseReadsAsNone) {
    // Zero slots are written as empty values and read back as 0. A group with no section reads as
    // all zeros.
    ASSERT_TRUE(store::saveDoorGroup(file, {5, {3, 12, 0, 0}}));
    const store::ProfileFile f(file);
    EXPECT_EQ(f.readString("DoorGroup5", "DoorTimeID1"), "3");
    EXPECT_EQ(f.readString("DoorGroup5", "DoorTimeID3", "x"), "");
    EXPECT_EQ(store::loadDoorGroup(file, 5), (std::array<int, 4>{3, 12, 0, 0}));
    EXPECT_EQ(store::loadDoorGroup(file, 6), (std::array<int, 4>{}));

    // A group value of 33 or "x" reads as 0, while 32 is kept.
    store::ProfileFile w(file);
    w.writeString("DoorGroup9", "DoorTimeID1", "33");
    w.writeString("DoorGroup9", "DoorTimeID2", "x");
    w.writeString("DoorGroup9", "DoorTimeID3", "32");
    EXPECT_EQ(store::loadDoorGroup(file, 9), (std::array<int, 4>{0, 0, 32, 0}));
}

} // namespace
