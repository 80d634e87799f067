// The simulator as tests use it: on its own thread, reached over a raw socket or the
// pseudo-terminal, with every fault visible on the wire. No QCoreApplication on purpose.
#include "link/frame.h"
#include "termsim/lib/sim_host.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

using namespace mirelo::termsim;

namespace {

// Fixed frames: the model query, its expected reply and a notice frame. kCountsQuery is built with
// buildCommand for command 0x3C.
const QByteArray kModelQuery = QByteArray::fromHex("a500004e204800008279");
const QByteArray kModelReply = QByteArray::fromHex("a500004e20c80000084b33303000000000e505");
const QByteArray kNotice = QByteArray::fromHex("a500004e20df0000008d1e");
const QByteArray kCountsQuery = mirelo::link::buildCommand(20000, 0x3C, {});

// Reads until `bytes` are held or the time is up.
QByteArray readUpTo(QIODevice& dev, qint64 bytes, int timeoutMs = 3000) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // Reads at most the bytes still missing, so anything after them stays for readExtra.
    while (got.size() < bytes && t.elapsed() < timeoutMs) {
        if (dev.bytesAvailable() == 0)
            dev.waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - t.elapsed())));
        got += dev.read(bytes - got.size());
    }
    return got;
}

// Whatever else arrives within a short quiet period.
QByteArray readExtra(QIODevice& dev, int quietMs = 150) {
    QByteArray extra = dev.readAll();
    // Stops at the first quiet period of quietMs with nothing new, so an empty result shows that
    // no stray bytes followed.
    while (dev.waitForReadyRead(quietMs))
        extra += dev.readAll();
    return extra;
}

struct TcpFaults : ::testing::Test {
    // Default options start the simulator with a TCP listener, and SetUp connects one socket to it
    // for each test.
    SimHost host{SimOptions{}};
    QTcpSocket socket;

    void SetUp() override {
        ASSERT_TRUE(host.ok()) << host.errorString().toStdString();
        ASSERT_NE(host.tcpPort(), 0);
        socket.connectToHost(QStringLiteral("127.0.0.1"), host.tcpPort());
        ASSERT_TRUE(socket.waitForConnected(3000));
    }
    void send(const QByteArray& frame) {
        socket.write(frame);
        ASSERT_TRUE(socket.waitForBytesWritten(3000));
    }
};

} // namespace

// With no faults, one query gives exactly the reply, nothing after it, and one received frame.
TEST_F(TcpFaults, CleanExchange) {
    send(kModelQuery);
    EXPECT_EQ(readUpTo(socket, kModelReply.size()), kModelReply);
    EXPECT_EQ(readExtra(socket), QByteArray());
    EXPECT_EQ(host.framesReceived(), 1);
}

TEST_F(TcpFaults, ReplyShapingFaults) {
    const QByteArray junk = junkBytes();
    QByteArray flipped = kModelReply;
    // The bad CRC fault shows on the wire as the reply's last two bytes inverted.
    flipped[17] = static_cast<char>(~flipped[17]);
    flipped[18] = static_cast<char>(~flipped[18]);
    struct Case {
        const char* what;
        Faults faults;
        QByteArray expected;
    };
    // Builds a Faults value with one setter applied, so each case starts from default faults.
    const auto with = [](auto set) {
        Faults f;
        set(f);
        return f;
    };
    // refuseCommand 0x48 matches the query's command byte and gives a different reply, while
    // refusing 0x3C leaves the model query answered normally. In the all-at-once case splitReply
    // changes only timing, not the bytes.
    const Case cases[] = {
        {"bad CRC", with([](Faults& f) { f.badCrc = true; }), flipped},
        {"notice first", with([](Faults& f) { f.noticeBefore = true; }), kNotice + kModelReply},
        {"notice only", with([](Faults& f) { f.noticeOnly = true; }), kNotice},
        {"junk first", with([](Faults& f) { f.junkBefore = true; }), junk + kModelReply},
        {"junk after", with([](Faults& f) { f.junkAfter = true; }), kModelReply + junk},
        {"all at once",
         with([](Faults& f) { f.junkBefore = f.noticeBefore = f.junkAfter = f.splitReply = true; }),
         junk + kNotice + kModelReply + junk},
        {"refused", with([](Faults& f) { f.refuseCommand = 0x48; }),
         QByteArray::fromHex("a500004e20c8010000d1d0")},
        {"refusing another command", with([](Faults& f) { f.refuseCommand = 0x3C; }), kModelReply},
    };
    // A5 is the frame start byte, so junk holding it could be taken as the start of a frame.
    ASSERT_FALSE(junk.contains(static_cast<char>(0xA5)));
    // All cases share one connection. Reading the expected size and then any extra bytes checks
    // that a fault adds nothing beyond what is listed, and that nothing carries into the next
    // case.
    for (const auto& c : cases) {
        host.setFaults(c.faults);
        send(kModelQuery);
        QByteArray got = readUpTo(socket, c.expected.size());
        got += readExtra(socket);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(TcpFaults, SplitReplyArrivesInTwoPieces) {
    Faults f;
    f.splitReply = true;
    host.setFaults(f);
    send(kModelQuery);
    // The first read returns only what has arrived so far, which is shorter than the full reply
    // because the simulator splits it.
    ASSERT_TRUE(socket.waitForReadyRead(3000));
    const QByteArray first = socket.readAll();
    EXPECT_LT(first.size(), kModelReply.size());
    EXPECT_EQ(first + readUpTo(socket, kModelReply.size() - first.size()), kModelReply);
}

TEST_F(TcpFaults, NoReplySwallowsTheCommand) {
    Faults f;
    f.noReply = true;
    host.setFaults(f);
    send(kModelQuery);
    // Nothing arrives within 300 ms, yet the command was received and counted. Clearing the faults
    // restores normal answers on the same connection.
    EXPECT_FALSE(socket.waitForReadyRead(300));
    EXPECT_EQ(host.framesReceived(), 1);
    host.setFaults({});
    send(kModelQuery);
    EXPECT_EQ(readUpTo(socket, kModelReply.size()), kModelReply);
}

TEST_F(TcpFaults, DelayHoldsTheReplyBack) {
    Faults f;
    f.delayMs = 200;
    host.setFaults(f);
    QElapsedTimer t;
    t.start();
    send(kModelQuery);
    EXPECT_EQ(readUpTo(socket, kModelReply.size()), kModelReply);
    // 190 rather than 200 leaves a little slack for timer granularity.
    EXPECT_GE(t.elapsed(), 190);
}

TEST_F(TcpFaults, OnlyNextFramesLimitsTheFault) {
    Faults f;
    f.badCrc = true;
    // The fault covers only the next frame, so the second query is answered cleanly.
    f.onlyNextFrames = 1;
    host.setFaults(f);
    send(kModelQuery);
    EXPECT_NE(readUpTo(socket, kModelReply.size()), kModelReply);
    send(kModelQuery);
    EXPECT_EQ(readUpTo(socket, kModelReply.size()), kModelReply);
}

TEST_F(TcpFaults, CloseAfterFramesDropsEachConnection) {
    Faults f;
    f.closeAfterFrames = 2;
    host.setFaults(f);
    send(kModelQuery);
    send(kModelQuery);
    // Both frames are answered before the simulator closes the connection. The state check below
    // accepts a socket that is already disconnected.
    EXPECT_EQ(readUpTo(socket, 2 * kModelReply.size()), kModelReply + kModelReply);
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState ||
                socket.waitForDisconnected(3000));

    // A new connection is served again, with its own count.
    QTcpSocket again;
    again.connectToHost(QStringLiteral("127.0.0.1"), host.tcpPort());
    ASSERT_TRUE(again.waitForConnected(3000));
    again.write(kModelQuery);
    EXPECT_EQ(readUpTo(again, kModelReply.size()), kModelReply);
}

#ifndef Q_OS_WIN

namespace {

// Opens the simulator's pseudo-terminal as a serial port at 9600 baud, 8 data bits, no parity, one
// stop bit and no flow control. If opening fails the settings are skipped, and the tests then
// check isOpen.
struct PtyLine {
    QSerialPort port;
    explicit PtyLine(const QString& path) {
        port.setPortName(path);
        if (port.open(QIODevice::ReadWrite)) {
            port.setBaudRate(9600);
            port.setDataBits(QSerialPort::Data8);
            port.setParity(QSerialPort::NoParity);
            port.setStopBits(QSerialPort::OneStop);
            port.setFlowControl(QSerialPort::NoFlowControl);
        }
    }
    void write(const QByteArray& bytes) {
        port.write(bytes);
        port.waitForBytesWritten(1000);
    }
};

// Serial only: with TCP off, tcpPort reports 0, and paced decides whether output is held to the
// serial speed.
SimOptions ptyOptions(bool paced) {
    SimOptions o;
    o.tcp = false;
    o.serialPty = true;
    o.pacedSerial = paced;
    return o;
}

} // namespace

TEST(SimHostPty, FrameWrittenInTwoPiecesIsAnswered) {
    for (bool paced : {false, true}) {
        SimHost host(ptyOptions(paced));
        ASSERT_TRUE(host.ok()) << host.errorString().toStdString();
        EXPECT_EQ(host.tcpPort(), 0);
        // Five records, so the counts reply reports 5, as the 05 bytes in the expected reply show.
        host.editState([](TerminalState& s) { s.records.resize(5); });
        PtyLine line(host.ptyPath());
        ASSERT_TRUE(line.port.isOpen()) << line.port.errorString().toStdString();

        // The first four bytes go out, then a 50 ms gap, then the rest. The simulator must join
        // them into one frame and count it once.
        line.write(kCountsQuery.left(4));
        QThread::msleep(50);
        line.write(kCountsQuery.mid(4));
        const QByteArray expected =
            QByteArray::fromHex("a500004e20bc0000120000000000000000000000000000050000050b8f");
        EXPECT_EQ(readUpTo(line.port, expected.size()), expected) << "paced " << paced;
        EXPECT_EQ(host.framesReceived(), 1);
    }
}

TEST(SimHostPty, PacingHoldsNineSixHundredBitsPerSecond) {
    SimHost host(ptyOptions(true));
    ASSERT_TRUE(host.ok()) << host.errorString().toStdString();
    PtyLine line(host.ptyPath());
    ASSERT_TRUE(line.port.isOpen());
    // Three replies of 29 bytes: 87 bytes at 10 bits each take at least 86 byte times.
    QElapsedTimer t;
    t.start();
    line.write(kCountsQuery + kCountsQuery + kCountsQuery);
    EXPECT_EQ(readUpTo(line.port, 87).size(), 87);
    // At 10 bits per byte, 86 byte times come to 86 * 10 * 1000 / 9600 = 89 ms in integer
    // arithmetic.
    EXPECT_GE(t.elapsed(), 86 * 10 * 1000 / 9600);
}

#endif
