// Little-endian 32-bit words in the request and event records the simulated
// drivers read and write.
#pragma once
#include <cstdint>

namespace zsim {

inline uint32_t word(const uint8_t* p, uint32_t offset) {
    return uint32_t(p[offset]) | uint32_t(p[offset + 1]) << 8 | uint32_t(p[offset + 2]) << 16 |
           uint32_t(p[offset + 3]) << 24;
}

inline void putWord(uint8_t* p, uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace zsim
