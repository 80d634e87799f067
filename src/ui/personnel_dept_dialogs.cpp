#include "ui/personnel_dept_dialogs.h"

#include "ops/prompter.h"
#include "store/texts.h"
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

namespace {

QHBoxLayout* okCancelRow(QDialog* dlg, QPushButton** ok, QPushButton** cancel) {
    *ok = new QPushButton(QStringLiteral("确定(&O)"), dlg);
    (*ok)->setObjectName(QStringLiteral("S_OK"));
    (*ok)->setDefault(true);
    *cancel = new QPushButton(QStringLiteral("取消(&C)"), dlg);
    (*cancel)->setObjectName(QStringLiteral("S_Exit"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

} // namespace

// ---- TFrmInputDept ----

TFrmInputDept::TFrmInputDept(QString& inputDeptName, QWidget* parent)
    : QDialog(parent), m_result(inputDeptName) {
    setObjectName(QStringLiteral("TFrmInputDept"));
    setWindowTitle(QStringLiteral("输入部门名称"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(QStringLiteral("请输入部门名称："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setMaxLength(50);
    m_edit->setMinimumWidth(260);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* buttons = okCancelRow(this, &ok, &cancel);
    connect(ok, &QPushButton::clicked, this, &TFrmInputDept::S_OKClick);
    connect(cancel, &QPushButton::clicked, this, &TFrmInputDept::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(m_edit);
    column->addSpacing(8);
    column->addLayout(buttons);
    setFixedSize(sizeHint());
}

void TFrmInputDept::showEvent(QShowEvent* e) {
    ApplyLangToForm(this);
    QDialog::showEvent(e);
}

void TFrmInputDept::S_OKClick() {
    if (m_edit->text().isEmpty())
        return;
    m_result = m_edit->text();
    accept();
}

void TFrmInputDept::S_ExitClick() {
    m_result.clear();
    reject();
}

// ---- TFrmSdept ----

TFrmSdept::TFrmSdept(const QSqlDatabase& db, ops::Prompter& prompter, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFrmSdept"));
    setWindowTitle(QStringLiteral("员工调动"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(QStringLiteral("请选择要调动到的部门："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_model = new QStandardItemModel(this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxTreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_model);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMinimumSize(280, 320);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* buttons = okCancelRow(this, &ok, &cancel);
    connect(ok, &QPushButton::clicked, this, &TFrmSdept::S_OKClick);
    connect(cancel, &QPushButton::clicked, this, &TFrmSdept::S_ExitClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(m_tree, 1);
    column->addLayout(buttons);

    QString err;
    m_deptTree = personnel::BuildDeptTree(db, personnel::rootDeptName(), &err);
    fillDeptModel(m_model, m_deptTree);
    m_tree->expandAll();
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
    m_chosen = idx.data(DeptIdRole).toInt();
    accept();
}

void TFrmSdept::S_ExitClick() {
    m_chosen = 0;
    reject();
}

} // namespace mirelo::ui
