/*
 * Listens for console connections over TCP and gives each accepted socket its own StreamSession.
 * The session is a child of the socket, so both are deleted when the socket is cleaned up after it
 * disconnects. Replies are written without pacing and flushed on each write. A zero-frame close
 * fault drops a new connection before any session is made for it.
 */
#include "termsim/lib/tcp_endpoint.h"

#include "termsim/lib/sim_service.h"

#include <QTcpSocket>

namespace mirelo::termsim {

TcpEndpoint::TcpEndpoint(SimService& service, QObject* parent)
    : QObject(parent), m_service(service) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpEndpoint::acceptPending);
}

bool TcpEndpoint::listen(const QHostAddress& host, quint16 port, QString* error) {
    if (m_server.listen(host, port))
        return true;
    if (error)
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(host.toString())
                     .arg(port)
                     .arg(m_server.errorString());
    return false;
}

void TcpEndpoint::acceptPending() {
    // One newConnection signal can stand for several pending connections, so this takes all of
    // them.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // This is connected before the fault check, so a connection closed straight away is also
        // deleted once it disconnects.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (m_service.closeOnConnect()) {
            socket->disconnectFromHost();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto sink = [socket](const char* data, qint64 n) -> qint64 {
            // Once the peer has gone, the sink reports -1 instead of writing.
            if (socket->state() != QAbstractSocket::ConnectedState)
                return -1;
            const qint64 w = socket->write(data, n);
            // Push it out now so that separate writes stay separate arrivals.
            socket->flush();
            return w;
        };
        auto closer = [socket] { socket->disconnectFromHost(); };
        auto* session = new StreamSession(m_service, sink, closer, 0, socket);
        connect(socket, &QTcpSocket::readyRead, session,
                [socket, session] { session->receive(socket->readAll()); });
    }
}

} // namespace mirelo::termsim
