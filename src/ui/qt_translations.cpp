/*
 * Finds Qt's own qtbase translation for the current language and installs it, keeping at most one
 * such translator through a file-scope pointer. installQtTranslations first removes and deletes
 * the one installed before, so a call after a language change replaces it instead of stacking a
 * second translator.
 */
#include "ui/qt_translations.h"

#include "store/app_dir.h"
#include "store/language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace mirelo::ui {

namespace {

// The translator now installed, or null; it is parented to the application object but deleted here
// when replaced.
QTranslator* g_installed = nullptr;

} // namespace

QString findQtTranslation(const QString& locale) {
    const QString file = QStringLiteral("qtbase_") + locale + QStringLiteral(".qm");
    const QString dirs[] = {store::appDir() + QStringLiteral("translations"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                            QStringLiteral("/usr/share/qt6/translations")};
    for (const QString& d : dirs) {
        const QFileInfo fi(d + u'/' + file);
        if (fi.isFile())
            return fi.absoluteFilePath();
    }
    return {};
}

QString installQtTranslations() {
    if (!QCoreApplication::instance())
        return {};
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
        g_installed = nullptr;
    }
    const QString locale = store::qtTranslationLocale();
    if (locale.isEmpty())
        return {};
    const QString path = findQtTranslation(locale);
    auto* t = new QTranslator(QCoreApplication::instance());
    // A missing file or a failed load deletes the new translator, leaving g_installed null.
    if (path.isEmpty() || !t->load(path)) {
        delete t;
        return {};
    }
    QCoreApplication::installTranslator(t);
    g_installed = t;
    return locale;
}

} // namespace mirelo::ui
