/*
 * Checks how SettingsFile reads the settings file in a data folder, what it writes back, and the
 * free helpers that clamp timeouts and map the language. Each fixture test gets its own temporary
 * folder. writeFile puts raw CRLF-separated INI bytes at the settings path before a read.
 * fileBytes returns the whole file after a write, so byte layout, key order and untouched keys can
 * be compared exactly. Reads take the screen width and height, since the form size depends on
 * them. Writes that stamp a time need a ManualClock set through setClock first and cleared
 * afterward.
 */
#include "core/clock.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo::store;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    // Made once for each fixture instance; path appends the file name to it directly, as the
    // Kadrix.db default path in the defaults test also does.
    QString dir = mirelo::testing::makeTempDir();
    QString path = dir + "DOZurov.dat";

    // Truncate drops whatever an earlier loop iteration wrote, so each case reads only its own
    // keys.
    void writeFile(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Returns raw bytes, not parsed values, so tests can check CRLF endings, section order and
    // where new keys are appended.
    QByteArray fileBytes() {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

// With no file every field takes its default. The screen size passed in sets formWidth to 1280 and
// formHeight to 1024 - 30 = 994.
TEST_F(SettingsFileTest, DefaultsWithoutFile) {
    const Settings s = SettingsFile(dir).read(1280, 1024);
    EXPECT_EQ(s.style, "Blue");
    EXPECT_EQ(s.language, "Chinese");
    EXPECT_EQ(s.deviceType1, 2);
    EXPECT_FALSE(s.enable1N);
    EXPECT_EQ(s.scannerLibrary, "KvrScanner.dll");
    EXPECT_EQ(s.scannerSimulation, "");
    EXPECT_EQ(s.formWidth, 1280);
    EXPECT_EQ(s.formHeight, 994);
    EXPECT_EQ(s.adminPwdScrambled, "");
    EXPECT_EQ(s.delayTime, 200);
    EXPECT_FALSE(s.autoDisconnect);
    EXPECT_FALSE(s.enableTTS);
    EXPECT_FALSE(s.autoDelRec);
    EXPECT_EQ(s.comRespTimeout, 2);
    EXPECT_EQ(s.netRespTimeout, 5);
    EXPECT_EQ(s.dbConnection, "Driver=QSQLITE;Database=" + dir + "Kadrix.db");
    EXPECT_FALSE(QFile::exists(path)); // reading never creates the file
}

TEST_F(SettingsFileTest, StoredValuesAndClamps) {
    struct Case {
        const char* com;
        const char* net;
        int expectedCom;
        int expectedNet;
    };
    // Stored values are taken as unsigned, so -1 and -5 become huge and clamp to the top: 5 for
    // COM and 20 for NET. A stored 0 clamps up to 1. Text that is not a number, or an empty value,
    // falls back to the defaults 2 and 5.
    const Case cases[] = {{"0", "0", 1, 1},   {"9", "99", 5, 20}, {"-1", "-5", 5, 20},
                          {"3", "12", 3, 12}, {"x", "", 2, 5},    {"5", "20", 5, 20},
                          {"6", "21", 5, 20}};
    for (const Case& c : cases) {
        // Only SYSCONTROL is written, so every other field keeps its default during this loop.
        writeFile(QByteArray("[SYSCONTROL]\r\nCOM_RespTimeout=") + c.com +
                  "\r\nNET_RespTimeout=" + c.net + "\r\n");
        const Settings s = SettingsFile(dir).read();
        EXPECT_EQ(s.comRespTimeout, c.expectedCom) << c.com;
        EXPECT_EQ(s.netRespTimeout, c.expectedNet) << c.net;
    }

    writeFile("[System]\r\nStyle=silver\r\nLanguage=English\r\nDeviceType1=3\r\n"
              "Enable1N=1\r\nFormWidth=5000\r\nFormHeight=600\r\n"
              "ScannerLibrary=libkvr.so\r\nScannerSimulation=fingers\r\n"
              "[SYSCONTROL]\r\nAdminPwd=abc\r\nDelayTime=-7\r\nAutoDisconnect=1\r\n"
              "EnableTTS=2\r\nAutoDelRec=0\r\nDBConnection=\r\n");
    // On a 1024 x 768 screen, FormWidth 5000 is wider than the screen and falls back to 1024,
    // while FormHeight 600 fits and is kept. DelayTime -7 reads as 0, EnableTTS=2 counts as true,
    // and an empty DBConnection gives the default connection.
    const Settings s = SettingsFile(dir).read(1024, 768);
    EXPECT_EQ(s.style, "silver"); // taken as stored; only an exact "Silver" selects that scheme
    EXPECT_EQ(s.language, "English");
    EXPECT_EQ(s.deviceType1, 3);
    EXPECT_TRUE(s.enable1N);
    EXPECT_EQ(s.scannerLibrary, "libkvr.so");
    EXPECT_EQ(s.scannerSimulation, "fingers");
    EXPECT_EQ(s.formWidth, 1024);
    EXPECT_EQ(s.formHeight, 600);
    EXPECT_EQ(s.adminPwdScrambled, "abc");
    EXPECT_EQ(s.delayTime, 0);
    EXPECT_TRUE(s.autoDisconnect);
    EXPECT_TRUE(s.enableTTS);
    EXPECT_FALSE(s.autoDelRec);
    EXPECT_EQ(s.dbConnection, SettingsFile(dir).defaultDbConnection()); // empty: the default

    // The sections and keys come in the other order here; lookups go by name, not position.
    writeFile("[SYSCONTROL]\r\nDBConnection=Driver=QPSQL;Host=db;Database=att\r\n"
              "[System]\r\nFormHeight=900\r\nFormWidth=0\r\n");
    const Settings t = SettingsFile(dir).read(1024, 768);
    EXPECT_EQ(t.dbConnection, "Driver=QPSQL;Host=db;Database=att");
    // FormHeight 900 exceeds 768 - 30 = 738 and is cut to 738; FormWidth 0 falls back to the
    // screen width.
    EXPECT_EQ(t.formHeight, 738);
    EXPECT_EQ(t.formWidth, 1024);
}

TEST_F(SettingsFileTest, HugeDelayTimeIsClampedToAMinute) {
    // Unlike the timeouts, a large positive delay is capped at 60000 rather than replaced by a
    // default; 60000 itself is kept as it is.
    for (const char* v : {"2147483647", "60001"}) {
        writeFile(QByteArray("[SYSCONTROL]\r\nDelayTime=") + v + "\r\n");
        EXPECT_EQ(SettingsFile(dir).read().delayTime, 60000) << v;
    }
    writeFile("[SYSCONTROL]\r\nDelayTime=60000\r\n");
    EXPECT_EQ(SettingsFile(dir).read().delayTime, 60000);
}

// The default database of a data folder whose path has ";" or a blank at either end opens.
TEST(DefaultDbConnection, QuotedLikeTheDialogs) {
    // A relative folder stands for a path that starts with a blank.
    for (const QString& dir : {mirelo::testing::makeTempDir() + "a;b/", QString(" lead/")}) {
        // No settings file exists in these folders, so read builds the default connection string.
        // Parsing it must give back the exact folder path, with the ';' not ending the value and
        // the leading blank not trimmed.
        const QString conn = SettingsFile(dir).read().dbConnection;
        const ConnectionSettings c = parseConnectionString(conn);
        ASSERT_TRUE(c.usable()) << conn.toStdString() << ": " << c.error.toStdString();
        EXPECT_EQ(c.database, dir + "Kadrix.db") << conn.toStdString();
    }
}

TEST_F(SettingsFileTest, CloseStateWritesItsKeysAndKeepsTheRest) {
    writeFile("[System]\r\nDeviceType1=4\r\nMine=keep\r\n[SYSCONTROL]\r\nDelayTime=300\r\n");
    // This fixed time is what LastRunTime records below; setClock(nullptr) afterward puts the
    // normal clock back for later tests.
    mirelo::ManualClock clock(QDateTime(QDate(2009, 3, 1), QTime(9, 15, 2)));
    mirelo::setClock(&clock);
    SettingsFile f(dir);
    SettingsFile::CloseState c;
    c.language = "English";
    c.formWidth = 1000;
    c.formHeight = 700;
    c.style = "Silver";
    c.listAlignedTop = false;
    c.viewLength = 240;
    ASSERT_TRUE(f.writeCloseState(c));
    mirelo::setClock(nullptr);
    // Keys already in the file keep their place and values, Mine included, and new System keys are
    // appended after them. SYSCONTROL gets Language=2 because the language is not Chinese, and
    // listAlignedTop false is stored as alLeft.
    EXPECT_EQ(fileBytes(), QByteArray("[System]\r\nDeviceType1=4\r\nMine=keep\r\n"
                                      "LastRunTime=2009-03-01 09:15:02\r\n"
                                      "Language=English\r\nFormWidth=1000\r\nFormHeight=700\r\n"
                                      "Style=Silver\r\nViewAlign=alLeft\r\nViewLength=240\r\n"
                                      "[SYSCONTROL]\r\nDelayTime=300\r\nLanguage=2\r\n"));

    // Case does not matter for the SYSCONTROL code, so lowercase chinese still gives 1. System
    // keeps the text as given, and read returns that text.
    c.language = "chinese";
    c.listAlignedTop = true;
    ASSERT_TRUE(f.writeCloseState(c));
    EXPECT_EQ(f.profile().readString("SYSCONTROL", "Language"), "1");
    EXPECT_EQ(f.profile().readString("System", "ViewAlign"), "alTop");
    EXPECT_EQ(f.read().language, "chinese");
}

// The file does not exist yet. Each writer adds only its own keys, so three separate calls build
// one SYSCONTROL section in call order.
TEST_F(SettingsFileTest, DialogWritesRoundTrip) {
    SettingsFile f(dir);
    Settings s;
    s.comRespTimeout = 4;
    s.netRespTimeout = 15;
    s.autoDisconnect = true;
    s.enableTTS = false;
    s.autoDelRec = true;
    ASSERT_TRUE(f.writeBaseSettings(s));
    ASSERT_TRUE(f.writeAdminPwd("xyz"));
    ASSERT_TRUE(f.writeDbConnection("Driver=QSQLITE;Database=/tmp/other.db"));
    EXPECT_EQ(fileBytes(), QByteArray("[SYSCONTROL]\r\nCOM_RespTimeout=4\r\nNET_RespTimeout=15\r\n"
                                      "AutoDisconnect=1\r\nEnableTTS=0\r\nAutoDelRec=1\r\n"
                                      "AdminPwd=xyz\r\n"
                                      "DBConnection=Driver=QSQLITE;Database=/tmp/other.db\r\n"));
    const Settings r = f.read();
    EXPECT_EQ(r.comRespTimeout, 4);
    EXPECT_EQ(r.netRespTimeout, 15);
    EXPECT_TRUE(r.autoDisconnect);
    EXPECT_TRUE(r.autoDelRec);
}

#ifndef Q_OS_WIN
// The file holds the administrator password: whichever write creates it makes it private to its
// owner; a file that exists keeps the permissions it has.
TEST_F(SettingsFileTest, CreatedReadableByItsOwnerOnly) {
    // Group and other bits, for reading or writing; a newly created file must have none of them.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    SettingsFile f(dir);
    // An empty CloseState is enough to create the file.
    ASSERT_TRUE(f.writeCloseState({}));
    const QFileDevice::Permissions made = QFile::permissions(path);
    EXPECT_TRUE(made & QFileDevice::ReadOwner);
    EXPECT_FALSE(made & others);

    // The test recreates the file itself with wider permissions and then writes through
    // SettingsFile; the write must keep ReadOther.
    QFile::remove(path);
    writeFile("[System]\r\n");
    ASSERT_TRUE(
        QFile::setPermissions(path, made | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(f.writeDbConnection("Driver=QSQLITE;Database=/tmp/x.db"));
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOther);
}
#endif

TEST(BaseDialogTimeouts, InputRules) {
    struct Case {
        const char* text;
        int com;
        int net;
    };
    // The dialog rules differ from the stored clamps. Negatives and 0 give 1 for both timeouts. 6
    // stays 6 for NET but becomes 5 for COM. Empty or non-numeric text gives 2 and 5.
    const Case cases[] = {{"", 2, 5},  {"0", 1, 1},   {"-3", 1, 1},  {"3", 3, 3},   {"5", 5, 5},
                          {"6", 5, 6}, {"20", 5, 20}, {"21", 5, 20}, {"99", 5, 20}, {"abc", 2, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(baseDialogComTimeout(c.text), c.com) << c.text;
        EXPECT_EQ(baseDialogNetTimeout(c.text), c.net) << c.text;
    }
}

TEST(StoredTimeoutClamps, TakenAsUnsigned) {
    // INT_MIN taken as unsigned lies above the COM limit, so it clamps to 5 rather than 1; -1
    // likewise gives NET its top value 20.
    EXPECT_EQ(clampComTimeout(0), 1);
    EXPECT_EQ(clampComTimeout(INT_MIN), 5);
    EXPECT_EQ(clampNetTimeout(-1), 20);
    EXPECT_EQ(clampNetTimeout(7), 7);
    // The code is 1 only for Chinese in any letter case; anything else, empty included, gives 2.
    EXPECT_EQ(sysControlLanguage("CHINESE"), "1");
    EXPECT_EQ(sysControlLanguage("English"), "2");
    EXPECT_EQ(sysControlLanguage(""), "2");
}

} // namespace
