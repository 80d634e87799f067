/*
 * Exercises Link, which opens one terminal connection at a time and runs frame exchanges over a
 * transport, using a fake SCSI drive behind a real UsbScsiTransport. Each Link gets its transport
 * from a FakeUsb factory, which builds the fake drive only when the link asks for a transport, so
 * a null drive proves nothing was touched. A process-wide busy mark, read and cleared through
 * Link's static functions, is shared by every Link, and the fixture clears it before and after
 * each test. A RecordingTrace captures what Link reports as sent and received, so the order of
 * tracing against the wire can be checked.
 */
#include "bytes_util.h"
#include "link/fake_scsi_device.h"
#include "link/link.h"
#include "link/link_log.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"
#include "link/usb_scsi_transport.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace mirelo::link;
using namespace mirelo::link::testing;

namespace {

// Records trace calls instead of writing files.
class RecordingTrace : public TraceLog {
public:
    // Passes an empty folder to the base and overrides both hooks, so nothing reaches disk; each
    // recorded line is lowercase hex with spaces, prefixed by sent or reply.
    RecordingTrace() : TraceLog(QString()) {}
    void frameSent(const QByteArray& f) override { lines << "sent " + f.toHex(' '); }
    void replyReceived(const QByteArray& r) override { lines << "reply " + r.toHex(' '); }
    QList<QByteArray> lines;
};

// Every Link in these tests reaches a fake USB terminal (or a drive that is no terminal).
struct FakeUsb {
    // Set on each factory call to the drive just added; it stays null until a link asks for a
    // transport.
    std::shared_ptr<FakeScsiDrive> drive;
    // The returned factory captures this, so the FakeUsb must outlive every Link built from it;
    // the link-kind argument is ignored, and each call makes a new enumerator with one drive at
    // /dev/sr0.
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
    // The busy mark is static and shared, so a test that stops midway would otherwise leave it set
    // for the next one.
    void SetUp() override { Link::clearBusy(); }
    void TearDown() override { Link::clearBusy(); }
    // Returns a fresh USB machine record on each call, so Connected set by one open does not leak
    // into another.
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

    // A second Link is refused while the mark is held, before its factory ever runs.
    auto m2 = machine();
    EXPECT_FALSE(b.open(m2));
    EXPECT_FALSE(m2.Connected);
    EXPECT_EQ(usbB.drive, nullptr) << "no device touched";
    EXPECT_FALSE(a.open(m)) << "the same link cannot be opened twice either";
    EXPECT_TRUE(Link::busy());

    // The refused opens left the first link working.
    const auto r = a.exchange(modelQuery());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.reply, modelReply());

    a.close();
    EXPECT_FALSE(Link::busy());
    EXPECT_EQ(usbA.drive->closes, 1);
    EXPECT_EQ(a.exchange(modelQuery()).error, LinkError::Closed);
    // Close cleared the mark, so the other link can now open; m2 can be reused because the failed
    // open left it unconnected.
    EXPECT_TRUE(b.open(m2));
    b.close();
}

TEST_F(LinkTest, FailedOpenLeavesTheBusyMarkForTheCaller) {
    FakeUsb usb;
    Link link(&trace, {}, usb.factory(false));
    auto m = machine();
    // The drive was added as no terminal, so open reaches it and then fails.
    EXPECT_FALSE(link.open(m));
    EXPECT_FALSE(m.Connected);
    // A failed open keeps the mark; clearing it is the caller's job, as the next lines do.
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
    // Destroying an open Link without calling close still releases the mark and closes the drive.
    EXPECT_FALSE(Link::busy());
    EXPECT_FALSE(usb.drive->isOpen);
}

TEST_F(LinkTest, TracesTheFrameBeforeSendingAndOnlyValidReplies) {
    FakeUsb usb;
    Link link(&trace, {}, usb.factory(true));
    auto m = machine();
    ASSERT_TRUE(link.open(m));
    ASSERT_TRUE(link.exchange(modelQuery()).ok());

    // After one good exchange the trace holds a sent line and a reply line, so a third line here
    // proves the new frame was traced before the drive saw it.
    usb.drive->respond = [&](const QByteArray&) {
        // By the time the terminal sees the frame, it is already in the trace.
        EXPECT_EQ(trace.lines.size(), 3);
        return buildReply(usb.drive->id, kNoticeReplyCode, 0, QByteArray());
    };
    const auto failed = link.exchange(modelQuery());
    // A notice yields an error and an empty reply and is not traced, which leaves exactly three
    // lines.
    EXPECT_EQ(failed.error, LinkError::Notice);
    EXPECT_TRUE(failed.reply.isEmpty());

    const QList<QByteArray> expected = {
        "sent a5 00 00 4e 20 48 00 00 82 79",
        "reply a5 00 00 4e 20 c8 00 00 00 0d 8a",
        "sent a5 00 00 4e 20 48 00 00 82 79",
    };
    EXPECT_EQ(trace.lines, expected);

    // A frame larger than the 600-byte buffer is neither sent nor traced.
    EXPECT_EQ(link.exchange(QByteArray(601, '\xA5')).error, LinkError::WriteFailed);
    EXPECT_EQ(trace.lines.size(), 3);
    link.close();
}

// What each way an exchange can go wrong through the link yields; the simulator's faults over
// TCP and RS-485 are in the integration tests, cut-short and lost TCP replies in the transport's.
TEST_F(LinkTest, EveryFailureNamesItsError) {
    FakeUsb usb;
    Link link(&trace, {}, usb.factory(true));
    auto m = machine();
    ASSERT_TRUE(link.open(m));
    const TerminalId id = usb.drive->id;
    QByteArray badCrc = modelReply();
    // Overwrites the last of the 11 bytes, a checksum byte, so the frame no longer checks.
    badCrc[10] = 0;
    // Return byte 1 instead of 0; the link still treats this as a valid reply.
    const QByteArray refusal = buildReply(id, 0xC8, 1, QByteArray());
    struct Case {
        const char* name;
        QByteArray answer; // what the drive hands back; empty: the receive request fails
        QByteArray frame;
        LinkError error;
    };
    const Case cases[] = {
        {"accepted", modelReply(), modelQuery(), LinkError::None},
        {"a refusal is still a reply", refusal, modelQuery(), LinkError::None},
        {"no reply", {}, modelQuery(), LinkError::Timeout},
        {"an empty buffer", QByteArray(11, '\0'), modelQuery(), LinkError::Timeout},
        {"bad checksum", badCrc, modelQuery(), LinkError::BadChecksum},
        {"notice", buildReply(id, kNoticeReplyCode, 0, QByteArray()), modelQuery(),
         LinkError::Notice},
        {"length past the buffer", hex("A5 00 00 4E 20 C8 00 02 4E"), modelQuery(),
         LinkError::TooLong},
        {"frame past the buffer", modelReply(), QByteArray(601, '\xA5'), LinkError::WriteFailed},
    };
    // The responder captures c by reference, and it is replaced each iteration before the
    // exchange, so it never outlives its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        usb.drive->respond = [&](const QByteArray&) { return c.answer; };
        const auto r = link.exchange(c.frame);
        EXPECT_EQ(r.error, c.error) << errorText(r.error);
        // A reply is returned only on success; every failure leaves it empty.
        EXPECT_EQ(r.reply, r.ok() ? c.answer : QByteArray());
        // Only these three errors mean a reply had started and was then spoiled; timeouts, write
        // failures and success do not.
        EXPECT_EQ(replySpoiled(r.error), c.error == LinkError::BadChecksum ||
                                             c.error == LinkError::Notice ||
                                             c.error == LinkError::TooLong);
    }
    link.close();
    EXPECT_EQ(link.exchange(modelQuery()).error, LinkError::Closed) << "after close";
}

// The developers' log stays silent unless rules turn it on; then a failed exchange says why.
TEST_F(LinkTest, DeveloperLogIsOffByDefaultAndNamesTheError) {
    // Rules set in the environment could enable the category and break the default-off check.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "logging rules set from outside";
    EXPECT_FALSE(lcLink().isDebugEnabled());
    EXPECT_FALSE(lcLink().isInfoEnabled());

    // Static because qInstallMessageHandler takes a plain function pointer, so the lambda can
    // capture nothing.
    static QStringList logged;
    logged.clear();
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& where, const QString& text) {
            if (where.category && QByteArrayView(where.category) == "mirelo.link")
                logged << text;
        });
    FakeUsb usb;
    Link link(&trace, {}, usb.factory(true));
    auto m = machine();
    ASSERT_TRUE(link.open(m));
    // Ten good bytes plus a zero last byte make a reply whose checksum fails, as in the bad
    // checksum case above.
    usb.drive->respond = [&](const QByteArray&) { return modelReply().left(10) + '\0'; };
    link.exchange(modelQuery());
    // With the category off, the failed exchange logged nothing.
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("mirelo.link.debug=true"));
    link.exchange(modelQuery());
    link.close();
    // The rules and handler are restored before the checks run.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged.filter(QStringLiteral("failed: reply checksum wrong")).size(), 1)
        << logged.join('\n').toStdString();
    // With the debug rule on, close is logged too.
    EXPECT_EQ(logged.filter(QStringLiteral("closed usb")).size(), 1);
}

TEST(LinkFactory, ChoosesTheTransportByLinkKind) {
    const auto make = defaultTransportFactory();
    EXPECT_NE(dynamic_cast<UsbScsiTransport*>(make(LinkUsb).get()), nullptr);
    EXPECT_NE(dynamic_cast<TcpTransport*>(make(LinkTcp).get()), nullptr);
    EXPECT_NE(dynamic_cast<SerialTransport*>(make(LinkRs485).get()), nullptr);
    // Link kinds outside the three known ones, such as 7 and -1, fall back to TCP.
    EXPECT_NE(dynamic_cast<TcpTransport*>(make(7).get()), nullptr);
    EXPECT_NE(dynamic_cast<TcpTransport*>(make(-1).get()), nullptr);
}
