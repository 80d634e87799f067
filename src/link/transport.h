#pragma once
#include "link/link_error.h"
#include "link/machine_info.h"

#include <QByteArray>
#include <functional>

namespace mirelo::link {

// What the link needs from its surroundings while it waits on a terminal.
struct LinkSettings {
    int comRespTimeoutSec = 2;      // RS-485: silence that fails a reply
    int netReadTimeoutMs = 5000;    // TCP: wait for each single byte
    int tcpConnectTimeoutMs = 3000; // TCP: wait for the connection
    QString serialDevicePattern;    // e.g. "/dev/ttyUSB%1"; empty: platform default
    std::function<void()> yield;    // pumps pending events where a caller needs it; may be empty
};

// One way of reaching a terminal. exchange() returns the complete valid reply (not 0xDF,
// checksum right, exactly L + 11 bytes) with error None; anything else is a failed exchange
// whose error says why, with the bytes that had been collected left in the result's reply.
class Transport {
public:
    virtual ~Transport() = default;
    virtual bool open(const TMachineInfo& machine, const LinkSettings& settings) = 0;
    virtual ExchangeResult exchange(const QByteArray& frame, const LinkSettings& settings) = 0;
    virtual void close() = 0;
};

} // namespace mirelo::link
