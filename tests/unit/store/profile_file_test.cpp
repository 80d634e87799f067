/*
 * Tests ProfileFile, a reader and writer of INI-style files. Lookups by section and key ignore
 * case, trim and unquote values, fall back to a default, and parse integers and booleans. Writes
 * rewrite the file while keeping every byte outside the changed lines, add missing keys or
 * sections in place, keep each value on one line and refuse names that cannot be stored. The tests
 * write raw bytes with writeAll, act through ProfileFile and read the file back with readAll. One
 * object sees edits made after it was built, and the file's encoding, whether UTF-16LE with a mark
 * or a code page, is kept.
 */
#include "store/profile_file.h"
#include "store/text_codec.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

#include <climits>

using mirelo::store::ProfileFile;
using mirelo::store::TextCodec;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    // EXPECT is used because a function returning a value cannot use ASSERT; a failed open then
    // yields empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate makes each write replace the whole file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Writes code units low byte first, after an FF FE mark unless bom is false.
QByteArray utf16le(const QString& s, bool bom = true) {
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

class ProfileFileTest : public ::testing::Test {
protected:
    QString path = mirelo::testing::makeTempDir() + "test.ini";
};

TEST_F(ProfileFileTest, MissingFileSectionOrKeyGivesDefault) {
    // Built before the file exists, yet the later reads see the file written afterwards.
    ProfileFile f(path);
    EXPECT_EQ(f.readString("S", "K", "def"), "def");
    EXPECT_EQ(f.readInt("S", "K", 7), 7);
    writeAll(path, "[Other]\r\nK=1\r\n[S]\r\nX=2\r\n");
    // K exists only in another section, and S has no K, so the default comes back.
    EXPECT_EQ(f.readString("S", "K", "def"), "def");
    EXPECT_EQ(f.readString("Nope", "X", "def"), "def");
}

TEST_F(ProfileFileTest, NamesIgnoreCaseValuesAreTrimmedAndUnquoted) {
    // Covers lines before the first section, blanks around names and values, quotes, a comment
    // line, an empty value, a repeated key and a repeated section.
    writeAll(path, "K=outside\r\n"
                   " [ System ] \r\n"
                   "  Style  =  Black  \r\n"
                   "Quoted=\"a b \"\r\n"
                   "Half=\"abc\r\n"
                   "; Style=comment\r\n"
                   "Empty=\r\n"
                   "Style=second\r\n"
                   "[system]\r\n"
                   "Later=x\r\n");
    ProfileFile f(path);
    // The first Style wins; the later Style=second in the same section is ignored.
    EXPECT_EQ(f.readString("SYSTEM", "style"), "Black");
    EXPECT_EQ(f.readString("System", "Quoted"), "a b ");
    // An opening quote with no closing one stays part of the value.
    EXPECT_EQ(f.readString("System", "Half"), "\"abc");
    // An empty value is returned as empty, not replaced by the default.
    EXPECT_EQ(f.readString("System", "Empty", "def"), "");
    // Only the first section of a name counts, and nothing before the first section.
    EXPECT_EQ(f.readString("System", "Later", "def"), "def");
    EXPECT_EQ(f.readString("", "K", "def"), "def");
    EXPECT_EQ(f.sections(), QStringList({"System"}));
    // Keys come in file order with their written spelling: the repeated Style appears once and the
    // comment line not at all.
    EXPECT_EQ(f.keys("system"), QStringList({"Style", "Quoted", "Half", "Empty"}));
}

TEST_F(ProfileFileTest, ValueIsCutAt511Characters) {
    writeAll(path, "[S]\nK=" + QByteArray(600, 'x') + "\n");
    // 600 characters go in and 511 come out.
    EXPECT_EQ(ProfileFile(path).readString("S", "K").size(), 511);
}

TEST_F(ProfileFileTest, IntegersAndBooleans) {
    struct Case {
        const char* text;
        int expected;
    };
    // Only a whole decimal number counts; anything else is the default.
    const Case cases[] = {{"12", 12},
                          {" -3", -3},
                          {"+4", 4},
                          {"12abc", 99},
                          {"1 2", 99},
                          {"abc", 99},
                          {"-", 99},
                          {"0x10", 99},
                          {"2147483647", INT_MAX},
                          {"-2147483648", INT_MIN},
                          {"2147483648", 99},
                          {"99999999999", 99},
                          {"-99999999999", 99}};
    QByteArray file = "[S]\r\n";
    for (int i = 0; i < int(std::size(cases)); ++i)
        file += "K" + QByteArray::number(i) + "=" + cases[i].text + "\r\n";
    file += "B1=1\r\nB0=0\r\nB2=2\r\nBx=yes\r\nBe=\r\n";
    writeAll(path, file);
    ProfileFile f(path);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(f.readInt("S", "K" + QString::number(i), 99), cases[i].expected) << cases[i].text;
    // Any whole number other than 0 reads as true, so 2 counts as true.
    EXPECT_TRUE(f.readBool("S", "B1", false));
    EXPECT_FALSE(f.readBool("S", "B0", true));
    EXPECT_TRUE(f.readBool("S", "B2", false));
    EXPECT_TRUE(f.readBool("S", "Bx", true));   // not a number: the default
    EXPECT_FALSE(f.readBool("S", "Be", false)); // empty: the default
}

TEST_F(ProfileFileTest, WriteChangesOneKeyAndKeepsEveryOtherByte) {
    const QByteArray before = "; settings\n"
                              "[System]\r\n"
                              "Style = Blue\r\n"
                              "Unknown=\tkeep  me \n"
                              "\r\n"
                              "[SYSCONTROL]\r\n"
                              "DelayTime=200\r\n"
                              "Tail=no line end";
    writeAll(path, before);
    ProfileFile f(path);
    ASSERT_TRUE(f.writeString("system", "STYLE", "Black"));
    // Only the changed line is rewritten, as Key=Value with CR LF, keeping the file's spelling
    // Style although STYLE was passed. LF-only lines, the tab and the comment stay byte for byte.
    EXPECT_EQ(readAll(path), QByteArray(before).replace("Style = Blue\r\n", "Style=Black\r\n"));

    // A new key goes after the section's last line, before the blank line that ends it.
    ASSERT_TRUE(f.writeInt("System", "FormWidth", 800));
    // A new key in the last section whose last line has no line end.
    ASSERT_TRUE(f.writeBool("SYSCONTROL", "EnableTTS", true));
    // A new section at the end.
    ASSERT_TRUE(f.writeString("New", "K", "v"));
    // The blank line before [SYSCONTROL] stays after FormWidth, and Tail gets a CR LF before
    // EnableTTS. The new section follows a blank line, and true is written as 1.
    EXPECT_EQ(readAll(path), QByteArray("; settings\n"
                                        "[System]\r\n"
                                        "Style=Black\r\n"
                                        "Unknown=\tkeep  me \n"
                                        "FormWidth=800\r\n"
                                        "\r\n"
                                        "[SYSCONTROL]\r\n"
                                        "DelayTime=200\r\n"
                                        "Tail=no line end\r\n"
                                        "EnableTTS=1\r\n"
                                        "\r\n"
                                        "[New]\r\n"
                                        "K=v\r\n"));
    // The untouched value still reads trimmed, with the tab and the trailing blank gone.
    EXPECT_EQ(f.readString("System", "Unknown"), "keep  me");
}

// Several keys of a section in one rewrite: the same lines as writing them one by one, and
// nothing at all when one name cannot be stored.
TEST_F(ProfileFileTest, WriteSeveralKeysOfASectionAtOnce) {
    writeAll(path, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ProfileFile f(path);
    // Section a matches [A], and key X updates x under its written spelling. z and the empty w are
    // added in the order given.
    ASSERT_TRUE(f.writeStrings("a", {{"X", "10"}, {"z", "3"}, {"w", ""}}));
    // A new section gets a blank line before it, and a CR LF inside a value becomes one space.
    ASSERT_TRUE(f.writeStrings("C", {{"k1", "v1"}, {"k2", "v\r\n2"}}));
    EXPECT_EQ(readAll(path), QByteArray("[A]\r\nx=10\r\nz=3\r\nw=\r\n\r\n[B]\r\ny=2\r\n"
                                        "\r\n[C]\r\nk1=v1\r\nk2=v 2\r\n"));
    const QByteArray before = readAll(path);
    // A key containing = fails the whole call, so even the valid ok pair is not written.
    EXPECT_FALSE(f.writeStrings("A", {{"ok", "1"}, {"bad=key", "2"}}));
    EXPECT_EQ(readAll(path), before);
}

TEST_F(ProfileFileTest, WriteCreatesFileAndKeepsValueOnOneLine) {
    ProfileFile f(path);
    // A CR LF and a lone LF each become one space, so the value cannot start a new key line.
    ASSERT_TRUE(f.writeString("SYSCONTROL", "DBConnection", "a\r\nInjected=1\nb"));
    // The file is created with no leading blank line.
    EXPECT_EQ(readAll(path), QByteArray("[SYSCONTROL]\r\nDBConnection=a Injected=1 b\r\n"));
    EXPECT_EQ(f.readString("SYSCONTROL", "Injected", "none"), "none");
    // Names containing = or ], and an empty section name, are refused with false.
    EXPECT_FALSE(f.writeString("S", "K=x", "v"));
    EXPECT_FALSE(f.writeString("S]", "K", "v"));
    EXPECT_FALSE(f.writeString("", "K", "v"));
}

TEST_F(ProfileFileTest, Utf16FileIsReadAndStaysUtf16WhenWritten) {
    const QString text = QString::fromUtf16(u"[FrmMain]\r\nS_AddC.Caption=增加终端\r\n"
                                            u"Other=保留\r\n");
    writeAll(path, utf16le(text));
    ProfileFile f(path);
    EXPECT_EQ(f.readString("frmmain", "S_AddC.Caption"), QString::fromUtf16(u"增加终端"));
    // After the rewrite the file keeps its UTF-16LE form with the mark.
    ASSERT_TRUE(f.writeString("FrmMain", "S_AddC.Caption", QString::fromUtf16(u"新")));
    EXPECT_EQ(readAll(path), utf16le(QString::fromUtf16(u"[FrmMain]\r\nS_AddC.Caption=新\r\n"
                                                        u"Other=保留\r\n")));
}

TEST_F(ProfileFileTest, NarrowFileInItsCodePage) {
    // An ANSI file in 936; a file saved as UTF-8 under the same code page also reads right.
    writeAll(path, "[S]\r\nName=" + TextCodec::encode(QString::fromUtf16(u"张三"), 936) +
                       "\r\nKeep=" + TextCodec::encode(QString::fromUtf16(u"李四"), 936) + "\r\n");
    // Reads and writes narrow text in code page 936.
    ProfileFile f(path, 936);
    EXPECT_EQ(f.readString("S", "Name"), QString::fromUtf16(u"张三"));
    ASSERT_TRUE(f.writeString("S", "Name", QString::fromUtf16(u"王五")));
    // The new value is encoded in the same page, and the untouched Keep line keeps its bytes.
    EXPECT_EQ(readAll(path), "[S]\r\nName=" + TextCodec::encode(QString::fromUtf16(u"王五"), 936) +
                                 "\r\nKeep=" + TextCodec::encode(QString::fromUtf16(u"李四"), 936) +
                                 "\r\n");

    // The same object reads the file after it is replaced with UTF-8 bytes, and the text still
    // decodes correctly although the page is 936.
    writeAll(path, QString::fromUtf16(u"[S]\nName=张三\n").toUtf8());
    EXPECT_EQ(f.readString("S", "Name"), QString::fromUtf16(u"张三"));
}

} // namespace
