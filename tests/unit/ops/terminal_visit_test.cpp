/*
 * Tests visitTerminal, which opens the link to one terminal, runs a routine on it and records the
 * outcome in the operation context. The recorded outcome covers the row's mark, the answered
 * sub-item and image, the current terminal and row, progress, and log lines. The Visit fixture
 * gives a fake link, whose terminal can refuse to open or return chosen codes, and an Initialise
 * routine. VisitOptions switch between batch and single-terminal behaviour and can leave progress
 * to the routine. stampedLine is checked on its own under a manual clock.
 */
#include "ops/terminal_visit.h"

#include "commands/control_commands.h"
#include "core/clock.h"
#include "ops/recording_context.h"
#include "support/test_support.h"
#include "unit/ops/fake_link_fixture.h"

#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::FakeTerminal;

namespace {

class Visit : public mirelo::testing::FakeLinkTest {
protected:
    // The 120 given to the fixture is the pause the RS485 test expects to be recorded before a
    // batch visit.
    Visit() : FakeLinkTest(120) {}
    ops::TerminalItem item = ops::makeTerminalItem("7", "Gate", "20000", 1, "10.1.1.1");
    ops::TerminalRoutine initialise = [](ops::OperationContext& c, ops::TerminalItem&,
                                         const QString& caption, qint64 serial) {
        return commands::Initialise(c, caption, serial);
    };
};

TEST(StampedLine, TimeInBracketsThenTheText) {
    ManualClock c(QDateTime(QDate(2009, 3, 1), QTime(9, 15, 2)));
    // The manual clock is installed globally, so it is reset to nullptr at the end to keep it from
    // reaching later tests.
    setClock(&c);
    EXPECT_EQ(session::stampedLine("1[Front door]同步时间成功"),
              "[2009-03-01 09:15:02]1[Front door]同步时间成功");
    setClock(nullptr);
}

TEST_F(Visit, AnsweredTerminalIsMarkedAndClosed) {
    EXPECT_EQ(ops::visitTerminal(ctx, 4, item, initialise), ops::VisitOutcome::Succeeded);
    EXPECT_EQ(ctx.texts, QStringList{"7[Gate]初始化成功"});
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{4, true}}));
    EXPECT_EQ(item.subItems[ops::SubAnswered], "1");
    EXPECT_EQ(item.image, 0);
    EXPECT_EQ(ctx.currentTerminalNumber(), "7");
    EXPECT_EQ(ctx.currentRow(), 4);
    EXPECT_EQ(ctx.progressPos, 1);
    EXPECT_EQ(terminal->closes, 1);
    EXPECT_FALSE(link::Link::busy());
    // After a visit the link is closed once, and both the busy flag and Connected are cleared, so
    // the next visit starts from a closed link.
    EXPECT_FALSE(ctx.machine().Connected);
    EXPECT_TRUE(ctx.pauses.isEmpty()); // TCP: no pause
}

TEST_F(Visit, UnreachableTerminalGetsTheLineAndFreesTheLink) {
    terminal->openOk = false;
    EXPECT_EQ(ops::visitTerminal(ctx, 0, item, initialise), ops::VisitOutcome::NotReached);
    // An unreached terminal gets a time-stamped line in ctx.lines rather than ctx.texts. It still
    // advances progress, and no frame is sent.
    EXPECT_EQ(ctx.lines, QStringList{"[2026-05-04 08:00:00]7[Gate]连接不到机器"});
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{0, false}}));
    EXPECT_EQ(item.image, 1);
    EXPECT_EQ(ctx.progressPos, 1);
    EXPECT_FALSE(link::Link::busy());
    EXPECT_TRUE(terminal->sent.isEmpty());

    // The next terminal opens normally.
    terminal->openOk = true;
    EXPECT_EQ(ops::visitTerminal(ctx, 1, item, initialise), ops::VisitOutcome::Succeeded);
}

TEST_F(Visit, Rs485TerminalIsPrecededByThePauseInBatchesOnly) {
    item = ops::makeTerminalItem("2", "Store", "20000", 2, "3");
    ops::visitTerminal(ctx, 0, item, initialise);
    EXPECT_EQ(ctx.pauses, QVector<int>{120});
    EXPECT_EQ(terminal->openedKinds, QVector<int>{link::LinkRs485});

    ops::VisitOptions single;
    single.batch = false;
    ops::visitTerminal(ctx, 0, item, initialise, single);
    EXPECT_EQ(ctx.pauses, QVector<int>{120});
    // progressPos is still 1 from the batch visit, so the single visit added nothing.
    EXPECT_EQ(ctx.progressPos, 1); // the single-terminal pattern has no progress
}

TEST_F(Visit, FailureAfterTheStopCountsAsAnswered) {
    // Return code 1 makes Initialise fail on a terminal that did answer. While the batch is
    // running the row is marked not answered; after setRunning(false) the same failure is marked
    // answered.
    terminal->returnCodes[0x4F] = 1;
    EXPECT_EQ(ops::visitTerminal(ctx, 0, item, initialise), ops::VisitOutcome::Failed);
    ctx.setRunning(false);
    EXPECT_EQ(ops::visitTerminal(ctx, 1, item, initialise), ops::VisitOutcome::Failed);
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{0, false}, {1, true}}));
    EXPECT_EQ(ctx.texts, (QStringList{"7[Gate]初始化失败", "7[Gate]初始化失败"}));

    // Outside a batch the stop button plays no part.
    ops::VisitOptions single;
    single.batch = false;
    ops::visitTerminal(ctx, 2, item, initialise, single);
    EXPECT_EQ(ctx.marks.last(), (QPair<int, bool>{2, false}));
}

TEST_F(Visit, RoutineDrivenProgressIsAdvancedOnlyForUnreachedTerminals) {
    ops::VisitOptions opts;
    opts.routineDrivesProgress = true;
    ops::visitTerminal(ctx, 0, item, initialise, opts);
    // With routineDrivesProgress set, a reached terminal leaves progress to the routine, and
    // Initialise does not move it. Only the unreached visit below adds one.
    EXPECT_EQ(ctx.progressPos, 0);
    terminal->openOk = false;
    ops::visitTerminal(ctx, 0, item, initialise, opts);
    EXPECT_EQ(ctx.progressPos, 1);
}

} // namespace
