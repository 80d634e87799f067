/*
 * Opens the dialogs that talk to the terminal selected in the list, from the three menu actions.
 * The network parameters path reads the settings block on the worker and builds TFrmNetinfo from
 * it; the unit info and message paths open a HeldLink with their own step and build the dialog on
 * that link. m_opening blocks a second request while one is pending and is cleared when the first
 * job completes, whatever its outcome. Every dialog is opened with open() and deletes itself on
 * close.
 */
#include "ui/terminal_link_dialogs.h"

#include "ops/operation_worker.h"
#include "ops/terminal_dialogs.h"
#include "ops/terminal_list.h"
#include "ui/held_link.h"
#include "ui/main_window.h"
#include "ui/message_dialog.h"
#include "ui/netinfo_dialog.h"
#include "ui/unit_info_dialog.h"
#include "ui/window_job.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <memory>
#include <utility>

namespace mirelo::ui {

TerminalLinkDialogs::TerminalLinkDialogs(TFrmMain& window, const Widgets& widgets, QObject* parent)
    : QObject(parent), m_window(window), m_ui(widgets) {
    // Actions left null in Widgets are simply not connected.
    if (m_ui.setlan)
        connect(m_ui.setlan, &QAction::triggered, this, &TerminalLinkDialogs::S_SetlanClick);
    if (m_ui.unitInfo)
        connect(m_ui.unitInfo, &QAction::triggered, this, &TerminalLinkDialogs::S_UnitInfoClick);
    if (m_ui.message)
        connect(m_ui.message, &QAction::triggered, this, &TerminalLinkDialogs::S_MessageClick);
}

// Gives -1 without a view or a selection, and when the selected row lies beyond the terminal
// list's row count.
int TerminalLinkDialogs::selectedRow() const {
    const QListView* view = m_ui.terminalList;
    if (!view || !view->selectionModel())
        return -1;
    const QModelIndexList sel = view->selectionModel()->selectedIndexes();
    if (sel.isEmpty() || sel.first().row() >= m_window.terminalList().rowCount())
        return -1;
    return sel.first().row();
}

void TerminalLinkDialogs::S_SetlanClick() {
    const int row = selectedRow();
    if (row < 0 || m_opening)
        return;
    m_opening = true;
    // The terminal is copied by value into the job, so later changes to the list do not affect the
    // read.
    ops::HeldTerminal t{row, m_window.terminalList().item(row)};
    struct Read {
        ops::HeldOutcome outcome = ops::HeldOutcome::Failed;
        QByteArray block;
    };
    auto read = std::make_shared<Read>();
    postJob(
        m_window.worker(), this,
        [t, read](ops::OperationContext& ctx) mutable {
            read->outcome = ops::readNetworkSettings(ctx, t, read->block);
        },
        [this, t, read](const QString&) {
            m_opening = false;
            // Any outcome other than Done opens nothing; the failure text passed in is not shown
            // here.
            if (read->outcome != ops::HeldOutcome::Done)
                return;
            auto* dlg = new TFrmNetinfo(m_window.worker(), m_window.prompter(),
                                        m_window.terminalList(), t, read->block, &m_window);
            // The dialog deletes itself on close, and open() returns at once.
            dlg->setAttribute(Qt::WA_DeleteOnClose);
            dlg->open();
        });
}

void TerminalLinkDialogs::S_UnitInfoClick() {
    openOnHeldLink(ops::openHeldTerminal, [this](HeldLink* link) {
        return new TFrmUnitInfo(link, m_window.prompter(), m_window.state().settings.deviceType1,
                                &m_window);
    });
}

void TerminalLinkDialogs::S_MessageClick() {
    openOnHeldLink(ops::openForMessages, [this](HeldLink* link) {
        return new TFrmMessage(link, m_window.worker(), m_window.prompter(), &m_window);
    });
}

void TerminalLinkDialogs::openOnHeldLink(HeldLink::OpenStep step,
                                         std::function<QDialog*(HeldLink*)> make) {
    const int row = selectedRow();
    if (row < 0 || m_opening)
        return;
    m_opening = true;
    // The link is parented to this object; a failed open releases it with deleteLater.
    auto* link = new HeldLink(m_window.worker(),
                              ops::HeldTerminal{row, m_window.terminalList().item(row)}, this);
    link->open(std::move(step), [this, link, make = std::move(make)](ops::HeldOutcome o) {
        m_opening = false;
        if (o != ops::HeldOutcome::Done) {
            link->deleteLater();
            return;
        }
        QDialog* dlg = make(link);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->open();
    });
}

} // namespace mirelo::ui
