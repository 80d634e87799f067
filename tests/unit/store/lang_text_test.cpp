/*
 * Tests how translated texts come out of .ind language files. ReadLangText and the generated texts
 * look up a section and key in the current language and fall back to a default, with escaped line
 * breaks expanded as expandLangEscapes does. switchLanguage picks a file by name, reads its
 * LanguageOptions for code page, font and Qt locale, and reports success together with the font.
 * The caption helpers build the window and message captions from the current language. LangTest
 * points AppDir at a fresh temporary folder, resets the language state around each test, and
 * writes files as UTF-16LE with a byte-order mark unless it is given raw bytes.
 */
#include "store/app_dir.h"
#include "store/lang_text.h"
#include "store/language.h"
#include "store/profile_file.h"
#include "store/text_codec.h"
#include "store/texts.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>


using namespace mirelo::store;

namespace {

// Writes the byte-order mark FF FE and then each UTF-16 code unit low byte first, so A (0x0041)
// becomes 41 00.
QByteArray utf16le(const QString& s) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

class LangTest : public ::testing::Test {
protected:
    // Names are appended straight to this path, so it is taken to end with a separator.
    QString dir = mirelo::testing::makeTempDir();

    void SetUp() override {
        setAppDir(dir);
        setShippedLanguageDir({}); // only AppDir's files, unless a test says otherwise
        // Resetting clears any language a previous test selected, so each test starts with none.
        resetLanguageState();
    }
    void TearDown() override {
        // Clears the language and AppDir, so later tests start with neither of them set.
        resetLanguageState();
        setAppDir({});
    }
    void writeLang(const QString& name, const QByteArray& bytes) {
        QFile f(dir + name + ".ind");
        // On failure, ASSERT only leaves this helper; the calling test goes on and fails on its
        // later checks.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Takes the file's text as a UTF-16 literal and stores it as UTF-16LE with a byte-order mark.
    void writeLang(const QString& name, const char16_t* text) {
        writeLang(name, utf16le(QString::fromUtf16(text)));
    }
};

TEST(LangEscapes, LineBreakRule) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Each literal backslash-r backslash-n pair becomes CR LF, but pairs at the very start are
    // dropped, so an input made only of pairs gives empty text. A lone escaped r or n stays as
    // written.
    const Case cases[] = {
        {"a\\r\\nb", "a\r\nb"},
        {"a\\r\\n", "a\r\n"},
        {"\\r\\nb", "b"},
        {"a\\r\\n\\r\\nb", "a\r\n\r\nb"},
        {"\\r\\n\\r\\na\\r\\nb", "a\r\nb"},
        {"\\r\\n\\r\\n", ""},
        {"plain", "plain"},
        {"a\\rb\\n", "a\\rb\\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandLangEscapes(c.in), c.out) << c.in;
}

TEST_F(LangTest, LookupDefaultsAndEscapes) {
    writeLang("Chinese", u"[LanguageOptions]\r\nPageCode=936\r\n"
                         u"[Message]\r\nMsg40=尚未选择考勤机！\r\nEmpty=\r\nOnlyEsc=\\r\\n\r\n"
                         u"Two=第一行\\r\\n第二行\r\n");
    // No language selected: every lookup gives its default, escapes turned into line breaks.
    EXPECT_EQ(ReadLangText("Message", "Msg40", "dflt"), "dflt");
    EXPECT_EQ(ReadLangText("Resource", "ErrorPwd", "a\\r\\nb"), "a\r\nb");

    ASSERT_TRUE(switchLanguage("Chinese").ok);
    // Section and key match regardless of case.
    EXPECT_EQ(ReadLangText("message", "MSG40", "x"), QString::fromUtf16(u"尚未选择考勤机！"));
    EXPECT_EQ(ReadLangText("Message", "Two", "x"), QString::fromUtf16(u"第一行\r\n第二行"));
    // A missing key gives the default with its escapes expanded, unlike the empty values below.
    EXPECT_EQ(ReadLangText("Message", "Missing", "p\\r\\nq"), "p\r\nq");
    // Empty or escape-only values give the default exactly as passed.
    EXPECT_EQ(ReadLangText("Message", "Empty", "d\\r\\n"), "d\\r\\n");
    EXPECT_EQ(ReadLangText("Message", "OnlyEsc", "\\r\\n"), "\\r\\n");
    // An unknown section gives the default too.
    EXPECT_EQ(ReadLangText("Nope", "Msg40", "x"), "x");

    // Nothing is cached: an edit shows at the next lookup.
    writeLang("Chinese", u"[Message]\r\nMsg40=changed\r\n");
    EXPECT_EQ(ReadLangText("Message", "Msg40", "x"), "changed");
}

// A generated text: its built-in default without a language file, or where the file lacks it;
// the file's value otherwise. Escapes in either become line breaks.
TEST_F(LangTest, GeneratedTextsGiveTheFileOrTheBuiltInText) {
    namespace texts = mirelo::texts;
    // Each generated text carries its section and key. Here the member S_SyncTime_Caption stands
    // for the key S_SyncTime.Caption.
    EXPECT_STREQ(texts::Msg41.section, "Message");
    EXPECT_STREQ(texts::Msg41.key, "Msg41");
    EXPECT_STREQ(texts::Resource::AttFlag1.section, "Resource");
    EXPECT_STREQ(texts::FrmMain::S_SyncTime_Caption.key, "S_SyncTime.Caption");
    EXPECT_EQ(text(texts::Msg41), QString::fromUtf16(u"同步考勤机时间..."));
    EXPECT_EQ(text(texts::Resource::FileExist),
              QString::fromUtf16(u"此文件夹中已包含一个名为\" %s \"的文件,\r\n是否替换现有文件?"));

    // The file spells the key msg41 in lower case, and it still matches Msg41.
    writeLang("English", u"[Message]\r\nmsg41=Setting the clocks\\r\\nnow\r\n"
                         u"[FrmMain]\r\nS_SyncTime.Caption=Set clock\r\n");
    ASSERT_TRUE(switchLanguage("English").ok);
    EXPECT_EQ(text(texts::Msg41), "Setting the clocks\r\nnow");
    EXPECT_EQ(text(texts::FrmMain::S_SyncTime_Caption), "Set clock");
    // Msg43 is absent from the file, so the built-in text is used.
    EXPECT_EQ(text(texts::Msg43), QString::fromUtf16(u"同步考勤机完成"));
}

TEST_F(LangTest, AnsiFileInTheLanguagesCodePage) {
    // There is no byte-order mark, so the file is bytes in code page 936, and its values decode in
    // the page it declares.
    writeLang("Chinese", "[LanguageOptions]\r\nPageCode=936\r\nFontName=" +
                             TextCodec::encode(QString::fromUtf16(u"黑体"), 936) +
                             "\r\n[FrmMain]\r\nS_AddC.Caption=" +
                             TextCodec::encode(QString::fromUtf16(u"增加终端"), 936) + "\r\n");
    const LanguageSwitch sw = switchLanguage("Chinese");
    ASSERT_TRUE(sw.ok) << sw.error.toStdString();
    EXPECT_EQ(LangCodePage(), 936);
    EXPECT_EQ(sw.font.name, QString::fromUtf16(u"黑体"));
    EXPECT_EQ(ReadLangText("FrmMain", "S_AddC.Caption", "x"), QString::fromUtf16(u"增加终端"));
}

TEST_F(LangTest, SwitchReadsOptionsAndStopsAtABadNumber) {
    writeLang("Good", u"[LanguageOptions]\r\nPageCode=1252\r\nFontName=Tahoma\r\nFontSize=10\r\n"
                      u"FontCharSet=256\r\n");
    LanguageSwitch sw = switchLanguage("Good");
    ASSERT_TRUE(sw.ok);
    EXPECT_EQ(sw.font.name, "Tahoma");
    EXPECT_EQ(sw.font.size, 10);
    EXPECT_EQ(sw.font.charSet, 0); // applied as one byte

    // Options read before the bad FontSize stay applied: the page and font name change, and the
    // size keeps 10 from the previous switch. The language counts as selected even though ok is
    // false.
    writeLang("BadSize",
              u"[LanguageOptions]\r\nPageCode=936\r\nFontName=Other\r\nFontSize=9pt\r\n");
    sw = switchLanguage("BadSize");
    EXPECT_FALSE(sw.ok);
    EXPECT_TRUE(sw.error.contains("9pt"));
    EXPECT_EQ(LangCodePage(), 936);
    EXPECT_EQ(fontSet().name, "Other"); // read before the bad value
    EXPECT_EQ(fontSet().size, 10);      // kept from before
    EXPECT_EQ(currentLanguage(), "BadSize");

    writeLang("BadPage", u"[LanguageOptions]\r\nPageCode=abc\r\n");
    sw = switchLanguage("BadPage");
    EXPECT_FALSE(sw.ok);
    // A page that is not a number leaves the code page at 0.
    EXPECT_EQ(LangCodePage(), 0);

    // No options at all: the built-in ones.
    writeLang("Bare", u"[Message]\r\n");
    sw = switchLanguage("Bare");
    ASSERT_TRUE(sw.ok);
    // The built-in options: this font name, size 9, character set 1 and code page 0.
    EXPECT_EQ(sw.font.name, QString::fromUtf16(u"宋体"));
    EXPECT_EQ(sw.font.size, 9);
    EXPECT_EQ(sw.font.charSet, 1);
    EXPECT_EQ(LangCodePage(), 0);
}

TEST_F(LangTest, CaptionCarriesTheVersionOnceAfterSwitches) {
    writeLang("English", u"[FrmMain]\r\nFrmMain.Caption=Mirelo Console\r\n"
                         u"[Message]\r\nMsgCaption1=Information\r\nMsgCaption2=Please confirm\r\n");
    writeLang("Chinese", u"[Message]\r\n");
    ASSERT_TRUE(switchLanguage("English").ok);
    MainCaptions c = readMainCaptions();
    // The window caption is the file's caption followed by a version suffix, while the application
    // title is the caption alone.
    EXPECT_EQ(c.windowCaption, "Mirelo Console V2.8.3");
    EXPECT_EQ(c.applicationTitle, "Mirelo Console");
    const LanguageState st = readMessageCaptions();
    EXPECT_EQ(st.infoCaption, "Information");
    EXPECT_EQ(ConfirmCaption(), "Please confirm");

    ASSERT_TRUE(switchLanguage("Chinese").ok);
    c = readMainCaptions();
    // The Chinese file has no FrmMain caption, so the built-in caption is used and the title
    // equals the whole window caption.
    EXPECT_EQ(c.windowCaption, QString::fromUtf16(u"Mirelo 通讯软件 V2.8.3"));
    EXPECT_EQ(c.applicationTitle, c.windowCaption);
    readMessageCaptions();
    EXPECT_EQ(InfoCaption(), QString::fromUtf16(u"系统提示"));
    EXPECT_EQ(ConfirmCaption(), QString::fromUtf16(u"请确认..."));

    ASSERT_TRUE(switchLanguage("English").ok);
    // Switching back adds the suffix once, not on top of the previous caption.
    EXPECT_EQ(readMainCaptions().windowCaption, "Mirelo Console V2.8.3");

    // Returns to the built-in texts: no current language, with the built-in window and message
    // captions.
    const MainCaptions b = applyBuiltInLanguage();
    EXPECT_EQ(b.windowCaption, QString::fromUtf16(u"Mirelo 通讯软件 V2.8.3"));
    EXPECT_EQ(b.applicationTitle, b.windowCaption);
    EXPECT_EQ(currentLanguage(), "");
    EXPECT_EQ(InfoCaption(), QString::fromUtf16(u"系统提示"));
}

TEST_F(LangTest, ListAndStartupSelection) {
    // With no files the list is empty and the startup index is -1.
    EXPECT_TRUE(ListLanguages().isEmpty());
    EXPECT_EQ(startupLanguageIndex({}, "Chinese"), -1);
    writeLang("english", u"");
    writeLang("Chinese", u"");
    writeLang("Arabic", u"");
    // A folder named like a language file and a file with another extension are not listed.
    QDir(dir).mkdir("Folder.ind");
    QFile(dir + "notes.txt").open(QIODevice::WriteOnly);
    const QStringList list = ListLanguages();
    // Names lose the .ind extension and keep the case they were written with.
    EXPECT_EQ(list, QStringList({"Arabic", "Chinese", "english"}));
    EXPECT_EQ(startupLanguageIndex(list, "Chinese"), 1);
    // A name not found in a non-empty list gives index 0, the first entry.
    EXPECT_EQ(startupLanguageIndex(list, "English"), 0); // exact comparison
    EXPECT_EQ(startupLanguageIndex(list, "chinese"), 0);
}

// An installed program's AppDir is a per-user folder that starts empty; the language files
// installed beside the executable are offered too, and a file of the same name in AppDir wins.
TEST_F(LangTest, ShippedFilesCountWhenAppDirLacksThem) {
    const QString shipped = mirelo::testing::makeTempDir();
    setShippedLanguageDir(shipped);
    for (const char* name : {"English", "Chinese"}) {
        QFile f(shipped + name + ".ind");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(utf16le(QStringLiteral("[Message]\r\nMsgCaption1=shipped %1\r\n").arg(name)));
    }
    writeLang("chinese", u"[Message]\r\nMsgCaption1=own\r\n");
    writeLang("Deutsch", u"[Message]\r\nMsgCaption1=Hinweis\r\n");

    // The two folders merge ignoring case. AppDir's chinese hides the shipped Chinese, and the
    // order also ignores case, putting chinese before Deutsch.
    EXPECT_EQ(ListLanguages(), QStringList({"chinese", "Deutsch", "English"}));
    ASSERT_TRUE(switchLanguage("English").ok);
    // English exists only in the shipped folder, so its file is read from there.
    EXPECT_EQ(readMessageCaptions().infoCaption, "shipped English");
    ASSERT_TRUE(switchLanguage("chinese").ok);
    // AppDir's own file wins over the shipped file of the same name.
    EXPECT_EQ(readMessageCaptions().infoCaption, "own");
    ASSERT_TRUE(switchLanguage("Deutsch").ok);
    EXPECT_EQ(readMessageCaptions().infoCaption, "Hinweis");
    // Stops pointing at this test's temporary shipped folder.
    setShippedLanguageDir({});
}

TEST_F(LangTest, QtTranslationLocale) {
    writeLang("Chinese", u"[LanguageOptions]\r\nPageCode=936\r\n");
    writeLang("English", u"[LanguageOptions]\r\nPageCode=0\r\n");
    writeLang("Deutsch", u"[LanguageOptions]\r\nPageCode=1252\r\nQtLocale=de\r\n");
    // Only the locale is checked here, not ok. Page 936 maps to zh_CN and page 0 to no locale,
    // while a QtLocale option supplies the locale itself.
    switchLanguage("Chinese");
    EXPECT_EQ(qtTranslationLocale(), "zh_CN");
    switchLanguage("English");
    EXPECT_EQ(qtTranslationLocale(), "");
    switchLanguage("Deutsch");
    EXPECT_EQ(qtTranslationLocale(), "de");
}

// The shipped language files: UTF-16LE with a byte-order mark, CR LF, the same keys in both.
TEST(ShippedLanguages, BothFilesHoldTheSameKeys) {
    const QString langDir =
        mirelo::testing::shippedLangDir();
    ProfileFile zh(langDir + "/Chinese.ind");
    ProfileFile en(langDir + "/English.ind");
    QFile raw(langDir + "/Chinese.ind");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The shipped file must begin with the UTF-16LE byte-order mark.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Every UTF-16 line feed must end a CR LF pair, so the two counts match.
    EXPECT_EQ(bytes.count(QByteArray("\n\0", 2)), bytes.count(QByteArray("\r\0\n\0", 4)));
    EXPECT_EQ(zh.readInt("LanguageOptions", "PageCode", -1), 936);
    // Sections, and each section's keys, must match in the same order, and every English value
    // must be non-empty.
    EXPECT_EQ(zh.sections(), en.sections());
    for (const QString& s : zh.sections()) {
        EXPECT_EQ(zh.keys(s), en.keys(s)) << s.toStdString();
        for (const QString& k : zh.keys(s))
            EXPECT_FALSE(en.readString(s, k).isEmpty()) << k.toStdString();
    }
    EXPECT_EQ(zh.readString("Message", "MsgCaption1"), QString::fromUtf16(u"系统提示"));
    EXPECT_EQ(en.readString("Resource", "ExitSystem"), "Are you sure you want to exit?");
    // Blanks at the end survive the reader's trimming (written in quotes).
    EXPECT_EQ(en.readString("Message", "Msg65"), "Backing up employees: ");
}

} // namespace
