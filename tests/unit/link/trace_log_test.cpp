/*
 * Checks TraceLog's files: one file per day in the given folder, with each line stamped from the
 * mirelo clock, and a ManualClock installed so times and dates are fixed. A sent-frame line starts
 * with the time and two spaces, a reply line with one space; hex is upper case with spaces, and
 * lines end in CR LF.
 */
#include "bytes_util.h"
#include "core/clock.h"
#include "link/trace_log.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo::link;
using namespace mirelo::link::testing;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TraceLogTest : public ::testing::Test {
protected:
    // The clock is global; TearDown removes it so later code uses the real one.
    void SetUp() override { mirelo::setClock(&clock); }
    void TearDown() override { mirelo::setClock(nullptr); }
    mirelo::ManualClock clock{QDateTime(QDate(2009, 3, 1), QTime(9, 15, 2))};
    QString dir = mirelo::testing::makeTempDir() + QStringLiteral("Log");
};

} // namespace

TEST_F(TraceLogTest, LinesOfOneDayGoToOneFileAndANewDayStartsAnother) {
    TraceLog log(dir);
    log.frameSent(modelQuery());
    log.replyReceived(modelReply());
    clock.advanceSecs(60);
    log.frameSent(modelQuery()); // a second operation the same day, no reply

    // The second frame, 60 s later, gets its own stamp, 09:16:02, and no reply line follows it.
    const QByteArray day1 = "09:15:02  A5 00 00 4E 20 48 00 00 82 79\r\n"
                            " A5 00 00 4E 20 C8 00 00 00 0D 8A\r\n"
                            "09:16:02  A5 00 00 4E 20 48 00 00 82 79\r\n";
    EXPECT_EQ(readFile(dir + QStringLiteral("/2009-03-01.txt")), day1);

    // Just past midnight the next write goes to a new file, and the old one is left as it was.
    clock.set(QDateTime(QDate(2009, 3, 2), QTime(0, 0, 1)));
    log.frameSent(hex("A5 0F"));
    EXPECT_EQ(readFile(dir + QStringLiteral("/2009-03-02.txt")), "00:00:01  A5 0F\r\n");
    EXPECT_EQ(readFile(dir + QStringLiteral("/2009-03-01.txt")), day1);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);
}

TEST_F(TraceLogTest, UnwritableFolderIsIgnored) {
    // A plain file where the folder should be: nothing can be written, nothing throws.
    const QString blocker = mirelo::testing::makeTempDir() + QStringLiteral("Log");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TraceLog log(blocker);
    log.frameSent(modelQuery());
    log.replyReceived(modelReply());
    // The blocking file stays empty and no exception escapes.
    EXPECT_EQ(QFileInfo(blocker).size(), 0);
}
