#pragma once
#include "ui/app_state.h"
#include "ui/color_scheme.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QTreeView;
class QWidget;

namespace mirelo::ops {
class OperationWorker;
class Prompter;
class TerminalList;
enum class OperationId;
enum class SingleOperationId;
} // namespace mirelo::ops

namespace mirelo::store {
class DataModule;
}

namespace mirelo::ui {

class BatchController;
class MonitorController;
class PersonnelPanel;
class RecordTab;
class Ribbon;
class RibbonCheckList;
class TerminalPanel;
struct OperationStarters;

// The main window. Creating it runs the start-up steps (opening the settings, the database and
// the terminal list), showing it the first time fills the views, closing it asks for
// confirmation and writes the window state.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    // `prompter`: where message boxes go; null for real message boxes. `dm`: the data module
    // created before the window; null to have the window own one. Neither is owned.
    explicit TFrmMain(ops::Prompter* prompter = nullptr, store::DataModule* dm = nullptr,
                      QWidget* parent = nullptr);
    ~TFrmMain() override;

    static constexpr int kDesignWidth = 1024;
    static constexpr int kDesignHeight = 754;
    static constexpr int kTerminalPanelHeight = 125;

    AppState& state() { return m_state; }
    const AppState& state() const { return m_state; }
    ops::Prompter& prompter() { return *m_prompter; }
    ops::OperationWorker& worker() { return *m_worker; }
    ops::TerminalList& terminalList() { return *m_terminals; }
    Ribbon* ribbon() const { return m_ribbon; }
    store::DataModule& dataModule() { return *m_dm; }

    // The controllers of the window's parts, owned by the window.
    RecordTab& recordTab() { return *m_recordTab; }
    PersonnelPanel& personnelPanel() { return *m_personnelPanel; }
    TerminalPanel& terminalPanel() { return *m_terminalPanel; }
    BatchController& batchController() { return *m_batchController; }
    MonitorController& monitorController() { return *m_monitorController; }

    // The four views of the work panel, in the order of the ribbon tabs.
    enum class View { Info, Live, Employees, Records };
    void bringToFront(View v);
    View frontView() const;

    // Colour scheme of the ribbon and status bar, with the stop panel's colour.
    void setScheme(Scheme s);
    Scheme scheme() const { return m_scheme; }

    // The information pane and the status bar text.
    void appendInfoLine(const QString& text); // stamps "[yyyy-mm-dd hh:mm:ss]" in front
    void setStatusText(const QString& text);

    // The terminal panel docked at the top (and resized in height) or at the left.
    void alignTerminalPanel(bool top);
    bool terminalPanelAlignedTop() const;

    // Live monitoring runs exactly while its stop button S_End is enabled.
    bool monitoringOn() const;

    // What DeviceType1 hides: ribbon or menu items, and employee grid columns.
    enum class HideableItem {
        SetGroups,           // S_SetGroup
        Messages,            // S_Message
        DownloadFingerprints // S_DownFP
    };
    struct DeviceTypeHiding {
        QList<HideableItem> items;
        QStringList employeeColumns;
    };
    static DeviceTypeHiding hiddenByDeviceType(int deviceType);
    // The employee grid columns to keep hidden (the grid applies them when it is built).

    // Start-up stopped before its end (settings folder or database failed); the window is open.
    bool startupComplete() const { return m_startupComplete; }
    // The login was refused: the program ends before its message loop, writing nothing.
    bool endRequested() const { return m_endRequested; }

public slots:
    void S_blueClick();
    void S_BlackClick();
    void S_SilverClick();
    void S_BaseSetClick();
    void S_SetClick();   // the terminal parameter dialog
    void S_StateClick(); // the attendance status list dialog
    void S_OPClick();
    void S_DBClick();
    void S_ExitClick();
    void SP_StopClick();
    void C_LanguageChange();
    void dxRibbon1TabChanged(int index);
    void S_AllClick();
    void S_OtherClick();
    void S_UPClick();
    void S_LeftClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Layout.
    void buildUi();
    void buildRibbon();
    void buildTerminalPanel();
    void buildWorkPanel();
    void buildStatusBar();
    void buildTerminalMenu();

    // Start-up and its steps.
    void FormCreate();
    void FillLanguageList();
    void ReadSettings();
    void SelectStartupLanguage();
    bool EnsureFolders();
    bool OpenDatabase();
    void FormShow();
    void HideByDeviceType();
    // Asks whether to close; on yes stops monitoring, speech and the running job and writes the
    // window state. True when the window may close.
    bool FormClose();
    void WriteCloseState();

    // Start-up, show and close steps that the panels and controllers carry out; each is called
    // at its place in the sequence.
    QString DecodeAdminPassword(const QString& scrambled);
    bool ShowLogin();
    void UpgradeSchema();
    void FillTerminalList();
    void LoadStatusRows();
    void ComputeNextDownload();
    void OpenMachineQuery();
    void ClearPendingAnnouncement();
    void StartVoiceThread();
    void StopVoiceThread();
    void StopMonitoring();
    void MonitoringOnTabChanged(int tab);
    void OpenLiveRecords();
    void BuildDepartmentTree();
    void ReopenRecStatusQuery();

    void dxPopupMenu1Popup();
    QSize screenSize() const;
    OperationStarters operationStarters() const;
    // The controllers, given the widgets they drive.
    void createControllers();

    AppState m_state;
    QString m_appDir;
    std::unique_ptr<ops::Prompter> m_ownPrompter;
    ops::Prompter* m_prompter = nullptr;
    ops::OperationWorker* m_worker = nullptr;
    ops::TerminalList* m_terminals = nullptr;
    std::unique_ptr<store::DataModule> m_ownDm;
    store::DataModule* m_dm = nullptr;
    Scheme m_scheme = Scheme::Blue;
    bool m_startupComplete = false;
    bool m_endRequested = false;
    bool m_shown = false;

    Ribbon* m_ribbon = nullptr;
    QToolButton* m_schemeButtons[3] = {};
    QComboBox* m_language = nullptr;
    QAction* m_autoDownload = nullptr; // S_AutoDown
    // Tab 1: terminals.
    QToolButton* m_addTerminal = nullptr;     // S_AddC
    QToolButton* m_changeTerminal = nullptr;  // S_ModifyC
    QToolButton* m_deleteTerminals = nullptr; // S_DelC
    QToolButton* m_setGroups = nullptr;       // S_SetGroup
    // Tab 2: live monitoring.
    QToolButton* m_start = nullptr;       // S_Start
    QToolButton* m_end = nullptr;         // S_End
    QLineEdit* m_liveStartedAt = nullptr; // E_Start
    QLineEdit* m_liveEndedAt = nullptr;   // E_End
    QLineEdit* m_liveEmployees = nullptr; // E_UserCount
    QLineEdit* m_liveIn = nullptr;        // E_IN
    QLineEdit* m_liveOut = nullptr;       // E_Out
    QLineEdit* m_liveOther = nullptr;     // E_Other
    // Tab 3: personnel.
    QToolButton* m_addEmployee = nullptr;     // S_AddU
    QToolButton* m_changeEmployee = nullptr;  // S_ModifyU
    QToolButton* m_deleteEmployees = nullptr; // S_DelU
    QToolButton* m_moveEmployees = nullptr;   // S_Move
    QToolButton* m_setRights = nullptr;       // S_SetPower
    QToolButton* m_copyRights = nullptr;      // S_Copypower
    QLineEdit* m_searchUserid = nullptr;      // E_Uid
    QLineEdit* m_searchName = nullptr;        // E_Uname
    QLineEdit* m_searchTerminal = nullptr;    // E_Umachine
    QToolButton* m_searchEmployees = nullptr; // S_SearchU
    // Tab 4: records.
    QDateEdit* m_recordsFrom = nullptr;          // E_From
    QDateEdit* m_recordsTo = nullptr;            // E_To
    QToolButton* m_searchRecords = nullptr;      // S_Search
    QComboBox* m_exportFormat = nullptr;         // E_Format
    RibbonCheckList* m_exportFields = nullptr;   // E_Field
    QComboBox* m_exportDateTime = nullptr;       // E_DTFormat
    QLineEdit* m_exportUserIdWidth = nullptr;    // E_ULength
    QComboBox* m_exportSeparator = nullptr;      // E_Space
    QLineEdit* m_exportSeparatorCount = nullptr; // E_SLength
    QToolButton* m_exportRecords = nullptr;      // S_Export
    // The buttons that run a row of the operations table over the ticked terminals (ribbon
    // buttons and the hidden Button2).
    QMap<ops::OperationId, QAbstractButton*> m_batchButtons;

    QSplitter* m_mainSplitter = nullptr; // cxSplitter1: the terminal side above the work panel
    QWidget* m_terminalSide = nullptr;   // Panel4: the group tree and the terminal list
    QTreeView* m_groupTree = nullptr;
    QStandardItemModel* m_groupModel = nullptr;
    QListView* m_terminalView = nullptr;
    QMenu* m_terminalMenu = nullptr;
    QAction* m_alignTop = nullptr;
    QAction* m_alignLeft = nullptr;
    // The terminal menu's entries for the selected terminal.
    QMap<ops::SingleOperationId, QAction*> m_singleActions;

    QStackedWidget* m_workPanel = nullptr; // Panel1: the four views, one in front
    QPlainTextEdit* m_info = nullptr;
    QTableView* m_liveGrid = nullptr;
    QWidget* m_employeePanel = nullptr; // Panel2: department tree and employee grid
    QTreeView* m_deptTree = nullptr;
    QTableView* m_employeeGrid = nullptr;
    QTableView* m_recordGrid = nullptr;

    QLabel* m_statusText = nullptr;
    QLabel* m_statusSecond = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_stopPanel = nullptr; // Panel3: holds the stop button
    QPushButton* m_stop = nullptr;

    // Declared last, so destroyed first: before the data module and the prompter they use
    // (the widgets they drive go later still, with the window).
    std::unique_ptr<RecordTab> m_recordTab;
    std::unique_ptr<PersonnelPanel> m_personnelPanel;
    std::unique_ptr<TerminalPanel> m_terminalPanel;
    std::unique_ptr<BatchController> m_batchController;
    std::unique_ptr<MonitorController> m_monitorController;
};

} // namespace mirelo::ui
