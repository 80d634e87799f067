#pragma once
#include "link/command_codes.h"
#include "link/frame.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <span>

namespace mirelo::link {

// Where collecting a reply stands after the latest input.
enum class Assembly {
    NeedMore, // keep reading
    Done,     // reply() holds the valid reply
    Failed,   // the exchange has failed (bad checksum, overlong or oversized frame)
};

// TCP: the reply is read one byte at a time so that nothing past its end is consumed.
// Bytes before a start byte are skipped; a checksummed 0xDF frame is discarded and collecting
// starts over.
class TcpReplyAssembler {
public:
    Assembly push(std::uint8_t byte);
    QByteArray reply() const { return held(); }
    std::size_t heldCount() const { return m_count; }
    void reset() { m_count = 0; }

private:
    QByteArray held() const;
    std::array<std::uint8_t, kFrameBufferSize> m_buf{};
    std::size_t m_count = 0;
};

// RS-485: the reply arrives in chunks of whatever the port had. A chunk that does not start
// with the start byte while nothing is held is dropped whole; a chunk that carries bytes past
// the end of the reply fails it.
class SerialReplyAssembler {
public:
    Assembly push(std::span<const std::uint8_t> chunk);
    QByteArray reply() const;
    std::size_t heldCount() const { return m_count; }
    void reset() { m_count = 0; }

private:
    std::array<std::uint8_t, kFrameBufferSize> m_buf{};
    std::size_t m_count = 0;
};

// USB: the device fills a 600-byte buffer in one request. The start byte is not examined;
// the reply is valid when the checksum of its first L + 9 bytes matches and the code is not
// 0xDF. Returns the L + 11 reply bytes, or an empty array when the reply is not valid.
QByteArray usbReply(std::span<const std::uint8_t> buffer);

} // namespace mirelo::link
