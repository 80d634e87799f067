#pragma once
#include "personnel/dept_tree.h"
#include "personnel/employee_grid_model.h"
#include "ops/operation_worker.h"
#include "ui/widget_lock.h"

#include <QImage>
#include <QObject>
#include <QStyledItemDelegate>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QTreeView;

namespace mirelo::ui {

class ScannerHost;
class TFrmMain;

// Draws the employee grid: administrators in red, and the icon columns (fingerprints,
// password) as present / absent marks.
class EmployeeGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The personnel tab of the main window: the department tree cxTreeView1 and the employee grid
// cxGrid2 of Panel2, the ribbon groups "数据库人员管理" and "人员查询", and the department
// and employee menus. The window hands it the widgets it drives; it works on the window's data
// module.
class PersonnelPanel : public QObject {
    Q_OBJECT
public:
    // The ribbon items of the groups "数据库人员管理" and "人员查询".
    struct RibbonItems {
        QToolButton* addEmployee = nullptr;     // S_AddU
        QToolButton* changeEmployee = nullptr;  // S_ModifyU
        QToolButton* deleteEmployees = nullptr; // S_DelU
        QToolButton* moveEmployees = nullptr;   // S_Move
        QToolButton* setRights = nullptr;       // S_SetPower
        QToolButton* copyRights = nullptr;      // S_Copypower
        QToolButton* search = nullptr;          // S_SearchU
        QLineEdit* searchUserid = nullptr;      // E_Uid
        QLineEdit* searchName = nullptr;        // E_Uname
        QLineEdit* searchTerminal = nullptr;    // E_Umachine
    };
    // The window's widgets the panel drives.
    struct Widgets {
        QTreeView* deptTree = nullptr;      // cxTreeView1
        QTableView* employeeGrid = nullptr; // cxGrid2
        QProgressBar* progress = nullptr;   // PB_
        QPushButton* stop = nullptr;        // SP_Stop
        OperationStarters starters;         // disabled while a change of the register runs
        RibbonItems ribbon;
    };

    PersonnelPanel(TFrmMain& window, const Widgets& widgets);

    // Showing the window: builds the department tree, shows the employees of its selected
    // department and hides the grid columns the terminal family has no use for.
    void refresh();

    personnel::EmployeeGridModel* gridModel() const { return m_model; }
    const personnel::DeptTree& deptTree() const { return m_dept; }
    // The selected employees' numbers, in selection order.
    QStringList selectedUserids() const;
    // After a user transfer: the employees, their rights and template files shown again, the
    // selection kept.
    void reloadEmployees();
    // The selected department node; -1 when none.
    int selectedDeptNode() const;
    void selectDeptNode(int node);

    // The photo dialogs the employee dialog opens (from a file, from a camera); without them
    // its photo buttons stay disabled.
    void setPhotoDialogs(std::function<QImage(QWidget*, const QImage&)> fromFile,
                         std::function<QImage(QWidget*)> fromCamera);

    // A change of the register (deleting or moving employees, deleting a department) is
    // queued or running on the window's worker.
    bool jobRunning() const { return m_jobId != 0; }

    // The desk scanner the employee dialog enrolls with, made from the settings when first
    // asked for (or the one set, for tests and tools); it lives as long as the panel.
    ScannerHost& scannerHost();
    void setScannerHost(ScannerHost* host);

signals:
    // Such a change has ended and the grid or the tree shows its outcome.
    void jobEnded();

public slots:
    void cxTreeView1Click();
    void dxPopupMenu2Popup();
    void S_AddDClick();
    void S_ModifyDClick();
    void S_DelDClick();
    void S_MoveClick();
    void S_AddUClick();
    void S_ModifyUClick();
    void S_DelUClick();
    void S_SearchUClick();
    void S_SetPowerClick();
    void S_CopyPowerClick();
    void S_AllUClick();
    void S_NoneUClick();
    void cxGrid2DBTableView1SelectionChanged();

private:
    void buildMenus();
    void connectRibbon();
    void reloadGrid();
    void openUserQuery(const store::UserQuery& q, bool requeryRights = true);
    void filterByDept(bool requeryRights);
    void applyColumnVisibility();
    void showEditUser(bool addMode);
    // Runs `job` on the window's worker with the ribbon, the terminal lists, the department
    // tree and the employee grid disabled; `after` runs on the window's thread once it ended.
    // A stoppable job gets the stop button while it runs.
    void runJob(ops::Job job, bool stoppable, std::function<void()> after);

    TFrmMain& m_w;
    QTreeView* m_tree = nullptr;
    QTableView* m_grid = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
    OperationStarters m_starters;
    RibbonItems m_ribbon;
    QStandardItemModel* m_deptModel = nullptr;
    personnel::DeptTree m_dept;
    personnel::EmployeeGridModel* m_model = nullptr;
    QMenu* m_menu2 = nullptr;
    QMenu* m_menu3 = nullptr;
    QAction* m_deleteDeptAction = nullptr;      // S_DelD of the department menu
    QAction* m_changeEmployeeAction = nullptr;  // S_ModifyU of the employee menu
    QAction* m_deleteEmployeesAction = nullptr; // S_DelU
    QAction* m_moveEmployeesAction = nullptr;   // S_Move
    QAction* m_copyRightsAction = nullptr;      // S_Copypower
    QString m_inputDeptName; // TFrmInputDept's answer
    std::function<QImage(QWidget*, const QImage&)> m_pictureDialog;
    std::function<QImage(QWidget*)> m_cameraDialog;
    int m_jobId = 0; // the running change's job, 0 when none
    ScannerHost* m_scanner = nullptr; // a child of the panel
    WidgetLock m_lock;
};

} // namespace mirelo::ui
