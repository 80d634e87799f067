/*
 * Keeps the process-wide language state behind one mutex and answers texts and options from the
 * current language file. Every getter copies the whole state under the lock. switchLanguage stores
 * the name, then reads PageCode, FontName, FontSize and FontCharSet through ReadLangText.
 * ReadLangText locks the same mutex through languageState, so the lock is released around each
 * lookup. A language file is taken from AppDir first and from the shipped folder second;
 * setShippedLanguageDir can fix that folder.
 */
#include "store/language.h"

#include "store/app_dir.h"
#include "store/lang_text.h"
#include "store/profile_file.h"
#include "store/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace mirelo::store {

namespace {

QMutex g_mutex;
LanguageState g_state;
// This flag separates "set to empty" from "never set": once set, even an empty folder is returned,
// and shippedLanguageDir then reports none.
bool g_shippedDirSet = false;
QString g_shippedDir;

const QString kOptions = QStringLiteral("LanguageOptions");
// These are the four literal characters backslash, r, backslash, n, as written in a language file,
// not a real line break.
const QString kEscape = QStringLiteral("\\r\\n");
const QString kCrLf = QStringLiteral("\r\n");

// Whole decimal numbers only, as the options were always converted.
bool toWholeNumber(const QString& text, int* out) {
    bool ok = false;
    // "12" gives 12, while "1.5" or "0x10" fail and leave *out unchanged.
    const int v = text.toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

QString notANumber(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

} // namespace

LanguageState languageState() {
    QMutexLocker lock(&g_mutex);
    return g_state;
}

QString currentLanguage() {
    return languageState().language;
}
int LangCodePage() {
    return languageState().codePage;
}
TFontSet fontSet() {
    return languageState().font;
}
QString InfoCaption() {
    return languageState().infoCaption;
}
QString ConfirmCaption() {
    return languageState().confirmCaption;
}

void resetLanguageState() {
    QMutexLocker lock(&g_mutex);
    g_state = LanguageState();
}

QString shippedLanguageDir() {
    QMutexLocker lock(&g_mutex);
    if (g_shippedDirSet)
        return g_shippedDir;
    // installedDataDir and the executable's path are looked up without holding the mutex, and are
    // worked out again on every call rather than cached.
    lock.unlock();
    if (!QCoreApplication::instance())
        return {};
    if (const QString installed = installedDataDir(); !installed.isEmpty())
        return installed;
    return QDir::fromNativeSeparators(QCoreApplication::applicationDirPath()) + u'/';
}

void setShippedLanguageDir(const QString& dir) {
    QMutexLocker lock(&g_mutex);
    g_shippedDirSet = true;
    g_shippedDir = dir.isEmpty() || dir.endsWith(u'/') ? dir : dir + u'/';
}

QString languageFilePath(const QString& name) {
    const QString fileName = name + QStringLiteral(".ind");
    const QString own = appDir() + fileName;
    const QString shipped = shippedLanguageDir();
    // The own file wins whenever it exists. When neither file exists, the own path is still
    // returned, so reading it yields the defaults. Example: with English.ind only in the shipped
    // folder, the shipped path is returned.
    if (shipped.isEmpty() || QFileInfo::exists(own) || !QFileInfo::exists(shipped + fileName))
        return own;
    return shipped + fileName;
}

QStringList ListLanguages() {
    QStringList names;
    auto addFrom = [&names](const QString& folder) {
        if (folder.isEmpty())
            return;
        const QStringList files = QDir(folder).entryList(
            {QStringLiteral("*.ind")}, QDir::Files | QDir::Hidden | QDir::System | QDir::Readable,
            QDir::NoSort);
        for (const QString& f : files) {
            // This drops the four characters ".ind". A file named just ".ind" gives an empty name
            // and is skipped. A name differing only in case is kept once, with AppDir's spelling,
            // because AppDir is scanned first.
            const QString name = f.left(f.size() - 4);
            if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
    };
    addFrom(appDir());
    const QString shipped = shippedLanguageDir();
    // The QDir comparison keeps the same folder from being scanned twice.
    if (QDir(shipped) != QDir(appDir()))
        addFrom(shipped);
    // Directory order is arbitrary here; the order of a Windows directory search is by name.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Case-insensitive ties are broken case-sensitively so that the order is fixed, e.g.
        // "English" sorts before "english".
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

int startupLanguageIndex(const QStringList& languages, const QString& stored) {
    if (languages.isEmpty())
        return -1;
    const qsizetype i = languages.indexOf(stored);
    // indexOf is exact and case-sensitive here.
    return i < 0 ? 0 : int(i);
}

QString expandLangEscapes(const QString& text) {
    QString t = text;
    QString a;
    qsizetype at;
    // Example: "\r\nA\r\nB" first yields an empty piece, which adds nothing, then "A", and finally
    // leaves "B". The result is "A", CR LF, "B".
    while ((at = t.indexOf(kEscape)) >= 0) {
        const QString piece = t.left(at);
        a = a.isEmpty() ? piece : a + kCrLf + piece;
        t.remove(0, at + kEscape.size());
    }
    return a.isEmpty() ? t : a + kCrLf + t;
}

QString ReadLangText(const QString& section, const QString& key, const QString& def) {
    const LanguageState st = languageState();
    const int max = ProfileFile::kMaxValue;
    // The default is cut to the same limit as a value read from the file.
    QString value = def.left(max);
    if (!st.language.isEmpty()) {
        const ProfileFile file(languageFilePath(st.language), st.codePage);
        value = file.readString(section.left(max), key.left(max), value);
    }
    const QString a = expandLangEscapes(value);
    // When the expansion is empty, the full default is returned untruncated; a file value of
    // "\r\n" alone gives the default.
    return a.isEmpty() ? def : a;
}

QString text(const TextKey& t) {
    // Section and key are read as Latin-1; only the built-in text is read as UTF-8.
    return ReadLangText(QString::fromLatin1(t.section), QString::fromLatin1(t.key),
                        QString::fromUtf8(t.def));
}

LanguageSwitch switchLanguage(const QString& name) {
    {
        QMutexLocker lock(&g_mutex);
        g_state.language = name;
        // With the code page at 0, PageCode is read from the file in the system code page.
        g_state.codePage = 0; // PageCode itself is read in the system code page
    }
    LanguageSwitch result;
    int codePage = 0;
    const QString pageText =
        ReadLangText(kOptions, QStringLiteral("PageCode"), QStringLiteral("0"));
    if (!toWholeNumber(pageText, &codePage)) {
        result.ok = false;
        result.error = notANumber(pageText);
        return result;
    }
    QMutexLocker lock(&g_mutex);
    g_state.codePage = codePage;
    // The lock must be free before each ReadLangText, because the mutex is not recursive and that
    // call locks it again.
    lock.unlock();
    const QString fontName =
        ReadLangText(kOptions, QStringLiteral("FontName"), QStringLiteral("宋体"));
    lock.relock();
    g_state.font.name = fontName;
    lock.unlock();

    int size = 0;
    const QString sizeText =
        ReadLangText(kOptions, QStringLiteral("FontSize"), QStringLiteral("9"));
    if (!toWholeNumber(sizeText, &size)) {
        result.ok = false;
        result.error = notANumber(sizeText);
        return result;
    }
    lock.relock();
    g_state.font.size = size;
    lock.unlock();

    int charSet = 0;
    const QString csText =
        ReadLangText(kOptions, QStringLiteral("FontCharSet"), QStringLiteral("1"));
    if (!toWholeNumber(csText, &charSet)) {
        result.ok = false;
        result.error = notANumber(csText);
        return result;
    }
    lock.relock();
    // Example: 0x186 is stored as 0x86.
    g_state.font.charSet = charSet & 0xFF; // applied as one byte
    // The font is copied while still locked, so it holds all three values just set.
    result.font = g_state.font;
    return result;
}

MainCaptions readMainCaptions() {
    const TextKey& caption = texts::FrmMain::FrmMain_Caption;
    MainCaptions c;
    // The suffix is added to the looked-up text, never to the previous caption. Without the key,
    // the title is the caption with its suffix.
    c.windowCaption = text(caption) + kVersionSuffix;
    c.applicationTitle = ReadLangText(QString::fromLatin1(caption.section),
                                      QString::fromLatin1(caption.key), c.windowCaption);
    return c;
}

LanguageState readMessageCaptions() {
    const QString info = text(texts::MsgCaption1);
    const QString confirm = text(texts::MsgCaption2);
    QMutexLocker lock(&g_mutex);
    g_state.infoCaption = info;
    g_state.confirmCaption = confirm;
    // A copy of the whole state is returned while the lock is held.
    return g_state;
}

MainCaptions applyBuiltInLanguage() {
    {
        QMutexLocker lock(&g_mutex);
        g_state = LanguageState();
    }
    // No language file is read here; the captions and font come from the reset defaults.
    const QString caption = kDesignCaption + kVersionSuffix;
    return {caption, caption};
}

QString qtTranslationLocale() {
    const LanguageState st = languageState();
    // An explicit value is checked before the code page, and "none" turns translation off.
    const QString explicitLocale = ReadLangText(kOptions, QStringLiteral("QtLocale"), QString());
    if (!explicitLocale.isEmpty())
        return explicitLocale == QLatin1String("none") ? QString() : explicitLocale;
    if (st.codePage == 936 || st.codePage == 54936 ||
        st.language.toUpper() == QLatin1String("CHINESE"))
        return QStringLiteral("zh_CN");
    if (st.codePage == 950)
        return QStringLiteral("zh_TW");
    return {};
}

} // namespace mirelo::store
