// The single-terminal flows behind the network, information and message dialogs: the model
// rules, the marks, the link left open or closed, and where a new IP address is stored.
#include "commands/network_commands.h"
#include "ops/recording_context.h"
#include "ops/terminal_dialogs.h"
#include "ops/terminal_registry.h"
#include "store/schema.h"
#include "support/db_fixture.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"
#include "unit/commands/record_sim_transport.h"

#include <gtest/gtest.h>

using namespace mirelo;
using mirelo::testing::hexBytes;
using mirelo::testing::SimTerminal;

namespace {

ops::HeldTerminal heldTerminal(int linkKind, const QString& model = {}) {
    ops::TerminalItem item;
    item.caption = QStringLiteral("1[Gate]");
    item.subItems[ops::SubNumber] = QStringLiteral("1");
    item.subItems[ops::SubName] = QStringLiteral("Gate");
    item.subItems[ops::SubSerial] = QStringLiteral("20000");
    item.subItems[ops::SubLinkMode] = QString::number(linkKind);
    item.subItems[ops::SubAddress] = QStringLiteral("127.0.0.1:5010");
    item.subItems[ops::SubModel] = model;
    return {4, item};
}

// A transport that never connects.
class DeadTransport : public link::Transport {
public:
    // Opening always fails, and any exchange reports Closed with an empty reply.
    bool open(const link::TMachineInfo&, const link::LinkSettings&) override { return false; }
    link::ExchangeResult exchange(const QByteArray&, const link::LinkSettings&) override {
        return {link::LinkError::Closed, {}};
    }
    void close() override {}
};

class TerminalFlows : public ::testing::Test {
protected:
    void SetUp() override {
        store::Settings s;
        // delayTime is set to 0 so the flows do not wait between steps.
        s.delayTime = 0;
        ctx.setSettings(s);
        ctx.setLink(&lnk);
    }
    void TearDown() override {
        // Link::busy() and clearBusy() are static. Releasing them here keeps a link left held by
        // one test from affecting the next.
        if (link::Link::busy())
            lnk.close();
        link::Link::clearBusy();
    }
    void setModel(const char* model) {
        terminal->sim.editState(
            [model](termsim::TerminalState& s) { s.model = QString::fromLatin1(model); });
    }

    // The simulated terminal is shared with simFactory, so the test can edit its state and inspect
    // the frames it received.
    std::shared_ptr<SimTerminal> terminal = std::make_shared<SimTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    link::Link lnk{&trace, link::LinkSettings{}, mirelo::testing::simFactory(terminal)};
    ops::RecordingContext ctx;
};

// For each model, the network read and the message open are tried. RK-AN and RK-CN allow the
// network read, RK-B and RK-CN allow messages, and RK-A and K300 allow neither. Each refusal adds
// one text: the caption, a fixed line and the model name.
TEST_F(TerminalFlows, EachModelRuleRefusesWithTheMsg99LineAndTheModelName) {
    struct Case {
        const char* model;
        bool network;
        bool messages;
    };
    const Case cases[] = {
        {"RK-A", false, false}, {"RK-AN", true, false}, {"RK-B", false, true},
        {"RK-CN", true, true},  {"K300", false, false},
    };
    for (const Case& c : cases) {
        setModel(c.model);
        // Texts and received frames are cleared per case, so the counts and expectations below
        // cover only this model.
        ctx.texts.clear();
        terminal->sent.clear();

        // No model is cached here, so it comes from the terminal. The message open below passes
        // the model in SubModel instead.
        ops::HeldTerminal t = heldTerminal(link::LinkTcp);
        QByteArray block;
        const ops::HeldOutcome net = ops::readNetworkSettings(ctx, t, block);
        EXPECT_EQ(net, c.network ? ops::HeldOutcome::Done : ops::HeldOutcome::NotSupported)
            << c.model;
        // Refused: the settings are not read at all.
        EXPECT_EQ(terminal->framesOf(0x3A).size(), c.network ? 1 : 0) << c.model;
        // The network read releases the link whether it succeeded or was refused.
        EXPECT_FALSE(link::Link::busy());

        ops::HeldTerminal m = heldTerminal(link::LinkTcp, QString::fromLatin1(c.model));
        const ops::HeldOutcome msg = ops::openForMessages(ctx, m);
        EXPECT_EQ(msg, c.messages ? ops::HeldOutcome::Done : ops::HeldOutcome::NotSupported)
            << c.model;
        // The dialog gets its link open; a refused model gets it closed.
        EXPECT_EQ(link::Link::busy(), c.messages) << c.model;
        // The open link is closed so that the next case starts with a free link.
        if (link::Link::busy())
            ops::closeHeldTerminal(ctx);

        QStringList expected;
        const QString refused =
            QStringLiteral("1[Gate]该机型无此功能") + QString::fromLatin1(c.model);
        if (!c.network)
            expected << refused;
        if (!c.messages)
            expected << refused;
        EXPECT_EQ(ctx.texts, expected) << c.model;
    }
}

TEST_F(TerminalFlows, NetworkReadMarksTheTerminalAndCachesTheModel) {
    setModel("RK-CN");
    ops::HeldTerminal t = heldTerminal(link::LinkTcp);
    QByteArray block;
    ASSERT_EQ(ops::readNetworkSettings(ctx, t, block), ops::HeldOutcome::Done);
    EXPECT_EQ(block, terminal->sim.state().network);
    // A successful read marks terminal 4 as answered, caches its model, and sets SubAnswered on
    // the held item.
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{4, true}}));
    EXPECT_EQ(ctx.models, (QVector<QPair<int, QString>>{{4, "RK-CN"}}));
    EXPECT_EQ(t.item.subItems[ops::SubAnswered], "1");

    // A terminal that does not answer: "连接不到机器", marked "0", nothing else.
    link::Link dead{&trace, link::LinkSettings{},
                    [](int) { return std::make_unique<DeadTransport>(); }};
    // Only the link is swapped; `t` still carries the SubAnswered "1" from the read above.
    ctx.setLink(&dead);
    ctx.texts.clear();
    ctx.marks.clear();
    ASSERT_EQ(ops::readNetworkSettings(ctx, t, block), ops::HeldOutcome::NotReached);
    EXPECT_EQ(ctx.texts, QStringList{"1[Gate]连接不到机器"});
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{4, false}}));
    EXPECT_FALSE(link::Link::busy());
}

TEST_F(TerminalFlows, UnitInfoReadsCountsThenFirmwareOnTheHeldLink) {
    terminal->sim.editState([](termsim::TerminalState& s) {
        s.users = 12;
        s.fingerprints = 20;
        s.passwords = 3;
        s.cards = 4;
        s.firmware = QStringLiteral("V5.1");
    });
    ops::HeldTerminal t = heldTerminal(link::LinkTcp);
    // openHeldTerminal keeps the link held. readUnitInfo then reads the counts and the firmware
    // over it, and leaves the link busy.
    ASSERT_EQ(ops::openHeldTerminal(ctx, t), ops::HeldOutcome::Done);
    ops::UnitInfo info = ops::readUnitInfo(ctx, t);
    ASSERT_TRUE(info.complete());
    EXPECT_EQ(info.counts.users, 12u);
    EXPECT_EQ(info.counts.cards, 4u);
    EXPECT_EQ(info.firmware, "V5.1");
    EXPECT_TRUE(link::Link::busy()); // still held for the next S_Get

    // The firmware read refused: the counts stay, the terminal is marked "0".
    terminal->spoil = [](int, QByteArray& reply) {
        // Every reply whose byte 5 is 0xB0 is emptied. The counts still arrive and mark the
        // terminal true, then the failed firmware read marks it false, in that order.
        if (static_cast<quint8>(reply.at(5)) == 0xB0)
            reply.clear();
    };
    ctx.marks.clear();
    info = ops::readUnitInfo(ctx, t);
    EXPECT_TRUE(info.countsRead);
    EXPECT_FALSE(info.firmwareRead);
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{4, true}, {4, false}}));
    // Closing the held terminal is what releases the busy link.
    ops::closeHeldTerminal(ctx);
    EXPECT_FALSE(link::Link::busy());
}

// Where the written IP goes, by link kind.
class NetworkWrite : public mirelo::testing::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        store::upgradeSchema(db());
        // Rows 1 and 2 share serial 20000. Every case checks that row 2 keeps '3', so the written
        // IP only reaches row 1.
        exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, LinkMode, IPaddress) "
             "VALUES ('1', '20000', 'Gate', 1, 'old')");
        // Another registration of the same terminal keeps its address.
        exec("INSERT INTO FingerClient (ClientNumber, Clientid, ClientName, LinkMode, IPaddress) "
             "VALUES ('2', '20000', 'Gate by cable', 2, '3')");
        ctx.setDatabase(db());
        ctx.setLink(&lnk);
        terminal->sim.editState(
            [](termsim::TerminalState& s) { s.model = QStringLiteral("RK-CN"); });
    }
    void TearDown() override {
        link::Link::clearBusy();
        // The database is detached from the context before the base tear-down releases it.
        ctx.setDatabase({});
        DbTest::TearDown();
    }
    // Returns an empty QString when no row has that number.
    QString storedAddress(const char* number) {
        const QVariantList v =
            column(QStringLiteral("SELECT IPaddress FROM FingerClient WHERE ClientNumber=?"),
                   {QString::fromLatin1(number)});
        return v.isEmpty() ? QString() : v.first().toString();
    }

    std::shared_ptr<SimTerminal> terminal = std::make_shared<SimTerminal>();
    link::TraceLog trace{mirelo::testing::makeTempDir() + "Log"};
    link::Link lnk{&trace, link::LinkSettings{}, mirelo::testing::simFactory(terminal)};
    ops::RecordingContext ctx;
};

TEST_P(NetworkWrite, DatabaseAndListAddressFollowTheLinkKind) {
    struct Case {
        int linkKind;
        const char* ip; // the IP typed, or null when its box is not ticked
        const char* stored;
        bool listAddress;
    };
    const Case cases[] = {
        // Over USB the row keeps the terminal's IP, changed or not.
        {link::LinkUsb, nullptr, "192.168.1.201", false},
        {link::LinkUsb, "192.168.1.77", "192.168.1.77", false},
        // Over TCP the address the terminal is reached at changes only with its IP.
        {link::LinkTcp, nullptr, "old", false},
        {link::LinkTcp, "192.168.1.78", "192.168.1.78", true},
        // Over RS-485 the address is the port.
        {link::LinkRs485, "192.168.1.79", "old", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Row 1 is reset before each case, so "old" in an expectation means the write left the row
        // alone.
        exec("UPDATE FingerClient SET IPaddress='old' WHERE ClientNumber='1'");
        ops::HeldTerminal t = heldTerminal(c.linkKind);
        // The block is read just before the write, as the dialog would have read it; the write
        // starts from it.
        const QByteArray read = terminal->sim.state().network;
        commands::NetworkChange change;
        change.gateway = QStringLiteral("192.168.1.254");
        if (c.ip)
            change.ip = QString::fromLatin1(c.ip);
        const ops::NetworkWriteResult r = ops::writeNetworkSettings(ctx, t, read, change);
        const std::string what = std::to_string(n++);
        EXPECT_EQ(r.outcome, ops::HeldOutcome::Done) << what;
        // listAddressIp is true only when a TCP terminal gets a new IP, since only then does the
        // address in the list change.
        EXPECT_EQ(r.listAddressIp, c.listAddress) << what;
        EXPECT_EQ(storedAddress("1"), c.stored) << what;
        EXPECT_EQ(storedAddress("2"), "3");
        EXPECT_FALSE(link::Link::busy());
        if (!c.ip) {
            // Gateway only: everything else as read, port 5010, byte 25 zero.
            EXPECT_EQ(terminal->sim.state().network.toHex(),
                      (read.left(14) + hexBytes("C0A801FE") + read.mid(18, 5) + hexBytes("139200") +
                       read.mid(26, 1))
                          .toHex());
        }
        // Back to the first address for the next case.
        terminal->sim.editState(
            [](termsim::TerminalState& s) { s.network.replace(0, 4, hexBytes("C0A801C9")); });
    }
    // Each of the five cases adds one text; the first one is the success line.
    EXPECT_EQ(ctx.texts.size(), 5);
    EXPECT_EQ(ctx.texts.first(), "1[Gate]设置网络参数成功");
}

TEST_P(NetworkWrite, ARefusedWriteMarksTheTerminalAndLeavesTheDatabase) {
    // RK-C refuses the network write: the outcome is Failed, no IP is stored, one failure text is
    // added, terminal 4 is marked false, and the link is released.
    terminal->sim.editState([](termsim::TerminalState& s) { s.model = QStringLiteral("RK-C"); });
    ops::HeldTerminal t = heldTerminal(link::LinkTcp);
    commands::NetworkChange change;
    change.ip = QStringLiteral("10.0.0.2");
    const ops::NetworkWriteResult r =
        ops::writeNetworkSettings(ctx, t, terminal->sim.state().network, change);
    EXPECT_EQ(r.outcome, ops::HeldOutcome::Failed);
    EXPECT_FALSE(r.storedIp);
    EXPECT_EQ(storedAddress("1"), "old");
    EXPECT_EQ(ctx.texts, QStringList{"1[Gate]设置网络参数失败"});
    EXPECT_EQ(ctx.marks, (QVector<QPair<int, bool>>{{4, false}}));
    EXPECT_FALSE(link::Link::busy());
}

// Each NetworkWrite test runs once for each engine from dbEngines().
INSTANTIATE_TEST_SUITE_P(Engines, NetworkWrite, ::testing::ValuesIn(mirelo::testing::dbEngines()),
                         mirelo::testing::dbParamName);

} // namespace
