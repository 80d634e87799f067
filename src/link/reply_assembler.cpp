#include "link/reply_assembler.h"

#include <algorithm>

namespace mirelo::link {

namespace {

// Verdict on what is held: a 0xDF notice is dropped and collecting starts over; a failure
// records why.
Assembly settle(ReplyVerdict v, std::size_t& count, LinkError& failure, int& notices) {
    switch (v) {
    case ReplyVerdict::Incomplete:
        return Assembly::NeedMore;
    case ReplyVerdict::Valid:
        return Assembly::Done;
    case ReplyVerdict::Notice:
        count = 0;
        ++notices;
        return Assembly::NeedMore;
    case ReplyVerdict::BadCrc:
        failure = LinkError::BadChecksum;
        return Assembly::Failed;
    case ReplyVerdict::Overlong:
    case ReplyVerdict::TooLarge:
        break;
    }
    failure = LinkError::TooLong;
    return Assembly::Failed;
}

} // namespace

Assembly TcpReplyAssembler::push(std::uint8_t byte) {
    if (m_count == 0 && byte != kFrameStart)
        return Assembly::NeedMore;
    // A declared length that cannot fit fails as soon as it is known (classifyReply reports
    // TooLarge from byte 9 on), so the count never reaches the end of the buffer.
    m_buf[m_count++] = byte;
    return settle(classifyReply({m_buf.data(), m_count}), m_count, m_failure, m_notices);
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
        m_failure = LinkError::TooLong;
        return Assembly::Failed;
    }
    std::copy(chunk.begin(), chunk.end(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_count));
    m_count += chunk.size();
    return settle(classifyReply({m_buf.data(), m_count}), m_count, m_failure, m_notices);
}

QByteArray SerialReplyAssembler::reply() const {
    return {reinterpret_cast<const char*>(m_buf.data()), static_cast<qsizetype>(m_count)};
}

bool replyBegan(std::span<const std::uint8_t> held) {
    // No reply code is 0: replies carry the command plus 0x80, notices 0xDF. A zero there is
    // a buffer nothing was written to.
    return held.size() > 5 && held[5] != 0;
}

LinkError collectedError(std::span<const std::uint8_t> held, LinkError nothingCame,
                         int noticesSkipped) {
    const ReplyVerdict verdict = classifyReply(held);
    if (verdict == ReplyVerdict::Valid)
        return LinkError::None;
    if (!replyBegan(held))
        return noticesSkipped > 0 && nothingCame == LinkError::Timeout ? LinkError::Notice
                                                                        : nothingCame;
    switch (verdict) {
    case ReplyVerdict::Incomplete:
        return LinkError::Truncated;
    case ReplyVerdict::Valid:
        return LinkError::None;
    case ReplyVerdict::Notice:
        return LinkError::Notice;
    case ReplyVerdict::BadCrc:
        return LinkError::BadChecksum;
    case ReplyVerdict::Overlong:
    case ReplyVerdict::TooLarge:
        break;
    }
    return LinkError::TooLong;
}

QByteArray usbReply(std::span<const std::uint8_t> buffer, LinkError* error) {
    const auto fail = [&](LinkError e) {
        if (error)
            *error = replyBegan(buffer) ? e : LinkError::Timeout;
        return QByteArray();
    };
    if (buffer.size() < kReplyHeaderSize)
        return fail(LinkError::Truncated);
    const std::size_t total = replyDataLength(buffer.data()) + 11;
    if (total > kFrameBufferSize)
        return fail(LinkError::TooLong);
    if (total > buffer.size())
        return fail(LinkError::Truncated);
    const auto frame = buffer.first(total);
    if (!replyChecksumOk(frame))
        return fail(LinkError::BadChecksum);
    if (frame[5] == kNoticeReplyCode)
        return fail(LinkError::Notice);
    if (error)
        *error = LinkError::None;
    return {reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())};
}

} // namespace mirelo::link
