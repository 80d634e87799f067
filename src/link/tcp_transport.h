#pragma once
#include "link/transport.h"

#include <QString>
#include <memory>
#include <optional>

class QTcpSocket;

namespace mirelo::link {

constexpr quint16 kTerminalTcpPort = 5010;

struct TcpEndpoint {
    QString host;
    quint16 port = kTerminalTcpPort;
};

// "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 address keeps the default port.
// nullopt for an empty host or a port that is not 1..65535.
std::optional<TcpEndpoint> parseTcpAddress(const QString& address);

// Blocking socket calls: used from a worker thread or the CLI, never the window's thread.
class TcpTransport final : public Transport {
public:
    TcpTransport();
    ~TcpTransport() override;

    bool open(const TMachineInfo& machine, const LinkSettings& settings) override;
    ExchangeResult exchange(const QByteArray& frame, const LinkSettings& settings) override;
    void close() override;

private:
    std::unique_ptr<QTcpSocket> m_socket;
};

} // namespace mirelo::link
