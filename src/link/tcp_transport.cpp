#include "link/tcp_transport.h"

#include "link/reply_assembler.h"

#include <QTcpSocket>

namespace mirelo::link {

std::optional<TcpEndpoint> parseTcpAddress(const QString& address) {
    const QString a = address.trimmed();
    TcpEndpoint ep;
    QString portText;
    if (a.startsWith(QLatin1Char('['))) {
        const auto end = a.indexOf(QLatin1Char(']'));
        if (end < 0)
            return std::nullopt;
        ep.host = a.mid(1, end - 1);
        const QString rest = a.mid(end + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            portText = rest.mid(1);
        }
    } else if (a.count(QLatin1Char(':')) == 1) {
        const auto colon = a.indexOf(QLatin1Char(':'));
        ep.host = a.left(colon);
        portText = a.mid(colon + 1);
    } else {
        ep.host = a; // a name, an IPv4 address or a bare IPv6 address
    }
    if (ep.host.isEmpty())
        return std::nullopt;
    if (!portText.isNull()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        ep.port = static_cast<quint16>(port);
    }
    return ep;
}

TcpTransport::TcpTransport() = default;
TcpTransport::~TcpTransport() {
    close();
}

bool TcpTransport::open(const TMachineInfo& machine, const LinkSettings& settings) {
    close();
    const auto ep = parseTcpAddress(machine.Address);
    if (!ep)
        return false;
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(ep->host, ep->port);
    // A refused or slow connection only means the terminal is not reachable.
    if (!m_socket->waitForConnected(settings.tcpConnectTimeoutMs)) {
        close();
        return false;
    }
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpTransport::exchange(const QByteArray& frame, QByteArray& reply,
                            const LinkSettings& settings) {
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // Bytes still pending from an earlier exchange (padding after a reply, a reply that came
    // too late) cannot be the reply to this frame; left in place they would be read as its start.
    m_socket->readAll();
    while (m_socket->waitForReadyRead(0))
        m_socket->readAll();
    if (m_socket->write(frame) != frame.size())
        return false;
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(settings.netReadTimeoutMs))
            return false;
    }

    TcpReplyAssembler assembler;
    // What had arrived goes back with a failure: the caller may want to know a reply began.
    const auto fail = [&] {
        reply = assembler.reply();
        return false;
    };
    for (;;) {
        // Bytes that arrived before the terminal closed the connection are still its reply.
        if (m_socket->bytesAvailable() == 0) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return fail();
            if (!m_socket->waitForReadyRead(settings.netReadTimeoutMs))
                return fail();
            continue;
        }
        char c = 0;
        if (!m_socket->getChar(&c))
            return fail();
        const auto state = assembler.push(static_cast<std::uint8_t>(c));
        if (state == Assembly::Failed)
            return fail();
        if (state == Assembly::Done) {
            if (settings.yield)
                settings.yield();
            reply = assembler.reply();
            return true;
        }
    }
}

void TcpTransport::close() {
    if (!m_socket)
        return;
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState &&
            !m_socket->waitForDisconnected(1000))
            m_socket->abort();
    }
    m_socket.reset();
}

} // namespace mirelo::link
