// The employee dialog's enrollment page with the simulated scanner: the scanner opens as the
// dialog shows, an enrollment waits on the scanner's worker while the window stays live, and
// leaving the dialog ends the wait, closes the scanner and removes the files of an employee
// never saved.
#include "personnel/employee.h"
#include "personnel/scanner/simulated_scanner.h"
#include "scripted_prompter.h"
#include "store/database.h"
#include "store/lang_text.h"
#include "store/language.h"
#include "store/template_file.h"
#include "store/texts.h"
#include "ui/main_window.h"
#include "ui/personnel_edit_user.h"
#include "ui/personnel_panel.h"
#include "ui/scanner_host.h"
#include "window_sim_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using mirelo::personnel::SimulatedScanner;
using namespace mirelo::testing;
using mirelo::ui::TFrmEditUser;
using mirelo::ui::TFrmMain;
namespace store = mirelo::store;
namespace texts = mirelo::texts;

namespace {

// Each test gets a fresh application directory whose seeded database holds one Dept row with
// SupDeptid 0, and a main window built on demand by open().
class EnrollmentDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = freshAppDir();
        ASSERT_NO_FATAL_FAILURE(seedDatabase(m_dir, [](QSqlDatabase& db) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("INSERT INTO Dept (DeptName, SupDeptid) VALUES ('总公司', 0)"));
        }));
    }
    void TearDown() override {
        // The window is released first, then the shared language state is reset so the next test
        // does not inherit it.
        m_window.reset();
        store::resetLanguageState();
    }

    // The window with a simulated scanner of fingers "a" and "b".
    TFrmMain& open(bool enable1N = false) {
        // The scripted prompter collects any information box the window would show, so a test can
        // assert that none appeared.
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        m_window->state().settings.enable1N = enable1N;
        // Fingers "a" and "b" are registered with their simulated features; m_sim keeps a raw
        // pointer for placing fingers and counting closes, while the scanner itself is moved into
        // the ScannerHost given to the personnel panel.
        auto sim = std::make_unique<SimulatedScanner>();
        for (const char* f : {"a", "b"})
            sim->addFinger(QString::fromLatin1(f), SimulatedScanner::featureOf(f));
        m_sim = sim.get();
        m_window->personnelPanel().setScannerHost(new mirelo::ui::ScannerHost(std::move(sim)));
        m_window->resize(1024, 700);
        m_window->show();
        m_window->bringToFront(TFrmMain::View::Employees);
        // Lets the show and the switch to the Employees view take effect before the test clicks
        // anything.
        QApplication::processEvents();
        return *m_window;
    }

    // Runs `act` on the employee dialog the add button opens.
    void onAddDialog(const std::function<void(TFrmEditUser*)>& act) {
        // The add button runs the dialog modally, so click() returns only after it closes; the
        // zero-delay timer runs `act` inside that modal loop on the then active dialog, and
        // rejects it if `act` left it open so click() can return.
        QTimer::singleShot(0, [act] {
            auto* dlg = qobject_cast<TFrmEditUser*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            act(dlg);
            if (dlg->isVisible())
                dlg->reject();
        });
        m_window->findChild<QToolButton*>("S_AddU")->click();
    }

    QString m_dir;
    mirelo::testing::ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
    SimulatedScanner* m_sim = nullptr;
};

TEST_F(EnrollmentDialogTest, AFingerEnrolledTicksItsBoxAndIsRemovedWhenTheEmployeeIsNotSaved) {
    open();
    // Template file the test expects for employee 501 after enrolling with S_Enroll2, whose box is
    // CB_Finger2.
    const QString file = mirelo::personnel::templateDir() + "501_1.ftm";
    onAddDialog([&](TFrmEditUser* dlg) {
        auto* info = dlg->findChild<QLabel*>("L_Info");
        auto* pages = dlg->findChild<QTabWidget*>("PageControl1");
        dlg->findChild<QLineEdit*>("L_bh")->setText("501");
        pages->setCurrentWidget(dlg->findChild<QWidget*>("TabSheet3"));
        ASSERT_TRUE(waitFor([&] { return dlg->scannerOpen(); }));
        EXPECT_EQ(info->text(), store::text(texts::Msg92));
        EXPECT_TRUE(dlg->findChild<QGroupBox*>("GroupBox2")->isEnabled());

        dlg->findChild<QPushButton*>("S_Enroll2")->click();
        // While enrolling, the tabs and OK are expected disabled; the info label moves to Msg94 as
        // the wait for a finger begins.
        ASSERT_TRUE(dlg->enrolling());
        EXPECT_FALSE(pages->isEnabled());
        EXPECT_FALSE(dlg->findChild<QPushButton*>("S_OK")->isEnabled());
        ASSERT_TRUE(waitFor([&] { return info->text() == store::text(texts::Msg94); }));

        // The finger is needed twice: the first placement brings Msg150, the finger is lifted and
        // a 100 timeout waited out, then the second placement ends the enrollment.
        m_sim->place("a");
        ASSERT_TRUE(waitFor([&] { return info->text() == store::text(texts::Msg150); }));
        m_sim->lift();
        waitFor([] { return false; }, 100);
        m_sim->place("a");
        ASSERT_TRUE(waitFor([&] { return !dlg->enrolling(); }));

        // Success shows Msg95, ticks only the second finger's box, fills both image labels,
        // re-enables the pages and OK, and writes the template file.
        EXPECT_EQ(info->text(), store::text(texts::Msg95));
        EXPECT_TRUE(dlg->findChild<QCheckBox*>("CB_Finger2")->isChecked());
        EXPECT_FALSE(dlg->findChild<QCheckBox*>("CB_Finger1")->isChecked());
        EXPECT_FALSE(dlg->findChild<QLabel*>("Image2")->pixmap().isNull());
        EXPECT_FALSE(dlg->findChild<QLabel*>("Image3")->pixmap().isNull());
        EXPECT_TRUE(pages->isEnabled());
        EXPECT_TRUE(dlg->findChild<QPushButton*>("S_OK")->isEnabled());
        EXPECT_TRUE(QFile::exists(file));
        shot(dlg, "personnel_enroll");
        dlg->reject();
    });
    // Rejecting the dialog must close the scanner exactly once and delete the unsaved employee's
    // template, with no information box shown on the way.
    ASSERT_TRUE(waitFor([&] { return m_sim->closeCount() == 1; }));
    EXPECT_FALSE(m_sim->isOpen());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(m_prompter.informations.isEmpty())
        << m_prompter.informations.join('|').toStdString();
}

// With Enable1N the templates load into the matching table as the scanner opens (the window's
// status bar says so); leaving while an enrollment waits ends it and closes the scanner.
TEST_F(EnrollmentDialogTest, TheTableLoadsOnOpeningAndLeavingEndsAWaitingEnrollment) {
    // A template for employee 7 is written first, two equal halves of kTemplateFeatureBytes each,
    // so the 1:N table has something to load when the scanner opens.
    QDir().mkpath(mirelo::personnel::templateDir());
    const QByteArray half(mirelo::personnel::kTemplateFeatureBytes, '\x11');
    ASSERT_EQ(store::saveTemplateFile(mirelo::personnel::templateDir() + "7_0.ftm", half + half),
              store::TemplateFileError::None);
    TFrmMain& w = open(true);
    auto* status = w.findChild<QLabel*>("SB_Panel0");
    onAddDialog([&](TFrmEditUser* dlg) {
        ASSERT_TRUE(waitFor([&] { return dlg->scannerOpen(); }));
        // The main window's first status panel shows Msg154 once the table has loaded.
        ASSERT_TRUE(waitFor([&] { return status->text().startsWith(store::text(texts::Msg154)); }));
        dlg->findChild<QLineEdit*>("L_bh")->setText("502");
        // Enrollment starts and the dialog is rejected at once while it still waits for a finger;
        // the wait must end and the scanner close.
        dlg->findChild<QPushButton*>("S_Enroll1")->click();
        ASSERT_TRUE(dlg->enrolling());
        dlg->reject();
    });
    ASSERT_TRUE(waitFor([&] { return m_sim->closeCount() == 1; }));
    // Nothing is kept for the new employee 502, and the existing template for 7 stays.
    EXPECT_FALSE(QFile::exists(mirelo::personnel::templateDir() + "502_0.ftm"));
    EXPECT_TRUE(QFile::exists(mirelo::personnel::templateDir() + "7_0.ftm"));
}

} // namespace
