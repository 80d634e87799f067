#pragma once
#include "link/machine_info.h"
#include "link/trace_log.h"
#include "link/transport.h"

#include <QByteArray>
#include <functional>
#include <memory>

namespace mirelo::link {

// Makes the transport for a link kind (0 USB, 2 RS-485, anything else TCP). Tests replace it.
using TransportFactory = std::function<std::unique_ptr<Transport>(int linkKind)>;
TransportFactory defaultTransportFactory();

// The one connection to one terminal, with the process-wide busy mark: set from the start of
// an open until the next close; an open while it is set fails without touching any device.
// A failed open leaves it set and the caller clears it. A Link destroyed while open closes
// first. `trace` may be null (no trace is written).
class Link {
public:
    Link(TraceLog* trace, LinkSettings settings,
         TransportFactory factory = defaultTransportFactory());
    ~Link();

    bool open(TMachineInfo& machine);
    // Traces the frame, sends it, returns the valid reply (traced). A failed exchange returns
    // the transport's error with an empty reply and traces no reply. A frame longer than the
    // 600-byte frame buffer is refused without being sent or traced (WriteFailed); without an
    // open transport the error is Closed.
    ExchangeResult exchange(const QByteArray& frame);
    void close();

    static bool busy();
    static void clearBusy();

    LinkSettings& settings() { return m_settings; }
    const TMachineInfo& machine() const { return m_machine; }

private:
    TraceLog* m_trace;
    LinkSettings m_settings;
    TransportFactory m_factory;
    std::unique_ptr<Transport> m_transport;
    TMachineInfo m_machine;
};

} // namespace mirelo::link
