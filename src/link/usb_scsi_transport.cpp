/*
 * Carries frames to a terminal through a SCSI drive. open walks the enumerator's drives and keeps
 * the first whose identify request returns the expected two bytes. exchange writes one frame with
 * a send command and reads a whole buffer back with a receive command, and close drops the kept
 * device. Every command block comes from usbcdb::make. The device stays in m_device until close,
 * which open and the destructor both call first.
 */
#include "link/usb_scsi_transport.h"

#include "link/command_codes.h"
#include "link/link_log.h"
#include "link/reply_assembler.h"

namespace mirelo::link {

namespace usbcdb {

// The length goes out most significant byte first, so identify's length of 2 fills bytes 2 to 5
// with 00 00 00 02. Bytes 1 and 6 stay zero from the value-initialisation.
Cdb make(std::uint8_t operation, std::uint32_t length) {
    Cdb cdb{};
    cdb[0] = operation;
    cdb[2] = static_cast<std::uint8_t>(length >> 24);
    cdb[3] = static_cast<std::uint8_t>(length >> 16);
    cdb[4] = static_cast<std::uint8_t>(length >> 8);
    cdb[5] = static_cast<std::uint8_t>(length);
    cdb[7] = 0x02;
    return cdb;
}

Cdb receive() {
    return make(kReceive, static_cast<std::uint32_t>(kFrameBufferSize));
}

} // namespace usbcdb

UsbScsiTransport::UsbScsiTransport() : m_drives(platformScsiEnumerator()) {}
UsbScsiTransport::UsbScsiTransport(std::unique_ptr<ScsiEnumerator> drives)
    : m_drives(std::move(drives)) {}
UsbScsiTransport::~UsbScsiTransport() {
    close();
}

bool UsbScsiTransport::open(const TMachineInfo&, const LinkSettings&) {
    // Closing first means a second open never keeps the previous drive alongside the new one.
    close();
    if (!m_drives)
        return false;
    for (const QString& path : m_drives->drives()) {
        auto device = m_drives->makeDevice();
        if (!device || !device->open(path))
            continue;
        // Only the answer counts, not whether the device call reported success.
        std::uint8_t answer[usbcdb::kIdentifyLength] = {0, 0};
        device->command(usbcdb::identify(), ScsiDevice::Direction::In, answer, sizeof answer,
                        usbcdb::kTimeoutSec);
        if (answer[0] == usbcdb::kIdentifyAnswer[0] && answer[1] == usbcdb::kIdentifyAnswer[1]) {
            m_device = std::move(device);
            return true;
        }
        device->close();
    }
    qCDebug(lcLink) << "usb: no drive answered the identify request";
    return false;
}

ExchangeResult UsbScsiTransport::exchange(const QByteArray& frame, const LinkSettings&) {
    if (!m_device)
        return {LinkError::Closed, {}};
    // The drive may write to the data buffer of either direction, so it gets its own copy.
    std::array<std::uint8_t, kFrameBufferSize> out{};
    // A frame longer than the buffer is cut to the buffer size, and that cut length is what the
    // send command announces.
    const auto length = std::min<std::size_t>(static_cast<std::size_t>(frame.size()), out.size());
    std::copy_n(reinterpret_cast<const std::uint8_t*>(frame.constData()), length, out.begin());
    if (!m_device->command(usbcdb::send(static_cast<std::uint32_t>(length)),
                           ScsiDevice::Direction::Out, out.data(), length, usbcdb::kTimeoutSec))
        qCDebug(lcLink) << "usb: the send request reported failure; the answer decides";

    std::array<std::uint8_t, kFrameBufferSize> in{};
    if (!m_device->command(usbcdb::receive(), ScsiDevice::Direction::In, in.data(), in.size(),
                           usbcdb::kTimeoutSec))
        return {LinkError::Timeout, {}};
    LinkError error = LinkError::None;
    QByteArray reply = usbReply(in, &error);
    if (error != LinkError::None) {
        // The buffer as the device left it, for diagnostics.
        reply =
            QByteArray(reinterpret_cast<const char*>(in.data()), static_cast<qsizetype>(in.size()));
    }
    return {error, reply};
}

void UsbScsiTransport::close() {
    if (!m_device)
        return;
    m_device->close();
    m_device.reset();
}

} // namespace mirelo::link
