// The terminal list menu's dialogs that talk to the selected terminal, against a simulated
// terminal: each changes or reads a value and sees it on the terminal.
#include "commands/message_commands.h"
#include "link/link.h"
#include "ops/operation_worker.h"
#include "ops/terminal_list.h"
#include "scripted_prompter.h"
#include "store/database.h"
#include "store/language.h"
#include "termsim/lib/sim_host.h"
#include "ui/main_window.h"
#include "ui/message_dialog.h"
#include "ui/netinfo_dialog.h"
#include "ui/unit_info_dialog.h"
#include "window_sim_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo::testing;
using mirelo::ui::TFrmMain;
namespace ops = mirelo::ops;
namespace store = mirelo::store;
namespace termsim = mirelo::termsim;
namespace ui = mirelo::ui;

namespace {

// Each test starts with terminal 1, machine number 30001, registered at the simulator's TCP port.
// It is selected in the terminal list so the single-terminal menu entries act on it.
class TerminalLinkDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator must be listening before its port is written into the register.
        ASSERT_TRUE(m_sim.ok());
        m_dir = freshAppDir();
        ASSERT_NO_FATAL_FAILURE(
            registerTerminals(m_dir, {{"1", "30001", "Front", m_sim.tcpPort()}}));
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        auto* view = m_window->findChild<QListView*>(QStringLiteral("cxListView1"));
        // Row 0 becomes the current item, which the menu actions below take as the selected
        // terminal.
        view->setCurrentIndex(view->model()->index(0, 0));
    }
    void TearDown() override {
        // The window goes first, then the language state is reset so the next test's window starts
        // fresh.
        m_window.reset();
        store::resetLanguageState();
    }

    // Runs a menu entry directly by its object name, without opening the context menu.
    void trigger(const char* action) {
        m_window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    // Polls until a dialog of the type is a visible child of the window. If waitFor gives up, the
    // last lookup is returned, possibly null, which callers assert against.
    template <class Dialog> Dialog* waitForDialog() {
        Dialog* d = nullptr;
        waitFor([&] {
            d = m_window->findChild<Dialog*>();
            return d && d->isVisible();
        });
        return d;
    }
    template <class T> T* in(QObject* parent, const char* name) {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }
    // The worker has nothing left to do.
    bool idle() {
        // Returns false if the worker is still busy when waitFor gives up.
        return waitFor([&] { return !m_window->worker().busy(); });
    }

    // Built with the same 30001 that SetUp registers for terminal 1.
    termsim::SimHost m_sim{simAt(30001, "RK-CN")};
    QString m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
};

TEST_F(TerminalLinkDialogsTest, NetworkDialogWritesTheTickedGatewayOnly) {
    // Snapshot of the whole network block, used later to show that only the gateway bytes change.
    const QByteArray before = m_sim.state().network;
    trigger("S_Setlan");
    auto* dlg = waitForDialog<ui::TFrmNetinfo>();
    ASSERT_NE(dlg, nullptr);
    auto* gateway = in<QLineEdit>(dlg, "Edit2");
    EXPECT_EQ(in<QLineEdit>(dlg, "Edit1")->text(), "192.168.1.201");
    EXPECT_EQ(gateway->text(), "192.168.1.1");
    EXPECT_EQ(in<QLineEdit>(dlg, "Edit4")->text(), "00-0A-0B-0C-0D-0E");
    // The gateway field and CB4 start disabled; ticking CB2 below is what enables the gateway.
    EXPECT_FALSE(gateway->isEnabled());
    EXPECT_FALSE(in<QCheckBox>(dlg, "CB4")->isEnabled());

    in<QCheckBox>(dlg, "CB2")->setChecked(true);
    EXPECT_TRUE(gateway->isEnabled());
    // An all-ones gateway is refused on OK: one message is recorded and the terminal's network
    // block stays as it was.
    gateway->setText(QStringLiteral("255.255.255.255"));
    in<QPushButton>(dlg, "S_OK")->click();
    EXPECT_EQ(m_prompter.informations, QStringList{"输入的默认网关不合法！"});
    EXPECT_EQ(m_sim.state().network, before); // nothing sent

    gateway->setText(QStringLiteral("192.168.1.254"));
    in<QPushButton>(dlg, "S_OK")->click();
    // The wait ends when the dialog is no longer a child of the window, which happens once the
    // write has succeeded.
    ASSERT_TRUE(waitFor([&] { return m_window->findChild<ui::TFrmNetinfo*>() == nullptr; }));
    EXPECT_EQ(m_prompter.informations.last(), "设置网络参数成功，需要重新启动考勤机！");
    const QByteArray after = m_sim.state().network;
    EXPECT_EQ(after.mid(14, 4).toHex(), "c0a801fe");
    EXPECT_EQ(after.left(14), before.left(14));
    EXPECT_EQ(after.mid(18), before.mid(18));
    // The IP did not change: the address the terminal is reached at stays, in the list and
    // in the register.
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_sim.tcpPort());
    EXPECT_EQ(m_window->terminalList().item(0).subItems[ops::SubAddress], address);
    {
        // A separate connection named "check" reads the register directly. The scope ends before
        // the close so no QSqlDatabase copy is still held when the connection is removed.
        store::OpenResult r = store::Database::open(store::defaultConnectionString(m_dir), "check");
        ASSERT_TRUE(r.ok());
        const auto rows =
            store::selectRows(r.db, QStringLiteral("SELECT IPaddress FROM FingerClient"));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().value(0).toString(), address);
    }
    store::Database::close(QStringLiteral("check"));
}

TEST_F(TerminalLinkDialogsTest, InformationDialogHoldsTheLinkAndReadsAgainOnGet) {
    // Set before the dialog opens, so the first read already shows these values.
    m_sim.editState([](termsim::TerminalState& s) {
        s.users = 7;
        s.cards = 2;
        s.firmware = QStringLiteral("V9.9");
    });
    trigger("S_UnitInfo");
    auto* dlg = waitForDialog<ui::TFrmUnitInfo>();
    ASSERT_NE(dlg, nullptr);
    auto* users = in<QLineEdit>(dlg, "Edit1");
    // The fields fill asynchronously, so the test waits on the user count before reading the
    // others.
    ASSERT_TRUE(waitFor([&] { return users->text() == "7"; }));
    EXPECT_EQ(in<QLineEdit>(dlg, "Edit4")->text(), "2");
    EXPECT_EQ(in<QLineEdit>(dlg, "Edit7")->text(), "V9.9");
    // Held open between the jobs, with the running flag raised against live polls.
    EXPECT_TRUE(m_window->worker().running());

    // Editing the simulator alone leaves the dialog unchanged; only S_Get reads again, seen as the
    // count turning 8.
    m_sim.editState([](termsim::TerminalState& s) { s.users = 8; });
    in<QPushButton>(dlg, "S_Get")->click();
    ASSERT_TRUE(waitFor([&] { return users->text() == "8"; }));

    // Leaving must release everything: the worker idle, its running flag down, the link no longer
    // busy, and no message shown.
    in<QPushButton>(dlg, "S_Exit")->click();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(m_window->worker().running());
    EXPECT_FALSE(mirelo::link::Link::busy());
    EXPECT_TRUE(m_prompter.informations.isEmpty());
}

TEST_F(TerminalLinkDialogsTest, MessageDialogAddsReadsAndDeletes) {
    trigger("S_Message");
    auto* dlg = waitForDialog<ui::TFrmMessage>();
    ASSERT_NE(dlg, nullptr);
    auto* userid = in<QLineEdit>(dlg, "E_Userid");
    auto* text = in<QLineEdit>(dlg, "E_Text");

    // Incomplete, then an employee who is not on file: nothing is sent.
    in<QPushButton>(dlg, "S_Add")->click();
    userid->setText(QStringLiteral("4711"));
    text->setText(QStringLiteral("明天放假"));
    in<QPushButton>(dlg, "S_Add")->click();
    // One message for the empty fields and one for the unknown number 4711.
    ASSERT_TRUE(waitFor([&] { return m_prompter.informations.size() == 2; }));
    EXPECT_EQ(m_prompter.informations,
              (QStringList{"消息资料输入不完整！", "输入的人员编号不存在，请检查！"}));

    // Public: the number becomes 0 and is locked.
    in<QComboBox>(dlg, "E_Flag")->setCurrentIndex(1);
    EXPECT_EQ(userid->text(), "0");
    EXPECT_FALSE(userid->isEnabled());
    in<QPushButton>(dlg, "S_Add")->click();
    ASSERT_TRUE(waitFor([&] { return m_prompter.informations.size() == 3; }));
    EXPECT_EQ(m_prompter.informations.last(), "增加消息成功");
    // The message is stored as a 59-byte record. With number 0 the first five bytes are zero, and
    // messageTextOf recovers the text from the record.
    const QByteArray stored = m_sim.state().messages.at(0);
    ASSERT_EQ(stored.size(), 59);
    EXPECT_EQ(stored.left(5), QByteArray(5, '\0'));
    EXPECT_EQ(mirelo::commands::messageTextOf(stored), "明天放假");

    // Reading fills the dialog's model; column 1 holds the kind of message and column 6 its text.
    in<QPushButton>(dlg, "S_Read")->click();
    QStandardItemModel* list = dlg->messages();
    ASSERT_TRUE(waitFor([&] { return list->rowCount() == 1; }));
    EXPECT_EQ(list->item(0, 1)->text(), "公共消息");
    EXPECT_EQ(list->item(0, 6)->text(), "明天放假");

    auto* grid = in<QTableView>(dlg, "cxGrid1");
    grid->selectRow(0);
    // The delete asks first. With no queued answers the prompter says yes, so the message leaves
    // both the terminal and the list.
    in<QPushButton>(dlg, "S_Delsel")->click();
    ASSERT_TRUE(waitFor([&] { return m_prompter.informations.size() == 4; }));
    EXPECT_EQ(m_prompter.confirmations.back().text, " 确定要删除选中的消息吗？");
    EXPECT_EQ(m_prompter.informations.last(), "删除消息完成！");
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_TRUE(m_sim.state().messages.at(0).isEmpty());

    // Three messages, the second already gone from the terminal: deleting the three stops at
    // it, the first is deleted on the terminal and all three rows stay in the list.
    for (int i = 0; i < 3; ++i) {
        // Each Add reuses the public text still in the fields. The count starts at five because
        // four messages were already recorded, and waiting on it keeps the adds in order.
        in<QPushButton>(dlg, "S_Add")->click();
        ASSERT_TRUE(waitFor([&] { return m_prompter.informations.size() == 5 + i; }));
    }
    in<QPushButton>(dlg, "S_Read")->click();
    ASSERT_TRUE(waitFor([&] { return list->rowCount() == 3; }));
    // Emptying slot 1 in the simulator makes the second delete fail. Deleting stops there, so slot
    // 2 keeps its message and the list keeps all three rows.
    m_sim.editState([](termsim::TerminalState& s) { s.messages[1].clear(); });
    grid->selectAll();
    in<QPushButton>(dlg, "S_Delsel")->click();
    // Four earlier messages, three adds and the failure notice.
    ASSERT_TRUE(waitFor([&] { return m_prompter.informations.size() == 8; }));
    EXPECT_EQ(m_prompter.informations.last(), "删除消息失败！");
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_TRUE(m_sim.state().messages.at(0).isEmpty());
    EXPECT_FALSE(m_sim.state().messages.at(2).isEmpty());

    // Closes without any button. The worker must then drain and the link be free.
    dlg->reject();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(mirelo::link::Link::busy());
}

} // namespace
