#pragma once
#include "ops/terminal_registry.h"

#include <QObject>
#include <functional>

class QAbstractButton;
class QListView;
class QTreeView;

namespace mirelo::ops {
class Prompter;
class TerminalList;
} // namespace mirelo::ops

namespace mirelo::store {
class DataModule;
}

namespace mirelo::ui {

class TFrmMain;
class TFrmNew;

// The terminal register in the main window: the buttons S_AddC, S_ModifyC and S_DelC, the
// group tree cxTreeView2 and the hint of the terminal list cxListView1, which the window hands
// it; the rules are ops::TerminalRegistry's. After every change of the register
// the window's QryRecStatus is reopened, so record reading sees the new record status.
class TerminalPanel : public QObject {
    Q_OBJECT
public:
    // The window's widgets the panel drives.
    struct Widgets {
        QListView* terminalList = nullptr;          // cxListView1
        QTreeView* groupTree = nullptr;             // cxTreeView2
        QAbstractButton* addTerminal = nullptr;     // S_AddC
        QAbstractButton* changeTerminal = nullptr;  // S_ModifyC
        QAbstractButton* deleteTerminals = nullptr; // S_DelC
    };

    TerminalPanel(TFrmMain& window, const Widgets& widgets);

    // Start-up: appends one item per registered terminal (the list is not cleared).
    void FillTerminalList();

    // Shows the terminal dialog modally; tests replace it to fill and press the dialog's
    // buttons without a modal loop.
    using DialogRunner = std::function<void(TFrmNew&)>;
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // The flat index of the selected group node (0 "所有组", 1 to 5 the groups); -1 for none.
    int selectedGroupNode() const;

public slots:
    void S_AddCClick();
    void S_ModifyCClick();
    void S_DelCClick();
    void cxTreeView2Click();
    void cxListView1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reopenRecStatus();

    TFrmMain& m_window;
    store::DataModule& m_dm;
    ops::Prompter& m_prompter;
    ops::TerminalList& m_list;
    QListView* m_view = nullptr;
    QTreeView* m_tree = nullptr;
    DialogRunner m_runDialog;
};

} // namespace mirelo::ui
