// The batch pattern and the single-terminal pattern over a scripted terminal.
#include "ops/batch_runner.h"

#include "commands/control_commands.h"
#include "core/clock.h"
#include "ops/recording_context.h"
#include "support/test_support.h"
#include "unit/ops/fake_link_fixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace mirelo;
using mirelo::testing::FakeTerminal;
using ops::OperationId;

namespace {

using Marks = QVector<QPair<int, bool>>;

QVector<ops::TerminalItem> terminals(int n) {
    QVector<ops::TerminalItem> items;
    for (int i = 1; i <= n; ++i)
        items.append(ops::makeTerminalItem(QString::number(i), QString("T%1").arg(i),
                                           QString::number(20000 + i), link::LinkTcp,
                                           QString("10.0.0.%1").arg(i)));
    return items;
}

TEST(BatchPlanning, ConfirmationNamesTheTickedTerminalsInListOrder) {
    QVector<ops::TerminalItem> items = terminals(3);
    items[1].checked = false;
    // With row 2 unticked, the confirmation lists only 1[T1] and 3[T3], each on its own
    // CRLF-separated line.
    const ops::BatchPlan plan = ops::prepareBatch(OperationId::SyncTime, items);
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan.confirmation,
              "本操作将处理所有选择的机器：\r\n1[T1]\r\n3[T3]\r\n确定要继续吗？");
    EXPECT_EQ(plan.items.size(), 3); // the whole list travels; rows keep their index
}

TEST(BatchPlanning, EveryOperationRefusesWithoutTerminalsAndOnlyDestructiveOnesDefaultToCancel) {
    QVector<ops::TerminalItem> none = terminals(2);
    for (auto& it : none)
        it.checked = false;
    QStringList cancelDefaults;
    QStringList buttons;
    for (const ops::Operation& op : ops::operationsTable()) {
        SCOPED_TRACE(op.button);
        buttons << op.button;
        // Every operation is refused with the same text when no terminal is ticked, and no
        // confirmation is built.
        const ops::BatchPlan refused = ops::prepareBatch(op.id, none, true);
        EXPECT_EQ(refused.refusal, "尚未选择考勤机！");
        EXPECT_TRUE(refused.confirmation.isEmpty());

        const ops::BatchPlan plan = ops::prepareBatch(op.id, terminals(1), false);
        // With false as the third argument, operations marked onEmployees still refuse with their
        // own text even with a terminal ticked; the others pass and carry their table's default
        // button.
        EXPECT_EQ(plan.ok(), !op.onEmployees);
        if (op.onEmployees)
            EXPECT_EQ(plan.refusal, "尚未选择人员！");
        else
            EXPECT_EQ(plan.defaultButton, op.defaultButton);
        if (op.defaultButton == ops::DefaultButton::Cancel)
            cancelDefaults << op.button;
    }
    // The table must keep 16 entries with distinct button names, so adding or renaming an
    // operation changes these checks.
    EXPECT_EQ(buttons.size(), 16);
    EXPECT_EQ(buttons.removeDuplicates(), 0);
    EXPECT_EQ(cancelDefaults, (QStringList{"S_Init", "S_DelRec"}));
    EXPECT_FALSE(ops::operation(OperationId::SyncTime).stoppable);

    const ops::SinglePlan clear =
        ops::prepareSingle(ops::SingleOperationId::ClearMG, terminals(1)[0], 0);
    EXPECT_EQ(clear.confirmation, "确定要清除设备上的管理员吗？");
    EXPECT_EQ(clear.defaultButton, ops::DefaultButton::Cancel);
    EXPECT_FALSE(ops::prepareSingle(ops::SingleOperationId::OpenDoor, terminals(1)[0], 0)
                     .needsConfirmation());
}

class Batch : public mirelo::testing::FakeLinkTest {
protected:
    // The pause setting of 150 goes through the fixture's settings, and the runner reports each
    // pause it takes in ctx.pauses.
    Batch() : FakeLinkTest(150) {}
};

TEST_F(Batch, WalksTheTickedTerminalsWithTextsProgressMarksAndTheRs485Pause) {
    QVector<ops::TerminalItem> items = terminals(3);
    items[1].checked = false;
    items[2] = ops::makeTerminalItem("3", "Bus", "20003", link::LinkRs485, "2");

    // Row 2 is unticked and row 3 is moved to RS-485, so the run visits rows 0 and 2 only.
    const ops::BatchResult r = ops::runBatch(ctx, ops::prepareBatch(OperationId::Init, items));

    EXPECT_EQ(ctx.lines, (QStringList{"[2026-05-04 08:00:00]初始化考勤机...",
                                      "[2026-05-04 08:00:00]1[T1]初始化成功",
                                      "[2026-05-04 08:00:00]3[Bus]初始化成功"}));
    EXPECT_EQ(ctx.statusTexts, (QStringList{"初始化考勤机...", "初始化考勤机完成"}));
    // Progress counts ticked terminals only, two of the three.
    EXPECT_EQ(ctx.progressMax, 2);
    EXPECT_EQ(ctx.progressPos, 2);
    EXPECT_EQ(ctx.marks, (Marks{{0, true}, {2, true}}));
    EXPECT_EQ(ctx.pauses, QVector<int>{150}); // before the RS-485 terminal only
    EXPECT_EQ(terminal->openedKinds, (QVector<int>{link::LinkTcp, link::LinkRs485}));
    EXPECT_EQ(r.items[0].subItems[ops::SubAnswered], "1");
    EXPECT_EQ(r.items[0].image, 0);
    EXPECT_EQ(r.items[1].image, 1); // not ticked, not touched
    EXPECT_EQ(r.visited, 2);
    EXPECT_TRUE(r.allSucceeded());
    EXPECT_FALSE(ctx.running());
}

TEST_F(Batch, StopDuringTheSecondOfFiveEndsAfterIt) {
    int calls = 0;
    ops::BatchPlan plan = ops::prepareBatch(OperationId::Init, terminals(5));
    // The operator confirms the stop while terminal 2 is being initialised, and its command
    // then fails: the terminal answered, so it is marked "1".
    plan.routine = [&calls](ops::OperationContext& c, ops::TerminalItem&, const QString& caption,
                            qint64 serial) {
        const bool ok = commands::Initialise(c, caption, serial);
        // The second call clears running, as a confirmed stop would, and returns false, so the
        // runner ends after this terminal and never reaches the third.
        if (++calls == 2) {
            c.setRunning(false);
            return false;
        }
        return ok;
    };

    const ops::BatchResult r = ops::runBatch(ctx, plan);

    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.allSucceeded());
    // Both visited terminals are marked answered, even though the second routine returned false.
    EXPECT_EQ(ctx.marks, (Marks{{0, true}, {1, true}}));
    EXPECT_EQ(ctx.texts.last(), "结束当前操作");
    EXPECT_EQ(ctx.statusTexts.last(), "结束当前操作");
    EXPECT_EQ(r.items[2].subItems[ops::SubAnswered], "0"); // not visited: previous mark
}

TEST_F(Batch, ClockOperationIgnoresTheStopAndEndsWithItsEndText) {
    ctx.setRunning(false); // pressed before the loop, and the stop button is disabled anyway
    const ops::BatchResult r =
        ops::runBatch(ctx, ops::prepareBatch(OperationId::SyncTime, terminals(3)));
    // All three terminals are visited although running is false, because this operation is not
    // stoppable, as the planning test checks.
    EXPECT_EQ(r.visited, 3);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(ctx.statusTexts.last(), "同步考勤机完成");
    EXPECT_FALSE(ctx.texts.contains("结束当前操作"));
    EXPECT_EQ(terminal->sent.size(), 3);
    EXPECT_EQ(static_cast<quint8>(terminal->sent[0].at(5)), 0x39);
}

TEST_F(Batch, PerTerminalTextsAndRoutineDrivenProgress) {
    QVector<ops::TerminalItem> items = terminals(2);
    int emptied = 0;
    auto run = [&](OperationId id) {
        ops::BatchPlan plan = ops::prepareBatch(id, items);
        plan.routine = [](ops::OperationContext&, ops::TerminalItem&, const QString&, qint64) {
            return true;
        };
        plan.beforeTerminal = [&emptied](ops::OperationContext&) { ++emptied; };
        ctx.texts.clear();
        ctx.setRunning(true);
        ops::runBatch(ctx, plan);
    };
    // Opening fails for every terminal, so each visit ends with its connection-failure line and
    // the routine never runs.
    terminal->openOk = false;

    run(OperationId::ReadNewRec); // caption first, no start text
    EXPECT_EQ(ctx.texts, (QStringList{"1[T1]读取考勤记录...", "1[T1]连接不到机器",
                                      "2[T2]读取考勤记录...", "2[T2]连接不到机器"}));
    // A maximum of 0 with position 2 shows that this operation leaves the maximum to its routine,
    // while the runner still advances once for each unreached terminal.
    EXPECT_EQ(ctx.progressMax, 0);
    EXPECT_EQ(ctx.progressPos, 2); // advanced for the unreached terminals
    EXPECT_EQ(ctx.statusTexts.last(), "读取考勤记录完成");

    run(OperationId::Backup); // start text, then text + caption
    EXPECT_EQ(ctx.texts.mid(0, 2), (QStringList{"备份人员...", "备份人员：1[T1]"}));
    // beforeTerminal ran once for each of the two terminals in both runs, four calls in all, even
    // though no terminal could be opened.
    EXPECT_EQ(emptied, 4);
}

TEST_F(Batch, OperationsWithoutRoutinesAreRefusedLoudly) {
    ops::BatchPlan plan = ops::prepareBatch(OperationId::DelRec, terminals(1));
    plan.routine = {};
    EXPECT_THROW(ops::runBatch(ctx, plan), std::logic_error);
}

TEST_F(Batch, SingleTerminalPatternHasNoPauseProgressOrStop) {
    ops::TerminalItem bus = ops::makeTerminalItem("4", "Bus", "20004", link::LinkRs485, "1");
    ops::SinglePlan plan = ops::prepareSingle(ops::SingleOperationId::OpenDoor, bus, 3);
    ctx.setRunning(false);
    // A non-zero return code for this command makes the single visit fail.
    terminal->returnCodes[0x5E] = 1;

    EXPECT_EQ(ops::runSingle(ctx, plan), ops::VisitOutcome::Failed);

    EXPECT_EQ(ctx.texts, QStringList{"4[Bus]软件开门失败"});
    EXPECT_EQ(ctx.marks, (Marks{{3, false}})); // a stop plays no part here
    EXPECT_TRUE(ctx.pauses.isEmpty());
    EXPECT_EQ(ctx.progressPos, 0);
    EXPECT_TRUE(ctx.statusTexts.isEmpty());
    // The failure marks row 3 false and sets the item's image to 1.
    EXPECT_EQ(plan.item.image, 1);

    ops::SinglePlan dialog = ops::prepareSingle(ops::SingleOperationId::Setlan, bus, 3);
    // Setlan has no single-terminal routine to run here, so runSingle throws instead.
    EXPECT_THROW(ops::runSingle(ctx, dialog), std::logic_error);
}

} // namespace
