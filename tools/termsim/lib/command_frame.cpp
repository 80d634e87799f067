/*
 * Checks single command frames and cuts them out of a byte stream for the terminal side.
 * parseCommandFrame accepts one exact frame: start byte, a data length within the limit, the total
 * size that length implies and a matching CRC. FrameAssembler::feed appends each chunk to the held
 * bytes, drops junk before a start byte, returns every complete frame and keeps a partial one for
 * the next call.
 */
#include "termsim/lib/command_frame.h"

#include "link/crc16.h"

namespace mirelo::termsim {

namespace {

const std::uint8_t* bytes(const QByteArray& a) {
    return reinterpret_cast<const std::uint8_t*>(a.constData());
}

// The CRC covers header and data; its two bytes follow, low byte first. The frame must already
// hold n + header + 2 bytes.
bool checksumOk(const QByteArray& frame, std::size_t n) {
    const auto crc = link::crc16(bytes(frame), n + link::kCommandHeaderSize);
    const auto* b = bytes(frame) + n + link::kCommandHeaderSize;
    return b[0] == (crc & 0xFF) && b[1] == (crc >> 8);
}

// Position of the first complete, checksummed frame starting at or after from; -1 if none.
qsizetype completeFrameAfter(const QByteArray& held, qsizetype from) {
    for (qsizetype i = held.indexOf(static_cast<char>(link::kFrameStart), from); i >= 0;
         i = held.indexOf(static_cast<char>(link::kFrameStart), i + 1)) {
        const auto rest = held.mid(i);
        // Any later start byte leaves fewer bytes still, so the search ends here.
        if (static_cast<std::size_t>(rest.size()) < link::kCommandHeaderSize)
            break;
        const std::size_t n = link::commandDataLength(bytes(rest));
        const auto total = static_cast<qsizetype>(n + link::kCommandHeaderSize + 2);
        // The exact slice is parsed again so a candidate only wins with a good checksum.
        if (n <= link::kMaxCommandData && rest.size() >= total &&
            parseCommandFrame(rest.left(total)))
            return i;
    }
    return -1;
}

} // namespace

std::optional<CommandFrame> parseCommandFrame(const QByteArray& frame) {
    const auto size = static_cast<std::size_t>(frame.size());
    if (size < link::kCommandHeaderSize + 2 || bytes(frame)[0] != link::kFrameStart)
        return std::nullopt;
    const std::size_t n = link::commandDataLength(bytes(frame));
    if (n > link::kMaxCommandData || size != n + link::kCommandHeaderSize + 2 ||
        !checksumOk(frame, n))
        return std::nullopt;
    CommandFrame f;
    // Bytes 1 to 4 are the terminal id, byte 5 the command.
    for (std::size_t i = 0; i < 4; ++i)
        f.id[i] = bytes(frame)[1 + i];
    f.command = bytes(frame)[5];
    f.data = frame.mid(link::kCommandHeaderSize, static_cast<qsizetype>(n));
    return f;
}

std::vector<QByteArray> FrameAssembler::feed(const QByteArray& input) {
    m_held.append(input);
    std::vector<QByteArray> frames;
    for (;;) {
        qsizetype start = m_held.indexOf(static_cast<char>(link::kFrameStart));
        // With no start byte at all, every held byte is discarded.
        if (start < 0)
            start = m_held.size();
        if (start > 0) {
            m_discarded += start;
            m_held.remove(0, start);
        }
        if (static_cast<std::size_t>(m_held.size()) < link::kCommandHeaderSize)
            break;
        const std::size_t n = link::commandDataLength(bytes(m_held));
        const std::size_t total = n + link::kCommandHeaderSize + 2;
        if (n > link::kMaxCommandData) {
            ++m_discarded;
            m_held.remove(0, 1);
            continue;
        }
        if (static_cast<std::size_t>(m_held.size()) < total) {
            // A stray 0xA5 may be claiming a length that never comes: if a complete frame
            // already sits behind it, that frame wins.
            const qsizetype later = completeFrameAfter(m_held, 1);
            if (later < 0)
                break;
            m_discarded += later;
            m_held.remove(0, later);
            continue;
        }
        // A bad checksum costs one byte, letting a real frame that starts inside this candidate
        // still be found.
        if (!checksumOk(m_held, n)) {
            ++m_discarded;
            m_held.remove(0, 1);
            continue;
        }
        frames.push_back(m_held.left(static_cast<qsizetype>(total)));
        m_held.remove(0, static_cast<qsizetype>(total));
    }
    return frames;
}

} // namespace mirelo::termsim
