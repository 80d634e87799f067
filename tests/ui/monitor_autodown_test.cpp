// The schedule dialog against a real database.
#include "ops/schedule.h"
#include "scripted_prompter.h"
#include "store/database.h"
#include "store/language.h"
#include "store/schema.h"
#include "support/test_support.h"
#include "ui/auto_down_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::ScriptedPrompter;
using mirelo::ui::TFrmAutoDown;

namespace {

// Opens a SQLite database in a new temporary folder on the named connection kConn and brings its
// schema up to date, so the dialog reads and writes real tables.
class AutoDownDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The language state is global, so it is reset before each test.
        store::resetLanguageState();
        store::OpenResult r = store::Database::open(
            "Driver=QSQLITE;Database=" + mirelo::testing::makeTempDir() + "Kadrix.db", kConn);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        db = r.db;
        store::upgradeSchema(db);
    }
    // The dialog and the fixture's handle are released before the named connection is closed, so
    // nothing here still holds it when it is closed.
    void TearDown() override {
        dlg.reset();
        db = QSqlDatabase();
        store::Database::close(kConn);
    }
    TFrmAutoDown& open() {
        // The callback counts every save the dialog reports, and saved is checked against that
        // count.
        dlg = std::make_unique<TFrmAutoDown>(db, prompter, [this] { ++saved; });
        dlg->show();
        return *dlg;
    }
    template <class T> T* child(const char* name) const {
        return dlg->findChild<T*>(QString::fromLatin1(name));
    }
    void addTime(int h, int m) {
        // Sets the time editor and then presses Add, the way a user enters one time.
        child<QTimeEdit>("S_Time")->setTime(QTime(h, m));
        child<QPushButton>("S_Add")->click();
    }

    static constexpr const char* kConn = "autodown-test";
    QSqlDatabase db;
    ScriptedPrompter prompter;
    std::unique_ptr<TFrmAutoDown> dlg;
    int saved = 0;
};

// Times stay disabled until CB1 is ticked, and OK is refused while there are none. A duplicate and
// a sixth time are each refused. The kept times stay in the order they were added, joined with ';'
// and not sorted.
TEST_F(AutoDownDialog, KeepsUpToFiveDistinctTimesAndSavesThem) {
    open();
    EXPECT_EQ(dlg->windowTitle(), "定时下载考勤记录");
    EXPECT_FALSE(child<QGroupBox>("GroupBox1")->isEnabled());
    child<QCheckBox>("CB1")->click();
    EXPECT_TRUE(child<QGroupBox>("GroupBox1")->isEnabled());

    // Ticked without a time: refused, the dialog stays.
    child<QPushButton>("S_OK")->click();
    EXPECT_EQ(prompter.informations, QStringList{"需要输入定时下载的时间！"});
    EXPECT_TRUE(dlg->isVisible());

    addTime(18, 0);
    addTime(8, 0);
    addTime(18, 0);
    EXPECT_EQ(prompter.informations.last(), "该时间已经存在！");
    for (int h : {9, 10, 11})
        addTime(h, 30);
    addTime(12, 0);
    EXPECT_EQ(prompter.informations.last(), "最多只能设置5个时间！");
    EXPECT_EQ(child<QLineEdit>("E_Time")->text(), "18:00;08:00;09:30;10:30;11:30");

    child<QPushButton>("S_OK")->click();
    EXPECT_EQ(prompter.informations.last(), "定时下载设置完成！");
    // OK saves once and then hides the dialog. BasePara ends up with a single row whose Company
    // holds the value checked below.
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(dlg->isVisible());
    const ops::BaseParaSchedule s = ops::loadSchedule(db);
    EXPECT_TRUE(s.isAutoDownRec);
    EXPECT_EQ(s.downRecTime, "18:00;08:00;09:30;10:30;11:30");
    const auto rows = store::selectRows(db, "SELECT Company FROM BasePara");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0).toString(), "总公司");
}

// The stored schedule is shown when the dialog opens, and S_Exit throws away the edits without
// calling the save callback.
TEST_F(AutoDownDialog, ShowsTheStoredScheduleAndCancelKeepsIt) {
    ASSERT_TRUE(ops::saveSchedule(db, true, "07:15", "Acme"));
    open();
    EXPECT_TRUE(child<QCheckBox>("CB1")->isChecked());
    EXPECT_TRUE(child<QGroupBox>("GroupBox1")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("E_Time")->text(), "07:15");

    child<QPushButton>("S_Clear")->click();
    child<QCheckBox>("CB1")->click();
    child<QPushButton>("S_Exit")->click();
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(ops::loadSchedule(db).downRecTime, "07:15");

    // Switched off with no time is allowed.
    open();
    child<QPushButton>("S_Clear")->click();
    child<QCheckBox>("CB1")->click();
    child<QPushButton>("S_OK")->click();
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(ops::loadSchedule(db).isAutoDownRec);
}

// Entries that are not valid times are named in L_Invalid and left out. S_Clear hides that label,
// and adding a valid time keeps it hidden.
TEST_F(AutoDownDialog, NamesTheEntriesThatAreNotTimes) {
    ASSERT_TRUE(ops::saveSchedule(db, true, "08:00;12:00;2x:00", "Acme"));
    open();
    auto* invalid = child<QLabel>("L_Invalid");
    EXPECT_FALSE(invalid->isHidden());
    EXPECT_EQ(invalid->text(), "以下不是时间，已忽略：2x:00");
    child<QPushButton>("S_Clear")->click();
    EXPECT_TRUE(invalid->isHidden());
    addTime(9, 0);
    EXPECT_TRUE(invalid->isHidden());
}

} // namespace
