// The bell, door period and group batches: the model rule with its Msg99 line (the terminal's
// mark left as it was), a terminal whose model cannot be read, and what reaches the terminal.
#include "ops/batch_runner.h"
#include "ops/bell_door_ops.h"
#include "ops/operations.h"
#include "unit/commands/record_sim_transport.h"
#include "unit/ops/fake_link_fixture.h"

#include <gtest/gtest.h>

using namespace mirelo;
using ops::OperationId;

namespace {

struct BatchCase {
    const char* name;
    OperationId id;
    ops::TerminalRoutine routine;
    quint8 command;
    const char* success;
};

std::vector<BatchCase> batches() {
    store::DoorPeriod period;
    period.number = 1;
    period.start.fill(QTime(8, 0));
    period.end.fill(QTime(18, 0));
    return {
        {"bells", OperationId::SetBells, ops::setBellsRoutine({{{"08:00", 62}}, 2}), 0x55,
         "设置打铃时间成功"},
        {"period", OperationId::SetPeriods, ops::setDoorPeriodRoutine(period), 0x51,
         "设置开门时间段成功"},
        {"group", OperationId::SetGroups, ops::setDoorGroupRoutine({5, {3, 12, 0, 0}}), 0x53,
         "设置组成功"},
    };
}

class BellDoorBatches : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        terminal->sim.editState([](termsim::TerminalState& s) { s.model = "RK-C"; });
        ctx.setLink(&lnk);
    }
    void TearDown() override {
        link::Link::clearBusy();
        setClock(nullptr);
    }
    // A terminal whose model the list already knows (empty: read from the terminal), answered
    // by the last operation.
    static ops::TerminalItem item(int n, const QString& cachedModel) {
        ops::TerminalItem it = ops::makeTerminalItem(QString::number(n), QString("T%1").arg(n),
                                                     "20000", link::LinkTcp, "10.0.0.1");
        it.checked = true;
        it.subItems[ops::SubModel] = cachedModel;
        it.subItems[ops::SubAnswered] = "1";
        it.image = 0;
        return it;
    }

    ManualClock clock{QDateTime(QDate(2026, 5, 4), QTime(8, 0, 0))};
    std::shared_ptr<mirelo::testing::SimTerminal> terminal =
        std::make_shared<mirelo::testing::SimTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    link::Link lnk{&trace, link::LinkSettings{}, mirelo::testing::simFactory(terminal)};
    ops::RecordingContext ctx;
};

// Bells need "RK-A", "RK-B" or "RK-C" anywhere in the model name; periods and groups "RK-B" or
// "RK-C". A terminal without the feature gets Msg99 with its model name, no command, and keeps
// its mark.
TEST_F(BellDoorBatches, ModelRuleSkipsWithMsg99AndLeavesTheMark) {
    const struct {
        const char* model;
        bool bells;
        bool doors;
    } models[] = {{"RK-A", true, false},
                  {"RK-B", true, true},
                  {"xRK-Cy", true, true},
                  {"K300", false, false},
                  {"rk-b", false, false}};
    for (const BatchCase& b : batches()) {
        for (const auto& m : models) {
            SCOPED_TRACE(std::string(b.name) + " on " + m.model);
            terminal->sent.clear();
            ctx.texts.clear();
            ctx.marks.clear();
            ops::BatchPlan plan = ops::prepareBatch(b.id, {item(1, m.model)});
            plan.routine = b.routine;
            ctx.setRunning(true);
            const ops::BatchResult r = ops::runBatch(ctx, plan);

            const bool supported = b.id == OperationId::SetBells ? m.bells : m.doors;
            const QString model = QString::fromLatin1(m.model);
            EXPECT_EQ(ctx.texts.last(), supported ? "1[T1]" + QString::fromUtf8(b.success)
                                                  : "1[T1]该机型无此功能" + model);
            EXPECT_EQ(terminal->framesOf(b.command).isEmpty(), !supported);
            EXPECT_EQ(ctx.marks.isEmpty(), !supported);
            EXPECT_EQ(r.items[0].subItems[ops::SubAnswered], "1");
            EXPECT_EQ(r.items[0].image, 0);
            EXPECT_EQ(ctx.progressPos, 1);
            EXPECT_EQ(r.succeeded, supported ? 1 : 0);
        }
    }
}

TEST_F(BellDoorBatches, ModelIsReadOnceAndAFailedReadMarksTheTerminalNotAnswered) {
    terminal->sim.editState([](termsim::TerminalState& s) { s.model = "RK-A"; });
    ops::BatchPlan plan = ops::prepareBatch(OperationId::SetPeriods, {item(1, "")});
    plan.routine = batches()[1].routine;
    ops::BatchResult r = ops::runBatch(ctx, plan);
    EXPECT_EQ(r.items[0].subItems[ops::SubModel], "RK-A");
    EXPECT_EQ(ctx.models, (QVector<QPair<int, QString>>{{0, "RK-A"}}));
    EXPECT_EQ(ctx.texts.last(), "1[T1]该机型无此功能RK-A");
    EXPECT_EQ(terminal->commandsSent(), QVector<QByteArray>{QByteArray(1, '\x48')});

    // The model command fails: its line, and the terminal is marked not answered.
    terminal->sent.clear();
    ctx.texts.clear();
    terminal->spoil = [](int, QByteArray& reply) { reply.clear(); };
    plan = ops::prepareBatch(OperationId::SetBells, {item(1, "")});
    plan.routine = batches()[0].routine;
    ctx.setRunning(true);
    r = ops::runBatch(ctx, plan);
    EXPECT_EQ(ctx.texts, (QStringList{"设置打铃时间...", "1[T1]获取终端型号失败"}));
    EXPECT_EQ(r.items[0].subItems[ops::SubAnswered], "0");
    EXPECT_EQ(r.items[0].image, 1);
    EXPECT_EQ(ctx.marks.last(), (QPair<int, bool>{0, false}));
    EXPECT_TRUE(terminal->framesOf(0x55).isEmpty());
}

} // namespace
