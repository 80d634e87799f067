#include "bytes_util.h"
#include "link/fake_scsi_device.h"
#include "link/link.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"
#include "link/usb_scsi_transport.h"

#include <gtest/gtest.h>

using namespace mirelo::link;
using namespace mirelo::link::testing;

namespace {

// Records trace calls instead of writing files.
class RecordingTrace : public TraceLog {
public:
    RecordingTrace() : TraceLog(QString()) {}
    void frameSent(const QByteArray& f) override { lines << "sent " + f.toHex(' '); }
    void replyReceived(const QByteArray& r) override { lines << "reply " + r.toHex(' '); }
    QList<QByteArray> lines;
};

// Every Link in these tests reaches a fake USB terminal (or a drive that is no terminal).
struct FakeUsb {
    std::shared_ptr<FakeScsiDrive> drive;
    TransportFactory factory(bool terminal) {
        return [this, terminal](int) {
            auto e = std::make_unique<FakeScsiEnumerator>();
            drive = e->addDrive(QStringLiteral("/dev/sr0"), terminal);
            return std::make_unique<UsbScsiTransport>(std::move(e));
        };
    }
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { Link::clearBusy(); }
    void TearDown() override { Link::clearBusy(); }
    TMachineInfo machine() {
        TMachineInfo m;
        m.Serial = 20000;
        m.LinkKind = LinkUsb;
        return m;
    }
    RecordingTrace trace;
};

} // namespace

TEST_F(LinkTest, SecondOpenFailsWithoutDisturbingTheOpenLink) {
    FakeUsb usbA, usbB;
    Link a(&trace, {}, usbA.factory(true));
    Link b(&trace, {}, usbB.factory(true));
    auto m = machine();
    ASSERT_TRUE(a.open(m));
    EXPECT_TRUE(m.Connected);
    EXPECT_TRUE(Link::busy());

    auto m2 = machine();
    EXPECT_FALSE(b.open(m2));
    EXPECT_FALSE(m2.Connected);
    EXPECT_EQ(usbB.drive, nullptr) << "no device touched";
    EXPECT_FALSE(a.open(m)) << "the same link cannot be opened twice either";
    EXPECT_TRUE(Link::busy());

    QByteArray reply;
    EXPECT_TRUE(a.exchange(modelQuery(), reply));
    EXPECT_EQ(reply, modelReply());

    a.close();
    EXPECT_FALSE(Link::busy());
    EXPECT_EQ(usbA.drive->closes, 1);
    EXPECT_FALSE(a.exchange(modelQuery(), reply)) << "closed";
    EXPECT_TRUE(b.open(m2));
    b.close();
}

TEST_F(LinkTest, FailedOpenLeavesTheBusyMarkForTheCaller) {
    FakeUsb usb;
    Link link(&trace, {}, usb.factory(false));
    auto m = machine();
    EXPECT_FALSE(link.open(m));
    EXPECT_FALSE(m.Connected);
    EXPECT_TRUE(Link::busy());
    EXPECT_EQ(usb.drive->closes, 1) << "the drive that did not answer is let go";
    Link::clearBusy();
    EXPECT_FALSE(Link::busy());
}

TEST_F(LinkTest, DroppingAnOpenLinkReleasesDeviceAndMark) {
    FakeUsb usb;
    {
        Link link(&trace, {}, usb.factory(true));
        auto m = machine();
        ASSERT_TRUE(link.open(m));
    }
    EXPECT_FALSE(Link::busy());
    EXPECT_FALSE(usb.drive->isOpen);
}

TEST_F(LinkTest, TracesTheFrameBeforeSendingAndOnlyValidReplies) {
    FakeUsb usb;
    Link link(&trace, {}, usb.factory(true));
    auto m = machine();
    ASSERT_TRUE(link.open(m));
    QByteArray reply;
    ASSERT_TRUE(link.exchange(modelQuery(), reply));

    usb.drive->respond = [&](const QByteArray&) {
        // By the time the terminal sees the frame, it is already in the trace.
        EXPECT_EQ(trace.lines.size(), 3);
        return buildReply(usb.drive->id, kNoticeReplyCode, 0, QByteArray());
    };
    EXPECT_FALSE(link.exchange(modelQuery(), reply));
    EXPECT_TRUE(reply.isEmpty());

    const QList<QByteArray> expected = {
        "sent a5 00 00 4e 20 48 00 00 82 79",
        "reply a5 00 00 4e 20 c8 00 00 00 0d 8a",
        "sent a5 00 00 4e 20 48 00 00 82 79",
    };
    EXPECT_EQ(trace.lines, expected);

    // A frame larger than the 600-byte buffer is neither sent nor traced.
    EXPECT_FALSE(link.exchange(QByteArray(601, '\xA5'), reply));
    EXPECT_EQ(trace.lines.size(), 3);
    link.close();
}

TEST(LinkFactory, ChoosesTheTransportByLinkKind) {
    const auto make = defaultTransportFactory();
    EXPECT_NE(dynamic_cast<UsbScsiTransport*>(make(LinkUsb).get()), nullptr);
    EXPECT_NE(dynamic_cast<TcpTransport*>(make(LinkTcp).get()), nullptr);
    EXPECT_NE(dynamic_cast<SerialTransport*>(make(LinkRs485).get()), nullptr);
    EXPECT_NE(dynamic_cast<TcpTransport*>(make(7).get()), nullptr);
    EXPECT_NE(dynamic_cast<TcpTransport*>(make(-1).get()), nullptr);
}
