// The real link over the simulator's serial pseudo-terminal, through every fault it can put on
// the line.
#include "link/frame.h"
#include "link/link.h"
#include "termsim/lib/sim_host.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using namespace mirelo;
using namespace mirelo::link;

namespace {

termsim::SimOptions serialOnly(bool paced) {
    termsim::SimOptions o;
    o.tcp = false;
    o.serialPty = true;
    o.pacedSerial = paced;
    return o;
}

// One simulator per pacing: at 9600 bit/s a reply trickles in byte by byte; unpaced, each
// write of the terminal arrives as one chunk.
struct LinkOverSerial : ::testing::TestWithParam<bool> {
    termsim::SimHost host{serialOnly(GetParam())};
    std::optional<Link> link;
    TMachineInfo machine;

    void SetUp() override {
        ASSERT_TRUE(host.ok()) << host.errorString().toStdString();
        Link::clearBusy();
        LinkSettings s;
        s.comRespTimeoutSec = 1;
        link.emplace(nullptr, s);
        machine.Serial = 20000;
        machine.LinkKind = LinkRs485;
        machine.Address = host.ptyPath();
    }
    void TearDown() override { Link::clearBusy(); }

    ExchangeResult ask() {
        return link->exchange(buildCommand(machine.Serial, Command::ReadModel));
    }
};

} // namespace

TEST_P(LinkOverSerial, EveryFaultThroughTheLink) {
    const bool paced = GetParam();
    enum Outcome { Failed, Refused, Accepted, EitherWay };
    struct Case {
        const char* name;
        termsim::Faults faults;
        Outcome outcome;
        LinkError error = LinkError::None; // of a Failed exchange
    };
    auto f = [](auto set) {
        termsim::Faults x;
        set(x);
        return x;
    };
    const Case cases[] = {
        {"clean", {}, Accepted},
        {"bad checksum", f([](auto& x) { x.badCrc = true; }), Failed, LinkError::BadChecksum},
        {"notice before", f([](auto& x) { x.noticeBefore = true; }), Accepted},
        {"junk before", f([](auto& x) { x.junkBefore = true; }), Accepted},
        {"split", f([](auto& x) { x.splitReply = true; }), Accepted},
        // Unpaced, the padding comes in the reply's own chunk and spoils it. Paced, it depends
        // on whether the last checksum byte and the first padding byte share a read.
        {"junk after", f([](auto& x) { x.junkAfter = true; }), paced ? EitherWay : Failed,
         LinkError::TooLong},
        {"delay within the silence limit", f([](auto& x) { x.delayMs = 300; }), Accepted},
        {"refusal", f([](auto& x) { x.refuseCommand = 0x48; }), Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.setFaults(c.faults);
        ASSERT_TRUE(link->open(machine));
        const auto reply = ask();
        if (c.outcome != EitherWay) {
            EXPECT_EQ(reply.error, c.error) << errorText(reply.error);
            EXPECT_EQ(reply.ok() && replyAccepted(reply.reply, Command::ReadModel),
                      c.outcome == Accepted);
        } else if (!reply.ok()) {
            EXPECT_EQ(reply.error, c.error) << errorText(reply.error);
        }
        // Once what the fault put on the line has died away, the next exchange is clean.
        host.setFaults({});
        QThread::msleep(100);
        const auto next = ask();
        ASSERT_TRUE(next.ok());
        EXPECT_TRUE(replyAccepted(next.reply, Command::ReadModel));
        link->close();
    }
}

TEST_P(LinkOverSerial, SilenceFailsAfterTheLimit) {
    termsim::Faults faults;
    faults.noReply = true;
    host.setFaults(faults);
    ASSERT_TRUE(link->open(machine));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ask().error, LinkError::Timeout);
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_LT(t.elapsed(), 2500);

    // A reply later than the limit is as good as none.
    faults = {};
    faults.delayMs = 1400;
    host.setFaults(faults);
    EXPECT_EQ(ask().error, LinkError::Timeout);
    link->close();
}

INSTANTIATE_TEST_SUITE_P(Pacing, LinkOverSerial, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Paced" : "Unpaced"; });
