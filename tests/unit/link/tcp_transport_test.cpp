/*
 * Tests TcpTransport: the parsing of host and port text, then exchanges with a ScriptedTerminal on
 * the loopback interface. The terminal runs a blocking QTcpServer on its own thread, accepts one
 * connection and cuts incoming bytes into command frames by their declared length. For each frame
 * it writes the Answer its script returns, with pauses, and may hang up. The counters and flags it
 * sets are atomics read by the test thread. Short read and connect timeouts from fastSettings keep
 * the timing checks quick, and each test checks the error kind, and sometimes the elapsed time, of
 * each exchange.
 */
#include "bytes_util.h"
#include "link/frame.h"
#include "link/tcp_transport.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace mirelo::link;
using namespace mirelo::link::testing;

namespace {

// What the scripted terminal does with one frame: pieces written with pauses, then maybe hang up.
struct Piece {
    // Delay in milliseconds before this piece is written.
    int pauseMs = 0;
    QByteArray bytes;
};
struct Answer {
    std::vector<Piece> pieces;
    // Disconnects after the pieces and ends the terminal thread.
    bool hangUp = false;
};

// One-connection terminal on 127.0.0.1 driven by blocking calls on its own thread.
class ScriptedTerminal {
public:
    // Blocks until the thread is listening and its port is known, so address() is valid as soon as
    // construction returns.
    explicit ScriptedTerminal(std::function<Answer(const QByteArray&)> script)
        : m_script(std::move(script)) {
        std::promise<quint16> port;
        auto portReady = port.get_future();
        m_thread.reset(QThread::create([this, p = std::move(port)]() mutable { run(p); }));
        m_thread->start();
        m_port = portReady.get();
    }
    // The thread checks m_stop every 20 ms, so wait() returns shortly.
    ~ScriptedTerminal() {
        m_stop = true;
        m_thread->wait();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Same port under a host name, so the transport must resolve it.
    QString namedAddress() const { return QStringLiteral("localhost:%1").arg(m_port); }
    int frames() const { return m_frames; }
    bool peerClosed() const { return m_peerClosed; }

private:
    // Port 0 asks the system for a free port, which is handed back through the promise.
    void run(std::promise<quint16>& port) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!m_stop && !server.waitForNewConnection(20)) {
        }
        if (m_stop)
            return;
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        QByteArray in;
        while (!m_stop) {
            // Peer gone and nothing buffered: records the close for peerClosed and ends the
            // thread.
            if (s->state() != QAbstractSocket::ConnectedState && s->bytesAvailable() == 0) {
                m_peerClosed = true;
                return;
            }
            // Waits in 20 ms slices so a stop request is seen; bytes already buffered are still
            // read.
            if (!s->waitForReadyRead(20) && s->bytesAvailable() == 0)
                continue;
            in += s->readAll();
            // Takes every complete frame in the buffer, 10 fixed bytes plus the declared data
            // length, and leaves a partial frame for the next read.
            while (in.size() >= 10 && in.size() >= int(commandDataLength(bytes(in).data())) + 10) {
                const int n = int(commandDataLength(bytes(in).data())) + 10;
                const QByteArray frame = in.left(n);
                in.remove(0, n);
                ++m_frames;
                // The script runs on this thread, once per frame, in arrival order.
                const Answer a = m_script(frame);
                for (const auto& p : a.pieces) {
                    QThread::msleep(static_cast<unsigned long>(p.pauseMs));
                    s->write(p.bytes);
                    s->waitForBytesWritten(1000);
                }
                if (a.hangUp) {
                    s->disconnectFromHost();
                    if (s->state() != QAbstractSocket::UnconnectedState)
                        s->waitForDisconnected(1000);
                    return;
                }
            }
        }
    }

    std::function<Answer(const QByteArray&)> m_script;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_frames{0};
    std::atomic<bool> m_peerClosed{false};
};

// One piece, no pause, no hang-up.
Answer replyWith(const QByteArray& bytes) {
    return {{{0, bytes}}, false};
}

// 300 ms per read and 1 s to connect keep the timeouts short.
LinkSettings fastSettings() {
    LinkSettings s;
    s.netReadTimeoutMs = 300;
    s.tcpConnectTimeoutMs = 1000;
    return s;
}

TMachineInfo at(const QString& address) {
    TMachineInfo m;
    m.LinkKind = LinkTcp;
    m.Address = address;
    return m;
}

} // namespace

TEST(TcpAddress, Parsing) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        quint16 port;
    };
    // Without a port, 5010 is used; IPv6 needs brackets to carry a port; a bare address with
    // several colons is taken whole as the host; a port must be digits from 1 to 65535 after a
    // non-empty host.
    const Case cases[] = {
        {"192.168.1.201", true, "192.168.1.201", 5010},
        {"terminal-3", true, "terminal-3", 5010},
        {"10.0.0.5:6010", true, "10.0.0.5", 6010},
        {" 127.0.0.1:5011 ", true, "127.0.0.1", 5011},
        {"[::1]:7000", true, "::1", 7000},
        {"[::1]", true, "::1", 5010},
        {"fe80::1", true, "fe80::1", 5010},
        {"", false, "", 0},
        {":5010", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:12ab", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto ep = parseTcpAddress(QString::fromLatin1(c.text));
        ASSERT_EQ(ep.has_value(), c.ok) << c.text;
        if (ep) {
            EXPECT_EQ(ep->host, QString::fromLatin1(c.host)) << c.text;
            EXPECT_EQ(ep->port, c.port) << c.text;
        }
    }
}

TEST(TcpTransport, RepliesThroughJunkNoticesAndSplits) {
    const QByteArray notice = buildReply({0, 0, 0x4E, 0x20}, kNoticeReplyCode, 0, QByteArray());
    const QByteArray r = modelReply();
    // The fourth answer sends nine header bytes, then waits 1000 ms, past the 300 ms read timeout.
    std::vector<Answer> answers = {
        replyWith(r),
        replyWith(hex("00 11 22") + notice + r + hex("A5 A5")), // padding dropped before next
        {{{0, r.left(4)}, {100, r.mid(4)}}, false},             // split, second half late
        {{{0, r.left(9)}, {1000, r.mid(9)}}, false},            // stalls past the byte timeout
    };
    std::atomic<int> next{0};
    // next is atomic because the script runs on the terminal thread.
    ScriptedTerminal term([&](const QByteArray&) { return answers.at(size_t(next++)); });
    TcpTransport tcp;
    const auto settings = fastSettings();
    ASSERT_TRUE(tcp.open(at(term.namedAddress()), settings));

    for (int i = 0; i < 3; ++i) {
        const auto got = tcp.exchange(modelQuery(), settings);
        EXPECT_TRUE(got.ok()) << "answer " << i;
        EXPECT_EQ(got.reply, r) << "answer " << i;
    }
    // The header arrives, then the rest comes too late.
    QElapsedTimer t;
    t.start();
    const auto late = tcp.exchange(modelQuery(), settings);
    EXPECT_EQ(late.error, LinkError::Truncated);
    // A truncated reply carries the bytes that had arrived.
    EXPECT_EQ(late.reply, r.left(9)) << "what had arrived";
    // About one 300 ms read timeout, well before the 1000 ms pause ends.
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 900);
    tcp.close();
    // Four frames reached the terminal, including the one whose answer came too late.
    EXPECT_EQ(term.frames(), 4);
}

TEST(TcpTransport, FailuresAndDisconnectOnClose) {
    QByteArray badCrc = modelReply();
    badCrc[10] = 0;
    const QByteArray notice = buildReply({0, 0, 0x4E, 0x20}, kNoticeReplyCode, 0, QByteArray());
    std::vector<Answer> answers = {
        replyWith(badCrc),
        {{}, false},                                                         // silence
        replyWith(notice),                                                   // then silence
        replyWith(hex("A5 00 00 4E 20 C8 00 02 4E") + QByteArray(600, 'x')), // oversize length
    };
    std::atomic<int> next{0};
    ScriptedTerminal term([&](const QByteArray&) { return answers.at(size_t(next++)); });
    TcpTransport tcp;
    const auto settings = fastSettings();
    ASSERT_TRUE(tcp.open(at(term.address()), settings));
    // Order matters: each exchange consumes the next scripted answer.
    EXPECT_EQ(tcp.exchange(modelQuery(), settings).error, LinkError::BadChecksum);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(tcp.exchange(modelQuery(), settings).error, LinkError::Timeout);
    // Silence lasts at least about one 300 ms read timeout.
    EXPECT_GE(t.elapsed(), 250);
    // The terminal had started to answer: a spoiled reply, not silence.
    EXPECT_EQ(tcp.exchange(modelQuery(), settings).error, LinkError::Notice) << "notice only";
    EXPECT_EQ(tcp.exchange(modelQuery(), settings).error, LinkError::TooLong) << "oversize";
    tcp.close();
}

TEST(TcpTransport, LostConnectionAndRefusal) {
    ScriptedTerminal term([](const QByteArray&) { return Answer{{{0, modelReply()}}, true}; });
    TcpTransport tcp;
    auto settings = fastSettings();
    // A long read timeout, so a quick Closed below can only come from the hang-up.
    settings.netReadTimeoutMs = 3000;
    ASSERT_TRUE(tcp.open(at(term.address()), settings));
    // A reply that arrived before the terminal hung up is still the reply.
    const auto got = tcp.exchange(modelQuery(), settings);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.reply, modelReply());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(tcp.exchange(modelQuery(), settings).error, LinkError::Closed);
    EXPECT_LT(t.elapsed(), 1500) << "a closed connection fails without waiting out the timeout";
    tcp.close();

    // Nobody listens on the port any more once the scripted terminal is gone.
    quint16 freePort = 0;
    {
        // The probe binds a port and releases it when it goes out of scope, so nothing listens
        // there afterwards.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    t.restart();
    // A refused connection fails well inside the 1 s connect timeout.
    EXPECT_FALSE(tcp.open(at(QStringLiteral("127.0.0.1:%1").arg(freePort)), settings));
    EXPECT_LT(t.elapsed(), 1000);
    // 99999 is above the largest port, so the address is rejected.
    EXPECT_FALSE(tcp.open(at(QStringLiteral("127.0.0.1:99999")), settings));
    EXPECT_EQ(tcp.exchange(modelQuery(), settings).error, LinkError::Closed) << "not connected";
}

TEST(TcpTransport, CloseDisconnectsAfterAFailedExchange) {
    // An empty Answer writes nothing and keeps the connection open, so the exchange times out.
    ScriptedTerminal term([](const QByteArray&) { return Answer{}; });
    TcpTransport tcp;
    const auto settings = fastSettings();
    ASSERT_TRUE(tcp.open(at(term.address()), settings));
    EXPECT_EQ(tcp.exchange(modelQuery(), settings).error, LinkError::Timeout);
    tcp.close();
    QElapsedTimer t;
    t.start();
    // Polls for up to 2 s for the terminal thread to see the disconnect sent by close.
    while (!term.peerClosed() && t.elapsed() < 2000)
        QThread::msleep(10);
    EXPECT_TRUE(term.peerClosed());
}
