/*
 * Checks the record codec byte for byte. It covers the 14-byte big-endian attendance record and
 * its time, kept as seconds from 2000-01-02 by calendar arithmetic in any time zone. It also
 * covers the six 24-bit counts, the read request and reply, the acknowledge and clear data, and
 * the names of the verification flags. The last test switches the shipped language files to check
 * the download messages, and it restores the global language and directory state when it ends.
 */
#include "commands/record_codec.h"
#include "commands/record_commands.h"
#include "store/app_dir.h"
#include "store/language.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"

#include <gtest/gtest.h>
#include <time.h>

using namespace mirelo::commands;
using mirelo::testing::hexBytes;

namespace {

// The record is a 5-byte user number, 4-byte seconds (86400 = 0x00015180), a flag byte, a status
// byte and a 3-byte work code.
TEST(RecordWire, FourteenBytesBigEndian) {
    AttRecord r;
    r.userId = 0x01020304;
    r.seconds = 86400;
    r.attFlag = 9;
    r.status = 3;
    r.workCode = 0x0A0B0C;
    const QByteArray wire = encodeRecord(r);
    EXPECT_EQ(wire, hexBytes("0001020304"
                             "00015180"
                             "09"
                             "03"
                             "0A0B0C"));
    EXPECT_EQ(decodeRecord(wire), r);
    // The offset argument starts decoding after three leading bytes, and 13 bytes, one short of a
    // record, give no record.
    EXPECT_EQ(decodeRecord(QByteArray(3, 'x') + wire, 3), r);
    EXPECT_FALSE(decodeRecord(wire.left(13)));
    // The first byte of the user number is kept, not dropped.
    EXPECT_EQ(decodeRecord(hexBytes("0100000001"
                                    "00000000"
                                    "01"
                                    "00"
                                    "000000"))
                  ->userId,
              0x0100000001ull);
}

// Seconds count from midnight on 2000-01-02, so 86399 is the last second of that day and 58 days
// reach February 29. The largest 32-bit value reaches 2136-02-08 06:28:15.
TEST(RecordWire, TimeIsCalendarArithmeticFromTheSecondOfJanuary) {
    struct Case {
        std::uint32_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "2000-01-02 00:00:00"},
        {86400, "2000-01-03 00:00:00"},
        {86399, "2000-01-02 23:59:59"},
        {58 * 86400, "2000-02-29 00:00:00"}, // 2000 is a leap year
        // 2021-03-28 02:30:00 does not exist in Central Europe; the terminal has it anyway.
        {static_cast<std::uint32_t>(QDate(2000, 1, 2).daysTo(QDate(2021, 3, 28)) * 86400 + 9000),
         "2021-03-28 02:30:00"},
        {0xFFFFFFFFu, "2136-02-08 06:28:15"},
    };
    // A zone with daylight saving must change nothing in either direction.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library pick up the changed TZ before any conversion runs. The same call
    // after restoring TZ puts the old zone back for later tests.
    tzset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(recordTimeText(c.seconds), QString::fromLatin1(c.text));
        const QDateTime t = recordDateTime(c.seconds);
        EXPECT_EQ(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString::fromLatin1(c.text));
        // Each case converts both ways: from seconds to text and to date-time, and from the
        // date-time, or its separate date and time, back to the same seconds.
        EXPECT_EQ(recordSeconds(t), c.seconds);
        EXPECT_EQ(recordSeconds(recordDate(c.seconds), recordTime(c.seconds)), c.seconds);
    }
    // A wall-clock time read back as local time converts by its fields too.
    EXPECT_EQ(recordSeconds(QDateTime(QDate(2021, 10, 31), QTime(2, 30))),
              recordSeconds(QDate(2021, 10, 31), QTime(2, 30)));
    // Half a second rounds to the nearest second; times before the start clamp to 0.
    EXPECT_EQ(recordSeconds(QDate(2000, 1, 2), QTime(0, 0, 1, 500)), 2u);
    // 23:00 on January 1 is an hour before the start, so it clamps to 0 instead of wrapping to a
    // large count.
    EXPECT_EQ(recordSeconds(QDate(2000, 1, 1), QTime(23, 0)), 0u);
    // TZ is unset again if it was unset before, which keeps an unset TZ apart from an empty one.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

// Six 3-byte big-endian counts fill 18 bytes, with 0x01E240 as 123456 and 0x3C as 60. Seventeen
// bytes give no result.
TEST(RecordWire, CountsAreSixTwentyFourBitNumbers) {
    const QByteArray data = hexBytes("000001"
                                     "000002"
                                     "000003"
                                     "000004"
                                     "01E240"
                                     "00003C");
    const auto c = decodeCounts(data);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (RecordCounts{1, 2, 3, 4, 123456, 60}));
    EXPECT_FALSE(decodeCounts(data.left(17)));
}

TEST(RecordWire, ReadRequestAndReply) {
    // A request is a mode byte and a batch size: 0x02 for the first new record, 0x10 to ask again,
    // and a size of 25 written as 0x19.
    EXPECT_EQ(readRequestData(ReadFirstNew, 25), hexBytes("0219"));
    EXPECT_EQ(readRequestData(ReadAgain, 10), hexBytes("100A"));

    std::vector<AttRecord> recs(2);
    recs[0].userId = 7;
    recs[1].userId = 8;
    // A reply is a count byte followed by that many 14-byte records.
    const QByteArray data = QByteArray(1, '\x02') + encodeRecord(recs[0]) + encodeRecord(recs[1]);
    ReadReply r = decodeReadReply(data);
    EXPECT_EQ(r.count, 2);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.records, recs);

    // A count larger than the data holds is incomplete, with only the records that are there.
    QByteArray shortData = data;
    shortData[0] = 3;
    r = decodeReadReply(shortData);
    EXPECT_EQ(r.count, 3);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.records.size(), 2u);
    // Empty data has no count byte, so the count is -1.
    EXPECT_EQ(decodeReadReply({}).count, -1);
}

TEST(RecordWire, AcknowledgeAndClear) {
    // Acknowledge data is 0x02 plus a 3-byte count, with 60 written as 00003C. A count of 0 gives
    // 0x01 with zeros instead, and clearing everything is four zero bytes.
    EXPECT_EQ(acknowledgeData(60), hexBytes("0200003C"));
    EXPECT_EQ(acknowledgeData(0x123456), hexBytes("02123456"));
    EXPECT_EQ(acknowledgeData(0), hexBytes("01000000"));
    EXPECT_EQ(clearAllData(), hexBytes("00000000"));
}

TEST(RecordWire, VerificationFlagNames) {
    const struct {
        int flag;
        const char* name;
    } cases[] = {{1, "指纹1"},      {2, "指纹2"}, {4, "密码"},     {5, "密码+指纹1"},
                 {6, "密码+指纹2"}, {8, "卡"},    {9, "卡+指纹1"}, {10, "卡+指纹2"},
                 {12, "卡+密码"},   {0, ""},      {3, ""},         {15, ""},
                 {255, ""}};
    // Only 1, 2, 4, 8 and the sums 5, 6, 9, 10 and 12 have names. Any other value, including 3 and
    // 15, gives an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(attFlagName(c.flag), QString::fromUtf8(c.name)) << c.flag;
}

// The download's lines as the shipped language files give them: the Chinese file says exactly
// the built-in texts, and an English operator does not get them in Chinese.
TEST(RecordLines, ShippedLanguageFilesCarryEveryLine) {
    // The app directory and language state are global, so they are set here and reset at the end
    // for the tests that follow.
    const QString langDir =
        mirelo::testing::shippedLangDir();
    mirelo::store::setAppDir(mirelo::testing::makeTempDir());
    mirelo::store::setShippedLanguageDir(langDir);
    const auto lines = [] {
        return QStringList{countFailedText(),  noNewRecordsText(),
                           noRecordsText(),    readFailedText(),
                           readDoneText(3, 2), clearDoneText(),
                           clearFailedText(),  storeFailedText(QStringLiteral("disk full"))};
    };
    mirelo::store::resetLanguageState();
    // After the reset, the built-in texts are kept as the reference that both language files are
    // compared against.
    const QStringList builtIn = lines();
    ASSERT_TRUE(mirelo::store::switchLanguage(QStringLiteral("Chinese")).ok);
    EXPECT_EQ(lines(), builtIn);
    EXPECT_EQ(readDoneText(60, 58),
              QString::fromUtf8("读取考勤记录完成，记录总数：60 ，读取成功：58 "));
    ASSERT_TRUE(mirelo::store::switchLanguage(QStringLiteral("English")).ok);
    const QStringList english = lines();
    // Each English line must be present and must differ from the built-in line at the same index,
    // so no line falls back to the built-in text.
    for (qsizetype i = 0; i < english.size(); ++i) {
        EXPECT_FALSE(english[i].isEmpty()) << i;
        EXPECT_NE(english[i], builtIn[i]) << english[i].toStdString();
    }
    EXPECT_EQ(readDoneText(3, 2), "Attendance records read, to read: 3 , read: 2 ");
    mirelo::store::resetLanguageState();
    mirelo::store::setShippedLanguageDir({});
    mirelo::store::setAppDir({});
}

} // namespace
