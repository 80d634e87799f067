/*
 * Tests EnsureModel, which reads a model already in the item's model column without sending
 * anything, and otherwise asks the scripted terminal. When it asks, it writes the answer into the
 * item and records it against the current row in ctx.models. On RS-485 it also records one pause
 * of the fixture's delay. A terminal that stays silent makes it return false, leave the item,
 * models and pauses empty, and report one text line prefixed with the caption.
 */
#include "ops/model_cache.h"

#include "unit/ops/fake_link_fixture.h"

#include <gtest/gtest.h>

using namespace mirelo;

namespace {

const QString kCaption = QStringLiteral("1[Front door]");

// The model cache on an open link to a scripted terminal with serial 20000, DelayTime 350.
class ModelCache : public mirelo::testing::FakeLinkTest {
protected:
    // The 350 given here is the single pause AsksCachesAndPausesOnlyOnRs485 expects on RS-485.
    ModelCache() : FakeLinkTest(350) {}
    void SetUp() override {
        FakeLinkTest::SetUp();
        ctx.machine().Serial = 20000;
        ctx.machine().LinkKind = link::LinkTcp;
        // The link is opened over TCP once per test, and tests change LinkKind only afterwards;
        // the kind then decides the pause behaviour of EnsureModel.
        ASSERT_TRUE(lnk.open(ctx.machine()));
    }
    void TearDown() override {
        lnk.close();
        FakeLinkTest::TearDown();
    }
};

TEST_F(ModelCache, UsesTheCacheWithoutAsking) {
    ops::TerminalItem item;
    item.subItems[ops::SubModel] = "RK-C";
    ctx.machine().LinkKind = link::LinkRs485;
    ASSERT_TRUE(ops::EnsureModel(ctx, item, kCaption, 20000));
    EXPECT_EQ(ctx.machine().Model, "RK-C");
    // Nothing sent proves that the cached model short-circuits the query, even on RS-485 where a
    // query would also pause.
    EXPECT_TRUE(terminal->sent.isEmpty());
    EXPECT_TRUE(ctx.models.isEmpty());
    EXPECT_TRUE(ctx.pauses.isEmpty());
}

TEST_F(ModelCache, AsksCachesAndPausesOnlyOnRs485) {
    // An 8-byte block padded with NULs; the expected "RK-B" shows the trailing zeros are dropped
    // from the model text.
    terminal->data[0x48] = QByteArray("RK-B\0\0\0\0", 8);
    // Row 3 is the row number each models entry must carry.
    ctx.setCurrentRow(3);

    for (int kind : {link::LinkTcp, link::LinkRs485}) {
        SCOPED_TRACE(kind);
        // Models and pauses are cleared for each link kind so each pass is checked alone, but
        // terminal->sent is not, so its count below sums both passes: one query each.
        ctx.models.clear();
        ctx.pauses.clear();
        ctx.machine().LinkKind = kind;
        ops::TerminalItem item;
        ASSERT_TRUE(ops::EnsureModel(ctx, item, kCaption, 20000));
        EXPECT_EQ(item.subItems[ops::SubModel], "RK-B");
        EXPECT_EQ(ctx.models, (QVector<QPair<int, QString>>{{3, "RK-B"}}));
        EXPECT_EQ(ctx.pauses, kind == link::LinkRs485 ? QVector<int>{350} : QVector<int>{});
    }
    EXPECT_EQ(terminal->sent.size(), 2);
}

TEST_F(ModelCache, FailureLeavesTheCacheEmpty) {
    // No reply on this request makes the model query fail.
    terminal->silent = {0x48};
    ctx.machine().LinkKind = link::LinkRs485;
    ops::TerminalItem item;
    EXPECT_FALSE(ops::EnsureModel(ctx, item, kCaption, 20000));
    EXPECT_TRUE(item.subItems[ops::SubModel].isEmpty());
    EXPECT_TRUE(ctx.models.isEmpty());
    EXPECT_TRUE(ctx.pauses.isEmpty());
    EXPECT_EQ(ctx.texts, QStringList{kCaption + "获取终端型号失败"});
}

} // namespace
