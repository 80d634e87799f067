// Batch and single-terminal operations from the main window over simulated terminals: the
// confirmation, what is disabled while the worker runs, the information lines in order, the
// status text and the marks in the terminal list.
#include "ops/operation_worker.h"
#include "ops/terminal_list.h"
#include "personnel/employee_grid_model.h"
#include "scripted_prompter.h"
#include "store/language.h"
#include "termsim/lib/sim_host.h"
#include "ui/batch_controller.h"
#include "ui/main_window.h"
#include "ui/ribbon.h"
#include "window_sim_support.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo::testing;
using mirelo::ui::BatchController;
using mirelo::ui::TFrmMain;
namespace ops = mirelo::ops;
namespace store = mirelo::store;
namespace termsim = mirelo::termsim;

namespace {

class BatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_a.ok() && m_b.ok());
        m_dir = freshAppDir();
        ASSERT_NO_FATAL_FAILURE(registerTerminals(m_dir, {{"1", "30001", "Front", m_a.tcpPort()},
                                                          {"2", "30002", "Lost", closedPort()},
                                                          {"3", "30003", "Store", m_b.tcpPort()}}));

        m_window = std::make_unique<TFrmMain>(&m_prompter);
        m_batch = &m_window->batchController();
        ASSERT_NE(m_batch, nullptr);
        QObject::connect(m_batch, &BatchController::batchFinished, m_batch,
                         [this](ops::OperationId) { ++m_finished; });
        QObject::connect(m_batch, &BatchController::singleFinished, m_batch,
                         [this](ops::SingleOperationId) { ++m_finished; });
    }
    void TearDown() override {
        m_window.reset();
        store::resetLanguageState();
    }

    template <class T = QObject> T* child(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    ops::TerminalList& list() { return m_window->terminalList(); }
    // The information pane's lines without their time stamps.
    QStringList infoTexts() const {
        static const QRegularExpression stamp(
            QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]"));
        QStringList out;
        const QString all = child<QPlainTextEdit>("cx_info")->toPlainText();
        for (QString line : all.split(u'\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            out << line.remove(stamp);
        }
        return out;
    }

    termsim::SimHost m_a{simAt(30001)};
    termsim::SimHost m_b{simAt(30003)};
    QString m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
    BatchController* m_batch = nullptr;
    int m_finished = 0;
};

TEST_F(BatchWindowTest, SyncTimeOverTheTickedTerminalsReportsAndMarksEachInOrder) {
    ASSERT_EQ(list().rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(list().item(r).checked);

    child<QToolButton>("S_SyncTime")->click();
    ASSERT_EQ(m_prompter.confirmations.size(), 1u);
    EXPECT_EQ(m_prompter.confirmations[0].text,
              "本操作将处理所有选择的机器：\r\n1[Front]\r\n2[Lost]\r\n3[Store]\r\n确定要继续吗？");
    EXPECT_EQ(m_prompter.confirmations[0].defaultButton, ops::DefaultButton::Ok);
    // While it runs: the ribbon, the list and the group tree are disabled; the clock cannot be
    // stopped.
    EXPECT_FALSE(m_window->ribbon()->isEnabled());
    EXPECT_FALSE(child<QListView>("cxListView1")->isEnabled());
    EXPECT_FALSE(child<QTreeView>("cxTreeView2")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("SP_Stop")->isEnabled());

    ASSERT_TRUE(waitFor([&] { return m_finished == 1; }));
    EXPECT_EQ(infoTexts(), (QStringList{"同步考勤机时间...", "1[Front]同步时间成功",
                                        "2[Lost]连接不到机器", "3[Store]同步时间成功"}));
    EXPECT_EQ(child<QLabel>("SB_Panel0")->text(), "同步考勤机完成");
    const QVector<QPair<QString, int>> marks{{"1", 0}, {"0", 1}, {"1", 0}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(list().item(r).subItems[ops::SubAnswered], marks[r].first) << r;
        EXPECT_EQ(list().item(r).image, marks[r].second) << r;
    }
    auto* bar = child<QProgressBar>("PB_");
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 3);
    EXPECT_TRUE(m_window->ribbon()->isEnabled());
    EXPECT_TRUE(child<QListView>("cxListView1")->isEnabled());
    EXPECT_TRUE(child<QTreeView>("cxTreeView2")->isEnabled());
    EXPECT_FALSE(m_window->worker().running());
}

TEST_F(BatchWindowTest, RefusalsCancelAndTheStopButtonOfAStoppableBatch) {
    // Nothing ticked: Msg40 and no question.
    for (int r = 0; r < 3; ++r)
        list().setChecked(r, false);
    child<QToolButton>("S_Init")->click();
    EXPECT_EQ(m_prompter.informations, QStringList{"尚未选择考勤机！"});
    EXPECT_TRUE(m_prompter.confirmations.empty());

    // Initialise offers Cancel first; cancelled, nothing runs.
    list().setChecked(0, true);
    m_prompter.answers = {false};
    child<QToolButton>("S_Init")->click();
    ASSERT_EQ(m_prompter.confirmations.size(), 1u);
    EXPECT_EQ(m_prompter.confirmations[0].defaultButton, ops::DefaultButton::Cancel);
    EXPECT_TRUE(m_window->ribbon()->isEnabled());
    EXPECT_FALSE(m_batch->batchRunning());

    // Accepted: the stop button is enabled while it runs, disabled after.
    child<QToolButton>("S_Init")->click();
    EXPECT_TRUE(child<QPushButton>("SP_Stop")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return m_finished == 1; }));
    EXPECT_FALSE(child<QPushButton>("SP_Stop")->isEnabled());
    EXPECT_EQ(infoTexts(), (QStringList{"初始化考勤机...", "1[Front]初始化成功"}));
    EXPECT_EQ(child<QLabel>("SB_Panel0")->text(), "初始化考勤机完成");

    // A routine that drives the bar itself starts it at 0: an empty bar, not a busy one, even
    // when the only terminal cannot be reached.
    list().setChecked(0, false);
    list().setChecked(1, true);
    child<QToolButton>("S_ReadNewRec")->click();
    ASSERT_TRUE(waitFor([&] { return m_finished == 2; }));
    auto* bar = child<QProgressBar>("PB_");
    EXPECT_GT(bar->maximum(), bar->minimum());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(infoTexts().last(), "2[Lost]连接不到机器");
}

TEST_F(BatchWindowTest, ContextMenuOpensTheDoorAndAsksBeforeClearingAdministrators) {
    auto* view = child<QListView>("cxListView1");
    view->setCurrentIndex(view->model()->index(2, 0));
    // Ticks do not matter to the single-terminal entries.
    list().setChecked(2, false);

    child<QAction>("S_OpenDoor")->trigger();
    EXPECT_TRUE(m_prompter.confirmations.empty());
    // Nothing is disabled for it.
    EXPECT_TRUE(m_window->ribbon()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return m_finished == 1; }));

    m_prompter.answers = {false};
    child<QAction>("S_ClearMG")->trigger();
    ASSERT_EQ(m_prompter.confirmations.size(), 1u);
    EXPECT_EQ(m_prompter.confirmations[0].text, "确定要清除设备上的管理员吗？");
    EXPECT_EQ(m_prompter.confirmations[0].defaultButton, ops::DefaultButton::Cancel);

    view->setCurrentIndex(view->model()->index(1, 0)); // the unreachable one
    child<QAction>("S_ClearMG")->trigger();
    ASSERT_TRUE(waitFor([&] { return m_finished == 2; }));
    EXPECT_EQ(infoTexts(), (QStringList{"3[Store]软件开门成功", "2[Lost]连接不到机器"}));
    EXPECT_EQ(list().item(2).image, 0);
    EXPECT_EQ(list().item(1).image, 1);
    EXPECT_EQ(m_b.state().doorOpenings, 1);

    // Nothing is disabled, so the list may change while the command waits its turn (here
    // terminal 1 is deleted): its mark still reaches terminal 3, not whatever sits in its row.
    std::atomic<bool> go{false};
    m_window->worker().post([&go](ops::OperationContext&) {
        while (!go.load())
            QThread::msleep(5);
    });
    view->setCurrentIndex(view->model()->index(2, 0));
    child<QAction>("S_OpenDoor")->trigger();
    list().removeItem(0);
    list().setAnswered(1, false);
    go.store(true);
    ASSERT_TRUE(waitFor([&] { return m_finished == 3; }));
    ASSERT_EQ(list().item(1).caption, "3[Store]");
    EXPECT_EQ(list().item(1).image, 0);
    EXPECT_EQ(list().item(0).image, 1);
    EXPECT_EQ(m_b.state().doorOpenings, 2);
}

} // namespace

namespace {

// The user transfers from the ribbon: a backup brings the terminal's users into the grid with
// their terminal, and the employee operations take the selected rows in selection order.
TEST_F(BatchWindowTest, BackupFillsTheGridAndDeletionTakesTheSelectedEmployees) {
    using Grid = mirelo::personnel::EmployeeGridModel;
    m_a.editState([](termsim::TerminalState& s) { termsim::seedUsers(s, 3, 1); });
    list().setChecked(1, false);
    list().setChecked(2, false);

    child<QToolButton>("S_Backup")->click();
    ASSERT_TRUE(waitFor([&] { return m_finished == 1; }));
    EXPECT_EQ(infoTexts().last(), "1[Front]备份人员完成");
    auto* grid = child<QTableView>("cxGrid2");
    const QAbstractItemModel* m = grid->model();
    ASSERT_EQ(m->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(m->index(r, Grid::ColTerminals).data().toString(), "1") << r;

    // Employees 3, then 1: deleted on the terminal in that order, their rights with them.
    QItemSelectionModel* sel = grid->selectionModel();
    sel->clearSelection();
    for (int r : {2, 0})
        sel->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    child<QToolButton>("S_DelU2")->click();
    EXPECT_FALSE(grid->isEnabled());
    ASSERT_TRUE(waitFor([&] { return m_finished == 2; }));
    EXPECT_EQ(infoTexts().last(), "1[Front]从设备删除人员完成");
    ASSERT_EQ(m_a.state().userList.size(), 1u);
    EXPECT_EQ(m_a.state().userList[0].number(), 2u);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(m->index(0, Grid::ColTerminals).data().toString(), "");
    EXPECT_EQ(m->index(1, Grid::ColTerminals).data().toString(), "1");
    EXPECT_EQ(m->index(2, Grid::ColTerminals).data().toString(), "");
}

} // namespace
