#pragma once
// Stored data are little-endian whatever the machine: these read and write the byte order of the formats.
#include <cstdint>

namespace tarn {

inline uint16_t loadLE16(const uint8_t *b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

inline uint32_t loadLE32(const uint8_t *b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

inline void storeLE32(uint8_t *b, uint32_t value) {
    b[0] = static_cast<uint8_t>(value);
    b[1] = static_cast<uint8_t>(value >> 8);
    b[2] = static_cast<uint8_t>(value >> 16);
    b[3] = static_cast<uint8_t>(value >> 24);
}

} // namespace tarn
