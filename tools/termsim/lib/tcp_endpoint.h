#pragma once
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace mirelo::termsim {

class SimService;

// Accepts console connections; each gets its own frame assembly and reply queue.
class TcpEndpoint : public QObject {
    Q_OBJECT
public:
    TcpEndpoint(SimService& service, QObject* parent);
    bool listen(const QHostAddress& host, quint16 port, QString* error);
    quint16 port() const { return m_server.serverPort(); }

private:
    void acceptPending();

    SimService& m_service;
    QTcpServer m_server;
};

} // namespace mirelo::termsim
