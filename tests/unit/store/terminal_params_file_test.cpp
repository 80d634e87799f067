// Section TCParam of MachineInfo.dat: its read defaults, what is written, and the other
// sections of the file left alone.
#include "store/profile_file.h"
#include "store/terminal_params_file.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TcParamFile, ReadDefaultsForMissingKeysAndBadIntegers) {
    const QString path = mirelo::testing::makeTempDir() + "MachineInfo.dat";
    store::TerminalParamFields f = store::readTcParam(path);
    EXPECT_EQ(f.password, "");
    EXPECT_EQ(f.sleepTime, "10");
    EXPECT_EQ(f.volume, "3");
    EXPECT_EQ(f.language, -1); // never read
    EXPECT_EQ(f.precision, 1);
    EXPECT_EQ(f.recordAlarm, "1000");
    EXPECT_EQ(f.repeatInterval, "5");
    EXPECT_EQ(f.updateTemplates, 1);
    EXPECT_EQ(f.wiegandMode, 0);
    EXPECT_EQ(f.wiegandHead, "");
    EXPECT_EQ(f.lockTime, "5");

    // A text key saved empty reads empty; an integer key empty or not a number reads its default.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[TCParam]\r\nSleepTime=\r\nVerPrecision=\r\nUpdateFP=x\r\nDTFormat=-1\r\n");
    file.close();
    f = store::readTcParam(path);
    EXPECT_EQ(f.sleepTime, "");
    EXPECT_EQ(f.precision, 1);
    EXPECT_EQ(f.updateTemplates, 1);
    EXPECT_EQ(f.dateFormat, -1); // a list saved without a selection stays without one
}

TEST(TcParamFile, WritesAllSixteenKeysAndKeepsTheOtherSections) {
    const QString path = mirelo::testing::makeTempDir() + "MachineInfo.dat";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[RingTime]\r\nCount=3\r\n");
    file.close();

    store::TerminalParamFields f = store::defaultParamFields();
    f.sleepTime = "999"; // kept as typed
    f.language = -1;
    f.timeFormat = 1;
    ASSERT_TRUE(store::writeTcParam(path, f));
    EXPECT_EQ(store::readTcParam(path).sleepTime, "999");
    EXPECT_EQ(store::readTcParam(path).timeFormat, 1);
    const store::ProfileFile ini(path);
    EXPECT_EQ(ini.keys("TCParam").size(), 16);
    EXPECT_EQ(ini.readString("TCParam", "Language"), "-1");
    EXPECT_EQ(ini.readString("TCParam", "WiegandHead", "x"), "");
    EXPECT_TRUE(readAll(path).startsWith("[RingTime]\r\nCount=3\r\n"));
}

} // namespace
