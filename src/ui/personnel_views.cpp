/*
 * Turns the department and rights trees into Qt standard item models and supplies the widgets
 * built on them. fillDeptModel walks each root depth-first, so the model mirrors the tree's parent
 * and child shape; it stores each node's index and Deptid in item roles that findDeptItem and
 * DeptTreeCombo::selectDept later search with match. fillRightsModel builds a two-level model of
 * groups and their children, and syncRightsStates copies the node states into the check boxes;
 * callers run the sync again after changing the tree. CheckClickDelegate hands check-box clicks to
 * a callback and leaves the item unchanged. CheckedDateEdit pairs a check box with a date editor
 * that is enabled only while the box is checked.
 */
#include "ui/personnel_views.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

namespace mirelo::ui {

// Any image value other than 1, not only 0, gets the plain folder icon.
QIcon deptIcon(int image) {
    // Image 1: a top-level department; image 0: any other.
    return QApplication::style()->standardIcon(image == 1 ? QStyle::SP_DirHomeIcon
                                                          : QStyle::SP_DirIcon);
}

// Items are read-only; the node index and the Deptid go into the two roles that findDeptItem and
// selectDept match on.
QStandardItem* makeDeptItem(const personnel::DeptTree& tree, int node) {
    const personnel::DeptTree::Node& n = tree.node(node);
    auto* item = new QStandardItem(deptIcon(n.image), n.name);
    item->setEditable(false);
    item->setData(node, DeptNodeRole);
    item->setData(n.deptId, DeptIdRole);
    return item;
}

void fillDeptModel(QStandardItemModel* model, const personnel::DeptTree& tree) {
    model->clear();
    // The std::function lets the lambda call itself. A null parent means a top-level item.
    // Example: roots {0}, where node 0 has children {1, 2}, gives one model row with two child
    // rows, in the tree's order.
    std::function<void(QStandardItem*, int)> add = [&](QStandardItem* parent, int node) {
        QStandardItem* item = makeDeptItem(tree, node);
        if (parent)
            parent->appendRow(item);
        else
            model->appendRow(item);
        for (int c : tree.node(node).children)
            add(item, c);
    };
    // The roots and children are added in the order the tree lists them; this is the flat order
    // that selectDept's fallback "first node" refers to.
    for (int r : tree.roots())
        add(nullptr, r);
}

// The search starts at the first top-level item, descends into children and stops at the first
// hit.
QStandardItem* findDeptItem(QStandardItemModel* model, int node) {
    const QModelIndexList hits =
        model->match(model->index(0, 0), DeptNodeRole, node, 1,
                     Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    return hits.isEmpty() ? nullptr : model->itemFromIndex(hits.first());
}

// Node indices 0 to kGroups-1 are taken as the group nodes. Only their direct children are added,
// so the model is always two levels deep.
void fillRightsModel(QStandardItemModel* model, const personnel::RightsTree& tree) {
    model->clear();
    for (int g = 0; g < personnel::RightsTree::kGroups; ++g) {
        auto* group = new QStandardItem(tree.node(g).text);
        group->setEditable(false);
        group->setData(g, RightsNodeRole);
        for (int c : tree.node(g).children) {
            auto* item = new QStandardItem(tree.node(c).text);
            item->setEditable(false);
            item->setData(c, RightsNodeRole);
            group->appendRow(item);
        }
        model->appendRow(group);
    }
    // The check states are set only after the whole model exists, in one pass over every item.
    syncRightsStates(model, tree);
}

void syncRightsStates(QStandardItemModel* model, const personnel::RightsTree& tree) {
    std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex idx = model->index(r, 0, parent);
            const int node = idx.data(RightsNodeRole).toInt();
            // Only Ticked shows as checked; any other node state shows as an empty box.
            const Qt::CheckState s = tree.node(node).state == personnel::RightsTree::Ticked
                                         ? Qt::Checked
                                         : Qt::Unchecked;
            if (idx.data(Qt::CheckStateRole) != QVariant(int(s)))
                model->setData(idx, int(s), Qt::CheckStateRole);
            visit(idx);
        }
    };
    visit(QModelIndex());
}

// A left-button release or double click inside the check indicator is consumed, so the base class
// never toggles the item; only the release reports it. Presses, other buttons and clicks elsewhere
// go to the base class.
bool CheckClickDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease ||
        event->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(event);
        QStyleOptionViewItem opt(option);
        // The option is filled from the index so the style measures an item that has a check
        // indicator; without this the rectangle would not match the drawn box.
        initStyleOption(&opt, index);
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        if (me->button() == Qt::LeftButton && check.contains(me->position().toPoint())) {
            // A double click on the box would otherwise toggle it twice.
            if (event->type() == QEvent::MouseButtonRelease && onCheckClicked)
                onCheckClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- department picker ----

DeptTreeCombo::DeptTreeCombo(QWidget* parent) : QComboBox(parent) {
    // The model and the view are children of the combo box, which owns and deletes them.
    m_model = new QStandardItemModel(this);
    m_view = new QTreeView(this);
    m_view->setHeaderHidden(true);
    m_view->setItemsExpandable(true);
    m_view->setRootIsDecorated(true);
    setModel(m_model);
    setView(m_view);
}

void DeptTreeCombo::setTree(const personnel::DeptTree& tree) {
    fillDeptModel(m_model, tree);
    // Resets the root to the top and leaves nothing selected, so currentDeptId reads 0 until
    // selectDept is called.
    setRootModelIndex(QModelIndex());
    setCurrentIndex(-1);
}

void DeptTreeCombo::selectIndex(const QModelIndex& index) {
    // The combo box selects within its root; go down to the item's parent, choose it, and
    // come back so the drop-down shows the whole tree again.
    setRootModelIndex(index.parent());
    // Example: for an item in row 2 under department P, the root becomes P, row 2 is chosen, and
    // then the root is reset to the top.
    setCurrentIndex(index.row());
    setRootModelIndex(QModelIndex());
    // Marks the item in the tree view so the drop-down opens on it.
    m_view->setCurrentIndex(index);
}

void DeptTreeCombo::selectDept(int deptId) {
    const QModelIndexList hits = m_model->match(m_model->index(0, 0), DeptIdRole, deptId, 1,
                                                Qt::MatchExactly | Qt::MatchRecursive);
    // Without a match, the first top-level item is chosen; with an empty model, nothing is chosen.
    if (!hits.isEmpty())
        selectIndex(hits.first());
    else if (m_model->rowCount() > 0)
        selectIndex(m_model->index(0, 0));
}

int DeptTreeCombo::currentDeptId() const {
    return currentData(DeptIdRole).toInt();
}

void DeptTreeCombo::showPopup() {
    // Expanded on every opening, so nested departments are visible without clicking.
    m_view->expandAll();
    QComboBox::showPopup();
}

void DeptTreeCombo::hidePopup() {
    QComboBox::hidePopup();
}

// ---- date with check box ----

CheckedDateEdit::CheckedDateEdit(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_check = new QCheckBox(this);
    m_edit = new QDateEdit(this);
    m_edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_edit->setCalendarPopup(true);
    m_edit->setDate(QDate::currentDate());
    // Disabled at first to match the unchecked box; the toggled connection keeps the two in step.
    m_edit->setEnabled(false);
    row->addWidget(m_check);
    row->addWidget(m_edit, 1);
    connect(m_check, &QCheckBox::toggled, m_edit, &QWidget::setEnabled);
    // Focus given to the widget goes to the date editor.
    setFocusProxy(m_edit);
}

bool CheckedDateEdit::isChecked() const {
    return m_check->isChecked();
}
void CheckedDateEdit::setChecked(bool on) {
    m_check->setChecked(on);
}
QDate CheckedDateEdit::date() const {
    return m_edit->date();
}
void CheckedDateEdit::setDate(const QDate& d) {
    m_edit->setDate(d);
}

} // namespace mirelo::ui
