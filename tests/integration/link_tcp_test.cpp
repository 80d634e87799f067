// The real link over TCP against the simulator, through every fault it can put on the wire.
#include "link/frame.h"
#include "link/link.h"
#include "support/test_support.h"
#include "termsim/lib/sim_host.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <optional>

using namespace mirelo;
using namespace mirelo::link;

namespace {

// Fixture for one TCP simulator and a link whose trace goes to a fresh temporary folder. The link
// is held in an optional so that SetUp can build it with its own settings after the busy mark has
// been cleared.
struct LinkOverTcp : ::testing::Test {
    termsim::SimHost host{termsim::SimOptions{}};
    // Declared before trace because members are initialised in declaration order, and trace is
    // built from this folder.
    QString logDir = mirelo::testing::makeTempDir() + QStringLiteral("Log");
    TraceLog trace{logDir};
    std::optional<Link> link;
    TMachineInfo machine;

    void SetUp() override {
        ASSERT_TRUE(host.ok()) << host.errorString().toStdString();
        // The busy mark outlives any one Link, as NobodyListening shows, so a mark left by an
        // earlier test is cleared before this one opens.
        Link::clearBusy();
        LinkSettings s;
        // The 400 ms byte timeout sets the bounds of the delay cases below: a 150 ms delay is
        // read, and a 700 ms delay ends in Timeout.
        s.netReadTimeoutMs = 400;
        link.emplace(&trace, s);
        machine.Serial = 20000;
        machine.LinkKind = LinkTcp;
        machine.Address = QStringLiteral("127.0.0.1:%1").arg(host.tcpPort());
    }
    void TearDown() override { Link::clearBusy(); }

    // One exchange of the model query.
    ExchangeResult ask() {
        return link->exchange(buildCommand(machine.Serial, Command::ReadModel));
    }
};

} // namespace

TEST_F(LinkOverTcp, EveryFaultThroughTheLink) {
    struct Case {
        const char* name;
        termsim::Faults faults;
        LinkError error; // None: exchanged
        bool accepted;
    };
    // Turns a setter lambda into a Faults value, so each case names only the fields it changes.
    auto f = [](auto set) {
        termsim::Faults x;
        set(x);
        return x;
    };
    const Case cases[] = {
        {"clean", {}, LinkError::None, true},
        {"no reply", f([](auto& x) { x.noReply = true; }), LinkError::Timeout, false},
        {"bad checksum", f([](auto& x) { x.badCrc = true; }), LinkError::BadChecksum, false},
        {"notice before", f([](auto& x) { x.noticeBefore = true; }), LinkError::None, true},
        {"notice then silence", f([](auto& x) { x.noticeOnly = true; }), LinkError::Notice, false},
        {"junk before", f([](auto& x) { x.junkBefore = true; }), LinkError::None, true},
        {"split", f([](auto& x) { x.splitReply = true; }), LinkError::None, true},
        {"junk after", f([](auto& x) { x.junkAfter = true; }), LinkError::None, true},
        {"everything at once",
         f([](auto& x) { x.junkBefore = x.noticeBefore = x.splitReply = x.junkAfter = true; }),
         LinkError::None, true},
        {"delay within the byte timeout", f([](auto& x) { x.delayMs = 150; }), LinkError::None,
         true},
        {"delay past the byte timeout", f([](auto& x) { x.delayMs = 700; }), LinkError::Timeout,
         false},
        {"refusal", f([](auto& x) { x.refuseCommand = 0x48; }), LinkError::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.setFaults(c.faults);
        ASSERT_TRUE(link->open(machine));
        const auto reply = ask();
        EXPECT_EQ(reply.error, c.error) << errorText(reply.error);
        // A refused command still exchanges cleanly (error None), so it only shows up as not
        // accepted.
        EXPECT_EQ(reply.ok() && replyAccepted(reply.reply, Command::ReadModel), c.accepted);
        // Whatever the fault left on the line, the next exchange on the same link is clean.
        host.setFaults({});
        const auto next = ask();
        ASSERT_TRUE(next.ok());
        EXPECT_TRUE(replyAccepted(next.reply, Command::ReadModel));
        if (c.accepted) {
            // Junk, notices and split writes must not change the decoded reply, so an accepted
            // reply equals the clean one byte for byte.
            EXPECT_EQ(reply.reply, next.reply) << "the same model both times";
        }
        link->close();
        EXPECT_FALSE(Link::busy());
    }
}

TEST_F(LinkOverTcp, ConnectionClosedAfterKFrames) {
    termsim::Faults faults;
    // The simulator serves two frames and then drops the connection, so the third ask is the one
    // that fails.
    faults.closeAfterFrames = 2;
    host.setFaults(faults);
    // With a 3000 ms timeout, the under-1500 ms check below can only pass if the closed connection
    // itself is detected.
    link->settings().netReadTimeoutMs = 3000;
    ASSERT_TRUE(link->open(machine));
    EXPECT_TRUE(ask().ok());
    EXPECT_TRUE(ask().ok()) << "the second reply comes before the connection closes";
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ask().error, LinkError::Closed);
    EXPECT_LT(t.elapsed(), 1500) << "a lost connection fails without waiting out the timeout";
    link->close();
    ASSERT_TRUE(link->open(machine)) << "a new connection is served again";
    EXPECT_TRUE(ask().ok());
    link->close();
}

TEST_F(LinkOverTcp, TraceHoldsSentFramesAndOnlyValidReplies) {
    ASSERT_TRUE(link->open(machine));
    const auto reply = ask();
    ASSERT_TRUE(reply.ok());
    termsim::Faults faults;
    faults.badCrc = true;
    host.setFaults(faults);
    EXPECT_EQ(ask().error, LinkError::BadChecksum);
    link->close();

    QFile f(trace.fileForToday());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The trace holds the first send, its reply, and the second send; the reply with the bad
    // checksum gets no line.
    ASSERT_EQ(lines.size(), 4); // three lines and the empty rest after the last CR LF
    const QByteArray sent = TraceLog::replyLine(buildCommand(20000, Command::ReadModel));
    // chopped(1) drops the trailing newline, which the split on '\n' already removed from
    // lines[0].
    EXPECT_TRUE(lines[0].endsWith(" " + sent.chopped(1))) << lines[0].constData();
    EXPECT_EQ(lines[1] + '\n', TraceLog::replyLine(reply.reply));
    // Both sends of the same command match apart from their first eight characters.
    EXPECT_EQ(lines[2].mid(8), lines[0].mid(8)) << "the second frame, no reply line after it";
}

TEST(LinkTcpOpen, NobodyListening) {
    quint16 port = 0;
    {
        // The probe frees its port when the block ends, leaving a local port that nobody listens
        // on.
        QTcpServer probe; // a port that was free a moment ago and is closed again
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    Link::clearBusy();
    Link link(nullptr, LinkSettings{});
    TMachineInfo machine;
    machine.LinkKind = LinkTcp;
    machine.Address = QStringLiteral("127.0.0.1:%1").arg(port);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.open(machine));
    EXPECT_FALSE(machine.Connected);
    // A refused connection fails well before the 3000 ms bound rather than waiting on a timeout.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(Link::busy()) << "the caller clears the mark after a failed open";
    Link::clearBusy();
}
