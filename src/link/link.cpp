#include "link/link.h"

#include "link/command_codes.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"
#include "link/usb_scsi_transport.h"

#include <atomic>

namespace mirelo::link {

namespace {
// Held from the start of an open until the next close, whichever Link opened.
std::atomic<bool> g_busy{false};
} // namespace

TransportFactory defaultTransportFactory() {
    return [](int linkKind) -> std::unique_ptr<Transport> {
        switch (linkKind) {
        case LinkUsb:
            return std::make_unique<UsbScsiTransport>();
        case LinkRs485:
            return std::make_unique<SerialTransport>();
        default:
            return std::make_unique<TcpTransport>();
        }
    };
}

Link::Link(TraceLog* trace, LinkSettings settings, TransportFactory factory)
    : m_trace(trace), m_settings(std::move(settings)), m_factory(std::move(factory)) {}

Link::~Link() {
    // A link dropped while open still lets go of its device and of the busy mark.
    if (m_transport)
        close();
}

bool Link::busy() {
    return g_busy.load();
}
void Link::clearBusy() {
    g_busy.store(false);
}

bool Link::open(TMachineInfo& machine) {
    bool expected = false;
    if (!g_busy.compare_exchange_strong(expected, true))
        return false;
    auto transport = m_factory ? m_factory(machine.LinkKind) : nullptr;
    if (!transport || !transport->open(machine, m_settings))
        return false;
    m_transport = std::move(transport);
    machine.Connected = true;
    m_machine = machine;
    return true;
}

bool Link::exchange(const QByteArray& frame, QByteArray& reply) {
    reply.clear();
    m_partial.clear();
    // Frames are built in a 600-byte buffer; a larger one is a caller's mistake and is not sent.
    if (!m_transport || frame.size() > static_cast<qsizetype>(kFrameBufferSize))
        return false;
    if (m_trace)
        m_trace->frameSent(frame);
    if (!m_transport->exchange(frame, reply, m_settings)) {
        m_partial = reply;
        reply.clear();
        return false;
    }
    if (m_trace)
        m_trace->replyReceived(reply);
    return true;
}

void Link::close() {
    if (m_transport) {
        m_transport->close();
        m_transport.reset();
    }
    clearBusy();
}

} // namespace mirelo::link
