#pragma once
#include "personnel/dept_tree.h"

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QStandardItemModel;
class QTreeView;

namespace mirelo::ops {
class Prompter;
}

namespace mirelo::ui {

// "输入部门名称": the name of a new or renamed department. OK stores the edit's text into the
// caller's field (InputDeptName) and closes, but only when the edit is not empty; Cancel
// clears the field; closing by the title bar leaves it as the caller set it.
class TFrmInputDept : public QDialog {
    Q_OBJECT
public:
    TFrmInputDept(QString& inputDeptName, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }

public slots:
    void S_OKClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString& m_result;
    QLineEdit* m_edit = nullptr;
};

// "员工调动": the department that the selected employees move to.
class TFrmSdept : public QDialog {
    Q_OBJECT
public:
    // Builds its tree from the database; a failure is reported with ErrorDeptlist and the
    // dialog opens with what was read.
    TFrmSdept(const QSqlDatabase& db, ops::Prompter& prompter, QWidget* parent = nullptr);

    // The Deptid chosen by OK; 0 when the dialog was left otherwise.
    int chosenDeptId() const { return m_chosen; }
    QTreeView* tree() const { return m_tree; }

public slots:
    void S_OKClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    personnel::DeptTree m_deptTree;
    QStandardItemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    int m_chosen = 0;
};

} // namespace mirelo::ui
