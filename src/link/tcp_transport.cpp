#include "link/tcp_transport.h"

#include "link/link_log.h"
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
        qCDebug(lcLink).noquote() << "tcp: cannot connect to" << ep->host << ep->port << "-"
                                  << m_socket->errorString();
        close();
        return false;
    }
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

ExchangeResult TcpTransport::exchange(const QByteArray& frame, const LinkSettings& settings) {
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return {LinkError::Closed, {}};
    // Bytes still pending from an earlier exchange (padding after a reply, a reply that came
    // too late) cannot be the reply to this frame; left in place they would be read as its start.
    qint64 stale = m_socket->readAll().size();
    while (m_socket->waitForReadyRead(0))
        stale += m_socket->readAll().size();
    if (stale > 0)
        qCDebug(lcLink) << "tcp:" << stale << "stale bytes dropped before the frame";
    // A write that cannot complete on a connection the terminal has dropped is a lost line.
    const auto writeFailed = [&] {
        qCDebug(lcLink).noquote() << "tcp: write failed -" << m_socket->errorString();
        return ExchangeResult{m_socket->state() == QAbstractSocket::ConnectedState
                                  ? LinkError::WriteFailed
                                  : LinkError::Closed,
                              {}};
    };
    if (m_socket->write(frame) != frame.size())
        return writeFailed();
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(settings.netReadTimeoutMs))
            return writeFailed();
    }

    TcpReplyAssembler assembler;
    // Notices are no replies and are skipped; a developer may still want to know they came.
    const auto logNotices = [&] {
        if (assembler.notices() > 0)
            qCDebug(lcLink) << "tcp:" << assembler.notices() << "notice frame(s) skipped";
    };
    // What had arrived goes back with a failure; a reply that had begun makes it Truncated,
    // silence after a notice makes it Notice.
    const auto fail = [&](LinkError nothingCame) {
        logNotices();
        const QByteArray held = assembler.reply();
        return ExchangeResult{collectedError(held, nothingCame, assembler.notices()), held};
    };
    for (;;) {
        // Bytes that arrived before the terminal closed the connection are still its reply.
        if (m_socket->bytesAvailable() == 0) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return fail(LinkError::Closed);
            if (!m_socket->waitForReadyRead(settings.netReadTimeoutMs))
                return fail(m_socket->state() == QAbstractSocket::ConnectedState
                                ? LinkError::Timeout
                                : LinkError::Closed);
            continue;
        }
        char c = 0;
        if (!m_socket->getChar(&c))
            return fail(LinkError::Closed);
        const auto state = assembler.push(static_cast<std::uint8_t>(c));
        if (state == Assembly::Failed) {
            logNotices();
            return {assembler.failure(), assembler.reply()};
        }
        if (state == Assembly::Done) {
            if (settings.yield)
                settings.yield();
            logNotices();
            return {LinkError::None, assembler.reply()};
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
