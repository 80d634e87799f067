/*
 * Two small department dialogs. TFrmInputDept writes the typed name straight into a QString owned
 * by the caller, which must outlive the dialog. TFrmSdept builds the department tree from the
 * database when it is constructed, shows it in a read-only tree view, and on OK returns the Deptid
 * held under DeptIdRole by the current item.
 */
#include "ui/personnel_dept_dialogs.h"

#include "ops/prompter.h"
#include "store/texts.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"
#include "ui/personnel_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace mirelo::ui {

// ---- TFrmInputDept ----

TFrmInputDept::TFrmInputDept(QString& inputDeptName, QWidget* parent)
    : QDialog(parent), m_result(inputDeptName) {
    initDialog(this, QStringLiteral("TFrmInputDept"), QStringLiteral("输入部门名称"));

    auto* label = new QLabel(QStringLiteral("请输入部门名称："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    // The name is limited to 50 characters.
    m_edit->setMaxLength(50);
    m_edit->setMinimumWidth(260);
    const OkCancelRow row = makeOkCancelRow(this);
    connect(row.ok, &QPushButton::clicked, this, &TFrmInputDept::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmInputDept::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(m_edit);
    column->addSpacing(8);
    column->addLayout(row.layout);
    // The size is fixed from the layout's size hint once all the widgets are in place.
    setFixedSize(sizeHint());
}

void TFrmInputDept::showEvent(QShowEvent* e) {
    ApplyLangToForm(this);
    QDialog::showEvent(e);
}

void TFrmInputDept::S_OKClick() {
    // An empty edit keeps the dialog open without a message; text made only of spaces is accepted
    // as a name.
    if (m_edit->text().isEmpty())
        return;
    m_result = m_edit->text();
    accept();
}

void TFrmInputDept::S_ExitClick() {
    // Cancel leaves the caller's field empty, which is how the caller can tell that the dialog was
    // cancelled.
    m_result.clear();
    reject();
}

// ---- TFrmSdept ----

TFrmSdept::TFrmSdept(const QSqlDatabase& db, ops::Prompter& prompter, QWidget* parent)
    : QDialog(parent) {
    initDialog(this, QStringLiteral("TFrmSdept"), QStringLiteral("员工调动"));

    auto* label = new QLabel(QStringLiteral("请选择要调动到的部门："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_model = new QStandardItemModel(this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxTreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_model);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMinimumSize(280, 320);
    const OkCancelRow row = makeOkCancelRow(this);
    connect(row.ok, &QPushButton::clicked, this, &TFrmSdept::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &TFrmSdept::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(m_tree, 1);
    column->addLayout(row.layout);

    QString err;
    // err is filled when the read fails; the tree keeps whatever was read and is shown anyway.
    m_deptTree = personnel::BuildDeptTree(db, personnel::rootDeptName(), &err);
    fillDeptModel(m_model, m_deptTree);
    m_tree->expandAll();
    // The item matching the tree's selected department becomes current; when none matches, OK does
    // nothing until the user picks an item.
    if (QStandardItem* sel = findDeptItem(m_model, m_deptTree.selected()))
        m_tree->setCurrentIndex(sel->index());
    if (!err.isEmpty())
        prompter.information(store::text(texts::Resource::ErrorDeptlist));
}

void TFrmSdept::showEvent(QShowEvent* e) {
    ApplyLangToForm(this);
    QDialog::showEvent(e);
}

void TFrmSdept::S_OKClick() {
    const QModelIndex idx = m_tree->currentIndex();
    if (!idx.isValid())
        return;
    // The id comes from DeptIdRole; an item without that data yields 0 from toInt.
    m_chosen = idx.data(DeptIdRole).toInt();
    accept();
}

void TFrmSdept::S_ExitClick() {
    // Any way out other than OK reports 0.
    m_chosen = 0;
    reject();
}

} // namespace mirelo::ui
