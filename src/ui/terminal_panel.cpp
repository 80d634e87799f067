/*
 * Connects the terminal panel's group tree, list view and add, change and delete buttons to the
 * data module and the shared terminal list. A tree click loads that group's terminals into the
 * list; a list click stores the selected terminal's hint lines as the view's tooltip, and the
 * event filter shows that hint wherever the pointer rests and counts clicks on empty space. Adding
 * and changing run TFrmNew through m_runDialog and then update the list from its result; deleting
 * removes the ticked registrations one by one. Any save that closed the dialog, and every deletion
 * run, reopens the record status query.
 */
#include "ui/terminal_panel.h"

#include "ops/batch_runner.h"
#include "ops/prompter.h"
#include "ops/terminal_list.h"
#include "store/data_module.h"
#include "ui/main_window.h"
#include "ui/terminal_dialog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QToolTip>
#include <QTreeView>

namespace mirelo::ui {

TerminalPanel::TerminalPanel(TFrmMain& window, const Widgets& widgets)
    : m_window(window), m_dm(window.dataModule()), m_prompter(window.prompter()),
      m_list(window.terminalList()), m_view(widgets.terminalList), m_tree(widgets.groupTree) {
    // The dialog runs through m_runDialog and its result is read right after, so anything put in
    // its place must return only once the dialog has finished; the default blocks in exec.
    m_runDialog = [](TFrmNew& dlg) { dlg.exec(); };

    // Buttons left null in Widgets are skipped.
    auto button = [&](QAbstractButton* b, void (TerminalPanel::*slot)()) {
        if (b)
            connect(b, &QAbstractButton::clicked, this, slot);
    };
    button(widgets.addTerminal, &TerminalPanel::S_AddCClick);
    button(widgets.changeTerminal, &TerminalPanel::S_ModifyCClick);
    button(widgets.deleteTerminals, &TerminalPanel::S_DelCClick);

    // A press on a node selects it (right presses too) before the click refills the list.
    if (m_tree)
        connect(m_tree, &QTreeView::clicked, this, &TerminalPanel::cxTreeView2Click);
    if (m_view) {
        // Clicks on the empty part of the list count too: they clear the hint.
        m_view->viewport()->installEventFilter(this);
        connect(m_view, &QListView::clicked, this, &TerminalPanel::cxListView1Click);
    }
}

bool TerminalPanel::eventFilter(QObject* watched, QEvent* event) {
    // The queued call runs after this release event has been handled, once the view has updated
    // its selection; false is still returned, so the view handles the release itself.
    if (m_view && watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            !m_view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
            // Let the view update its selection first.
            QMetaObject::invokeMethod(this, &TerminalPanel::cxListView1Click, Qt::QueuedConnection);
        } else if (event->type() == QEvent::ToolTip) {
            // The hint of the selected terminal, wherever the pointer rests on the list.
            const QString hint = m_view->toolTip();
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, m_view);
            // Returning true consumes the tooltip event, so the view shows no tooltip of its own.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TerminalPanel::reopenRecStatus() {
    // Reopens the query only when the data module is open.
    if (m_dm.isOpen())
        m_dm.reopenQryRecStatus();
}

void TerminalPanel::FillTerminalList() {
    ops::TerminalRegistry reg(m_dm.db());
    QString error;
    const QVector<ops::TerminalItem> items = reg.FillTerminalList(&error);
    // On an error nothing is appended; otherwise the items are added after those already in the
    // list.
    if (!error.isEmpty()) {
        m_prompter.information(error);
        return;
    }
    for (const ops::TerminalItem& it : items)
        m_list.appendItem(it);
}

// Row 0 at the top level maps to 0, a child at row r to r + 1 (the second child gives 2), and any
// other top-level row to -1.
int TerminalPanel::selectedGroupNode() const {
    if (!m_tree || !m_tree->selectionModel())
        return -1;
    const QModelIndexList sel = m_tree->selectionModel()->selectedIndexes();
    if (sel.isEmpty())
        return -1;
    const QModelIndex node = sel.first();
    // Flat order: the root, then its children.
    return node.parent().isValid() ? node.row() + 1 : (node.row() == 0 ? 0 : -1);
}

void TerminalPanel::cxTreeView2Click() {
    const int node = selectedGroupNode();
    if (node < 0)
        return;
    ops::TerminalRegistry reg(m_dm.db());
    QString error;
    QVector<ops::TerminalItem> items = reg.groupItems(node, &error);
    // On an error the list keeps its current items.
    if (!error.isEmpty()) {
        m_prompter.information(error);
        return;
    }
    m_list.setItems(std::move(items));
    // The list was replaced, so the hint is recomputed for whatever is selected now.
    cxListView1Click();
}

void TerminalPanel::cxListView1Click() {
    if (!m_view)
        return;
    const QModelIndexList sel =
        m_view->selectionModel() ? m_view->selectionModel()->selectedIndexes() : QModelIndexList();
    // No selection, or a selected row beyond the list, clears the hint.
    if (sel.isEmpty() || sel.first().row() >= m_list.rowCount()) {
        m_view->setToolTip(QString());
        return;
    }
    m_view->setToolTip(ops::terminalHintLines(m_list.item(sel.first().row())).join(u'\n'));
}

void TerminalPanel::S_AddCClick() {
    ops::TerminalRegistry reg(m_dm.db());
    TFrmNew dlg(reg, m_prompter, &m_window);
    dlg.setForAdding(reg.proposeNewTerminal());
    m_runDialog(dlg);
    // Only a stored row is appended, but the query is reopened for any save that closed the
    // dialog, a Failed one included.
    if (dlg.saved())
        m_list.appendItem(ops::addedItem(dlg.result().record));
    if (dlg.saveClosed())
        reopenRecStatus();
}

void TerminalPanel::S_ModifyCClick() {
    const QString blocked = ops::modifyBlockedText(m_list);
    if (!blocked.isEmpty()) {
        m_prompter.information(blocked);
        return;
    }
    // When modifyBlockedText returns empty, the first of the checked rows is the one changed.
    const int row = m_list.checkedRows().first();
    // The number is kept so the row can be found again after the dialog.
    const QString number = m_list.item(row).subItems.value(ops::SubNumber);

    ops::TerminalRegistry reg(m_dm.db());
    TFrmNew dlg(reg, m_prompter, &m_window);
    dlg.setForChanging(m_list.item(row));
    m_runDialog(dlg);
    if (dlg.saveClosed())
        reopenRecStatus();
    if (!dlg.saved())
        return;
    // The dialog was modal, but look the row up again rather than trust the index.
    int target = row;
    // If row 3 no longer holds number "12", every row is scanned and the last one holding "12"
    // wins; when none does, nothing is replaced.
    if (target >= m_list.rowCount() ||
        m_list.item(target).subItems.value(ops::SubNumber) != number) {
        target = -1;
        for (int r = 0; r < m_list.rowCount(); ++r)
            if (m_list.item(r).subItems.value(ops::SubNumber) == number)
                target = r;
    }
    if (target >= 0) {
        ops::TerminalItem item = m_list.item(target);
        ops::applyChangedRecord(item, dlg.result().record);
        m_list.replaceItem(target, item);
    }
}

void TerminalPanel::S_DelCClick() {
    if (ops::CountTickedTerminals(m_list) == 0) {
        m_prompter.information(ops::noTerminalTickedText());
        return;
    }
    // Ok is the default button in the confirmation.
    if (!m_prompter.confirm(ops::confirmationText(m_list.items()), ops::DefaultButton::Ok))
        return;

    ops::TerminalRegistry reg(m_dm.db());
    // From the last item to the first, so the rows still to visit keep their index.
    for (int row = m_list.rowCount() - 1; row >= 0; --row) {
        const ops::TerminalItem& it = m_list.item(row);
        // Unticked rows are left in place.
        if (!it.checked)
            continue;
        QString error;
        // A failed removal stops the loop: the rows already removed stay removed and the lower
        // rows are not visited.
        if (!reg.remove(it.subItems.value(ops::SubNumber), &error)) {
            // The row is still registered: keep its item and say why.
            m_prompter.information(error);
            break;
        }
        m_list.removeItem(row);
    }
    // Rows have been removed, so the hint is recomputed; the query is reopened even when the loop
    // stopped early.
    cxListView1Click();
    reopenRecStatus();
}

} // namespace mirelo::ui
