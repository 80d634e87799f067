// The terminal register in the main window: the terminal dialog's add and change flows, the
// delete confirmation and cascade, the group tree refill and the context menu's rule.
#include "ops/terminal_list.h"
#include "ops/terminal_registry.h"
#include "scripted_prompter.h"
#include "store/data_module.h"
#include "store/database.h"
#include "store/language.h"
#include "ui/main_window.h"
#include "ui/terminal_dialog.h"
#include "ui/terminal_panel.h"
#include "window_sim_support.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo::testing;
using mirelo::ui::TerminalPanel;
using mirelo::ui::TFrmMain;
using mirelo::ui::TFrmNew;
namespace ops = mirelo::ops;
namespace store = mirelo::store;

namespace {

// Each test gets a fresh app dir. Terminals are seeded straight into the database before the
// window opens, and results are checked in the window's list and through a second connection named
// "check".
class TerminalRegisterTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = freshAppDir(); }
    void TearDown() override {
        m_window.reset();
        // Closes the check connection that count or checkDb may have opened, after the window is
        // gone.
        store::Database::close(QStringLiteral("check"));
        store::resetLanguageState();
    }

    // Registers terminals (and enrolments) before the window opens.
    void seed(const QVector<ops::TerminalForm>& terminals,
              const QVector<QPair<QString, QString>>& userPower = {}) {
        // Terminals are saved through TerminalRegistry, so seeding follows the same rules as the
        // dialog; any outcome other than Saved fails with that terminal's number.
        seedDatabase(m_dir, [&](QSqlDatabase& db) {
            ops::TerminalRegistry reg(db);
            for (const ops::TerminalForm& f : terminals)
                ASSERT_EQ(reg.save(f).outcome, ops::SaveOutcome::Saved) << f.number.toStdString();
            // Enrolments are raw UserPower rows with PowerFlag 0, each pairing a user id with a
            // terminal number.
            QSqlQuery q(db);
            for (const auto& [user, client] : userPower)
                ASSERT_TRUE(store::execSql(
                    q, "insert into UserPower (Userid, ClientNumber, PowerFlag) values (?, ?, 0)",
                    {user, client}));
        });
    }
    static ops::TerminalForm terminal(const char* number, const char* serial, const char* name,
                                      int linkMode = 1, const char* address = "10.0.0.1") {
        ops::TerminalForm f;
        f.number = QString::fromLatin1(number);
        f.serial = QString::fromLatin1(serial);
        f.name = QString::fromLatin1(name);
        f.linkMode = linkMode;
        f.address = QString::fromLatin1(address);
        return f;
    }

    // Builds the window, which reads the seeded register. m_panel points into the window and is
    // valid only until m_window is reset.
    TFrmMain& open() {
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        m_panel = &m_window->terminalPanel();
        EXPECT_NE(m_panel, nullptr);
        return *m_window;
    }
    ops::TerminalList& list() { return m_window->terminalList(); }
    template <class T = QObject> T* child(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    // Looks up a dialog field by object name and records a failure naming it when it is absent.
    template <class T> static T* field(TFrmNew& dlg, const char* name) {
        T* w = dlg.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QSqlDatabase checkDb() {
        return store::Database::open(store::defaultConnectionString(m_dir), "check").db;
    }
    // Counts the rows returned through the check connection, rather than running a COUNT query.
    int count(const QString& sql, const QVariantList& params = {}) {
        return int(store::selectRows(checkDb(), sql, params).size());
    }

    QString m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
    TerminalPanel* m_panel = nullptr;
};

TEST_F(TerminalRegisterTest, AddRefusesDuplicatesThenAppendsATickedUnreachedItem) {
    seed({terminal("1", "30001", "Front")});
    open();
    ASSERT_EQ(list().rowCount(), 1);
    // The caption is the number with the name in brackets. A terminal that has not answered shows
    // "0" in the answered column and image 1.
    EXPECT_EQ(list().item(0).caption, "1[Front]");
    EXPECT_EQ(list().item(0).subItems[ops::SubAnswered], "0");
    EXPECT_EQ(list().item(0).image, 1);

    bool ran = false;
    // The runner replaces the dialog's modal run, so the lambda drives the dialog itself, and
    // saveClosed after each OK tells whether that click saved.
    m_panel->setDialogRunner([&](TFrmNew& dlg) {
        ran = true;
        auto* id = field<QLineEdit>(dlg, "E_ID");
        // The proposal: the last number plus one, in all three fields.
        EXPECT_TRUE(id->isEnabled());
        EXPECT_EQ(id->text(), "2");
        EXPECT_EQ(field<QLineEdit>(dlg, "E_Name")->text(), "2");
        EXPECT_EQ(field<QLineEdit>(dlg, "E_SID")->text(), "2");
        EXPECT_TRUE(field<QRadioButton>(dlg, "RB1")->isChecked());
        EXPECT_TRUE(field<QRadioButton>(dlg, "RB3")->isHidden());
        EXPECT_EQ(field<QComboBox>(dlg, "E_ZT")->currentText(), "实际状态");

        // Digits only in the number fields.
        QString typed = QStringLiteral("12a");
        int pos = 0;
        // "12a" is Invalid rather than Intermediate, so the letter cannot even be typed.
        EXPECT_EQ(id->validator()->validate(typed, pos), QValidator::Invalid);

        // Empty name: Msg85, the dialog stays.
        field<QLineEdit>(dlg, "E_Name")->clear();
        field<QPushButton>(dlg, "S_OK")->click();
        EXPECT_FALSE(dlg.saveClosed());
        // The machine number of terminal 1: Msg86, nothing written.
        field<QLineEdit>(dlg, "E_Name")->setText("Back");
        field<QLineEdit>(dlg, "E_SID")->setText("30001");
        field<QPushButton>(dlg, "S_OK")->click();
        EXPECT_FALSE(dlg.saveClosed());

        // With a unique machine number, link mode picked by RB2 and an address with a port, the
        // third OK saves and closes.
        field<QLineEdit>(dlg, "E_SID")->setText("30002");
        field<QRadioButton>(dlg, "RB2")->click();
        field<QLineEdit>(dlg, "E_IP")->setText("10.0.0.2:5011");
        // Group index 2 is the "2" that appears in the ninth sub-item of the new row below.
        field<QComboBox>(dlg, "E_Group")->setCurrentIndex(2);
        field<QPushButton>(dlg, "S_OK")->click();
        EXPECT_TRUE(dlg.saveClosed());
    });
    child<QToolButton>("S_AddC")->click();
    ASSERT_TRUE(ran);
    // Exactly one message for each refused OK, while the dialog stayed open between them.
    EXPECT_EQ(m_prompter.informations,
              (QStringList{"终端信息输入不完整！", "机器编号或机器序号已经存在！"}));
    EXPECT_EQ(count("select * from FingerClient"), 2);

    ASSERT_EQ(list().rowCount(), 2);
    const ops::TerminalItem& it = list().item(1);
    EXPECT_TRUE(it.checked);
    EXPECT_EQ(it.caption, "2[Back]");
    EXPECT_EQ(it.subItems,
              (QStringList{"2", "Back", "30002", "1", "10.0.0.2:5011", "0", "", "0", "2", ""}));
    EXPECT_EQ(it.image, 1);
    // Record reading sees the new terminal.
    EXPECT_EQ(m_window->dataModule().QryRecStatus().size(), 2);
}

TEST_F(TerminalRegisterTest, ChangeEditsTheTickedTerminalAndKeepsItsMarksAndLink) {
    // Terminal 3's machine number is the largest signed 64-bit value, used to see it survive a
    // round trip through the dialog.
    seed({terminal("1", "30001", "Front"), terminal("2", "30002", "Serial", 2, "3"),
          terminal("3", "9223372036854775807", "Other")});
    open();
    ASSERT_EQ(list().rowCount(), 3);

    // Not exactly one ticked: Msg52.
    child<QToolButton>("S_ModifyC")->click();
    // All three terminals are ticked after opening, so this change is refused.
    EXPECT_EQ(m_prompter.informations, QStringList{"请只选择一个考勤机！"});

    // Terminal 1 has answered and cached its model; the change keeps both.
    list().setAnswered(0, true);
    // The answered flag and the model cache exist only in the list. After saving, the row still
    // shows "1", "RK-B" and image 0.
    list().setModelCache(0, "RK-B");
    list().setChecked(1, false);
    list().setChecked(2, false);
    m_panel->setDialogRunner([&](TFrmNew& dlg) {
        EXPECT_FALSE(field<QLineEdit>(dlg, "E_ID")->isEnabled());
        EXPECT_EQ(field<QLineEdit>(dlg, "E_ID")->text(), "1");
        // Link mode 1 shows as RB2, matching the add flow where clicking RB2 saved mode 1.
        EXPECT_TRUE(field<QRadioButton>(dlg, "RB2")->isChecked());
        EXPECT_EQ(field<QLineEdit>(dlg, "E_IP")->text(), "10.0.0.1");
        // Its own machine number is no clash.
        field<QLineEdit>(dlg, "E_Name")->setText("Gate");
        // E_ZT index 2 becomes the "2" in the eighth sub-item.
        field<QComboBox>(dlg, "E_ZT")->setCurrentIndex(2);
        field<QPushButton>(dlg, "S_OK")->click();
        EXPECT_TRUE(dlg.saveClosed());
    });
    child<QToolButton>("S_ModifyC")->click();
    EXPECT_EQ(list().item(0).caption, "1[Gate]");
    EXPECT_EQ(list().item(0).subItems,
              (QStringList{"1", "Gate", "30001", "1", "10.0.0.1", "1", "", "2", "0", "RK-B"}));
    EXPECT_EQ(list().item(0).image, 0);

    // The RS-485 terminal opens with the hidden choice and keeps its link and port unchanged.
    list().setChecked(0, false);
    list().setChecked(1, true);
    m_panel->setDialogRunner([&](TFrmNew& dlg) {
        // Link mode 2 selects RB3, the choice the add flow keeps hidden.
        EXPECT_TRUE(field<QRadioButton>(dlg, "RB3")->isChecked());
        // Terminal 1's machine number: Msg86, focus on the machine number.
        field<QLineEdit>(dlg, "E_SID")->setText("30001");
        field<QPushButton>(dlg, "S_OK")->click();
        EXPECT_FALSE(dlg.saveClosed());
        field<QLineEdit>(dlg, "E_SID")->setText("30002");
        field<QPushButton>(dlg, "S_OK")->click();
        EXPECT_TRUE(dlg.saveClosed());
    });
    child<QToolButton>("S_ModifyC")->click();
    EXPECT_EQ(m_prompter.informations.last(), "机器编号或机器序号已经存在！");
    const auto rows =
        store::selectRows(checkDb(), "select LinkMode, IPaddress, Baudrate from FingerClient "
                                     "where ClientNumber='2'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toInt(), 2);
    EXPECT_EQ(rows[0].value(1).toString(), "3");
    EXPECT_EQ(rows[0].value(2).toString(), "1");
    EXPECT_EQ(list().item(1).subItems[ops::SubLinkMode], "2");
    EXPECT_EQ(list().item(1).subItems[ops::SubAddress], "3");

    // The largest machine number opens whole, so saving does not cut it.
    list().setChecked(1, false);
    list().setChecked(2, true);
    m_panel->setDialogRunner([&](TFrmNew& dlg) {
        // All 19 digits are shown, and the count afterwards proves the saved value was neither
        // truncated nor rounded.
        EXPECT_EQ(field<QLineEdit>(dlg, "E_SID")->text(), "9223372036854775807");
        field<QPushButton>(dlg, "S_OK")->click();
        EXPECT_TRUE(dlg.saveClosed());
    });
    child<QToolButton>("S_ModifyC")->click();
    EXPECT_EQ(count("select * from FingerClient where Clientid='9223372036854775807'"), 1);
}

TEST_F(TerminalRegisterTest, DeleteAsksThenRemovesTheTickedTerminalsAndTheirEnrolments) {
    // Terminals 1 and 3 are left ticked. User 100 is enrolled on terminals 1 and 2, user 101 on
    // terminal 3.
    seed({terminal("1", "30001", "A"), terminal("2", "30002", "B"), terminal("3", "30003", "C")},
         {{"100", "1"}, {"100", "2"}, {"101", "3"}});
    open();
    list().setChecked(1, false);

    // The first confirmation is refused, and nothing changes. Its text lists each ticked caption
    // on its own CRLF-separated line.
    m_prompter.answers = {false};
    child<QToolButton>("S_DelC")->click();
    ASSERT_EQ(m_prompter.confirmations.size(), 1u);
    EXPECT_EQ(m_prompter.confirmations[0].text,
              "本操作将处理所有选择的机器：\r\n1[A]\r\n3[C]\r\n确定要继续吗？");
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_EQ(count("select * from FingerClient"), 3);

    // With the queued answer used up, the prompter says yes. Terminals 1 and 3 go with their
    // enrolments, leaving user 100 on terminal 2 only.
    child<QToolButton>("S_DelC")->click();
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(list().item(0).caption, "2[B]");
    EXPECT_EQ(count("select * from FingerClient"), 1);
    EXPECT_EQ(count("select * from UserPower"), 1);
    EXPECT_EQ(count("select * from UserPower where ClientNumber='2'"), 1);
    EXPECT_EQ(m_window->dataModule().QryRecStatus().size(), 1);

    // Nothing ticked: Msg40.
    list().setChecked(0, false);
    child<QToolButton>("S_DelC")->click();
    EXPECT_EQ(m_prompter.informations, QStringList{"尚未选择考勤机！"});
}

TEST_F(TerminalRegisterTest, GroupNodeRefillsAsAnsweredAndTheMenuNeedsASelection) {
    ops::TerminalForm b = terminal("2", "30002", "B");
    // floorId 1 puts B under the group node at row 1 of the tree's root.
    b.floorId = 1;
    seed({terminal("1", "30001", "A"), b});
    open();

    auto* tree = child<QTreeView>("cxTreeView2");
    const QModelIndex root = tree->model()->index(0, 0);
    tree->setCurrentIndex(tree->model()->index(1, 0, root)); // "第2组"
    // Clicking a group node refills the list with that group's terminals only, and the refilled
    // item shows as answered. Clicking the root brings both back.
    m_panel->cxTreeView2Click();
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(list().item(0).caption, "2[B]");
    EXPECT_EQ(list().item(0).subItems[ops::SubAnswered], "1");
    EXPECT_EQ(list().item(0).image, 0);
    tree->setCurrentIndex(root);
    m_panel->cxTreeView2Click();
    EXPECT_EQ(list().rowCount(), 2);

    // The single-terminal entries follow the selection as the menu opens.
    auto* view = child<QListView>("cxListView1");
    auto* menu = child<QMenu>("dxPopupMenu1");
    const char* singles[] = {"S_Setlan", "S_UnitInfo", "S_OpenDoor", "S_Message", "S_ClearMG"};
    view->clearSelection();
    // Emitting the signal runs the menu's opening step, which sets the entries; the menu is then
    // closed again.
    emit view->customContextMenuRequested(QPoint(1, 1));
    menu->close();
    // With no selection every single-terminal entry is disabled, while S_All stays enabled.
    for (const char* name : singles)
        EXPECT_FALSE(child<QAction>(name)->isEnabled()) << name;
    EXPECT_TRUE(child<QAction>("S_All")->isEnabled());
    // Without a selection the entries start nothing, even when triggered.
    child<QAction>("S_ClearMG")->trigger();
    EXPECT_TRUE(m_prompter.confirmations.empty());

    view->setCurrentIndex(view->model()->index(1, 0));
    // The click handler builds the tooltip from the selected terminal's fields; clearing the
    // selection and clicking again empties it.
    m_panel->cxListView1Click();
    EXPECT_EQ(view->toolTip(), "机器编号：2\n机器名称：B\n机器序列号：30002\n连接方式：网络\n"
                               "IP地址：10.0.0.1\n连接状态：正常");
    emit view->customContextMenuRequested(QPoint(1, 1));
    menu->close();
    for (const char* name : singles)
        EXPECT_TRUE(child<QAction>(name)->isEnabled()) << name;
    view->clearSelection();
    m_panel->cxListView1Click();
    EXPECT_TRUE(view->toolTip().isEmpty());
}

} // namespace
