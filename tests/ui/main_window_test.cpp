/*
 * Builds the main window TFrmMain over a fresh application folder and checks what it does with the
 * settings it finds there: its widgets and ribbon items, its views, colour schemes and window
 * size, the exit flow, start-up failures, items hidden by device type, the terminal menu and the
 * stop button. SingleInstance is also checked. MainWindowTest writes settings into the profile
 * file before open() builds the window, so every test that depends on settings must write them
 * first and open afterwards. The ScriptedPrompter records each information and confirmation it is
 * shown, and it answers confirmations from its answers list in order.
 */
#include "ops/operation_worker.h"
#include "ops/terminal_list.h"
#include "scripted_prompter.h"
#include "store/language.h"
#include "store/profile_file.h"
#include "support/test_support.h"
#include "ui/color_scheme.h"
#include "ui/main_window.h"
#include "ui/ribbon.h"
#include "ui/single_instance.h"
#include "window_sim_support.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo::testing;
using mirelo::ui::Ribbon;
using mirelo::ui::RibbonKind;
using mirelo::ui::TFrmMain;

namespace {

// Each test gets its own folder from freshAppDir, so settings and language files never carry over
// from one test to the next.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = freshAppDir(); }
    // The window is destroyed before the language state is reset, because that state is global and
    // outlives each fixture.
    void TearDown() override {
        m_window.reset();
        mirelo::store::resetLanguageState();
    }

    // The window reads and writes this same file, which is why the close tests can read its output
    // back through settings().
    QString settingsPath() const { return m_dir + QStringLiteral("DOZurov.dat"); }
    // A new ProfileFile is built over the path on each call, so every read sees what is on disk at
    // that moment, including what the window wrote.
    mirelo::store::ProfileFile settings() const {
        return mirelo::store::ProfileFile(settingsPath());
    }
    void writeSetting(const char* section, const char* key, const QString& value) {
        settings().writeString(QString::fromLatin1(section), QString::fromLatin1(key), value);
    }
    // The "<missing>" default lets an assertion tell an absent key apart from an empty value.
    QString readSetting(const char* section, const char* key) const {
        return settings().readString(QString::fromLatin1(section), QString::fromLatin1(key),
                                     QStringLiteral("<missing>"));
    }
    // Creates a minimal language file named name plus ".ind". ASSERT_TRUE inside a void helper
    // only returns from the helper, so a failed open still lets the test run on.
    void addLanguageFile(const QString& name) {
        QFile f(m_dir + name + QStringLiteral(".ind"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed when f goes out of scope, so its content is on disk before open() is
        // called.
        f.write("[LanguageOptions]\r\nPageCode=0\r\n");
    }

    // Start-up runs while the window is being built, because tests check startupComplete() and the
    // prompter right after this call. Assigning a new window destroys any earlier one.
    TFrmMain& open() {
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        return *m_window;
    }
    // Finds an object under the window by objectName. It returns null when the name is absent or
    // the object is not a T, so tests ASSERT_NE before using the result.
    template <class T = QObject> T* child(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }

    QString m_dir;
    // Declared before m_window, so the window is destroyed first and never outlives the prompter
    // whose address it holds.
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
};

// With no settings and no language file, the window opens on its defaults and reports nothing to
// the prompter.
TEST_F(MainWindowTest, OpensWithCaptionTabsAndStatusBar) {
    TFrmMain& w = open();
    // No language file: the design caption with the version, and the built-in title.
    EXPECT_EQ(w.objectName(), "TFrmMain");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Mirelo 通讯软件 V2.8.3"));
    EXPECT_TRUE(w.startupComplete());
    // The joined messages are printed only when the check fails, to show what was reported.
    EXPECT_TRUE(m_prompter.informations.isEmpty())
        << m_prompter.informations.join('|').toStdString();

    Ribbon* r = child<Ribbon>("dxRibbon1");
    ASSERT_NE(r, nullptr);
    // The tabs must keep this exact order, because TabBringsItsViewToFront maps each tab index to
    // a view.
    ASSERT_EQ(r->tabCount(), 4);
    const char* tabs[][2] = {{"dxRibbon1Tab1", "考勤机管理"},
                             {"dxRibbon1Tab2", "实时监控"},
                             {"dxRibbon1Tab3", "人员管理"},
                             {"dxRibbon1Tab4", "记录管理"}};
    for (int i = 0; i < 4; ++i) {
        QObject* tab = child(tabs[i][0]);
        ASSERT_NE(tab, nullptr) << tabs[i][0];
        // The tab's position in the ribbon must match its row in tabs, not just exist.
        EXPECT_EQ(r->indexOfTab(qobject_cast<QWidget*>(tab)), i);
        EXPECT_EQ(mirelo::ui::ribbonCaption(tab), QString::fromUtf8(tabs[i][1]));
    }
    EXPECT_EQ(r->currentTab(), 0);
    EXPECT_EQ(w.frontView(), TFrmMain::View::Info);

    // Status bar: text panel, second panel, progress bar and the stop button, disabled.
    auto* sb = child<QStatusBar>("SB_");
    ASSERT_NE(sb, nullptr);
    // statusBar() must return the same SB_ object, not a second status bar.
    EXPECT_EQ(w.statusBar(), sb);
    ASSERT_NE(sb->findChild<QProgressBar*>(QStringLiteral("PB_")), nullptr);
    auto* panel3 = sb->findChild<QWidget*>(QStringLiteral("Panel3"));
    ASSERT_NE(panel3, nullptr);
    auto* stop = panel3->findChild<QPushButton*>(QStringLiteral("SP_Stop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), QStringLiteral("停止"));
    // The stop button starts disabled because no operation is running yet.
    EXPECT_FALSE(stop->isEnabled());

    // Layout pieces by name.
    for (const char* name : {"Panel4", "cxSplitter1", "Panel1", "Panel2", "cxSplitter2"})
        EXPECT_NE(child<QWidget>(name), nullptr) << name;
    EXPECT_NE(child<QTreeView>("cxTreeView2"), nullptr);
    EXPECT_NE(child<QTreeView>("cxTreeView1"), nullptr);
    auto* list = child<QListView>("cxListView1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewMode(), QListView::IconMode);
    auto* info = child<QPlainTextEdit>("cx_info");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isReadOnly());
    for (const char* name : {"cxGrid1", "cxGrid2", "cxGrid3"})
        EXPECT_NE(child<QTableView>(name), nullptr) << name;
    for (auto [name, caption] :
         {std::pair{"Button1", "测试记录"}, std::pair{"Button2", "恢复记录"}}) {
        auto* b = child<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
        // Button1 and Button2 exist with their captions but start hidden.
        EXPECT_TRUE(b->isHidden());
    }

    // The terminal groups, expanded at start-up.
    auto* groups = child<QTreeView>("cxTreeView2");
    // The groups tree has one root with five group rows under it, and the root is expanded at
    // start-up.
    const QModelIndex root = groups->model()->index(0, 0);
    EXPECT_EQ(root.data().toString(), QStringLiteral("所有组"));
    ASSERT_EQ(groups->model()->rowCount(root), 5);
    EXPECT_EQ(groups->model()->index(4, 0, root).data().toString(), QStringLiteral("第5组"));
    EXPECT_TRUE(groups->isExpanded(root));
}

TEST_F(MainWindowTest, EveryRibbonItemByNameKindAndCaption) {
    open();
    // A null caption means the caption is not checked, as for the three scheme buttons.
    struct Item {
        const char* name;
        RibbonKind kind;
        const char* caption;
    };
    const Item items[] = {
        {"S_AddC", RibbonKind::LargeButton, "增加终端"},
        {"S_ModifyC", RibbonKind::LargeButton, "修改终端"},
        {"S_DelC", RibbonKind::LargeButton, "删除终端"},
        {"S_SyncTime", RibbonKind::LargeButton, "同步时间"},
        {"S_Init", RibbonKind::LargeButton, "初始化设备"},
        {"S_Set", RibbonKind::LargeButton, "考勤机参数"},
        {"S_SetRing", RibbonKind::LargeButton, "打铃设置"},
        {"S_SetGroup", RibbonKind::LargeButton, "时段/组 设置"},
        {"S_ReadNewRec", RibbonKind::LargeButton, "读取  新记录"},
        {"S_ReadRec", RibbonKind::LargeButton, "读取   全部记录"},
        {"S_DelRec", RibbonKind::LargeButton, "清除记录"},
        {"S_Backup", RibbonKind::LargeButton, "备份人员"},
        {"S_Restore", RibbonKind::LargeButton, "恢复人员"},
        {"S_Start", RibbonKind::LargeButton, "启用实时"},
        {"S_End", RibbonKind::LargeButton, "禁用实时"},
        {"E_Start", RibbonKind::EditBox, "开始时间"},
        {"E_End", RibbonKind::EditBox, "结束时间"},
        {"E_UserCount", RibbonKind::EditBox, "员工总数"},
        {"E_IN", RibbonKind::EditBox, "签到次数"},
        {"E_Out", RibbonKind::EditBox, "签退次数"},
        {"E_Other", RibbonKind::EditBox, "其它状态次数"},
        {"S_AddU", RibbonKind::LargeButton, "增加人员"},
        {"S_ModifyU", RibbonKind::LargeButton, "修改人员"},
        {"S_DelU", RibbonKind::LargeButton, "删除人员"},
        {"S_Move", RibbonKind::LargeButton, "调动部门"},
        {"S_SetPower", RibbonKind::LargeButton, "设置权限"},
        {"S_Copypower", RibbonKind::LargeButton, "复制权限"},
        {"S_DownFP", RibbonKind::LargeButton, "下载指纹"},
        {"S_UpFP", RibbonKind::LargeButton, "上传人员及指纹"},
        {"S_DelU2", RibbonKind::LargeButton, "从设备删除人员"},
        {"E_Uid", RibbonKind::EditBox, "人员编号"},
        {"E_Uname", RibbonKind::EditBox, "人员姓名"},
        {"E_Umachine", RibbonKind::EditBox, "所在机器"},
        {"S_SearchU", RibbonKind::LargeButton, "查询人员"},
        {"E_From", RibbonKind::DateBox, "开始日期"},
        {"E_To", RibbonKind::DateBox, "结束日期"},
        {"S_Search", RibbonKind::LargeButton, "查询记录"},
        {"E_Format", RibbonKind::DropDown, "导出格式"},
        {"E_Field", RibbonKind::CheckList, "导出字段"},
        {"E_DTFormat", RibbonKind::DropDown, "日期格式"},
        {"E_ULength", RibbonKind::EditBox, "人员编号位数"},
        {"E_Space", RibbonKind::DropDown, "间隔符号"},
        {"E_SLength", RibbonKind::EditBox, "间隔符号位数"},
        {"S_Export", RibbonKind::LargeButton, "导出记录"},
        {"S_blue", RibbonKind::Button, nullptr},
        {"S_Black", RibbonKind::Button, nullptr},
        {"S_Silver", RibbonKind::Button, nullptr},
        {"C_Language", RibbonKind::DropDown, "语言"},
        {"S_BaseSet", RibbonKind::Button, "基本参数设置"},
        {"S_State", RibbonKind::Button, "设置考勤状态"},
        {"S_AutoDown", RibbonKind::Button, "定时下载记录"},
        {"S_OP", RibbonKind::Button, "设置管理密码"},
        {"S_DB", RibbonKind::Button, "设置数据库连接"},
        {"S_Exit", RibbonKind::Button, "退出系统"},
    };
    // Ribbon order: each item of a tab comes after the previous one.
    const QList<QObject*>& order = child<Ribbon>("dxRibbon1")->items();
    // Holds the index in items() of the previous item in the table, so each item must sit later in
    // the ribbon than the one before it.
    qsizetype previous = -1;
    for (const Item& it : items) {
        QObject* o = child(it.name);
        ASSERT_NE(o, nullptr) << it.name;
        EXPECT_EQ(mirelo::ui::ribbonKind(o), it.kind) << it.name;
        if (it.caption) {
            EXPECT_EQ(mirelo::ui::ribbonCaption(o), QString::fromUtf8(it.caption)) << it.name;
        }
        // An item that is missing from items() gives -1, and that fails the check even for the
        // first item, since previous starts at -1.
        const qsizetype at = order.indexOf(o);
        EXPECT_GT(at, previous) << it.name << " out of order";
        previous = at;
        // From S_blue onwards the items are checked for order only among themselves.
        if (QString::fromLatin1(it.name) == QLatin1String("S_Export"))
            previous = -1; // the quick access bar and the menu were built first
    }

    // The placeholders are the right kinds of widget with their design values.
    EXPECT_NE(child<QDateEdit>("E_From"), nullptr);
    EXPECT_TRUE(child<QLineEdit>("E_Start")->isReadOnly());
    EXPECT_EQ(child<QLineEdit>("E_Uid")->maxLength(), 8);
    EXPECT_EQ(child<QLineEdit>("E_Umachine")->maxLength(), 10);
    EXPECT_EQ(child<QLineEdit>("E_ULength")->text(), "6");
    EXPECT_EQ(child<QLineEdit>("E_SLength")->text(), "1");
    EXPECT_EQ(child<QComboBox>("E_Space")->currentText(), "Tab");
    EXPECT_EQ(child<QComboBox>("E_Format")->count(), 3);
    // The expected value is the design default for which export fields are ticked.
    EXPECT_EQ(child<mirelo::ui::RibbonCheckList>("E_Field")->checkedBits(), 45u);

    // The live pair starts with S_End down and disabled.
    auto* end = child<QToolButton>("S_End");
    // S_End starts down and disabled while S_Start is enabled, which matches monitoringOn() being
    // false.
    EXPECT_TRUE(end->isChecked());
    EXPECT_FALSE(end->isEnabled());
    EXPECT_TRUE(child<QToolButton>("S_Start")->isEnabled());
    EXPECT_FALSE(m_window->monitoringOn());

    // The terminal list menu holds S_Message, which a feature set may hide.
    EXPECT_NE(child<QAction>("S_Message"), nullptr);
}

// views is indexed by tab number. The order 3, 1, 2, 0, 2 visits every tab out of order and comes
// back to tab 2 after leaving it.
TEST_F(MainWindowTest, TabBringsItsViewToFront) {
    TFrmMain& w = open();
    Ribbon* r = w.ribbon();
    const TFrmMain::View views[] = {TFrmMain::View::Info, TFrmMain::View::Live,
                                    TFrmMain::View::Employees, TFrmMain::View::Records};
    for (int tab : {3, 1, 2, 0, 2}) {
        r->setCurrentTab(tab);
        EXPECT_EQ(w.frontView(), views[tab]) << "tab " << tab;
    }
    // Panel1 is a stacked widget, and after the last switch, to tab 2, its current page is Panel2.
    EXPECT_EQ(child<QStackedWidget>("Panel1")->currentWidget(), child<QWidget>("Panel2"));
}

// A stored width of 99999 is clamped to the screen width, the height of 400 is kept as stored, and
// the window is placed at the origin.
TEST_F(MainWindowTest, StartUpAppliesStoredSchemeAndClampedSize) {
    writeSetting("System", "Style", QStringLiteral("Black"));
    writeSetting("System", "FormWidth", QStringLiteral("99999"));
    writeSetting("System", "FormHeight", QStringLiteral("400"));
    TFrmMain& w = open();
    EXPECT_EQ(w.scheme(), mirelo::ui::Scheme::Black);
    EXPECT_TRUE(child<QToolButton>("S_Black")->isChecked());
    EXPECT_FALSE(child<QToolButton>("S_blue")->isChecked());
    // The expected width comes from the window's own screen, so the test holds on any display
    // size.
    const QSize screen = w.screen()->geometry().size();
    EXPECT_EQ(w.width(), screen.width());
    EXPECT_EQ(w.height(), 400);
    EXPECT_EQ(w.pos(), QPoint(0, 0));
    // The stop panel takes the scheme's colour, written 0x00BBGGRR in the settings' world.
    EXPECT_TRUE(child<QWidget>("SB_")->styleSheet().contains(QStringLiteral("#333234")));
}

// Scheme names match case-sensitively: "silver" and the empty name both fall back to Blue.
TEST_F(MainWindowTest, SchemeNamesCompareExactly) {
    EXPECT_EQ(mirelo::ui::schemeFromName(QStringLiteral("Silver")), mirelo::ui::Scheme::Silver);
    EXPECT_EQ(mirelo::ui::schemeFromName(QStringLiteral("silver")), mirelo::ui::Scheme::Blue);
    EXPECT_EQ(mirelo::ui::schemeFromName(QString()), mirelo::ui::Scheme::Blue);
    // Windows colours are 0x00BBGGRR.
    EXPECT_EQ(mirelo::ui::stopPanelColor(mirelo::ui::Scheme::Blue), QColor(0xC2, 0xD9, 0xFB));
    EXPECT_EQ(mirelo::ui::stopPanelColor(mirelo::ui::Scheme::Silver), QColor(0xB5, 0xBA, 0xBE));
    EXPECT_EQ(mirelo::ui::stopPanelColor(mirelo::ui::Scheme::Black), QColor(0x33, 0x32, 0x34));
}

// The scheme changes as soon as a button is clicked, but the settings file is not created until
// the exit is confirmed.
TEST_F(MainWindowTest, SchemeButtonsSwitchAtOnceButSaveOnlyAtClose) {
    TFrmMain& w = open();
    child<QToolButton>("S_Silver")->click();
    EXPECT_EQ(w.scheme(), mirelo::ui::Scheme::Silver);
    EXPECT_TRUE(child<QToolButton>("S_Silver")->isChecked());
    EXPECT_FALSE(QFile::exists(settingsPath()));
    // One true answer confirms the exit prompt, so close() returns true and the settings are
    // written.
    m_prompter.answers = {true};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(readSetting("System", "Style"), "Silver");
}

// Gives the language stored under System, the value expected under SYSCONTROL Language for it, and
// whether the terminal panel is aligned to the top before closing.
struct CloseCase {
    const char* language;
    const char* sysControlLanguage;
    bool alignTop;
};

class MainWindowCloseTest : public MainWindowTest,
                            public ::testing::WithParamInterface<CloseCase> {};

// A confirmed close writes back the window, language and view state, and leaves unrelated keys
// such as Other as they were.
TEST_P(MainWindowCloseTest, CloseWithOkWritesWindowAndLanguageState) {
    const CloseCase c = GetParam();
    addLanguageFile(QStringLiteral("Chinese"));
    addLanguageFile(QStringLiteral("English"));
    writeSetting("System", "Language", QString::fromLatin1(c.language));
    writeSetting("System", "FormWidth", QStringLiteral("700"));
    writeSetting("System", "FormHeight", QStringLiteral("500"));
    writeSetting("System", "Other", QStringLiteral("kept"));
    TFrmMain& w = open();
    // This assertion makes sure the stored language was picked up from the matching file before
    // the close is tested.
    ASSERT_EQ(child<QComboBox>("C_Language")->currentText(), QString::fromLatin1(c.language));
    w.alignTerminalPanel(c.alignTop);
    // The window is shown so that the list view has real sizes when ViewLength is written.
    w.show();

    m_prompter.answers = {true};
    EXPECT_TRUE(w.close());
    // Exactly one confirmation is asked for, with Ok as its default button.
    ASSERT_EQ(m_prompter.confirmations.size(), 1u);
    EXPECT_EQ(m_prompter.confirmations[0].text, QStringLiteral("确定要退出通讯软件吗？"));
    EXPECT_EQ(m_prompter.confirmations[0].defaultButton, mirelo::ops::DefaultButton::Ok);

    // LastRunTime has the form year-month-day hour:minute:second, with zero-padded fields.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(readSetting("System", "LastRunTime"))
                    .hasMatch());
    EXPECT_EQ(readSetting("System", "Language"), QString::fromLatin1(c.language));
    EXPECT_EQ(readSetting("SYSCONTROL", "Language"), QString::fromLatin1(c.sysControlLanguage));
    EXPECT_EQ(readSetting("System", "FormWidth"), "700");
    EXPECT_EQ(readSetting("System", "FormHeight"), "500");
    EXPECT_EQ(readSetting("System", "Style"), "Blue");
    auto* list = child<QListView>("cxListView1");
    // ViewLength is the list's height when the panel is on top and its width when it is on the
    // left.
    EXPECT_EQ(readSetting("System", "ViewAlign"), c.alignTop ? "alTop" : "alLeft");
    EXPECT_EQ(readSetting("System", "ViewLength"),
              QString::number(c.alignTop ? list->height() : list->width()));
    EXPECT_EQ(readSetting("System", "Other"), "kept");
}

// Together the two cases cover both panel alignments and both SYSCONTROL values.
INSTANTIATE_TEST_SUITE_P(Languages, MainWindowCloseTest,
                         ::testing::Values(CloseCase{"Chinese", "1", true},
                                           CloseCase{"English", "2", false}));

// The file's bytes are saved before the window opens, so any write made on a cancelled close would
// show up as a difference.
TEST_F(MainWindowTest, CloseWithCancelWritesNothingAndStaysOpen) {
    writeSetting("System", "Style", QStringLiteral("Silver"));
    QFile f(settingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    TFrmMain& w = open();
    w.show();
    child<QToolButton>("S_Black")->click();
    m_prompter.answers = {false};
    // The false answer cancels: close() returns false, the window stays visible, and the scheme
    // change made by S_Black is not saved.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Language names also match case-sensitively, so "english" does not select English and the window
// selects Chinese while keeping the built-in title.
TEST_F(MainWindowTest, UnknownLanguageSelectsTheFirstFile) {
    addLanguageFile(QStringLiteral("Chinese"));
    addLanguageFile(QStringLiteral("English"));
    writeSetting("System", "Language", QStringLiteral("english"));
    open();
    EXPECT_EQ(child<QComboBox>("C_Language")->currentText(), "Chinese");
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Mirelo 通讯软件 V2.8.3"));
}

// A driver that does not exist makes opening the database fail. Start-up then stops after one
// message, and the stop button stays disabled.
TEST_F(MainWindowTest, DatabaseThatDoesNotOpenStopsStartUpWithLinkDBError) {
    writeSetting("SYSCONTROL", "DBConnection", QStringLiteral("Driver=QNOSUCHDRIVER;Database=x"));
    TFrmMain& w = open();
    EXPECT_FALSE(w.startupComplete());
    ASSERT_EQ(m_prompter.informations.size(), 1);
    EXPECT_EQ(m_prompter.informations[0], QStringLiteral("数据库连接失败，请重新配置数据库！"));
    EXPECT_FALSE(child<QPushButton>("SP_Stop")->isEnabled());
    // Folders come before the database.
    EXPECT_TRUE(QFile::exists(m_dir + QStringLiteral("Template")));
    EXPECT_TRUE(QFile::exists(m_dir + QStringLiteral("Log")));
}

// A mistyped SQLite path: start-up stops with LinkDBError and creates nothing there.
TEST_F(MainWindowTest, MissingDatabaseFileStopsStartUpWithLinkDBError) {
    const QString typo = m_dir + QStringLiteral("Kadrx.db");
    writeSetting("SYSCONTROL", "DBConnection", QStringLiteral("Driver=QSQLITE;Database=") + typo);
    TFrmMain& w = open();
    EXPECT_FALSE(w.startupComplete());
    EXPECT_EQ(m_prompter.informations,
              QStringList{QStringLiteral("数据库连接失败，请重新配置数据库！")});
    // The mistyped path must not exist afterwards, so a failed open does not leave an empty SQLite
    // file behind.
    EXPECT_FALSE(QFile::exists(typo));
}

// A file where the Log folder belongs: start-up reports it and stops before the database,
// instead of running on with a trace folder that can never be written.
TEST_F(MainWindowTest, FolderThatCannotBeMadeStopsStartUp) {
    // A plain file named Log means the folder cannot be created at that path.
    QFile blocker(m_dir + QStringLiteral("Log"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TFrmMain& w = open();
    EXPECT_FALSE(w.startupComplete());
    ASSERT_EQ(m_prompter.informations.size(), 1);
    EXPECT_TRUE(m_prompter.informations[0].contains(QStringLiteral("Log")));
    // Template is still created, and Kadrix.db is not, because start-up stopped before it reached
    // the database.
    EXPECT_TRUE(QFileInfo(m_dir + QStringLiteral("Template")).isDir());
    EXPECT_FALSE(QFile::exists(m_dir + QStringLiteral("Kadrix.db")));
}

// A Log folder that cannot be written is said once at start (the trace is the operator's
// evidence of what the terminals said); start-up goes on.
TEST_F(MainWindowTest, UnwritableLogFolderIsReportedOnceAtStart) {
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("Log")));
    mirelo::testing::ReadOnlyFolder readOnly(m_dir + QStringLiteral("Log"));
    // The test requires the folder to really be read-only, otherwise the check below would prove
    // nothing.
    ASSERT_TRUE(readOnly.ok());
    TFrmMain& w = open();
    EXPECT_TRUE(w.startupComplete());
    // Exactly one message is expected, which shows the unwritable folder is reported only once
    // during start-up.
    ASSERT_EQ(m_prompter.informations.size(), 1) << m_prompter.informations.join('|').toStdString();
    EXPECT_TRUE(m_prompter.informations[0].startsWith(QStringLiteral("日志文件夹无法写入")))
        << m_prompter.informations[0].toStdString();
    EXPECT_TRUE(m_prompter.informations[0].contains(QStringLiteral("Log")));
}

// Holds the DeviceType1 value to store and the names, among the three checked items, that should
// end up hidden.
struct DeviceTypeCase {
    int deviceType;
    std::vector<const char*> hidden;
};

class DeviceTypeTest : public MainWindowTest,
                       public ::testing::WithParamInterface<DeviceTypeCase> {};

// The window is shown before checking, because the hiding happens when the window is shown.
TEST_P(DeviceTypeTest, ShowingHidesTheFeatureSetsItems) {
    const DeviceTypeCase c = GetParam();
    writeSetting("System", "DeviceType1", QString::number(c.deviceType));
    TFrmMain& w = open();
    w.show();
    for (const char* name : {"S_SetGroup", "S_DownFP", "S_Message"}) {
        const bool expectHidden =
            std::find_if(c.hidden.begin(), c.hidden.end(),
                         [&](const char* h) { return qstrcmp(h, name) == 0; }) != c.hidden.end();
        QObject* o = child(name);
        ASSERT_NE(o, nullptr) << name;
        // An action is judged by isVisible; a widget is judged by isHidden, which reflects an
        // explicit hide whatever its parent's state.
        const bool hidden = qobject_cast<QAction*>(o) ? !qobject_cast<QAction*>(o)->isVisible()
                                                      : qobject_cast<QWidget*>(o)->isHidden();
        EXPECT_EQ(hidden, expectHidden) << "DeviceType1=" << c.deviceType << " " << name;
    }
}

// Types 1 and 4 hide S_SetGroup and S_Message, type 3 hides S_DownFP, and types 2, 5 and 9 hide
// none of the three.
INSTANTIATE_TEST_SUITE_P(FeatureSets, DeviceTypeTest,
                         ::testing::Values(DeviceTypeCase{1, {"S_SetGroup", "S_Message"}},
                                           DeviceTypeCase{2, {}}, DeviceTypeCase{3, {"S_DownFP"}},
                                           DeviceTypeCase{4, {"S_SetGroup", "S_Message"}},
                                           DeviceTypeCase{5, {}}, DeviceTypeCase{9, {}}));

// hiddenByDeviceType is static and can be checked without a window. Type 5 hides an employee
// column while hiding none of the ribbon items above, and type 4 hides ribbon items but no
// columns.
TEST(DeviceTypeHiding, ColumnsOfTheEmployeeGrid) {
    EXPECT_EQ(TFrmMain::hiddenByDeviceType(1).employeeColumns,
              QStringList{QStringLiteral("cxGrid2DBTableView1Column2")});
    EXPECT_EQ(TFrmMain::hiddenByDeviceType(3).employeeColumns,
              (QStringList{QStringLiteral("cxGrid2DBTableView1Column12"),
                           QStringLiteral("cxGrid2DBTableView1Column13")}));
    EXPECT_EQ(TFrmMain::hiddenByDeviceType(5).employeeColumns,
              QStringList{QStringLiteral("cxGrid2DBTableView1Column2")});
    EXPECT_TRUE(TFrmMain::hiddenByDeviceType(4).employeeColumns.isEmpty());
    EXPECT_TRUE(TFrmMain::hiddenByDeviceType(2).items.isEmpty());
}

// Loads two terminals into the list. S_Other then leaves the first unchecked and the second
// checked, and S_All checks both.
TEST_F(MainWindowTest, TerminalMenuChecksAndAlignment) {
    TFrmMain& w = open();
    QVector<mirelo::ops::TerminalItem> items;
    items << mirelo::ops::makeTerminalItem(QStringLiteral("1"), QStringLiteral("A"),
                                           QStringLiteral("11"), 1, QStringLiteral("10.0.0.1"));
    items << mirelo::ops::makeTerminalItem(QStringLiteral("2"), QStringLiteral("B"),
                                           QStringLiteral("12"), 0, QString(), false);
    w.terminalList().setItems(items);
    child<QAction>("S_Other")->trigger();
    EXPECT_FALSE(w.terminalList().item(0).checked);
    EXPECT_TRUE(w.terminalList().item(1).checked);
    child<QAction>("S_All")->trigger();
    EXPECT_EQ(w.terminalList().checkedCount(), 2);

    // The panel starts aligned to the top. S_Left moves it to the left and shows itself checked,
    // and S_UP moves it back.
    EXPECT_TRUE(w.terminalPanelAlignedTop());
    child<QAction>("S_Left")->trigger();
    EXPECT_FALSE(w.terminalPanelAlignedTop());
    EXPECT_TRUE(child<QAction>("S_Left")->isChecked());
    child<QAction>("S_UP")->trigger();
    EXPECT_TRUE(w.terminalPanelAlignedTop());
}

TEST_F(MainWindowTest, StopButtonAsksThenClearsTheRunningFlag) {
    TFrmMain& w = open();
    auto* stop = child<QPushButton>("SP_Stop");
    // Nothing runs: the click does nothing, not even ask.
    stop->setEnabled(true);
    stop->click();
    EXPECT_TRUE(m_prompter.confirmations.empty());

    w.worker().setRunning(true);
    // The answers are used in order: the first click gets false and keeps the work running with
    // the button still enabled, and the second gets true, which clears the running flag and
    // disables the button.
    m_prompter.answers = {false, true};
    stop->click();
    EXPECT_TRUE(w.worker().running());
    EXPECT_TRUE(stop->isEnabled());
    stop->click();
    EXPECT_FALSE(w.worker().running());
    EXPECT_FALSE(stop->isEnabled());
    ASSERT_EQ(m_prompter.confirmations.size(), 2u);
    // Index 1 is the second prompt; the first has the same text and was declined.
    EXPECT_EQ(m_prompter.confirmations[1].text, QStringLiteral("确定要结束当前的操作吗？"));
    EXPECT_EQ(m_prompter.confirmations[1].defaultButton, mirelo::ops::DefaultButton::Ok);
}

TEST(SingleInstance, SecondHolderOfTheKeyIsRefused) {
    // The key includes the process id, so test runs in parallel do not share one instance key.
    const QString key = QStringLiteral("mirelo-test-%1").arg(QCoreApplication::applicationPid());
    {
        mirelo::ui::SingleInstance first(key);
        ASSERT_TRUE(first.tryAcquire());
        mirelo::ui::SingleInstance second(key);
        EXPECT_FALSE(second.tryAcquire());
    }
    // Released with its holder.
    mirelo::ui::SingleInstance again(key);
    EXPECT_TRUE(again.tryAcquire());
}

} // namespace
