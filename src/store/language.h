#pragma once
#include "store/texts.h"

#include <QString>
#include <QStringList>

namespace mirelo::store {

// Process-wide language state. The language switch sets it; every thread may read it.
// Texts stay Unicode throughout; the language's code page (PageCode) is kept for exports and
// for reading language files saved without a byte-order mark.

// The UI font of the language (LanguageOptions FontName, FontSize, FontCharSet).
struct TFontSet {
    QString name = QStringLiteral("宋体");
    int size = 9;
    int charSet = 1; // Windows character set; 1 = the default one
};

// The main window's design caption, the version suffix the caption always carries, and the
// application title the program starts with.
inline const QString kDesignCaption = QString::fromUtf8(texts::FrmMain::FrmMain_Caption.def);
inline const QString kVersionSuffix = QStringLiteral(" V2.8.3");
inline const QString kStartTitle = QStringLiteral("Mirelo 管理软件");
inline const QString kDefaultInfoCaption = QString::fromUtf8(texts::MsgCaption1.def);
inline const QString kDefaultConfirmCaption = QString::fromUtf8(texts::MsgCaption2.def);

struct LanguageState {
    QString language; // the selected entry of the language list; empty: no language file
    int codePage = 0; // LangCodePage
    TFontSet font;
    QString infoCaption = kDefaultInfoCaption;
    QString confirmCaption = kDefaultConfirmCaption;
};

LanguageState languageState();
QString currentLanguage();
int LangCodePage();
TFontSet fontSet();
QString InfoCaption();
QString ConfirmCaption();

// AppDir + name + ".ind"; when AppDir has no such file but the shipped folder has, that one.
QString languageFilePath(const QString& name);

// Where the program's own language files were installed: the installed data folder
// (installedDataDir()), else the executable's folder (or the folder set for tests). An installed
// program keeps its data in a per-user AppDir, which starts without any language file; the shipped
// ones still count then. Empty: none.
QString shippedLanguageDir();
void setShippedLanguageDir(const QString& dir);

// The language names: every "*.ind" file in AppDir and in the shipped folder, without its
// extension, each name once (AppDir's spelling first), sorted by name (case-insensitive, as a
// Windows directory search returns them).
QStringList ListLanguages();

// The entry to select at start: the first exactly equal to `stored`, else 0; -1 for an empty
// list (then applyBuiltInLanguage()).
int startupLanguageIndex(const QStringList& languages, const QString& stored);

// The non-widget part of the language switch (C_LanguageChange): makes `name` the current
// language, resets the code page to 0, reads PageCode, then FontName, FontSize and FontCharSet.
// A value that is not a whole number stops the switch there (what was set before stays) and
// is reported in `error`; the window then applies nothing. On success the window applies
// `font` and then the language (ApplyLangToMainForm).
struct LanguageSwitch {
    bool ok = true;
    QString error;
    TFontSet font;
};
LanguageSwitch switchLanguage(const QString& name);

// The caption rule of the main window: caption = lookup of FrmMain.Caption (default: the design
// caption) + " V2.8.3"; title = the same lookup with that caption as default. Switching any
// number of times never stacks the suffix.
struct MainCaptions {
    QString windowCaption;
    QString applicationTitle;
};
MainCaptions readMainCaptions();

// InfoCaption and ConfirmCaption from Message/MsgCaption1 and MsgCaption2; returns them.
LanguageState readMessageCaptions();

// No language file: built-in font, code page 0, default captions; returns the captions the
// window takes (design caption + suffix for both).
MainCaptions applyBuiltInLanguage();

// The Qt translation locale for the standard dialogs' buttons: LanguageOptions/QtLocale when
// the file has it, else "zh_CN" for code pages 936/54936 or a language named Chinese, "zh_TW"
// for 950; empty for none (English texts built into Qt).
QString qtTranslationLocale();

// The line-break rule of the lookup: each "\r\n" escape (four characters) becomes CR LF, except
// that escapes before the first non-empty piece produce nothing.
QString expandLangEscapes(const QString& text);

// Back to the state before any switch (tests).
void resetLanguageState();

} // namespace mirelo::store
