#include "link/reply_assembler.h"

#include <algorithm>

namespace mirelo::link {

namespace {

// Verdict on a complete-length frame: a 0xDF notice is dropped and collecting starts over.
Assembly settle(ReplyVerdict v, std::size_t& count) {
    switch (v) {
    case ReplyVerdict::Incomplete:
        return Assembly::NeedMore;
    case ReplyVerdict::Valid:
        return Assembly::Done;
    case ReplyVerdict::Notice:
        count = 0;
        return Assembly::NeedMore;
    case ReplyVerdict::BadCrc:
    case ReplyVerdict::Overlong:
    case ReplyVerdict::TooLarge:
        break;
    }
    return Assembly::Failed;
}

} // namespace

Assembly TcpReplyAssembler::push(std::uint8_t byte) {
    if (m_count == 0 && byte != kFrameStart)
        return Assembly::NeedMore;
    // A declared length that cannot fit fails as soon as it is known (classifyReply reports
    // TooLarge from byte 9 on), so the count never reaches the end of the buffer.
    m_buf[m_count++] = byte;
    return settle(classifyReply({m_buf.data(), m_count}), m_count);
}

QByteArray TcpReplyAssembler::held() const {
    return {reinterpret_cast<const char*>(m_buf.data()), static_cast<qsizetype>(m_count)};
}

Assembly SerialReplyAssembler::push(std::span<const std::uint8_t> chunk) {
    if (chunk.empty())
        return Assembly::NeedMore;
    if (m_count == 0 && chunk.front() != kFrameStart)
        return Assembly::NeedMore;
    if (chunk.size() > m_buf.size() - m_count) {
        // Past the buffer is past any reply that fits it: either the declared length is too
        // large or bytes follow the reply.
        return Assembly::Failed;
    }
    std::copy(chunk.begin(), chunk.end(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_count));
    m_count += chunk.size();
    return settle(classifyReply({m_buf.data(), m_count}), m_count);
}

QByteArray SerialReplyAssembler::reply() const {
    return {reinterpret_cast<const char*>(m_buf.data()), static_cast<qsizetype>(m_count)};
}

QByteArray usbReply(std::span<const std::uint8_t> buffer) {
    if (buffer.size() < kReplyHeaderSize)
        return {};
    const std::size_t total = replyDataLength(buffer.data()) + 11;
    if (total > kFrameBufferSize || total > buffer.size())
        return {};
    const auto frame = buffer.first(total);
    if (!replyChecksumOk(frame) || frame[5] == kNoticeReplyCode)
        return {};
    return {reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())};
}

} // namespace mirelo::link
