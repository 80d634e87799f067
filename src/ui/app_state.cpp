/*
 * Sets up process-wide UI pieces: it registers the compiled-in icons once, picks a language's font
 * with a CJK fallback found once per process, and keeps the application title as a dynamic
 * property of the application object.
 */
#include "ui/app_state.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QVariant>

// The icons are compiled into the static ui library; its resource initialiser must be called
// by name or the linker drops it. Q_INIT_RESOURCE only works outside a namespace.
static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace mirelo::ui {

void initUiResources() {
    // The static initialiser runs once per process, however often this is called.
    static const bool done = [] {
        initIconResources();
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QString cjkFallbackFamily() {
    // The first family in the list that is installed wins; the result is empty when none is
    // installed, and uiFont then keeps the default family.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* f : {"Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC",
                              "WenQuanYi Micro Hei", "Microsoft YaHei", "SimSun"}) {
            const QString name = QString::fromLatin1(f);
            if (families.contains(name))
                return name;
        }
        return QString();
    }();
    return family;
}

} // namespace

QFont uiFont(const store::TFontSet& fs) {
    QFont f = QFont();
    const QStringList families = QFontDatabase::families();
    if (!fs.name.isEmpty() && families.contains(fs.name)) {
        f.setFamilies({fs.name});
    } else {
        const QString cjk = cjkFallbackFamily();
        if (!cjk.isEmpty())
            f.setFamilies({cjk});
    }
    // A size of zero or below keeps the default point size.
    if (fs.size > 0)
        f.setPointSize(fs.size);
    return f;
}

QString applicationTitle() {
    // Without an application object the title reads as empty, and setting it does nothing.
    return QCoreApplication::instance()
               ? QCoreApplication::instance()->property("mireloTitle").toString()
               : QString();
}

void setApplicationTitle(const QString& title) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->setProperty("mireloTitle", title);
}

} // namespace mirelo::ui
