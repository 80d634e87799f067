/*
 * Builds and runs the main window: the ribbon, a splitter that holds the terminal side panel and a
 * stacked work panel, the status bar and the terminal pop-up menu. It then hands these widgets to
 * controllers (records, personnel, terminals, batch operations, monitoring) that carry the
 * behaviour behind them. The constructor order matters. buildUi creates every widget,
 * createControllers wires them, and FormCreate reads the settings, checks the folders, asks for
 * the password, opens the database and starts the rest. FormShow, on the first show, loads what
 * needs the views. State shared across the window is m_state (settings and administrator
 * password), the data module, the operation worker and the terminal list model. Closing asks for
 * confirmation, stops monitoring and speech, writes the close state and tells the worker to stop,
 * unless an end was already requested.
 */
#include "ui/main_window.h"

#include "core/folder_check.h"
#include "ops/admin_password.h"
#include "ops/announcement.h"
#include "ops/operation_context.h"
#include "ops/operation_worker.h"
#include "ops/operations.h"
#include "ops/terminal_list.h"
#include "ops/terminal_settings.h"
#include "records/export_texts.h"
#include "store/app_dir.h"
#include "store/data_module.h"
#include "store/database.h"
#include "store/language.h"
#include "store/schema.h"
#include "store/settings_file.h"
#include "store/status_cache.h"
#include "store/texts.h"
#include "ui/base_set_dialog.h"
#include "ui/batch_controller.h"
#include "ui/db_connection_dialog.h"
#include "ui/gui_prompter.h"
#include "ui/lang_apply.h"
#include "ui/login_dialog.h"
#include "ui/monitor_controller.h"
#include "ui/params_dialog.h"
#include "ui/personnel_panel.h"
#include "ui/photo_camera_dialog.h"
#include "ui/record_tab.h"
#include "ui/ribbon.h"
#include "ui/status_dialog.h"
#include "ui/set_group_dialog.h"
#include "ui/set_ring_dialog.h"
#include "ui/set_password_dialog.h"
#include "ui/terminal_link_dialogs.h"
#include "ui/terminal_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace mirelo::ui {

namespace {

QIcon icon(const QString& name) {
    // Icons are loaded from ":/icons/<name>.svg", so each ribbon or menu object name doubles as
    // its icon name.
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

// Adds the answered / unreached picture to the terminal list's items.
class TerminalIconModel : public QIdentityProxyModel {
public:
    explicit TerminalIconModel(QObject* parent)
        : QIdentityProxyModel(parent), m_ok(icon(QStringLiteral("TerminalOk"))),
          m_bad(icon(QStringLiteral("TerminalBad"))) {}

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DecorationRole && index.column() == 0)
            return QIdentityProxyModel::data(index, ops::ImageRole).toInt() == 0 ? m_ok : m_bad;
        return QIdentityProxyModel::data(index, role);
    }

private:
    QIcon m_ok;
    QIcon m_bad;
};

QValidator* digitsOnly(QObject* parent) {
    // The pattern also matches the empty string, so a cleared field still passes; length limits
    // are set separately with setMaxLength.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

} // namespace

TFrmMain::TFrmMain(ops::Prompter* prompter, store::DataModule* dm, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("TFrmMain"));
    initUiResources();
    // With no prompter or data module passed in, the window creates its own, and the unique_ptr
    // members keep them alive as long as the window.
    if (!prompter) {
        m_ownPrompter = std::make_unique<GuiPrompter>(this);
        prompter = m_ownPrompter.get();
    }
    m_prompter = prompter;
    if (!dm) {
        m_ownDm = std::make_unique<store::DataModule>();
        dm = m_ownDm.get();
    }
    m_dm = dm;
    // The worker and the terminal list must exist before buildUi, because the terminal view's icon
    // proxy takes m_terminals as its source.
    m_worker = new ops::OperationWorker(this);
    m_terminals = new ops::TerminalList(this);
    // createControllers reads the widget pointers that buildUi sets, and FormCreate relies on the
    // controllers (terminal list filling, next download time, voice thread), so these three calls
    // stay in this order.
    buildUi();
    createControllers();
    FormCreate();
}

TFrmMain::~TFrmMain() {
    // The worker's thread ends before the window's widgets go away.
    delete m_worker;
    m_worker = nullptr;
}

// ---- layout --------------------------------------------------------------------------------

void TFrmMain::buildUi() {
    // The design caption stays until the language texts replace it.
    setWindowTitle(store::kDesignCaption);
    setWindowIcon(icon(QStringLiteral("AppMenu")));
    resize(kDesignWidth, kDesignHeight);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("TFrmMainClient"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    buildRibbon();
    column->addWidget(m_ribbon);

    // The terminal panel is the splitter's first widget and the work panel its second;
    // alignTerminalPanel later flips the orientation between vertical and horizontal.
    m_mainSplitter = new QSplitter(Qt::Vertical, central);
    m_mainSplitter->setObjectName(QStringLiteral("cxSplitter1"));
    m_mainSplitter->setChildrenCollapsible(false);
    m_mainSplitter->setHandleWidth(5);
    column->addWidget(m_mainSplitter, 1);
    buildTerminalPanel();
    buildWorkPanel();
    m_mainSplitter->addWidget(m_terminalSide);
    m_mainSplitter->addWidget(m_workPanel);
    // On resize any extra space goes to the work panel, while the terminal panel keeps its size.
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    m_mainSplitter->setSizes({kTerminalPanelHeight, kDesignHeight});

    buildStatusBar();
    buildTerminalMenu();
}

OperationStarters TFrmMain::operationStarters() const {
    // A fresh copy of the same three widgets is given to each controller that takes starters.
    return {m_ribbon, m_terminalView, m_groupTree};
}

void TFrmMain::createControllers() {
    // The record tab's query and export.
    m_recordTab =
        std::make_unique<RecordTab>(RecordTab::Widgets{.fromDate = m_recordsFrom,
                                                       .toDate = m_recordsTo,
                                                       .searchButton = m_searchRecords,
                                                       .format = m_exportFormat,
                                                       .fields = m_exportFields,
                                                       .dateTimePattern = m_exportDateTime,
                                                       .userIdWidth = m_exportUserIdWidth,
                                                       .separator = m_exportSeparator,
                                                       .separatorCount = m_exportSeparatorCount,
                                                       .exportButton = m_exportRecords,
                                                       .grid = m_recordGrid,
                                                       .progress = m_progress,
                                                       .stop = m_stop,
                                                       .statusText = m_statusText,
                                                       .starters = operationStarters()},
                                    *m_dm, *m_worker, *m_prompter);
    // The personnel tab: department tree, employee grid and their ribbon items.
    m_personnelPanel = std::make_unique<PersonnelPanel>(
        *this, PersonnelPanel::Widgets{.deptTree = m_deptTree,
                                       .employeeGrid = m_employeeGrid,
                                       .progress = m_progress,
                                       .stop = m_stop,
                                       .starters = operationStarters(),
                                       .ribbon = {.addEmployee = m_addEmployee,
                                                  .changeEmployee = m_changeEmployee,
                                                  .deleteEmployees = m_deleteEmployees,
                                                  .moveEmployees = m_moveEmployees,
                                                  .setRights = m_setRights,
                                                  .copyRights = m_copyRights,
                                                  .search = m_searchEmployees,
                                                  .searchUserid = m_searchUserid,
                                                  .searchName = m_searchName,
                                                  .searchTerminal = m_searchTerminal}});
    // The employee dialog's photo buttons: from a picture file, from a camera.
    m_personnelPanel->setPhotoDialogs(
        [this](QWidget* parent, const QImage& current) {
            // Each dialog is modal and lives on the stack; the lambda returns its photo() once
            // exec() comes back.
            TFrmPicture dlg(*m_prompter, m_appDir, current, parent);
            dlg.exec();
            return dlg.photo();
        },
        [this](QWidget* parent) {
            TFrmPhoto dlg(*m_prompter, m_appDir, parent);
            dlg.exec();
            return dlg.photo();
        });
    // The terminal register (add, change, delete, group tree, list hint).
    m_terminalPanel = std::make_unique<TerminalPanel>(
        *this, TerminalPanel::Widgets{.terminalList = m_terminalView,
                                      .groupTree = m_groupTree,
                                      .addTerminal = m_addTerminal,
                                      .changeTerminal = m_changeTerminal,
                                      .deleteTerminals = m_deleteTerminals});
    // The batch and single-terminal operations; it also carries every worker job's lines,
    // status texts, progress and terminal marks to the window.
    m_batchController = std::make_unique<BatchController>(
        *this, BatchController::Widgets{.info = m_info,
                                        .progress = m_progress,
                                        .stop = m_stop,
                                        .terminalList = m_terminalView,
                                        .employeeGrid = m_employeeGrid,
                                        .deptTree = m_deptTree,
                                        .starters = operationStarters(),
                                        .batchButtons = m_batchButtons,
                                        .singleActions = m_singleActions});
    // A user transfer may add employees, change rights and write template files.
    connect(m_batchController.get(), &BatchController::batchFinished, this,
            [this](ops::OperationId id) {
                // Only these three batch operations reload the employee grid; the others leave it
                // as it is.
                if (id == ops::OperationId::Backup || id == ops::OperationId::DownFP ||
                    id == ops::OperationId::DelU2)
                    m_personnelPanel->reloadEmployees();
            });
    // The menu's dialogs that talk to the selected terminal.
    new TerminalLinkDialogs(*this,
                            {.terminalList = m_terminalView,
                             .setlan = m_singleActions.value(ops::SingleOperationId::Setlan),
                             .unitInfo = m_singleActions.value(ops::SingleOperationId::UnitInfo),
                             .message = m_singleActions.value(ops::SingleOperationId::Message)},
                            this);
    // The live tab, the scheduled download and the speech thread.
    m_monitorController = std::make_unique<MonitorController>(
        *this, MonitorController::Widgets{.start = m_start,
                                          .end = m_end,
                                          .startedAt = m_liveStartedAt,
                                          .endedAt = m_liveEndedAt,
                                          .employeeCount = m_liveEmployees,
                                          .inCount = m_liveIn,
                                          .outCount = m_liveOut,
                                          .otherCount = m_liveOther,
                                          .liveGrid = m_liveGrid,
                                          .autoDownload = m_autoDownload,
                                          .stop = m_stop,
                                          .starters = operationStarters()});
}

void TFrmMain::buildRibbon() {
    // The ribbon is parented to the window here; buildUi then places it at the top of the central
    // column.
    m_ribbon = new Ribbon(this);
    Ribbon& r = *m_ribbon;

    // Quick access bar: the colour schemes (one of them down) and the language list.
    const std::pair<const char*, const char*> schemes[] = {
        {"S_blue", "蓝色风格"}, {"S_Black", "黑色风格"}, {"S_Silver", "银色风格"}};
    // In the exclusive group, checking one scheme button unchecks the others.
    auto* schemeGroup = new QButtonGroup(this);
    schemeGroup->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(schemes[i].first);
        QToolButton* b = r.addQuickButton(name, QString::fromUtf8(schemes[i].second), icon(name));
        b->setCheckable(true);
        schemeGroup->addButton(b, i);
        // setScheme indexes this array with int(Scheme), so that indexing relies on the order of
        // the schemes list above.
        m_schemeButtons[i] = b;
    }
    // Blue starts checked; ReadSettings soon calls setScheme with the stored scheme.
    m_schemeButtons[0]->setChecked(true);
    connect(m_schemeButtons[0], &QToolButton::clicked, this, &TFrmMain::S_blueClick);
    connect(m_schemeButtons[1], &QToolButton::clicked, this, &TFrmMain::S_BlackClick);
    connect(m_schemeButtons[2], &QToolButton::clicked, this, &TFrmMain::S_SilverClick);
    m_language = r.addQuickDropDown(QStringLiteral("C_Language"), QStringLiteral("语言"), 110);
    // currentIndexChanged also fires on programmatic changes, which is how SelectStartupLanguage's
    // setCurrentIndex runs the language switch; FillLanguageList blocks it while it refills the
    // list.
    connect(m_language, &QComboBox::currentIndexChanged, this, &TFrmMain::C_LanguageChange);

    // Application menu, three groups.
    auto menu = [&](const char* name, const char* caption) {
        const QString n = QString::fromLatin1(name);
        // Object names are Latin-1 ASCII literals, while the captions are UTF-8 Chinese literals,
        // hence the two conversions.
        return r.addMenuAction(n, QString::fromUtf8(caption), icon(n));
    };
    connect(menu("S_BaseSet", "基本参数设置"), &QAction::triggered, this,
            &TFrmMain::S_BaseSetClick);
    connect(menu("S_State", "设置考勤状态"), &QAction::triggered, this, &TFrmMain::S_StateClick);
    // Not connected here; createControllers hands it to MonitorController.
    m_autoDownload = menu("S_AutoDown", "定时下载记录");
    r.addMenuSeparator();
    connect(menu("S_OP", "设置管理密码"), &QAction::triggered, this, &TFrmMain::S_OPClick);
    connect(menu("S_DB", "设置数据库连接"), &QAction::triggered, this, &TFrmMain::S_DBClick);
    r.addMenuSeparator();
    connect(menu("S_Exit", "退出系统"), &QAction::triggered, this, &TFrmMain::S_ExitClick);

    auto large = [&](RibbonGroup* g, const char* name, const char* caption) {
        const QString n = QString::fromLatin1(name);
        return r.addLargeButton(g, n, QString::fromUtf8(caption), icon(n));
    };
    // A button that runs a row of the operations table.
    using ops::OperationId;
    auto batch = [&](RibbonGroup* g, OperationId id, const char* name, const char* caption) {
        // The button is kept in m_batchButtons under its operation id; BatchController receives
        // the map, and HideByDeviceType looks up DownFP in it.
        m_batchButtons.insert(id, large(g, name, caption));
    };

    // Tab 1: terminals.
    QWidget* tab1 = r.addTab(QStringLiteral("dxRibbon1Tab1"), QStringLiteral("考勤机管理"));
    RibbonGroup* g =
        r.addGroup(tab1, QStringLiteral("dxBarManager1Bar1"), QStringLiteral("终端管理"));
    m_addTerminal = large(g, "S_AddC", "增加终端");
    m_changeTerminal = large(g, "S_ModifyC", "修改终端");
    m_deleteTerminals = large(g, "S_DelC", "删除终端");
    g = r.addGroup(tab1, QStringLiteral("dxBarManager1Bar2"), QStringLiteral("考勤机管理"));
    batch(g, OperationId::SyncTime, "S_SyncTime", "同步时间");
    batch(g, OperationId::Init, "S_Init", "初始化设备");
    connect(large(g, "S_Set", "考勤机参数"), &QToolButton::clicked, this, &TFrmMain::S_SetClick);
    connect(large(g, "S_SetRing", "打铃设置"), &QToolButton::clicked, this,
            [this] { S_SetRingClick(*this); });
    // Kept so that HideByDeviceType can hide it for some device types.
    m_setGroups = large(g, "S_SetGroup", "时段/组 设置");
    connect(m_setGroups, &QToolButton::clicked, this, [this] { S_SetGroupClick(*this); });
    batch(g, OperationId::ReadNewRec, "S_ReadNewRec", "读取  新记录");
    batch(g, OperationId::ReadRec, "S_ReadRec", "读取   全部记录");
    batch(g, OperationId::DelRec, "S_DelRec", "清除记录");
    batch(g, OperationId::Backup, "S_Backup", "备份人员");
    batch(g, OperationId::Restore, "S_Restore", "恢复人员");

    // Tab 2: live monitoring. S_Start and S_End are a pair of toggles; S_End starts down.
    QWidget* tab2 = r.addTab(QStringLiteral("dxRibbon1Tab2"), QStringLiteral("实时监控"));
    g = r.addGroup(tab2, QStringLiteral("dxBarManager1Bar3"), QStringLiteral("实时管理"));
    m_start = large(g, "S_Start", "启用实时");
    m_end = large(g, "S_End", "禁用实时");
    auto* liveGroup = new QButtonGroup(this);
    for (QToolButton* b : {m_start, m_end}) {
        b->setCheckable(true);
        liveGroup->addButton(b);
    }
    // End starts checked but disabled; monitoringOn() reads End's enabled state, so a disabled End
    // means monitoring is off.
    m_end->setChecked(true);
    m_end->setEnabled(false);
    g = r.addGroup(tab2, QStringLiteral("dxBarManager1Bar4"), QStringLiteral("实时监控记录信息"));
    // Each tuple holds a pointer to the member to fill, so the loop sets m_liveStartedAt through
    // m_liveOther; all six are read-only for the operator.
    for (auto [edit, name, caption, width] :
         {std::tuple{&m_liveStartedAt, "E_Start", "开始时间", 130},
          std::tuple{&m_liveEndedAt, "E_End", "结束时间", 130},
          std::tuple{&m_liveEmployees, "E_UserCount", "员工总数", 130},
          std::tuple{&m_liveIn, "E_IN", "签到次数", 70},
          std::tuple{&m_liveOut, "E_Out", "签退次数", 70},
          std::tuple{&m_liveOther, "E_Other", "其它状态次数", 70}}) {
        *edit = r.addEdit(g, QString::fromLatin1(name), QString::fromUtf8(caption), width);
        (*edit)->setReadOnly(true);
    }

    // Tab 3: personnel.
    QWidget* tab3 = r.addTab(QStringLiteral("dxRibbon1Tab3"), QStringLiteral("人员管理"));
    g = r.addGroup(tab3, QStringLiteral("dxBarManager1Bar5"), QStringLiteral("数据库人员管理"));
    m_addEmployee = large(g, "S_AddU", "增加人员");
    m_changeEmployee = large(g, "S_ModifyU", "修改人员");
    m_deleteEmployees = large(g, "S_DelU", "删除人员");
    m_moveEmployees = large(g, "S_Move", "调动部门");
    m_setRights = large(g, "S_SetPower", "设置权限");
    m_copyRights = large(g, "S_Copypower", "复制权限");
    g = r.addGroup(tab3, QStringLiteral("dxBarManager1Bar6"), QStringLiteral("人员通讯管理"));
    batch(g, OperationId::DownFP, "S_DownFP", "下载指纹");
    batch(g, OperationId::UpFP, "S_UpFP", "上传人员及指纹");
    batch(g, OperationId::DelU2, "S_DelU2", "从设备删除人员");
    g = r.addGroup(tab3, QStringLiteral("dxBarManager1Bar7"), QStringLiteral("人员查询"));
    m_searchUserid = r.addEdit(g, QStringLiteral("E_Uid"), QStringLiteral("人员编号"), 100);
    // Together with the validator, this allows at most 8 digits and nothing else.
    m_searchUserid->setMaxLength(8);
    m_searchUserid->setValidator(digitsOnly(m_searchUserid));
    m_searchName = r.addEdit(g, QStringLiteral("E_Uname"), QStringLiteral("人员姓名"), 100);
    m_searchTerminal = r.addEdit(g, QStringLiteral("E_Umachine"), QStringLiteral("所在机器"), 100);
    // A terminal number of at most 10 digits.
    m_searchTerminal->setMaxLength(10);
    m_searchTerminal->setValidator(digitsOnly(m_searchTerminal));
    m_searchEmployees = large(g, "S_SearchU", "查询人员");

    // Tab 4: records.
    QWidget* tab4 = r.addTab(QStringLiteral("dxRibbon1Tab4"), QStringLiteral("记录管理"));
    g = r.addGroup(tab4, QStringLiteral("dxBarManager1Bar8"), QStringLiteral("记录查询"));
    m_recordsFrom = r.addDate(g, QStringLiteral("E_From"), QStringLiteral("开始日期"));
    // Both dates start at today, so a first search covers the current day.
    m_recordsFrom->setDate(QDate::currentDate());
    m_recordsTo = r.addDate(g, QStringLiteral("E_To"), QStringLiteral("结束日期"));
    m_recordsTo->setDate(QDate::currentDate());
    m_searchRecords = large(g, "S_Search", "查询记录");
    g = r.addGroup(tab4, QStringLiteral("dxBarManager1Bar9"), QStringLiteral("导出记录"));
    m_exportFormat = r.addDropDown(g, QStringLiteral("E_Format"), QStringLiteral("导出格式"),
                                   records::defaultExportFormatItems(), false, 130);
    m_exportFields = r.addCheckList(g, QStringLiteral("E_Field"), QStringLiteral("导出字段"),
                                    records::defaultExportFieldTexts(), 130);
    m_exportFields->setCheckedBits(45);
    m_exportDateTime = r.addDropDown(g, QStringLiteral("E_DTFormat"), QStringLiteral("日期格式"),
                                     records::defaultDateTimePatterns(), true, 170);
    // The first date-time pattern is the default.
    m_exportDateTime->setCurrentIndex(0);
    m_exportUserIdWidth =
        r.addEdit(g, QStringLiteral("E_ULength"), QStringLiteral("人员编号位数"), 50);
    m_exportUserIdWidth->setMaxLength(2);
    m_exportUserIdWidth->setValidator(digitsOnly(m_exportUserIdWidth));
    // The default of 6 fits the two-digit limit set above.
    m_exportUserIdWidth->setText(QStringLiteral("6"));
    m_exportSeparator = r.addDropDown(
        g, QStringLiteral("E_Space"), QStringLiteral("间隔符号"),
        {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("_"), QStringLiteral("/"),
         QStringLiteral("-"), QStringLiteral("Tab"), QStringLiteral("Space")},
        false, 70);
    // Index 5 in the list above is "Tab" (",", ";", "_", "/", "-", "Tab", "Space").
    m_exportSeparator->setCurrentIndex(5);
    m_exportSeparatorCount =
        r.addEdit(g, QStringLiteral("E_SLength"), QStringLiteral("间隔符号位数"), 50);
    m_exportSeparatorCount->setMaxLength(1);
    m_exportSeparatorCount->setValidator(digitsOnly(m_exportSeparatorCount));
    // One digit at most, 1 by default.
    m_exportSeparatorCount->setText(QStringLiteral("1"));
    m_exportRecords = large(g, "S_Export", "导出记录");

    // The first tab is chosen before tabChanged is connected, so this choice never reaches
    // dxRibbon1TabChanged.
    r.setCurrentTab(0);
    connect(m_ribbon, &Ribbon::tabChanged, this, &TFrmMain::dxRibbon1TabChanged);
}

void TFrmMain::buildTerminalPanel() {
    m_terminalSide = new QWidget(this);
    m_terminalSide->setObjectName(QStringLiteral("Panel4"));
    auto* row = new QHBoxLayout(m_terminalSide);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    // The terminal groups, fixed at design time.
    m_groupModel = new QStandardItemModel(this);
    // The group tree is fixed: a root for all groups with five numbered groups under it, none of
    // them editable.
    auto* root = new QStandardItem(QStringLiteral("所有组"));
    for (int i = 1; i <= 5; ++i)
        root->appendRow(new QStandardItem(QStringLiteral("第%1组").arg(i)));
    // r = 0 stands for the root and r = 1..5 for child r-1, hence the <= bound that covers all six
    // items.
    for (int r = 0; r <= root->rowCount(); ++r) {
        QStandardItem* it = r == 0 ? root : root->child(r - 1);
        it->setEditable(false);
    }
    m_groupModel->appendRow(root);
    m_groupTree = new QTreeView(m_terminalSide);
    m_groupTree->setObjectName(QStringLiteral("cxTreeView2"));
    m_groupTree->setModel(m_groupModel);
    m_groupTree->setHeaderHidden(true);
    m_groupTree->setFixedWidth(130);
    row->addWidget(m_groupTree);

    m_terminalView = new QListView(m_terminalSide);
    m_terminalView->setObjectName(QStringLiteral("cxListView1"));
    // The proxy adds the answered and unreached pictures on top of the terminal list model.
    auto* icons = new TerminalIconModel(this);
    icons->setSourceModel(m_terminals);
    m_terminalView->setModel(icons);
    m_terminalView->setModelColumn(0);
    m_terminalView->setViewMode(QListView::IconMode);
    m_terminalView->setIconSize(QSize(32, 32));
    m_terminalView->setGridSize(QSize(120, 64));
    // Static movement keeps the operator from dragging icons; Adjust lays them out again whenever
    // the view is resized.
    m_terminalView->setMovement(QListView::Static);
    m_terminalView->setResizeMode(QListView::Adjust);
    m_terminalView->setWordWrap(true);
    m_terminalView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view then emits customContextMenuRequested instead of showing a menu itself;
    // buildTerminalMenu connects it.
    m_terminalView->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(m_terminalView, 1);

    // Kept for the record test tools; never shown.
    auto* b1 = new QPushButton(QStringLiteral("测试记录"), m_terminalSide);
    b1->setObjectName(QStringLiteral("Button1"));
    b1->setVisible(false);
    auto* b2 = new QPushButton(QStringLiteral("恢复记录"), m_terminalSide);
    b2->setObjectName(QStringLiteral("Button2"));
    b2->setVisible(false);
    // Button2 stays hidden but is still registered for RestoreRec, so the batch controller can
    // reach it; Button1 is not registered.
    m_batchButtons.insert(ops::OperationId::RestoreRec, b2);
}

void TFrmMain::buildWorkPanel() {
    m_workPanel = new QStackedWidget(this);
    m_workPanel->setObjectName(QStringLiteral("Panel1"));

    // The order of the four pages does not matter to bringToFront, which chooses each one by
    // pointer.
    m_info = new QPlainTextEdit(m_workPanel);
    m_info->setObjectName(QStringLiteral("cx_info"));
    m_info->setReadOnly(true);
    m_workPanel->addWidget(m_info);

    m_liveGrid = new QTableView(m_workPanel);
    m_liveGrid->setObjectName(QStringLiteral("cxGrid1"));
    m_workPanel->addWidget(m_liveGrid);

    m_employeePanel = new QWidget(m_workPanel);
    m_employeePanel->setObjectName(QStringLiteral("Panel2"));
    auto* row = new QHBoxLayout(m_employeePanel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* split2 = new QSplitter(Qt::Horizontal, m_employeePanel);
    split2->setObjectName(QStringLiteral("cxSplitter2"));
    split2->setChildrenCollapsible(false);
    m_deptTree = new QTreeView(split2);
    m_deptTree->setObjectName(QStringLiteral("cxTreeView1"));
    m_deptTree->setHeaderHidden(true);
    m_employeeGrid = new QTableView(split2);
    m_employeeGrid->setObjectName(QStringLiteral("cxGrid2"));
    split2->addWidget(m_deptTree);
    split2->addWidget(m_employeeGrid);
    split2->setStretchFactor(1, 1);
    split2->setSizes({180, 800});
    row->addWidget(split2);
    m_workPanel->addWidget(m_employeePanel);

    m_recordGrid = new QTableView(m_workPanel);
    m_recordGrid->setObjectName(QStringLiteral("cxGrid3"));
    m_workPanel->addWidget(m_recordGrid);

    // All three grids select whole rows, allow no editing and use rows 22 pixels high.
    for (QTableView* v : {m_liveGrid, m_employeeGrid, m_recordGrid}) {
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->verticalHeader()->setDefaultSectionSize(22);
    }
}

void TFrmMain::buildStatusBar() {
    auto* sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("SB_"));
    sb->setSizeGripEnabled(false);
    setStatusBar(sb);
    m_statusText = new QLabel(sb);
    m_statusText->setObjectName(QStringLiteral("SB_Panel0"));
    // A stretch of 1 gives the status text all the width that the other panels leave.
    sb->addWidget(m_statusText, 1);
    m_statusSecond = new QLabel(sb);
    m_statusSecond->setObjectName(QStringLiteral("SB_Panel1"));
    m_statusSecond->setMinimumWidth(200);
    sb->addWidget(m_statusSecond);

    auto* box = new QWidget(sb);
    box->setObjectName(QStringLiteral("SB_Panel2"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_progress = new QProgressBar(box);
    m_progress->setObjectName(QStringLiteral("PB_"));
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    // setRange(0, 0) is overridden by the maximum set here, so the bar ends with the range 0..100
    // at value 0.
    m_progress->setMaximum(100);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(260, 16);
    row->addWidget(m_progress);
    m_stopPanel = new QWidget(box);
    m_stopPanel->setObjectName(QStringLiteral("Panel3"));
    // A plain QWidget paints a style-sheet background only with this attribute, and the status-bar
    // style sheet is applied from setScheme.
    m_stopPanel->setAttribute(Qt::WA_StyledBackground);
    auto* p3 = new QHBoxLayout(m_stopPanel);
    p3->setContentsMargins(2, 1, 2, 1);
    m_stop = new QPushButton(icon(QStringLiteral("SP_Stop")), QStringLiteral("停止"), m_stopPanel);
    m_stop->setObjectName(QStringLiteral("SP_Stop"));
    m_stop->setFlat(true);
    m_stop->setIconSize(QSize(16, 16));
    // Nothing runs yet, so there is nothing to stop.
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &TFrmMain::SP_StopClick);
    p3->addWidget(m_stop);
    row->addWidget(m_stopPanel);
    sb->addPermanentWidget(box);
}

void TFrmMain::buildTerminalMenu() {
    // Parented to the terminal view, so it is destroyed together with that view.
    m_terminalMenu = new QMenu(m_terminalView);
    m_terminalMenu->setObjectName(QStringLiteral("dxPopupMenu1"));
    auto add = [&](const char* name, const char* caption) {
        const QString n = QString::fromLatin1(name);
        QAction* a = m_terminalMenu->addAction(icon(n), QString::fromUtf8(caption));
        a->setObjectName(n);
        return a;
    };
    connect(add("S_All", "全选"), &QAction::triggered, this, &TFrmMain::S_AllClick);
    connect(add("S_Other", "反选"), &QAction::triggered, this, &TFrmMain::S_OtherClick);
    m_terminalMenu->addSeparator();
    m_alignTop = add("S_UP", "向上对齐");
    m_alignLeft = add("S_Left", "向左对齐");
    // An exclusive group, so exactly one of the two alignments is checked at a time.
    auto* align = new QActionGroup(this);
    for (QAction* a : {m_alignTop, m_alignLeft}) {
        a->setCheckable(true);
        align->addAction(a);
    }
    // Top starts checked, matching the vertical splitter that buildUi creates.
    m_alignTop->setChecked(true);
    connect(m_alignTop, &QAction::triggered, this, &TFrmMain::S_UPClick);
    connect(m_alignLeft, &QAction::triggered, this, &TFrmMain::S_LeftClick);
    m_terminalMenu->addSeparator();
    using ops::SingleOperationId;
    auto single = [&](SingleOperationId id, const char* name, const char* caption) {
        m_singleActions.insert(id, add(name, caption));
    };
    single(SingleOperationId::Setlan, "S_Setlan", "设置网络参数");
    single(SingleOperationId::UnitInfo, "S_UnitInfo", "终端信息");
    single(SingleOperationId::OpenDoor, "S_OpenDoor", "软件开门");
    single(SingleOperationId::Message, "S_Message", "消息管理");
    single(SingleOperationId::ClearMG, "S_ClearMG", "清除管理员");
    connect(m_terminalView, &QListView::customContextMenuRequested, this, [this](QPoint p) {
        // The entries are re-enabled or disabled just before each pop-up; the position arrives in
        // viewport coordinates, so it is mapped from the viewport.
        dxPopupMenu1Popup();
        m_terminalMenu->popup(m_terminalView->viewport()->mapToGlobal(p));
    });
}

// The single-terminal entries need a selected terminal.
void TFrmMain::dxPopupMenu1Popup() {
    // The view allows a single selection, so this asks whether one terminal is selected, not
    // whether any are ticked.
    const bool selected = m_terminalView->selectionModel()->hasSelection();
    for (QAction* a : std::as_const(m_singleActions))
        a->setEnabled(selected);
}

// ---- start-up ------------------------------------------------------------------------------

void TFrmMain::FormCreate() {
    // Every widget that shows a date or time uses an explicit "yyyy-MM-dd" / "HH:mm:ss"
    // pattern, so nothing here depends on the system locale.
    m_appDir = store::appDir();
    // The worker learns the application folder before any job can run.
    m_worker->setAppDir(m_appDir);
    // The four views share the work panel; the first tab's view is in front.
    bringToFront(View::Info);
    // The list is filled before ReadSettings, because SelectStartupLanguage searches its items for
    // the stored language.
    FillLanguageList();
    ReadSettings();
    // The Template and Log folders must exist before anything writes to them.
    if (!EnsureFolders())
        return;
    // Login when an administrator password is set.
    if (!m_state.adminPassword.isEmpty() && !ShowLogin()) {
        // With this flag set, closeEvent accepts without asking for confirmation.
        m_endRequested = true;
        return;
    }
    // Without the database only the database dialog is of use.
    if (!OpenDatabase()) {
        // Returns before the schema, terminal list and queries are touched, so m_startupComplete
        // stays false.
        m_prompter->information(store::text(texts::Resource::LinkDBError));
        return;
    }
    // Nothing runs yet, so there is nothing to stop.
    m_stop->setEnabled(false);
    // The schema is upgraded before the later steps read the tables.
    UpgradeSchema();
    FillTerminalList();
    LoadStatusRows();
    ComputeNextDownload();
    m_groupTree->expandAll();
    OpenMachineQuery();
    // The TCP read timeout travels with the settings every job receives.
    m_worker->setSettings(m_state.settings);
    ClearPendingAnnouncement();
    // The speech thread starts only when speech is enabled; FormClose stops it under the same
    // condition.
    if (m_state.settings.enableTTS)
        StartVoiceThread();
    // Set only when every step above has succeeded.
    m_startupComplete = true;
}

void TFrmMain::FillLanguageList() {
    // The blocker keeps clear, addItems and the reset to -1 from running C_LanguageChange; index
    // -1 leaves no language chosen until SelectStartupLanguage picks one.
    const QSignalBlocker block(m_language);
    m_language->clear();
    m_language->addItems(store::ListLanguages());
    m_language->setCurrentIndex(-1);
}

QSize TFrmMain::screenSize() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Before the window is on a screen the primary screen is used; with no screen at all, the
    // design size plus 30 makes the "- 30" below give the design height.
    return s ? s->geometry().size() : QSize(kDesignWidth, kDesignHeight + 30);
}

void TFrmMain::ReadSettings() {
    const QSize screen = screenSize();
    store::SettingsFile file(m_appDir);
    m_state.settings = file.read(screen.width(), screen.height());
    const store::Settings& s = m_state.settings;

    // An unknown colour scheme name is Blue.
    setScheme(schemeFromName(s.style));

    // The window size, kept on the screen, at the top left corner.
    int w = s.formWidth > 0 ? s.formWidth : screen.width();
    int h = s.formHeight > 0 ? s.formHeight : screen.height() - 30;
    w = qMin(w, screen.width());
    h = qMin(h, screen.height() - 30);
    resize(w, h);
    move(0, 0);

    // The language is chosen after the scheme and size are set; the password is decoded after
    // that, before FormCreate checks it.
    SelectStartupLanguage();
    m_state.adminPassword = DecodeAdminPassword(s.adminPwdScrambled);

    m_worker->setSettings(m_state.settings);
}

void TFrmMain::SelectStartupLanguage() {
    QStringList names;
    for (int i = 0; i < m_language->count(); ++i)
        names << m_language->itemText(i);
    // A negative index means no entry in the list fits the stored language, and the built-in texts
    // are used instead.
    const int index = store::startupLanguageIndex(names, m_state.settings.language);
    if (index < 0) {
        ApplyBuiltInLanguage(this);
        return;
    }
    m_language->setCurrentIndex(index); // switches the language
}

void TFrmMain::C_LanguageChange() {
    // The index is -1 after FillLanguageList's reset, and there is no language to switch to then.
    if (m_language->currentIndex() < 0)
        return;
    QString error;
    // A failed switch only shows the error in `error`; the list keeps the entry that was chosen.
    if (!ChangeLanguage(this, m_language->currentText(), &error))
        m_prompter->information(error);
}

bool TFrmMain::EnsureFolders() {
    QDir dir(m_appDir);
    for (const QString& name : {QStringLiteral("Template"), QStringLiteral("Log")}) {
        // A file of that name is no folder: creating the folder then fails and says so.
        if (QFileInfo(dir.filePath(name)).isDir())
            continue;
        if (!dir.mkpath(name)) {
            m_prompter->information(
                QStringLiteral("I/O error: %1").arg(QDir::toNativeSeparators(dir.filePath(name))));
            return false;
        }
    }
    // The trace is the operator's evidence of what the terminals said: a Log folder that cannot
    // be written is said once here, and start-up goes on (the trace never stops an exchange).
    if (!folderWriteProblem(dir.filePath(QStringLiteral("Log"))).isEmpty())
        m_prompter->information(store::text(texts::FrmMain::LogNotWritable) +
                                QDir::toNativeSeparators(dir.filePath(QStringLiteral("Log"))));
    return true;
}

bool TFrmMain::OpenDatabase() {
    // A mistyped SQLite path must not become a new, empty database.
    if (!store::missingDatabaseFile(m_state.settings.dbConnection, m_appDir).isEmpty())
        return false;
    // A database that fails to open makes FormCreate stop with the link error message.
    if (!m_dm->open(m_state.settings.dbConnection).ok())
        return false;
    // The worker thread keeps a connection of its own to the same database.
    const QString conn = m_state.settings.dbConnection;
    // The connection string is captured by value, so changing the settings later does not change
    // the worker's connection.
    m_worker->setDatabaseHook([conn] { return store::Database::openForThread(conn).db; });
    m_worker->setThreadEndHook([] { store::Database::closeThreadConnection(); });
    return true;
}

void TFrmMain::UpgradeSchema() {
    m_dm->upgradeSchema();
}

void TFrmMain::LoadStatusRows() {
    m_dm->ensureStatusRows();
}

void TFrmMain::OpenMachineQuery() {
    m_dm->requeryMachine();
}

void TFrmMain::OpenLiveRecords() {
    m_dm->MemRecord()->open();
}

void TFrmMain::ReopenRecStatusQuery() {
    // Guarded because FormShow also runs when FormCreate stopped before the database was opened.
    if (m_dm->isOpen())
        m_dm->reopenQryRecStatus();
}

// ---- start-up steps that other parts of the window carry out -------------------------------

// SYSCONTROL/AdminPwd holds the administrator password scrambled.
QString TFrmMain::DecodeAdminPassword(const QString& scrambled) {
    return ops::decodeAdminPassword(scrambled);
}

// Asks for the administrator password; false when the operator gives up or the password is
// refused three times.
bool TFrmMain::ShowLogin() {
    TFrmLogin login(m_state.adminPassword, m_scheme, *m_prompter, this);
    // The dialog runs modally on the stack; only its passwordAccepted() decides the outcome, not
    // the value exec() returns.
    login.exec();
    return login.passwordAccepted();
}

// The terminal register into the terminal list.
void TFrmMain::FillTerminalList() {
    m_terminalPanel->FillTerminalList();
}

// The time of the next scheduled record download.
void TFrmMain::ComputeNextDownload() {
    m_monitorController->ComputeNextDownload();
}

// The pending announcement slot and the speech thread of live monitoring.
void TFrmMain::ClearPendingAnnouncement() {
    ops::pendingAnnouncement().clear();
}
void TFrmMain::StartVoiceThread() {
    m_monitorController->startVoiceThread();
}
void TFrmMain::StopVoiceThread() {
    m_monitorController->stopVoiceThread();
}

// Stops live monitoring as its stop button does.
void TFrmMain::StopMonitoring() {
    m_monitorController->S_EndClick();
}

// What a change of tab does to monitoring: leaving the live tab stops it, coming back
// re-arms the poll timer.
void TFrmMain::MonitoringOnTabChanged(int tab) {
    m_monitorController->tabChanged(tab);
}

// The department tree and the employees of its selected department.
void TFrmMain::BuildDepartmentTree() {
    m_personnelPanel->refresh();
}

// ---- shown ---------------------------------------------------------------------------------

void TFrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // m_shown makes FormShow run once, on the first show only, even when the window is hidden and
    // shown again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmMain::FormShow() {
    OpenLiveRecords();
    BuildDepartmentTree();
    ReopenRecStatusQuery();
    HideByDeviceType();
}

// Type 1 hides the group setting and messages plus the card column, type 3 the fingerprint
// download plus two columns, type 4 the group setting and messages, type 5 the card column only,
// and any other type nothing.
TFrmMain::DeviceTypeHiding TFrmMain::hiddenByDeviceType(int deviceType) {
    const QString card = QStringLiteral("cxGrid2DBTableView1Column2");
    switch (deviceType) {
    case 1:
        return {{HideableItem::SetGroups, HideableItem::Messages}, {card}};
    case 3:
        return {{HideableItem::DownloadFingerprints},
                {QStringLiteral("cxGrid2DBTableView1Column12"),
                 QStringLiteral("cxGrid2DBTableView1Column13")}};
    case 4:
        return {{HideableItem::SetGroups, HideableItem::Messages}, {}};
    case 5:
        return {{}, {card}};
    default:
        return {};
    }
}

void TFrmMain::HideByDeviceType() {
    // Only the first device-type setting decides what is hidden.
    const DeviceTypeHiding h = hiddenByDeviceType(m_state.settings.deviceType1);
    for (const HideableItem item : h.items) {
        switch (item) {
        case HideableItem::SetGroups:
            m_setGroups->setVisible(false);
            break;
        case HideableItem::Messages:
            // The Message action and the DownFP button are entered in the maps by
            // buildTerminalMenu and buildRibbon, so the lookups here find them.
            m_singleActions.value(ops::SingleOperationId::Message)->setVisible(false);
            break;
        case HideableItem::DownloadFingerprints:
            m_batchButtons.value(ops::OperationId::DownFP)->setVisible(false);
            break;
        }
    }
}

// ---- views, scheme, status -----------------------------------------------------------------

void TFrmMain::bringToFront(View v) {
    switch (v) {
    case View::Info:
        m_workPanel->setCurrentWidget(m_info);
        break;
    case View::Live:
        m_workPanel->setCurrentWidget(m_liveGrid);
        break;
    case View::Employees:
        m_workPanel->setCurrentWidget(m_employeePanel);
        break;
    case View::Records:
        m_workPanel->setCurrentWidget(m_recordGrid);
        break;
    }
}

// Any page other than the three checked, m_info included, counts as Info.
TFrmMain::View TFrmMain::frontView() const {
    QWidget* w = m_workPanel->currentWidget();
    if (w == m_liveGrid)
        return View::Live;
    if (w == m_employeePanel)
        return View::Employees;
    if (w == m_recordGrid)
        return View::Records;
    return View::Info;
}

void TFrmMain::dxRibbon1TabChanged(int index) {
    // The indices follow the order in which buildRibbon added the four tabs; any other index is
    // ignored.
    static constexpr View views[] = {View::Info, View::Live, View::Employees, View::Records};
    if (index < 0 || index >= 4)
        return;
    bringToFront(views[index]);
    // The view changes first, then monitoring reacts to the tab (it stops when the live tab is
    // left).
    MonitoringOnTabChanged(index);
}

void TFrmMain::setScheme(Scheme s) {
    m_scheme = s;
    m_ribbon->setScheme(s);
    statusBar()->setStyleSheet(statusBarStyleSheet(s));
    // Keeps the quick-access buttons in line with schemes set from code, such as the one
    // ReadSettings applies.
    m_schemeButtons[int(s)]->setChecked(true);
    // Style sheets re-lay the widgets themselves; only the stop caption colour is kept in the
    // palette too, for styles that ignore the sheet.
    QPalette p = m_stop->palette();
    p.setColor(QPalette::ButtonText, ribbonTextColor(s));
    m_stop->setPalette(p);
}

void TFrmMain::S_blueClick() {
    setScheme(Scheme::Blue);
}
void TFrmMain::S_BlackClick() {
    setScheme(Scheme::Black);
}
void TFrmMain::S_SilverClick() {
    setScheme(Scheme::Silver);
}

void TFrmMain::appendInfoLine(const QString& text) {
    m_info->appendPlainText(session::stampedLine(text));
}

void TFrmMain::setStatusText(const QString& text) {
    m_statusText->setText(text);
}

bool TFrmMain::monitoringOn() const {
    // Monitoring counts as on while the End toggle is enabled; it starts disabled in buildRibbon.
    return m_end->isEnabled();
}

// ---- terminal panel ------------------------------------------------------------------------

void TFrmMain::alignTerminalPanel(bool top) {
    // Top means a vertical splitter with the terminal panel above the work panel; left means a
    // horizontal one with the panel beside it.
    const Qt::Orientation o = top ? Qt::Vertical : Qt::Horizontal;
    if (m_mainSplitter->orientation() != o) {
        m_mainSplitter->setOrientation(o);
        const int total = top ? m_mainSplitter->height() : m_mainSplitter->width();
        const int first = top ? kTerminalPanelHeight : 300;
        // Switching to left in a splitter 1200 wide gives sizes 300 and 900; a splitter narrower
        // than 400 still gives the work panel 100.
        m_mainSplitter->setSizes({first, qMax(total - first, 100)});
    }
    (top ? m_alignTop : m_alignLeft)->setChecked(true);
}

bool TFrmMain::terminalPanelAlignedTop() const {
    return m_mainSplitter->orientation() == Qt::Vertical;
}

void TFrmMain::S_AllClick() {
    m_terminals->setAllChecked();
}
void TFrmMain::S_OtherClick() {
    m_terminals->invertChecks();
}
void TFrmMain::S_UPClick() {
    alignTerminalPanel(true);
}
void TFrmMain::S_LeftClick() {
    alignTerminalPanel(false);
}

// ---- dialogs and commands ------------------------------------------------------------------

void TFrmMain::S_BaseSetClick() {
    TFrmBaseSet dlg(m_state, *m_prompter, this);
    // The dialog edits m_state directly and can start or stop the speech thread through these
    // hooks.
    dlg.setVoiceHooks([this] { StartVoiceThread(); }, [this] { StopVoiceThread(); });
    dlg.exec();
    // Settings go to the worker after every close of the dialog, whether or not anything changed.
    m_worker->setSettings(m_state.settings);
}

void TFrmMain::S_SetClick() {
    // The dialog needs at least one ticked terminal; without one only message Msg40 is shown.
    if (ops::firstTicked(m_terminals->items()) < 0) {
        m_prompter->information(store::text(texts::Msg40));
        return;
    }
    TFrmSet dlg(*this, this);
    dlg.exec();
}

void TFrmMain::S_StateClick() {
    TFrmStatus dlg(*this, this);
    dlg.exec();
}

// A new password is asked from the next start on.
void TFrmMain::S_OPClick() {
    TFrmSetPwd dlg(m_state, *m_prompter, m_appDir, this);
    dlg.exec();
}

void TFrmMain::S_DBClick() {
    const QString chosen = TFrmDB::chooseConnection(this, m_state.settings.dbConnection,
                                                    m_appDir + QStringLiteral("Kadrix.db"));
    const store::DbChange change = store::applyNewConnection(
        m_state.settings.dbConnection, chosen,
        [this](const QString& c) { store::SettingsFile(m_appDir).writeDbConnection(c); },
        [this](const QString& c) { return m_dm->reopen(c); });
    switch (change.outcome) {
    case store::DbChangeOutcome::Unchanged:
        return;
    case store::DbChangeOutcome::Opened:
        // After a switch to another database the program ends at once; m_endRequested makes
        // closeEvent skip the exit question and the close-state write.
        m_prompter->information(store::text(texts::Resource::LinkDB));
        // The lists still show the old database: the program ends at once, writing nothing.
        m_endRequested = true;
        close();
        QCoreApplication::exit(0);
        return;
    case store::DbChangeOutcome::OpenFailed:
        m_prompter->information(store::text(texts::Resource::LinkDBError));
        return;
    }
}

void TFrmMain::S_ExitClick() {
    close();
}

void TFrmMain::SP_StopClick() {
    // Does nothing when no job is running; otherwise it asks first, with OK as the default answer.
    if (!m_worker->running())
        return;
    if (!m_prompter->confirm(store::text(texts::Msg109), ops::DefaultButton::Ok))
        return;
    m_worker->requestStop();
    // The stop button stays disabled after the request so that the stop is asked for only once.
    m_stop->setEnabled(false);
}

// ---- closing -------------------------------------------------------------------------------

void TFrmMain::closeEvent(QCloseEvent* e) {
    // After an end request the window closes without asking; otherwise FormClose decides, and a
    // refusal keeps the window open.
    if (m_endRequested || FormClose())
        e->accept();
    else
        e->ignore();
}

bool TFrmMain::FormClose() {
    if (!m_prompter->confirm(store::text(texts::Resource::ExitSystem), ops::DefaultButton::Ok))
        return false;
    // Monitoring is stopped before the close state is written and before the speech thread is
    // stopped.
    if (monitoringOn())
        StopMonitoring();
    WriteCloseState();
    if (m_state.settings.enableTTS)
        StopVoiceThread();
    // A job still running is told to stop; the worker waits for it when it is destroyed.
    m_worker->requestStop();
    return true;
}

void TFrmMain::WriteCloseState() {
    store::SettingsFile::CloseState c;
    // The language text is empty when no language is selected.
    c.language = m_language->currentText();
    c.formWidth = width();
    c.formHeight = height();
    c.style = schemeName(m_scheme);
    c.listAlignedTop = terminalPanelAlignedTop();
    // The terminal view's height is stored when the panel sits on top and its width when it sits
    // on the left.
    c.viewLength = c.listAlignedTop ? m_terminalView->height() : m_terminalView->width();
    store::SettingsFile(m_appDir).writeCloseState(c);
}

} // namespace mirelo::ui
