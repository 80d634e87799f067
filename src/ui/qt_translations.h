#pragma once
#include <QString>

namespace mirelo::ui {

// Qt's own translation (qtbase_<locale>.qm: the standard buttons of message boxes and file
// dialogs) for the current language, by store::qtTranslationLocale(). Replaces the one
// installed before; with no locale, or no file found, Qt's built-in English stays. Returns the
// locale installed, or an empty string.
QString installQtTranslations();

// Where the .qm files are looked for: AppDir/translations (portable use), Qt's translation
// folder, /usr/share/qt6/translations.
QString findQtTranslation(const QString& locale);

} // namespace mirelo::ui
