// The parameter and status list dialogs' work on the worker: the first read with its file
// fallback, the batches with the fields taken when OK was pressed, the status list from the
// table and its read-back into the table.
#include "commands/status_list_commands.h"
#include "ops/batch_runner.h"
#include "ops/recording_context.h"
#include "ops/terminal_settings.h"
#include "store/schema.h"
#include "store/status_cache.h"
#include "support/db_fixture.h"
#include "unit/commands/record_sim_transport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::DbTest;
using mirelo::testing::SimTerminal;

namespace {

// The simulated terminal behind a transport that can refuse to open.
class GateTransport : public mirelo::testing::SimTransport {
public:
    // Holds a reference to the fixture's flag, so setting failOpen in the middle of a test refuses
    // every later open without rebuilding the link; the flag must outlive the transport.
    GateTransport(std::shared_ptr<SimTerminal> t, const bool& fail)
        : SimTransport(std::move(t)), m_fail(fail) {}
    // When the flag is set the call short-circuits, so the simulator's open is never called.
    bool open(const link::TMachineInfo& m, const link::LinkSettings& s) override {
        return !m_fail && SimTransport::open(m, s);
    }

private:
    const bool& m_fail;
};

// Two terminals on one simulated line: only serial 20000 answers.
class TerminalSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.setLink(&lnk);
        terminal->sim.setCheckIdentifier(true);
        items = {ops::makeTerminalItem("1", "Front", "20000", 1, "10.0.0.1", false),
                 ops::makeTerminalItem("2", "Lost", "20001", 1, "10.0.0.2", false)};
    }
    // The busy flag is reached through the Link class rather than an object, so it is cleared
    // after each test to keep one test's state from reaching the next.
    void TearDown() override { link::Link::clearBusy(); }

    std::shared_ptr<SimTerminal> terminal = std::make_shared<SimTerminal>();
    bool failOpen = false;
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    // Every transport this factory makes shares the one simulated terminal and the failOpen flag.
    link::Link lnk{&trace, link::LinkSettings{}, [this](int) -> std::unique_ptr<link::Transport> {
                       return std::make_unique<GateTransport>(terminal, failOpen);
                   }};
    ops::RecordingContext ctx;
    QVector<ops::TerminalItem> items;
    // The parameter file starts out absent in a fresh temporary directory; writeTcParam or a
    // SetParams batch creates it.
    const QString presets = mirelo::testing::makeTempDir() + "MachineInfo.dat";
};

TEST_F(TerminalSettings, OpeningReadsTheFirstTickedTerminal) {
    items[0].checked = items[1].checked = true;
    terminal->sim.editState([](termsim::TerminalState& s) { s.basicParams[14] = 0x21; });
    // With both terminals ticked, loadParams reads only item 0; a successful read adds no text and
    // no mark.
    const ops::ParamsLoad load = ops::loadParams(ctx, items, presets);
    EXPECT_TRUE(load.fromTerminal);
    EXPECT_EQ(load.firmware, "V2.8");
    EXPECT_EQ(load.fields.sleepTime, "10");
    EXPECT_EQ(load.fields.dateFormat, 2);
    EXPECT_EQ(load.fields.timeFormat, 1);
    EXPECT_EQ(load.fields.recordAlarm, "1000");
    EXPECT_TRUE(ctx.texts.isEmpty());
    EXPECT_TRUE(ctx.marks.isEmpty());
    EXPECT_FALSE(link::Link::busy());
    EXPECT_EQ(terminal->sent.size(), 2); // only the first ticked terminal is asked
}

TEST_F(TerminalSettings, AnUnreadableTerminalGivesTheFileAndTwoLines) {
    store::TerminalParamFields saved = store::defaultParamFields();
    saved.sleepTime = "77";
    saved.wiegandMode = 2;
    // The file's values differ from what a read gives, so the assertions can tell the file
    // fallback apart from a terminal read.
    ASSERT_TRUE(store::writeTcParam(presets, saved));
    items[1].checked = true;

    // Refused advanced block: Msg46 from the read, then Msg42; marked not answered.
    items[0].checked = true;
    terminal->spoil = [this](int index, QByteArray& reply) {
        if (static_cast<quint8>(terminal->sent.at(index).at(5)) == 0x32)
            reply.clear();
    };
    // fromTerminal is false, and sleepTime and wiegandMode come from the file written above, not
    // from the terminal.
    ops::ParamsLoad load = ops::loadParams(ctx, items, presets);
    EXPECT_FALSE(load.fromTerminal);
    EXPECT_EQ(load.fields.sleepTime, "77");
    EXPECT_EQ(load.fields.wiegandMode, 2);
    EXPECT_EQ(ctx.texts, (QStringList{"1[Front]获取终端参数失败", "1[Front]连接不到机器"}));
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{0, false}}));
    EXPECT_FALSE(link::Link::busy());

    // Unreachable: only Msg42.
    ctx.texts.clear();
    // ctx.texts is cleared but ctx.marks is not. With the open refused, only the connection line
    // is added.
    failOpen = true;
    load = ops::loadParams(ctx, items, presets);
    EXPECT_EQ(ctx.texts, QStringList{"1[Front]连接不到机器"});

    // No file at all: the read defaults, which differ from the defaults button.
    const ops::ParamsLoad fresh =
        ops::loadParams(ctx, items, mirelo::testing::makeTempDir() + "MachineInfo.dat");
    // These are the read's own defaults: wiegandMode is 0 here, although the file above set 2.
    EXPECT_EQ(fresh.fields.repeatInterval, "5");
    EXPECT_EQ(fresh.fields.wiegandMode, 0);
    EXPECT_EQ(fresh.fields.sleepTime, "10");
    EXPECT_EQ(fresh.fields.language, -1);
}

TEST_F(TerminalSettings, TheBatchSendsTheFieldsTakenAtOk) {
    items[0].checked = items[1].checked = true;
    store::TerminalParamFields f = store::defaultParamFields();
    f.volume = "9";
    // prepareBatch takes the ticked items; the routine is attached to the plan afterwards.
    ops::BatchPlan plan = ops::prepareBatch(ops::OperationId::SetParams, items);
    ASSERT_TRUE(plan.ok());
    // setParamsRoutine captures the fields and the preset path when it is built. The batch also
    // saves the fields to that file, which readTcParam confirms below.
    plan.routine = ops::setParamsRoutine(f, presets);
    f.volume = "1"; // a later change of the dialog does not reach the job
    const ops::BatchResult r = ops::runBatch(ctx, plan);
    EXPECT_EQ(r.succeeded, 1);
    EXPECT_EQ(r.failed, 1); // terminal 2 stays silent
    // mid(1) skips the batch's first text. What follows is one line per terminal in list order:
    // success for the one that answers, failure for the silent one.
    EXPECT_EQ(ctx.texts.mid(1),
              (QStringList{"1[Front]设置考勤机参数成功", "2[Lost]设置考勤机参数失败"}));
    EXPECT_EQ(static_cast<quint8>(terminal->sim.state().basicParams.at(12)), 5);
    EXPECT_EQ(store::readTcParam(presets).volume, "9");
    // The status texts run from the start message for the basic parameters to the completion
    // message for the advanced ones.
    EXPECT_EQ(ctx.statusTexts.first(), "设置考勤机参数...");
    EXPECT_EQ(ctx.statusTexts.last(), "设置考勤机高级参数完成");
}

class StatusListTable : public DbTest {
protected:
    // DbTest runs once for each database engine. SetUp stops early when that engine is skipped or
    // has already failed, before touching the schema.
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        store::upgradeSchema(db());
        store::StatusCache cache;
        // EnsureStatusRows creates the Status rows that the test then updates by Statusid.
        ASSERT_TRUE(store::EnsureStatusRows(db(), cache));
        ctx.setDatabase(db());
        ctx.setLink(&lnk);
        items = {ops::makeTerminalItem("1", "Front", "20000", 1, "10.0.0.1")};
    }
    void TearDown() override {
        link::Link::clearBusy();
        DbTest::TearDown();
    }
    QStringList texts() {
        QStringList out;
        // Ordered by Statusid, so position n in the returned list holds status n.
        for (const QVariant& v : column("SELECT StatusText FROM Status ORDER BY Statusid"))
            out << v.toString();
        return out;
    }

    std::shared_ptr<SimTerminal> terminal = std::make_shared<SimTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    link::Link lnk{&trace, link::LinkSettings{}, mirelo::testing::simFactory(terminal)};
    ops::RecordingContext ctx;
    QVector<ops::TerminalItem> items;
};

TEST_P(StatusListTable, TheRowRoutineSendsTheTableAndTheReadBackFillsIt) {
    exec("UPDATE Status SET StatusText='上班' WHERE Statusid=0");
    exec("UPDATE Status SET StatusText='下班' WHERE Statusid=1");
    exec("UPDATE Status SET StatusText='Late' WHERE Statusid=3"); // after the gap at 2
    const ops::BatchResult r =
        ops::runBatch(ctx, ops::prepareBatch(ops::OperationId::SetStatus, items));
    ASSERT_EQ(r.succeeded, 1);
    // Only the leading run of described statuses is sent. The first byte is 2, and 'Late', which
    // comes after the gap, is left out.
    const QByteArray sent = terminal->sim.state().statusList;
    EXPECT_EQ(static_cast<quint8>(sent.at(0)), 2);
    EXPECT_EQ(commands::decodeStatusList(sent), (QStringList{"上班", "下班"}));
    EXPECT_EQ(ctx.texts.last(), "1[Front]设置终端状态列表成功");

    // The hidden read-back: described entries, then every later status its own number.
    terminal->sim.editState([](termsim::TerminalState& s) {
        std::array<QString, 16> t;
        for (int n = 0; n < 16; ++n)
            t[n] = QString::number(n);
        t[0] = "In";
        t[1] = "Out";
        t[2] = "Break";
        s.statusList = commands::encodeStatusList(t);
    });
    // readStatusList reads from the ticked item and writes all 16 entries back into Status.
    // Entries that hold only their number overwrite their rows too, as the "3", "4" and "15"
    // checks show.
    const ops::StatusRead read = ops::readStatusList(ctx, items);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.storeError.isEmpty()) << read.storeError.toStdString();
    EXPECT_EQ(texts().mid(0, 5), (QStringList{"In", "Out", "Break", "3", "4"}));
    EXPECT_EQ(texts().last(), "15");
    EXPECT_EQ(ctx.marks.last(), (QPair<int, bool>{0, true}));

    // A failed read changes nothing and marks the terminal.
    terminal->spoil = [](int, QByteArray& reply) { reply.clear(); };
    // An emptied reply makes the read fail, and Status keeps the rows from the previous read.
    EXPECT_FALSE(ops::readStatusList(ctx, items).ok);
    EXPECT_EQ(texts().mid(0, 3), (QStringList{"In", "Out", "Break"}));
    EXPECT_EQ(ctx.marks.last(), (QPair<int, bool>{0, false}));
    EXPECT_EQ(ctx.texts.last(), "1[Front]获取终端状态列表失败");
    EXPECT_FALSE(link::Link::busy());

    items[0].checked = false;
    // With no item ticked, the read reports noneTicked.
    EXPECT_TRUE(ops::readStatusList(ctx, items).noneTicked);
}

INSTANTIATE_TEST_SUITE_P(Engines, StatusListTable,
                         ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
