#pragma once
#include "link/command_codes.h"
#include "link/frame.h"
#include "link/link_error.h"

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

// Whether the bytes collected are the start of a reply: its reply code has arrived.
bool replyBegan(std::span<const std::uint8_t> held);
inline bool replyBegan(const QByteArray& held) {
    return replyBegan({reinterpret_cast<const std::uint8_t*>(held.constData()),
                       static_cast<std::size_t>(held.size())});
}

// What an exchange that ended with these bytes collected amounts to: None for a valid reply;
// for bytes that stopped short, `nothingCame` (Timeout after silence, Closed after a lost
// line) unless a reply had begun (Truncated); else what the frame is (BadChecksum, TooLong,
// Notice). Silence after `noticesSkipped` notice frames is Notice: the terminal had started
// to answer, so the reply counts as spoiled and may be asked for again.
LinkError collectedError(std::span<const std::uint8_t> held, LinkError nothingCame,
                         int noticesSkipped = 0);
inline LinkError collectedError(const QByteArray& held, LinkError nothingCame,
                                int noticesSkipped = 0) {
    return collectedError({reinterpret_cast<const std::uint8_t*>(held.constData()),
                           static_cast<std::size_t>(held.size())},
                          nothingCame, noticesSkipped);
}

// TCP: the reply is read one byte at a time so that nothing past its end is consumed.
// Bytes before a start byte are skipped; a checksummed 0xDF frame is discarded and collecting
// starts over.
class TcpReplyAssembler {
public:
    Assembly push(std::uint8_t byte);
    QByteArray reply() const { return held(); }
    std::size_t heldCount() const { return m_count; }
    // Why the reply failed, once push() has said Failed (BadChecksum or TooLong).
    LinkError failure() const { return m_failure; }
    // Notice frames skipped so far.
    int notices() const { return m_notices; }
    void reset() { m_count = 0; }

private:
    QByteArray held() const;
    std::array<std::uint8_t, kFrameBufferSize> m_buf{};
    std::size_t m_count = 0;
    LinkError m_failure = LinkError::None;
    int m_notices = 0;
};

// RS-485: the reply arrives in chunks of whatever the port had. A chunk that does not start
// with the start byte while nothing is held is dropped whole; a chunk that carries bytes past
// the end of the reply fails it.
class SerialReplyAssembler {
public:
    Assembly push(std::span<const std::uint8_t> chunk);
    QByteArray reply() const;
    std::size_t heldCount() const { return m_count; }
    // Why the reply failed, once push() has said Failed (BadChecksum or TooLong).
    LinkError failure() const { return m_failure; }
    // Notice frames skipped so far.
    int notices() const { return m_notices; }
    void reset() { m_count = 0; }

private:
    std::array<std::uint8_t, kFrameBufferSize> m_buf{};
    std::size_t m_count = 0;
    LinkError m_failure = LinkError::None;
    int m_notices = 0;
};

// USB: the device fills a 600-byte buffer in one request. The start byte is not examined;
// the reply is valid when the checksum of its first L + 9 bytes matches and the code is not
// 0xDF. Returns the L + 11 reply bytes, or an empty array when the reply is not valid; `error`
// (if given) gets why: Timeout when no reply code is in the buffer, else Notice, TooLong or
// BadChecksum (None for a valid reply).
QByteArray usbReply(std::span<const std::uint8_t> buffer, LinkError* error = nullptr);

} // namespace mirelo::link
