#pragma once
#include <cstddef>
#include <cstdint>

namespace mirelo::link {

// CRC-16/MCRF4XX: polynomial 0x1021 reflected (0x8408), initial 0xFFFF, no final xor.
// Frames store it low byte first right after the covered bytes.
std::uint16_t crc16(const std::uint8_t* data, std::size_t count);

} // namespace mirelo::link
