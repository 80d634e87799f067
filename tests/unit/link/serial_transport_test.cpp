/*
 * Tests SerialTransport: how a numeric or path address becomes a device name, and, on Unix, whole
 * exchanges against a pseudo-terminal. PtyTerminal holds the master side and, on its own thread,
 * reads one full command frame, then writes back a scripted list of pieces with pauses; the
 * transport opens the slave path as its serial device. The fixture opens the transport before each
 * test and closes it after, and each exchange arms the terminal before sending, so the answer is
 * ready when the query arrives. Timing checks rely on the response timeout in whole seconds and on
 * the yield hook the transport calls while waiting.
 */
#include "bytes_util.h"
#include "link/frame.h"
#include "link/serial_transport.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>
#include <vector>
#endif

using namespace mirelo::link;
using namespace mirelo::link::testing;

// On Unix an empty pattern maps n to /dev/ttyS(n-1), a pattern replaces %1 with n unchanged, a
// path passes through and surrounding spaces are trimmed; on Windows n becomes COMn whatever the
// pattern.
TEST(SerialAddress, DeviceNames) {
    struct Case {
        const char* address;
        const char* pattern;
        const char* device;
    };
#ifdef Q_OS_WIN
    const Case cases[] = {{"3", "", "COM3"}, {"12", "/dev/ttyUSB%1", "COM12"}};
#else
    const Case cases[] = {
        {"1", "", "/dev/ttyS0"},
        {"4", "", "/dev/ttyS3"},
        {" 2 ", "", "/dev/ttyS1"},
        {"3", "/dev/ttyUSB%1", "/dev/ttyUSB3"},
        {"/dev/pts/7", "/dev/ttyUSB%1", "/dev/pts/7"},
        {"0", "", "0"}, // no COM0: left as a name that will not open
    };
#endif
    for (const auto& c : cases) {
        EXPECT_EQ(serialDeviceName(QString::fromLatin1(c.address), QString::fromLatin1(c.pattern)),
                  QString::fromLatin1(c.device))
            << c.address;
    }
}

#ifdef Q_OS_UNIX
namespace {

using namespace std::chrono_literals;

struct Write {
    std::chrono::milliseconds pause;
    QByteArray bytes;
};

// The terminal end of a pseudo-terminal: waits for one frame, then writes the pieces.
class PtyTerminal {
public:
    // If any step fails, m_slave stays empty and the fixture's SetUp stops the test.
    PtyTerminal() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slave = QString::fromLocal8Bit(ptsname(m_master));
    }
    // Joins the responder before closing the master, so the thread never uses a closed descriptor.
    ~PtyTerminal() {
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
    }
    QString slave() const { return m_slave; }

    // Joins any earlier responder first, so only one thread reads the master at a time.
    void answerNextFrame(std::vector<Write> writes) {
        if (m_thread.joinable())
            m_thread.join();
        m_thread = std::thread([this, w = std::move(writes)] {
            QByteArray in;
            // Reads until the 10 fixed bytes and the declared data length have arrived; a 3 s
            // silence or a read error ends the thread without answering.
            while (in.size() < 10 || in.size() < int(commandDataLength(bytes(in).data())) + 10) {
                pollfd p{m_master, POLLIN, 0};
                if (::poll(&p, 1, 3000) <= 0)
                    return;
                char buf[256];
                const auto n = ::read(m_master, buf, sizeof buf);
                if (n <= 0)
                    return;
                in.append(buf, n);
            }
            // Each piece waits its pause before being written, so a pause is measured from the
            // previous piece or from the frame's arrival.
            for (const auto& piece : w) {
                std::this_thread::sleep_for(piece.pause);
                if (::write(m_master, piece.bytes.constData(), size_t(piece.bytes.size())) < 0)
                    return;
            }
        });
    }

private:
    int m_master = -1;
    QString m_slave;
    std::thread m_thread;
};

class SerialTransportTest : public ::testing::Test {
protected:
    // comRespTimeoutSec stays 1 unless a test changes it before its exchange.
    void SetUp() override {
        ASSERT_FALSE(term.slave().isEmpty());
        machine.LinkKind = LinkRs485;
        machine.Address = term.slave();
        settings.comRespTimeoutSec = 1;
        ASSERT_TRUE(serial.open(machine, settings));
    }
    void TearDown() override { serial.close(); }

    // Answers the next frame as scripted and runs one exchange.
    ExchangeResult exchange(std::vector<Write> writes) {
        term.answerNextFrame(std::move(writes));
        return serial.exchange(modelQuery(), settings);
    }

    // Declared before serial, so it is built first, giving SetUp a slave path, and destroyed last.
    PtyTerminal term;
    TMachineInfo machine;
    LinkSettings settings;
    SerialTransport serial;
};

} // namespace

TEST_F(SerialTransportTest, AssemblesChunksAndDropsStrayOnes) {
    const QByteArray r = modelReply(); // carries 0x0D: the line must be raw
    const QByteArray notice = buildReply({0, 0, 0x4E, 0x20}, kNoticeReplyCode, 0, QByteArray());
    // A whole reply, a split reply, a non-start chunk before the reply, and a notice before it;
    // each second piece is written 60 ms after the first.
    const std::vector<std::vector<Write>> good = {
        {{0ms, r}},
        {{0ms, r.left(5)}, {60ms, r.mid(5)}},
        {{0ms, hex("00 A5 11")}, {60ms, r}},
        {{0ms, notice}, {60ms, r}},
    };
    int yields = 0;
    // Counts calls of the hook the transport runs while it waits.
    settings.yield = [&] { ++yields; };
    for (size_t i = 0; i < good.size(); ++i) {
        const auto got = exchange(good[i]);
        EXPECT_TRUE(got.ok()) << "case " << i;
        EXPECT_EQ(got.reply, r) << "case " << i;
    }
    EXPECT_GT(yields, 0);

    // A trailing byte in the same write makes the frame too long.
    EXPECT_EQ(exchange({{0ms, r + hex("00")}}).error, LinkError::TooLong) << "bytes after it";
    QByteArray bad = r;
    // Zeroes a checksum byte.
    bad[9] = 0;
    EXPECT_EQ(exchange({{0ms, bad}}).error, LinkError::BadChecksum);
    // A notice is skipped; when nothing follows it, the reply had started and is spoiled.
    EXPECT_EQ(exchange({{0ms, notice}}).error, LinkError::Notice);
    // Seven bytes then silence: the reply had started, so it counts as truncated rather than timed
    // out.
    EXPECT_EQ(exchange({{0ms, r.left(7)}}).error, LinkError::Truncated);
}

TEST_F(SerialTransportTest, SilenceFailsAndAnyDataRestartsTheTimer) {
    settings.comRespTimeoutSec = 2;
    QElapsedTimer t;
    t.start();
    // With no pieces, the full 2 s limit runs out; 600 ms of slack is allowed.
    EXPECT_EQ(exchange({}).error, LinkError::Timeout);
    EXPECT_GE(t.elapsed(), 2000);
    EXPECT_LT(t.elapsed(), 2600);

    // Dropped chunks still count as a live line: the reply after 2.4 s is taken with a 1 s limit.
    settings.comRespTimeoutSec = 1;
    t.restart();
    const auto late = exchange(
        {{600ms, hex("00")}, {600ms, hex("11")}, {600ms, hex("22")}, {600ms, modelReply()}});
    EXPECT_TRUE(late.ok());
    EXPECT_GE(t.elapsed(), 2300);
    EXPECT_EQ(late.reply, modelReply());
}

TEST(SerialTransport, OpenFailsOnAMissingDevice) {
    SerialTransport serial;
    TMachineInfo m;
    m.LinkKind = LinkRs485;
    m.Address = QStringLiteral("/dev/mirelo-no-such-port");
    // After a failed open, exchange reports Closed and close still does no harm.
    EXPECT_FALSE(serial.open(m, LinkSettings{}));
    EXPECT_EQ(serial.exchange(modelQuery(), LinkSettings{}).error, LinkError::Closed);
    serial.close();
}
#endif
