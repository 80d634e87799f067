// The personnel tab of the main window over a seeded SQLite database: an employee added
// through the dialog shows up in the grid with the ticked terminals as rights. With
// MIRELO_SHOTS set to a folder, the window and every dialog are also saved there as pictures.
#include "ops/terminal_list.h"
#include "personnel/employee_grid_model.h"
#include "scripted_prompter.h"
#include "store/database.h"
#include "store/language.h"
#include "ui/main_window.h"
#include "ui/personnel_dept_dialogs.h"
#include "ui/personnel_edit_user.h"
#include "ui/personnel_panel.h"
#include "ui/personnel_rights_dialogs.h"
#include "ui/ribbon.h"
#include "window_sim_support.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

using mirelo::personnel::EmployeeGridModel;
using namespace mirelo::testing;
using mirelo::ui::PersonnelPanel;
using mirelo::ui::TFrmMain;

namespace {

// The scripted answers, and something done as each question is asked (e.g. a change of the
// database behind the dialog's back).
class HookedPrompter : public ScriptedPrompter {
public:
    bool confirm(const QString& text, mirelo::ops::DefaultButton defaultButton) override {
        if (onConfirm)
            onConfirm(text);
        return ScriptedPrompter::confirm(text, defaultButton);
    }
    std::function<void(const QString&)> onConfirm;
};

// Runs `act` on the next modal dialog of type T once it is open.
template <class T> void onDialog(std::function<void(T*)> act) {
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(dlg);
    });
}

class PersonnelPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = freshAppDir();
        ASSERT_NO_FATAL_FAILURE(seedDatabase(m_dir, [](QSqlDatabase& db) {
            QSqlQuery q(db);
            auto exec = [&](const QString& sql, const QVariantList& params = {}) {
                ASSERT_TRUE(mirelo::store::execSql(q, sql, params)) << sql.toStdString();
            };
            exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('总公司', 0)");
            exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('生产部', 1)");
            exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('销售部', 1)");
            exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('一车间', 2)");
            const char* const people[][4] = {
                {"1", "张伟", "3", "3"}, {"2", "李娜", "2", "1"}, {"3", "王芳", "4", "1"}};
            for (const auto& p : people)
                exec("INSERT INTO Userinfo (Userid, Name, Deptid, MgFlag, Sex, Pwd, Groupid) "
                     "VALUES (?, ?, ?, ?, '男', '123', 1)",
                     {p[0], QString::fromUtf8(p[1]), QString::fromLatin1(p[2]).toInt(),
                      QString::fromLatin1(p[3]).toInt()});
            for (const char* n : {"1", "2", "3"})
                exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, FloorID) "
                     "VALUES (?, ?, ?, 0)",
                     {n, n, QStringLiteral("门禁%1").arg(n)});
            exec("INSERT INTO UserPower (Userid, ClientNumber, PowerFlag) VALUES ('1', '2', 0)");
            QImage photo(40, 50, QImage::Format_RGB32);
            photo.fill(Qt::darkCyan);
            QByteArray bmp;
            QBuffer buf(&bmp);
            buf.open(QIODevice::WriteOnly);
            photo.save(&buf, "BMP");
            exec("UPDATE Userinfo SET Picture = ? WHERE Userid = '1'", {bmp});
        }));
    }
    void TearDown() override {
        m_window.reset();
        mirelo::store::resetLanguageState();
    }

    TFrmMain& open() {
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        m_window->terminalList().setItems(
            {mirelo::ops::makeTerminalItem("1", "门禁1", "1", 1, "10.0.0.1", true),
             mirelo::ops::makeTerminalItem("2", "门禁2", "2", 1, "10.0.0.2", false),
             mirelo::ops::makeTerminalItem("3", "门禁3", "3", 1, "10.0.0.3", true)});
        m_window->resize(1024, 700);
        m_window->show();
        m_window->ribbon()->setCurrentTab(2);
        m_window->bringToFront(TFrmMain::View::Employees);
        QApplication::processEvents();
        return *m_window;
    }
    PersonnelPanel* panel() const { return &m_window->personnelPanel(); }
    QToolButton* button(const char* name) const {
        return m_window->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // Runs `use` on a connection of the test's own to the window's database.
    void elsewhere(const std::function<void(const QSqlDatabase&)>& use) {
        {
            mirelo::store::OpenResult r = mirelo::store::Database::open(
                mirelo::store::defaultConnectionString(m_dir), "check");
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            use(r.db);
        }
        mirelo::store::Database::close("check");
    }
    // The first column of what the database holds.
    QStringList column(const QString& sql) {
        QStringList out;
        elsewhere([&](const QSqlDatabase& db) {
            for (const QSqlRecord& rec : mirelo::store::selectRows(db, sql))
                out << rec.value(0).toString();
        });
        return out;
    }
    // Starts a change of the register and waits for its job: the grid and the tree stay
    // disabled until it has ended.
    void runChange(const std::function<void()>& start) {
        start();
        ASSERT_TRUE(panel()->jobRunning());
        EXPECT_FALSE(m_window->findChild<QTableView*>("cxGrid2")->isEnabled());
        EXPECT_FALSE(m_window->findChild<QTreeView*>("cxTreeView1")->isEnabled());
        ASSERT_TRUE(waitFor([&] { return !panel()->jobRunning(); }));
        EXPECT_TRUE(m_window->findChild<QTableView*>("cxGrid2")->isEnabled());
        EXPECT_TRUE(m_window->findChild<QTreeView*>("cxTreeView1")->isEnabled());
    }

    QString m_dir;
    HookedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
};

TEST_F(PersonnelPanelTest, AnEmployeeAddedThroughTheDialogAppearsInTheGrid) {
    TFrmMain& w = open();
    ASSERT_NE(panel(), nullptr);
    EmployeeGridModel* grid = panel()->gridModel();
    EXPECT_EQ(grid->rowCount(), 3); // the top-level department shows everyone
    EXPECT_FALSE(button("S_ModifyU")->isEnabled());
    shot(&w, "personnel_main");

    m_prompter.answers = {false}; // Msg100: no further employee
    onDialog<mirelo::ui::TFrmEditUser>([](mirelo::ui::TFrmEditUser* dlg) {
        dlg->findChild<QLineEdit*>("L_bh")->setText("501");
        dlg->findChild<QLineEdit*>("L_xm")->setText("O'Hara");
        dlg->findChild<QLineEdit*>("L_kh")->setText("12345");
        shot(dlg, "personnel_edit_user");
        dlg->findChild<QPushButton*>("S_OK")->click();
    });
    button("S_AddU")->click();

    // Msg100 is a Yes/No question, not an OK/Cancel confirmation.
    EXPECT_TRUE(m_prompter.confirmations.empty());
    EXPECT_EQ(m_prompter.questions,
              QStringList{QStringLiteral("保存人员成功，是否继续添加人员！")});
    const int row = grid->rowOfUserid("501");
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->data(grid->index(row, EmployeeGridModel::ColName)).toString(),
              QStringLiteral("O'Hara"));
    EXPECT_EQ(grid->data(grid->index(row, EmployeeGridModel::ColTerminals)).toString(),
              QStringLiteral("1,3"));

    // The search finds the new employee by name, quote and all.
    w.findChild<QLineEdit*>("E_Uname")->setText("O'Hara");
    button("S_SearchU")->click();
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(m_prompter.informations.isEmpty())
        << m_prompter.informations.join('|').toStdString();
}

// The other dialogs open on the selected employee: the rights of employee 1, the move and the
// department dialogs (with MIRELO_SHOTS set, their pictures are saved too).
TEST_F(PersonnelPanelTest, DialogsOpenOnTheSelectedEmployee) {
    TFrmMain& w = open();
    auto* view = w.findChild<QTableView*>("cxGrid2");
    view->selectRow(0);
    EXPECT_EQ(panel()->selectedUserids(), QStringList{"1"});
    for (const char* b : {"S_ModifyU", "S_DelU", "S_Move", "S_SetPower", "S_Copypower"})
        EXPECT_TRUE(button(b)->isEnabled()) << b;
    shot(&w, "personnel_selected");

    QString shownName;
    bool photoShown = false;
    onDialog<mirelo::ui::TFrmEditUser>([&](mirelo::ui::TFrmEditUser* dlg) {
        shownName = dlg->findChild<QLineEdit*>("L_xm")->text();
        // The grid does not carry photos; the dialog reads the employee's own.
        photoShown = dlg->hasPhoto() && !dlg->findChild<QLabel*>("Img_P")->pixmap().isNull();
        shot(dlg, "personnel_edit_existing");
        dlg->reject();
    });
    button("S_ModifyU")->click();
    EXPECT_EQ(shownName, QStringLiteral("张伟"));
    EXPECT_TRUE(photoShown);

    QStringList ticked;
    onDialog<mirelo::ui::TFrmSetPower>([&](mirelo::ui::TFrmSetPower* dlg) {
        ticked = dlg->rights().tickedClientNumbers();
        shot(dlg, "personnel_set_power");
        dlg->reject();
    });
    button("S_SetPower")->click();
    EXPECT_EQ(ticked, QStringList{"2"});

    onDialog<mirelo::ui::TFrmCopyPower>([](mirelo::ui::TFrmCopyPower* dlg) {
        shot(dlg, "personnel_copy_power");
        dlg->reject();
    });
    button("S_Copypower")->click();

    int departments = 0;
    onDialog<mirelo::ui::TFrmSdept>([&](mirelo::ui::TFrmSdept* dlg) {
        const QAbstractItemModel* m = dlg->tree()->model();
        std::function<void(const QModelIndex&)> count = [&](const QModelIndex& parent) {
            for (int r = 0; r < m->rowCount(parent); ++r) {
                ++departments;
                count(m->index(r, 0, parent));
            }
        };
        count(QModelIndex());
        shot(dlg, "personnel_sdept");
        dlg->reject();
    });
    button("S_Move")->click();
    EXPECT_EQ(departments, 4);

    onDialog<mirelo::ui::TFrmInputDept>([](mirelo::ui::TFrmInputDept* dlg) {
        shot(dlg, "personnel_input_dept");
        dlg->reject();
    });
    panel()->S_AddDClick();
    EXPECT_EQ(panel()->deptTree().flatOrder().size(), 4); // cancelled: nothing added
}

// Rights given to everyone keep everyone selected afterwards; a search the database refuses
// reports why and leaves the grid as it was.
TEST_F(PersonnelPanelTest, SelectionSurvivesAChangeAndAFailedSearchKeepsTheGrid) {
    TFrmMain& w = open();
    EmployeeGridModel* grid = panel()->gridModel();
    panel()->S_AllUClick();
    ASSERT_EQ(panel()->selectedUserids().size(), 3);

    onDialog<mirelo::ui::TFrmSetPower>([](mirelo::ui::TFrmSetPower* dlg) {
        dlg->toggle(dlg->rights().group(0)); // the group and its three terminals
        dlg->findChild<QPushButton*>("S_OK")->click();
    });
    button("S_SetPower")->click();
    EXPECT_EQ(panel()->selectedUserids(), (QStringList{"1", "2", "3"}));
    for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_EQ(grid->data(grid->index(r, EmployeeGridModel::ColTerminals)).toString(),
                  QStringLiteral("1,2,3"));
    EXPECT_TRUE(m_prompter.informations.isEmpty())
        << m_prompter.informations.join('|').toStdString();

    ASSERT_TRUE(QSqlQuery(w.dataModule().db()).exec("DROP TABLE UserPower"));
    w.findChild<QLineEdit*>("E_Umachine")->setText("3");
    button("S_SearchU")->click();
    EXPECT_EQ(m_prompter.informations.size(), 1);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->data(grid->index(0, EmployeeGridModel::ColName)).toString(),
              QStringLiteral("张伟"));
}

// Deleting and moving employees, copying rights and deleting a department run on the worker:
// afterwards the database, the grid, the selection and the tree are what the change made, and
// the same texts are shown.
TEST_F(PersonnelPanelTest, ChangesRunOnTheWorkerAndTheGridShowsTheirOutcome) {
    TFrmMain& w = open();
    EmployeeGridModel* grid = panel()->gridModel();
    auto* view = w.findChild<QTableView*>("cxGrid2");

    // Employee 3 moves to 销售部 and stays selected.
    view->selectRow(grid->rowOfUserid("3"));
    onDialog<mirelo::ui::TFrmSdept>([](mirelo::ui::TFrmSdept* dlg) {
        const QAbstractItemModel* m = dlg->tree()->model();
        const QModelIndexList hit =
            m->match(m->index(0, 0), Qt::DisplayRole, QStringLiteral("销售部"), 1,
                     Qt::MatchRecursive | Qt::MatchExactly);
        ASSERT_EQ(hit.size(), 1);
        dlg->tree()->setCurrentIndex(hit.first());
        dlg->findChild<QPushButton*>("S_OK")->click();
    });
    runChange([&] { button("S_Move")->click(); });
    EXPECT_EQ(column("SELECT Deptid FROM Userinfo WHERE Userid = '3'"), QStringList{"3"});
    EXPECT_EQ(panel()->selectedUserids(), QStringList{"3"});

    // Everyone gets employee 1's group, mode and rights; the dialog closes after Msg114.
    panel()->S_AllUClick();
    onDialog<mirelo::ui::TFrmCopyPower>([](mirelo::ui::TFrmCopyPower* dlg) {
        dlg->sourceEdit()->setText("1");
        dlg->findChild<QPushButton*>("S_OK")->click();
    });
    button("S_Copypower")->click();
    EXPECT_EQ(m_prompter.informations, QStringList{"复制选择人员的功能权限完成！"});
    for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_EQ(grid->data(grid->index(r, EmployeeGridModel::ColTerminals)).toString(),
                  QStringLiteral("2"));
    EXPECT_EQ(panel()->selectedUserids().size(), 3);
    m_prompter.informations.clear();

    // Employee 2 is deleted with its rights; nobody is selected afterwards.
    view->clearSelection();
    view->selectRow(grid->rowOfUserid("2"));
    runChange([&] { button("S_DelU")->click(); });
    EXPECT_EQ(column("SELECT Userid FROM Userinfo ORDER BY Userid"), (QStringList{"1", "3"}));
    EXPECT_EQ(column("SELECT Userid FROM UserPower WHERE Userid = '2'"), QStringList{});
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_LT(grid->rowOfUserid("2"), 0);
    EXPECT_TRUE(panel()->selectedUserids().isEmpty());

    // 销售部 goes from the tree and the database; its employee moves up to 总公司.
    const int sales = panel()->deptTree().findByDeptId(3);
    ASSERT_GE(sales, 0);
    panel()->selectDeptNode(sales);
    runChange([&] { panel()->S_DelDClick(); });
    EXPECT_EQ(column("SELECT DeptName FROM Dept ORDER BY Deptid"),
              (QStringList{"总公司", "生产部", "一车间"}));
    EXPECT_EQ(column("SELECT Deptid FROM Userinfo WHERE Userid = '3'"), QStringList{"1"});
    EXPECT_LT(panel()->deptTree().findByDeptId(3), 0);
    EXPECT_EQ(panel()->deptTree().flatOrder().size(), 3);
    EXPECT_TRUE(m_prompter.informations.isEmpty())
        << m_prompter.informations.join('|').toStdString();
}

// The source employee deleted (at another workstation) between the lookup and the copy: the
// copy changes nobody and says the number is not on file, instead of reporting it done.
TEST_F(PersonnelPanelTest, CopyingFromAnEmployeeDeletedMeanwhileSaysSo) {
    TFrmMain& w = open();
    auto* view = w.findChild<QTableView*>("cxGrid2");
    view->selectRow(panel()->gridModel()->rowOfUserid("2"));
    m_prompter.onConfirm = [this](const QString&) {
        elsewhere([](const QSqlDatabase& db) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec("DELETE FROM Userinfo WHERE Userid = '1'"));
        });
    };
    bool stayedOpen = false;
    onDialog<mirelo::ui::TFrmCopyPower>([&](mirelo::ui::TFrmCopyPower* dlg) {
        dlg->sourceEdit()->setText("1");
        dlg->findChild<QPushButton*>("S_OK")->click();
        ASSERT_TRUE(waitFor([&] { return !dlg->copying(); }));
        stayedOpen = dlg->isVisible();
        dlg->reject();
    });
    button("S_Copypower")->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(m_prompter.informations, QStringList{"输入的人员编号不存在，请检查！"});
    EXPECT_EQ(column("SELECT ClientNumber FROM UserPower WHERE Userid = '2'"), QStringList{});
}

} // namespace
