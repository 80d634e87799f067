#pragma once
// The terminal's side of framing: checking a command frame and cutting frames out of a byte stream.
#include "link/frame.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace mirelo::termsim {

struct CommandFrame {
    link::TerminalId id{};
    std::uint8_t command = 0;
    QByteArray data;
};

// A well-formed command: starts with 0xA5, is exactly N + 10 bytes for the N in bytes 6-7,
// N fits the 600-byte buffer and the CRC of the first N + 8 bytes matches.
std::optional<CommandFrame> parseCommandFrame(const QByteArray& frame);

// Collects command frames from arbitrarily chunked input. Bytes before a 0xA5 are dropped; a
// candidate that fails its checksum or declares an impossible length gives up its first byte
// only, so a real frame hidden behind a stray 0xA5 is still found.
class FrameAssembler {
public:
    std::vector<QByteArray> feed(const QByteArray& bytes);
    void reset() { m_held.clear(); }
    bool holding() const { return !m_held.isEmpty(); }
    qint64 discardedBytes() const { return m_discarded; }

private:
    QByteArray m_held;
    qint64 m_discarded = 0;
};

} // namespace mirelo::termsim
