#pragma once
#include "link/scsi_device.h"
#include "link/transport.h"

namespace mirelo::link {

// The vendor commands that carry frames to and from a terminal behind a CD-ROM-type drive.
// Byte 0 is the operation, bytes 2-5 the transfer length big-endian, byte 7 is 0x02.
namespace usbcdb {
constexpr std::uint8_t kIdentify = 0x87;
constexpr std::uint8_t kSend = 0x86;
constexpr std::uint8_t kReceive = 0x85;
constexpr std::size_t kIdentifyLength = 2;
constexpr std::uint8_t kIdentifyAnswer[2] = {0xAA, 0x55};
constexpr unsigned kTimeoutSec = 2000;

Cdb make(std::uint8_t operation, std::uint32_t length);
inline Cdb identify() {
    return make(kIdentify, kIdentifyLength);
}
inline Cdb send(std::uint32_t frameLength) {
    return make(kSend, frameLength);
}
Cdb receive(); // always asks for a whole 600-byte buffer
} // namespace usbcdb

class UsbScsiTransport final : public Transport {
public:
    UsbScsiTransport(); // the machine's own drives
    explicit UsbScsiTransport(std::unique_ptr<ScsiEnumerator> drives);
    ~UsbScsiTransport() override;

    // Tries each drive in order and keeps the first that answers AA 55 to the identify
    // request; the others are closed again.
    bool open(const TMachineInfo& machine, const LinkSettings& settings) override;
    // The send request's own result is not examined, only the answer: a failed receive request
    // is Timeout (no reply), a buffer that holds no valid reply gets usbReply's error.
    ExchangeResult exchange(const QByteArray& frame, const LinkSettings& settings) override;
    void close() override;

private:
    std::unique_ptr<ScsiEnumerator> m_drives;
    std::unique_ptr<ScsiDevice> m_device;
};

} // namespace mirelo::link
