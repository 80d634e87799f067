#pragma once
#include "ui/held_link.h"

#include <QObject>
#include <functional>

class QAction;
class QDialog;
class QListView;

namespace mirelo::ui {

class TFrmMain;

// The terminal list menu's dialogs that talk to the selected terminal: network parameters
// (S_Setlan), terminal information (S_UnitInfo) and messages (S_Message). Each reads the
// terminal through the worker first and opens its dialog only when that succeeded.
class TerminalLinkDialogs : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QListView* terminalList = nullptr; // its selection is the terminal
        QAction* setlan = nullptr;
        QAction* unitInfo = nullptr;
        QAction* message = nullptr;
    };
    TerminalLinkDialogs(TFrmMain& window, const Widgets& widgets, QObject* parent = nullptr);

public slots:
    void S_SetlanClick();
    void S_UnitInfoClick();
    void S_MessageClick();

private:
    int selectedRow() const;
    // Opens the selected terminal with `step` and, when that succeeded, shows the dialog `make`
    // builds on the held link; a failed open lets the link go.
    void openOnHeldLink(HeldLink::OpenStep step, std::function<QDialog*(HeldLink*)> make);

    TFrmMain& m_window;
    Widgets m_ui;
    bool m_opening = false; // a dialog's first job is on its way
};

} // namespace mirelo::ui
