#pragma once
#include "personnel/dept_tree.h"
#include "personnel/rights.h"

#include <QComboBox>
#include <QDate>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QCheckBox;
class QDateEdit;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace mirelo::ui {

// Roles of the department items: the node index in the DeptTree and its Deptid.
constexpr int DeptNodeRole = Qt::UserRole + 1;
constexpr int DeptIdRole = Qt::UserRole + 2;
// Roles of the rights items: the node index in the RightsTree.
constexpr int RightsNodeRole = Qt::UserRole + 1;

// The department tree into a model, one item per node, with the node's picture.
void fillDeptModel(QStandardItemModel* model, const personnel::DeptTree& tree);
QStandardItem* makeDeptItem(const personnel::DeptTree& tree, int node);
QIcon deptIcon(int image);
// The item of a node; null when none.
QStandardItem* findDeptItem(QStandardItemModel* model, int node);

// The rights tree into a model; the check boxes follow the node states.
void fillRightsModel(QStandardItemModel* model, const personnel::RightsTree& tree);
void syncRightsStates(QStandardItemModel* model, const personnel::RightsTree& tree);

// Tells when the check box of an item is clicked (the state image of the original tree);
// the item itself is not changed by the click.
class CheckClickDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<void(const QModelIndex&)> onCheckClicked;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The department picker U_Dept: a combo box that drops down the department tree.
class DeptTreeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DeptTreeCombo(QWidget* parent = nullptr);
    void setTree(const personnel::DeptTree& tree);
    // The first node in flat order that carries `deptId`, else the first node.
    void selectDept(int deptId);
    int currentDeptId() const; // 0 when none

    void showPopup() override;
    void hidePopup() override;

private:
    void selectIndex(const QModelIndex& index);

    QStandardItemModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
};

// A date picker with its check box: unchecked means no date.
class CheckedDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit CheckedDateEdit(QWidget* parent = nullptr);
    bool isChecked() const;
    void setChecked(bool on);
    QDate date() const;
    void setDate(const QDate& d);
    // The date when checked, else an invalid date.
    QDate value() const { return isChecked() ? date() : QDate(); }

private:
    QCheckBox* m_check = nullptr;
    QDateEdit* m_edit = nullptr;
};

} // namespace mirelo::ui
