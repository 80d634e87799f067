// Batches over simulated terminals on real TCP links, as the window's worker runs them.
#include "link/link.h"
#include "link/trace_log.h"
#include "ops/batch_runner.h"
#include "ops/recording_context.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

// Takes a port from the system and closes the listener, so connecting there is expected to be
// refused. The "Lost" terminal points here.
quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

termsim::SimOptions simAt(std::int64_t serial) {
    termsim::SimOptions o;
    o.serial = serial;
    o.checkIdentifier = true; // a frame for another terminal gets no answer
    return o;
}

class BatchOnSimulators : public ::testing::Test {
protected:
    void SetUp() override {
        // Both simulators must be listening before the link and items are built.
        ASSERT_TRUE(a.ok() && b.ok());
        link::LinkSettings ls;
        // Bounds how long each network read on the link waits.
        ls.netReadTimeoutMs = 1000;
        lnk = std::make_unique<link::Link>(&trace, ls);
        ctx.setLink(lnk.get());
        for (auto* s : {&a, &b})
            s->editState([](termsim::TerminalState& st) { st.clockOffsetSecs = -3600; });
        // Four terminals: two simulators, one refused port, and "Off" made with false. The
        // confirmation lists only the first three, so "Off" is left out of the batch.
        items = {
            ops::makeTerminalItem("1", "Front", "30001", link::LinkTcp,
                                  QString("127.0.0.1:%1").arg(a.tcpPort())),
            ops::makeTerminalItem("2", "Lost", "30002", link::LinkTcp,
                                  QString("127.0.0.1:%1").arg(closedPort())),
            ops::makeTerminalItem("3", "Store", "30003", link::LinkTcp,
                                  QString("127.0.0.1:%1").arg(b.tcpPort())),
            ops::makeTerminalItem("4", "Off", "30004", link::LinkTcp, "127.0.0.1:1", false),
        };
    }

    // The serials match the items' numbers 30001 and 30003; a frame sent with any other serial
    // gets no answer.
    termsim::SimHost a{simAt(30001)};
    termsim::SimHost b{simAt(30003)};
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    std::unique_ptr<link::Link> lnk;
    ops::RecordingContext ctx;
    QVector<ops::TerminalItem> items;
};

TEST_F(BatchOnSimulators, ClockBatchSetsEveryAnsweringTerminalAndMarksTheLostOne) {
    const ops::BatchPlan plan = ops::prepareBatch(ops::OperationId::SyncTime, items);
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan.confirmation, "本操作将处理所有选择的机器：\r\n1[Front]\r\n2[Lost]\r\n3[Store]"
                                 "\r\n确定要继续吗？");

    const ops::BatchResult r = ops::runBatch(ctx, plan);

    EXPECT_EQ(ctx.texts, (QStringList{"同步考勤机时间...", "1[Front]同步时间成功",
                                      "2[Lost]连接不到机器", "3[Store]同步时间成功"}));
    EXPECT_EQ(ctx.statusTexts, (QStringList{"同步考勤机时间...", "同步考勤机完成"}));
    // Marks are (index, answered) for the visited terminals only. Index 3, the excluded one, has
    // none, and the progress maximum is 3 for the same reason.
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{0, true}, {1, false}, {2, true}}));
    EXPECT_EQ(ctx.progressMax, 3);
    EXPECT_EQ(ctx.progressPos, 3);
    QVector<int> images;
    QStringList answered;
    for (const auto& it : r.items) {
        images << it.image;
        answered << it.subItems[ops::SubAnswered];
    }
    // Image and SubAnswered record each item's outcome: 0 and "1" when it answered, 1 and "0" for
    // the lost one and the excluded one alike.
    EXPECT_EQ(images, (QVector<int>{0, 1, 0, 1}));
    EXPECT_EQ(answered, (QStringList{"1", "0", "1", "0"}));
    EXPECT_FALSE(link::Link::busy());
    // Only the refused terminal counts as unreached; the excluded one does not.
    EXPECT_EQ(r.unreached, 1);
    EXPECT_FALSE(r.allSucceeded());
    for (auto* s : {&a, &b})
        EXPECT_LE(std::abs(s->state().clockOffsetSecs), 2);
}

TEST_F(BatchOnSimulators, StoppedInitialiseLeavesTheRestUntouched) {
    b.editState([](termsim::TerminalState& st) { st.users = 9; });
    ops::BatchPlan plan = ops::prepareBatch(ops::OperationId::Init, items);
    const ops::TerminalRoutine init = plan.routine;
    // The operator confirms the stop while the first terminal is being initialised.
    plan.routine = [init](ops::OperationContext& c, ops::TerminalItem& it, const QString& cap,
                          qint64 serial) {
        const bool ok = init(c, it, cap, serial);
        c.setRunning(false);
        return ok;
    };

    const ops::BatchResult r = ops::runBatch(ctx, plan);

    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.visited, 1);
    EXPECT_EQ(ctx.texts, (QStringList{"初始化考勤机...", "1[Front]初始化成功", "结束当前操作"}));
    EXPECT_EQ(ctx.statusTexts.last(), "结束当前操作");
    // b is the third item. It keeps its nine users and received no frame, so the stop came before
    // any contact with it.
    EXPECT_EQ(b.state().users, 9u);
    EXPECT_EQ(b.framesReceived(), 0);
}

} // namespace
