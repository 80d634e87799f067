/*
 * Computes the frame checksum from a 256-entry table built at compile time and checked by
 * static_assert.
 */
#include "link/crc16.h"

#include <array>

namespace mirelo::link {
namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t v = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? static_cast<std::uint16_t>((v >> 1) ^ 0x8408) : static_cast<std::uint16_t>(v >> 1);
        table[i] = v;
    }
    return table;
}

constexpr auto kTable = makeTable();
static_assert(kTable[1] == 0x1189 && kTable[2] == 0x2312 && kTable[3] == 0x329B);

} // namespace

std::uint16_t crc16(const std::uint8_t* data, std::size_t count) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i)
        crc = static_cast<std::uint16_t>(kTable[(data[i] ^ crc) & 0xFF] ^ (crc >> 8));
    return crc;
}

} // namespace mirelo::link
