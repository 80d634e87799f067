#pragma once
#include <QByteArray>
#include <cstdint>

namespace mirelo::link {

// Appends the low `width` bytes of v, most significant first.
inline void putBigEndian(QByteArray& out, std::uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads `width` bytes at `at`, most significant first; the caller checks they are there.
inline std::uint64_t getBigEndian(const QByteArray& in, qsizetype at, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(in[at + i]);
    return v;
}

} // namespace mirelo::link
