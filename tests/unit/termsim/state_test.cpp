// Terminal state: the 14-byte record layout and the JSON state file.
#include "support/test_support.h"
#include "termsim/lib/terminal_state.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo::termsim;

// The 14 bytes are a 5-byte user id, 4 bytes of seconds, one byte each for verifyFlag and status,
// and a 3-byte workCode, each number with its highest byte first.
TEST(SimRecordWire, EncodesTheFourteenByteLayout) {
    SimRecord r;
    r.userId = 0x01020304;
    r.seconds = 86400; // 2000-01-03 00:00:00
    r.verifyFlag = 9;
    r.status = 3;
    r.workCode = 0x0A0B0C;
    const QByteArray wire = encodeRecord(r);
    EXPECT_EQ(wire, QByteArray::fromHex("0001020304"
                                        "00015180"
                                        "09"
                                        "03"
                                        "0a0b0c"));
    EXPECT_EQ(decodeRecord(wire), r);
    // Thirteen bytes are one short of a record, so decoding yields nothing.
    EXPECT_FALSE(decodeRecord(wire.left(13)));
}

TEST(SimRecordWire, TimeCountsFromTheSecondOfJanuary2000) {
    // Second zero is 2000-01-02 00:00, so 86400 is one day later.
    EXPECT_EQ(recordTimeOf(0), QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    EXPECT_EQ(recordTimeOf(86400), QDateTime(QDate(2000, 1, 3), QTime(0, 0)));
    const QDateTime t(QDate(2009, 3, 1), QTime(9, 15, 2));
    EXPECT_EQ(recordTimeOf(recordSecondsOf(t)), t);
    EXPECT_EQ(recordSecondsOf(QDateTime(QDate(2000, 1, 1), QTime(12, 0))), 0u); // before: clamped
}

TEST(TerminalStateFile, RoundTripKeepsEverything) {
    TerminalState s;
    // 2^32 does not fit in 32 bits, so this checks that the file keeps the serial's full width.
    s.serial = 4294967296LL;
    s.model = QStringLiteral("RK-B2N");
    s.clockOffsetSecs = -3600;
    s.users = 12;
    s.fingerprints = 20;
    s.passwords = 3;
    s.cards = 4;
    s.admins = 1;
    s.doorOpenings = 7;
    s.records = {
        {1, 100, 1, 0, 0},
        {42, recordSecondsOf(QDateTime(QDate(2026, 2, 3), QTime(8, 1, 59))), 8, 15, 0xFFFFFF}};
    s.newRecordIndex = 1;
    s.basicParams[11] = 0x20;
    s.advancedParams[7] = 0x0F;
    s.statusList[0] = 1;
    s.statusList[1] = 'X';
    s.bells[0] = {8, 30, 62};
    s.bells[29] = {23, 59, 127};
    s.doorPeriods[31][27] = 59;
    s.doorGroups[14] = {32, 1, 0, 7};

    const QString file = mirelo::testing::makeTempDir() + QStringLiteral("t.json");
    ASSERT_TRUE(saveState(file, s));
    TerminalState back;
    ASSERT_TRUE(loadState(file, back));
    EXPECT_EQ(back, s);
}

TEST(TerminalStateFile, UsersAndTemplatesAreKeptAndCounted) {
    TerminalState s;
    // Three users with six fingerprints between them; a cleared template and refuseUserMask have
    // to come back unchanged as well.
    seedUsers(s, 3, 9);
    EXPECT_EQ(s.users, 3u);
    EXPECT_EQ(s.fingerprints, 6u);
    s.userList[1].templates[1].clear();
    s.refuseUserMask = 0x0002;

    const QString file = mirelo::testing::makeTempDir() + QStringLiteral("t.json");
    ASSERT_TRUE(saveState(file, s));
    TerminalState back;
    // The 40 has to be replaced by the file's count.
    back.users = 40;
    ASSERT_TRUE(loadState(file, back));
    EXPECT_EQ(back, s);
}

TEST(TerminalStateFile, HandWrittenFileFillsWhatItNames) {
    const QString file = mirelo::testing::makeTempDir() + QStringLiteral("t.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Times may be text or seconds. Fields left out take defaults: verifyFlag becomes 1, and keys
    // the file does not name keep the state's values.
    f.write(R"({"users": 5, "records": [{"user": 7, "time": "2000-01-03 00:00:00"},
                                       {"user": 8, "time": 60, "status": 1}],
               "newRecordIndex": 99})");
    f.close();
    TerminalState s;
    s.cards = 2;
    ASSERT_TRUE(loadState(file, s));
    EXPECT_EQ(s.users, 5u);
    EXPECT_EQ(s.cards, 2u); // not named: kept
    ASSERT_EQ(s.records.size(), 2u);
    EXPECT_EQ(s.records[0].seconds, 86400u);
    EXPECT_EQ(s.records[0].verifyFlag, 1);
    EXPECT_EQ(s.records[1].seconds, 60u);
    EXPECT_EQ(s.records[1].status, 1);
    EXPECT_EQ(s.newRecordIndex, 2u); // a pointer past the end means nothing is new
    EXPECT_EQ(s.newRecordCount(), 0u);
}

TEST(TerminalStateFile, BrokenFileIsReportedAndStateKept) {
    const QString dir = mirelo::testing::makeTempDir();
    QFile f(dir + QStringLiteral("bad.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"users\": 3,");
    f.close();
    TerminalState s;
    s.users = 9;
    QString error;
    // A truncated JSON object fails with an error text and a missing file fails too; neither
    // changes users from 9.
    EXPECT_FALSE(loadState(dir + QStringLiteral("bad.json"), s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(loadState(dir + QStringLiteral("missing.json"), s));
    EXPECT_EQ(s.users, 9u);
}
