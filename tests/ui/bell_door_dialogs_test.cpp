// The bell dialog and the door period / group dialog over simulated terminals: what the
// operator changes arrives in the terminal and in MachineInfo.dat, the refusals of the bell
// list, and a terminal whose model lacks the feature.
#include "ops/terminal_list.h"
#include "scripted_prompter.h"
#include "store/language.h"
#include "store/profile_file.h"
#include "termsim/lib/sim_host.h"
#include "ui/batch_controller.h"
#include "ui/main_window.h"
#include "ui/set_group_dialog.h"
#include "ui/set_ring_dialog.h"
#include "window_sim_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo::testing;
using mirelo::ui::BatchController;
using mirelo::ui::TFrmMain;
namespace ops = mirelo::ops;
namespace store = mirelo::store;
namespace termsim = mirelo::termsim;
namespace ui = mirelo::ui;

namespace {

// Terminal 1 of model RK-C, terminal 2 of model RK-A (bells, but no doors).
class BellDoorDialogs : public ::testing::Test {
protected:
    // Registers terminal 1 on m_c's port and terminal 2 on m_a's, then counts each batchFinished
    // so that tests can wait for a batch to end.
    void SetUp() override {
        ASSERT_TRUE(m_c.ok() && m_a.ok());
        m_dir = freshAppDir();
        ASSERT_NO_FATAL_FAILURE(registerTerminals(
            m_dir, {{"1", "30001", "Gate", m_c.tcpPort()}, {"2", "30002", "Hall", m_a.tcpPort()}}));
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        QObject::connect(&m_window->batchController(), &BatchController::batchFinished,
                         &m_window->batchController(), [this](ops::OperationId) { ++m_finished; });
    }
    void TearDown() override {
        m_window.reset();
        store::resetLanguageState();
    }

    // MachineInfo.dat in the app folder holds the bell list, door periods and door groups that the
    // dialogs read and write.
    QString presets() const { return m_dir + "MachineInfo.dat"; }
    QStringList infoLines() const {
        QStringList out;
        const QString all =
            m_window->findChild<QPlainTextEdit*>(QStringLiteral("cx_info"))->toPlainText();
        // A fixed cut works because every line starts with a stamp of the same width; the stamp
        // itself is not checked here.
        for (const QString& line : all.split(u'\n', Qt::SkipEmptyParts))
            out << line.mid(21); // without "[yyyy-mm-dd hh:mm:ss]"
        return out;
    }
    // Static and given the parent, so it searches the main window or a dialog alike; a missing
    // widget is reported by name.
    template <class T> static T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    termsim::SimHost m_c{simAt(30001, "RK-C")};
    termsim::SimHost m_a{simAt(30002, "RK-A")};
    QString m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
    int m_finished = 0;
};

TEST_F(BellDoorDialogs, RibbonButtonsRefuseWithoutATickedTerminal) {
    ops::TerminalList& list = m_window->terminalList();
    // Unticks every row, so both ribbon buttons meet an empty selection.
    for (int r = 0; r < list.rowCount(); ++r)
        list.setChecked(r, false);
    child<QToolButton>(m_window.get(), "S_SetRing")->click();
    child<QToolButton>(m_window.get(), "S_SetGroup")->click();
    // Each button refuses on its own, giving the same message twice.
    EXPECT_EQ(m_prompter.informations, (QStringList{"尚未选择考勤机！", "尚未选择考勤机！"}));
}

TEST_F(BellDoorDialogs, BellListEditedInTheDialogReachesBothTerminalsAndTheFile) {
    // The file holds four bells; the terminals have them too.
    store::ProfileFile f(presets());
    for (int n = 1; n <= 4; ++n) {
        // Bells n = 1..4 at 06:00 to 09:00, each with the days value 62.
        f.writeString("RingTime", QStringLiteral("RingTime%1").arg(n),
                      QStringLiteral("0%1:00").arg(5 + n));
        f.writeInt("RingTime", QStringLiteral("RingWeek%1").arg(n), 62);
    }
    for (termsim::SimHost* sim : {&m_c, &m_a})
        sim->editState([](termsim::TerminalState& s) {
            // Each SimBell holds hour, minute and days, so the terminals start with the same four
            // bells as the file.
            for (int i = 0; i < 4; ++i)
                s.bells[i] = {static_cast<std::uint8_t>(6 + i), 0, 62};
        });

    ui::TFrmSetRing dlg(m_prompter, m_window->batchController(), m_window.get());
    dlg.show();
    auto* list = child<QTreeWidget>(&dlg, "ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // Row 1 is the second bell, 07:00 from n = 2, with its days value shown as stored.
    EXPECT_EQ(list->topLevelItem(1)->text(0), "07:00");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "62");

    // Selecting a bell shows it; the same time is refused whatever its days.
    list->setCurrentItem(list->topLevelItem(1));
    auto* time = child<QLineEdit>(&dlg, "T_Ringtime");
    EXPECT_EQ(time->text(), "07:00");
    // Unticking a day box shows that the duplicate check compares the time alone.
    child<QCheckBox>(&dlg, "CB2")->setChecked(false);
    child<QPushButton>(&dlg, "S_Add")->click();
    EXPECT_EQ(m_prompter.informations.last(), "该打铃时间设置重复！");
    // Hours above 23 fit the mask but are refused.
    time->setText("25:10");
    child<QPushButton>(&dlg, "S_Add")->click();
    EXPECT_TRUE(m_prompter.informations.last().startsWith("打铃时间无效"));
    EXPECT_EQ(list->topLevelItemCount(), 4);

    // 12:30 on Monday, Wednesday and Sunday.
    time->setText("12:30");
    // Boxes CB1 to CB7 in this order; the 11 they produce is what the list shows and what the
    // terminals receive.
    const bool ticks[7] = {true, false, true, false, false, false, true};
    for (int i = 0; i < 7; ++i)
        child<QCheckBox>(&dlg, QStringLiteral("CB%1").arg(i + 1).toLatin1().constData())
            ->setChecked(ticks[i]);
    child<QPushButton>(&dlg, "S_Add")->click();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(4)->text(1), "11");

    // Deleting asks first; the first two bells go.
    m_prompter.answers = {false, true, true};
    list->setCurrentItem(list->topLevelItem(0));
    child<QPushButton>(&dlg, "S_Del")->click();
    EXPECT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(m_prompter.confirmations.back().text, " 确定要删除选择的打铃时间吗?");
    child<QPushButton>(&dlg, "S_Del")->click();
    list->setCurrentItem(list->topLevelItem(0));
    child<QPushButton>(&dlg, "S_Del")->click();
    ASSERT_EQ(list->topLevelItemCount(), 3);

    child<QPushButton>(&dlg, "S_OK")->click();
    // Waits on both conditions, because the end of the batch and the closing of the dialog are
    // checked as separate events.
    ASSERT_TRUE(waitFor([&] { return m_finished == 1 && !dlg.isVisible(); }));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Slots 1-3 hold the list, 4 and 5 (the first slot free when it opened) are cleared.
    const termsim::SimBell expected[] = {{8, 0, 62}, {9, 0, 62}, {12, 30, 11}, {}, {}};
    // Both models support bells, so each terminal must hold the same result.
    for (termsim::SimHost* sim : {&m_c, &m_a}) {
        const termsim::TerminalState s = sim->state();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(s.bells[i], expected[i]) << i;
    }
    EXPECT_EQ(infoLines(), (QStringList{"设置打铃时间...", "1[Gate]设置打铃时间成功",
                                        "2[Hall]设置打铃时间成功"}));
    // The file keeps only the three remaining bells, in list order, with their times as text.
    const store::StoredBells stored = store::loadBellList(presets());
    EXPECT_EQ(stored.bells, (QVector<store::Bell>{{"08:00", 62}, {"09:00", 62}, {"12:30", 11}}));
}

TEST_F(BellDoorDialogs, PeriodAndGroupAppliedFromTheDialogReachTheTerminalAndTheFile) {
    store::ProfileFile f(presets());
    // Period 3 starts day 1 at 08:30 and ends it at 12:00, and group 5's fourth period is 9; the
    // dialog reads these back.
    f.writeString("DoorTime3", "StartTime1", "08:30:00");
    f.writeString("DoorTime3", "EndTime1", "12:00:00");
    f.writeString("DoorGroup5", "DoorTimeID4", "9");

    // Terminal 2 answered the last operation; skipping it will not change that.
    m_window->terminalList().setAnswered(1, true);
    ui::TFrmSetGroup dlg(m_window->batchController(), m_window.get());
    dlg.show();
    // Nothing chosen: applying does nothing.
    child<QPushButton>(&dlg, "S_ApplySect")->click();
    child<QPushButton>(&dlg, "S_ApplyGrp")->click();
    EXPECT_TRUE(m_prompter.confirmations.empty());

    // Index 2 is period 3, so the list counts periods from 1.
    child<QComboBox>(&dlg, "cbbSect")->setCurrentIndex(2); // period 3
    auto* mondayStart = child<QTimeEdit>(&dlg, "DateTimePicker1");
    auto* mondayEnd = child<QTimeEdit>(&dlg, "DateTimePicker2");
    EXPECT_EQ(mondayStart->time(), QTime(8, 30));
    EXPECT_EQ(mondayEnd->time(), QTime(12, 0));
    // The pickers come in start/end pairs per day: 1 and 2 for day 1, 13 and 14 for day 7; day 7's
    // end is not in the file, so it reads midnight.
    EXPECT_EQ(child<QTimeEdit>(&dlg, "DateTimePicker14")->time(), QTime(0, 0));
    mondayEnd->setTime(QTime(17, 45));
    child<QTimeEdit>(&dlg, "DateTimePicker13")->setTime(QTime(9, 15, 30));
    child<QPushButton>(&dlg, "S_ApplySect")->click();
    ASSERT_TRUE(waitFor([&] { return m_finished == 1; }));

    // Each period row holds four bytes per day (start hour, start minute, end hour, end minute):
    // day 1 at 0 to 3, day 7 at 24 to 27. So 09:15:30 arrives as 9 and 15, without its seconds.
    const auto period = m_c.state().doorPeriods[2];
    EXPECT_EQ((std::array<int, 4>{period[0], period[1], period[2], period[3]}),
              (std::array<int, 4>{8, 30, 17, 45}));
    EXPECT_EQ(period[24], 9);
    EXPECT_EQ(period[25], 15);
    // The RK-A terminal has no doors: Msg99 with its model, nothing sent, its mark kept.
    EXPECT_EQ(m_a.state().doorPeriods[2], (std::array<std::uint8_t, 28>{}));
    EXPECT_EQ(infoLines(), (QStringList{"设置开门时间段...", "1[Gate]设置开门时间段成功",
                                        "2[Hall]该机型无此功能RK-A"}));
    EXPECT_EQ(m_window->terminalList().item(1).subItems[ops::SubAnswered], "1");
    // The model column reads RK-A, the same text the refusal line quotes.
    EXPECT_EQ(m_window->terminalList().item(1).subItems[ops::SubModel], "RK-A");
    // The file keeps whole times with seconds, unlike the terminal.
    EXPECT_EQ(store::ProfileFile(presets()).readString("DoorTime3", "EndTime1"), "17:45:00");
    EXPECT_EQ(store::ProfileFile(presets()).readString("DoorTime3", "StartTime7"), "09:15:30");
    EXPECT_TRUE(dlg.isVisible()); // the dialog stays open

    // Group 5: its stored fourth period shows; periods 3 and 12 in the first two lists.
    child<QComboBox>(&dlg, "cbbGroup")->setCurrentIndex(3);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbbGroup4")->currentText(), "9");
    // -1 means that nothing is chosen, since the file stores no first period for group 5.
    EXPECT_EQ(child<QComboBox>(&dlg, "cbbGroup1")->currentIndex(), -1);
    // Indexes 2 and 11 are periods 3 and 12; -1 on the fourth list clears the stored 9, which is
    // then sent and saved as 0.
    child<QComboBox>(&dlg, "cbbGroup1")->setCurrentIndex(2);
    child<QComboBox>(&dlg, "cbbGroup2")->setCurrentIndex(11);
    child<QComboBox>(&dlg, "cbbGroup4")->setCurrentIndex(-1);
    child<QPushButton>(&dlg, "S_ApplyGrp")->click();
    ASSERT_TRUE(waitFor([&] { return m_finished == 2; }));
    EXPECT_EQ(m_c.state().doorGroups[3], (std::array<std::uint8_t, 4>{3, 12, 0, 0}));
    // mid(3) skips the three lines that the period batch wrote.
    EXPECT_EQ(infoLines().mid(3),
              (QStringList{"设置组...", "1[Gate]设置组成功", "2[Hall]该机型无此功能RK-A"}));
    EXPECT_EQ(store::loadDoorGroup(presets(), 5), (std::array<int, 4>{3, 12, 0, 0}));

    // Choosing another period loads it from the file (none stored: midnight everywhere).
    child<QComboBox>(&dlg, "cbbSect")->setCurrentIndex(31);
    EXPECT_EQ(mondayEnd->time(), QTime(0, 0));
    child<QPushButton>(&dlg, "S_Exit")->click();
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace
