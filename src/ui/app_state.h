#pragma once
#include "store/language.h"
#include "store/settings.h"

#include <QFont>
#include <QString>

namespace mirelo::ui {

// What the running program holds in memory besides the language state (store/language.h):
// the settings read at start-up, changed only by the base settings, password and database
// dialogs, and the decoded administrator password. The main window owns the one instance;
// jobs get copies of `settings`.
struct AppState {
    store::Settings settings;
    QString adminPassword;
};

// The language's font when the system has it, else the system's CJK-capable sans font, so that
// Chinese texts never show as boxes.
QFont uiFont(const store::TFontSet& fs);

// Makes the compiled-in icons available; the main window calls it, so do tests of single widgets.
void initUiResources();

// The application title (the taskbar text of the original program). Kept apart from Qt's
// display name, which some platforms append to every window caption.
QString applicationTitle();
void setApplicationTitle(const QString& title);

} // namespace mirelo::ui
