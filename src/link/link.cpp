/*
 * Owns the connection to one terminal and a busy flag shared by every Link in the process. open
 * claims the flag atomically, asks the factory for a transport matching the machine's link kind
 * and keeps it only if it opens; exchange passes each frame through the trace and the transport;
 * close drops the transport and releases the flag. Diagnostics go to the lcLink category.
 */
#include "link/link.h"

#include "link/command_codes.h"
#include "link/link_log.h"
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
    // LinkTcp and any unrecognised kind both get a TCP transport.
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

namespace {

QString kindName(int linkKind) {
    switch (linkKind) {
    case LinkUsb:
        return QStringLiteral("usb");
    case LinkRs485:
        return QStringLiteral("rs485");
    default:
        return QStringLiteral("tcp");
    }
}

// The command byte of a frame, or of the reply's code, for the developers' log.
QString codeOf(const QByteArray& frame) {
    // Byte 5 as two lowercase hex digits, e.g. 0x48; frames of 5 bytes or fewer show a dash.
    return frame.size() > 5 ? QStringLiteral("0x%1").arg(static_cast<std::uint8_t>(frame.at(5)), 2,
                                                         16, QLatin1Char('0'))
                            : QStringLiteral("-");
}

} // namespace

bool Link::open(TMachineInfo& machine) {
    bool expected = false;
    // The compare-exchange claims the flag in one step, so two racing opens cannot both succeed.
    if (!g_busy.compare_exchange_strong(expected, true)) {
        qCDebug(lcLink) << "open refused: another link is open";
        return false;
    }
    qCDebug(lcLink).noquote() << "open" << kindName(machine.LinkKind) << machine.Address << "serial"
                              << machine.Serial;
    // A missing factory or transport fails like a refused open; the busy flag stays set here for
    // the caller to clear, e.g. through close.
    auto transport = m_factory ? m_factory(machine.LinkKind) : nullptr;
    if (!transport || !transport->open(machine, m_settings)) {
        qCDebug(lcLink).noquote() << "open failed:" << kindName(machine.LinkKind)
                                  << machine.Address;
        return false;
    }
    m_transport = std::move(transport);
    // Connected is set on the caller's record before the copy, so both show it.
    machine.Connected = true;
    m_machine = machine;
    return true;
}

ExchangeResult Link::exchange(const QByteArray& frame) {
    if (!m_transport) {
        qCDebug(lcLink).noquote() << "exchange" << codeOf(frame) << "failed: link not open";
        return {LinkError::Closed, {}};
    }
    // Frames are built in a 600-byte buffer; a larger one is a caller's mistake and is not sent.
    if (frame.size() > static_cast<qsizetype>(kFrameBufferSize)) {
        qCDebug(lcLink).noquote() << "exchange" << codeOf(frame) << "refused:" << frame.size()
                                  << "bytes do not fit the frame buffer";
        return {LinkError::WriteFailed, {}};
    }
    if (m_trace)
        m_trace->frameSent(frame);
    ExchangeResult r = m_transport->exchange(frame, m_settings);
    if (!r.ok()) {
        qCDebug(lcLink).noquote() << "exchange" << codeOf(frame) << "failed:" << errorText(r.error)
                                  << "- held" << r.reply.size() << "bytes"
                                  << r.reply.left(16).toHex(' ');
        // Only the first 16 collected bytes reach the log; the result drops them all.
        return {r.error, {}};
    }
    qCDebug(lcLink).noquote() << "exchange" << codeOf(frame) << "reply" << codeOf(r.reply)
                              << "return code" << int(static_cast<std::uint8_t>(r.reply.at(6)))
                              << "length" << r.reply.size();
    if (m_trace)
        m_trace->replyReceived(r.reply);
    return r;
}

void Link::close() {
    if (m_transport) {
        m_transport->close();
        m_transport.reset();
        qCDebug(lcLink).noquote() << "closed" << kindName(m_machine.LinkKind) << m_machine.Address;
    }
    // Runs even with no transport, so close also releases a flag left set by a failed open.
    clearBusy();
}

} // namespace mirelo::link
