// Raw log records of the older generation for test volumes: 48-bit tick
// stamps stored as a u32 low part and a u16 high part.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "TlxDriver.h"

namespace tlxtest {

inline void putTicks48(uint8_t* p, uint64_t ticks) {
    tlx::putLe32(p, static_cast<uint32_t>(ticks));
    tlx::putLe16(p + 4, static_cast<uint16_t>(ticks >> 32));
}

// Kind 106, 24 bytes; bit 31 of the identifier marks an extended one.
inline std::vector<uint8_t> classicCan(uint8_t channel, uint32_t id, uint64_t ticks,
                                       std::array<uint8_t, 8> data = {}, uint8_t dlc = 8,
                                       uint8_t flags = 0) {
    std::vector<uint8_t> r(24, 0);
    r[0] = 24;
    r[1] = 106;
    r[2] = channel;
    r[3] = flags;
    putTicks48(r.data() + 4, ticks);
    r[10] = dlc;
    tlx::putLe32(r.data() + 12, id);
    for (size_t i = 0; i < 8; ++i)
        r[16 + i] = data[i];
    return r;
}

// Kind 107, 20 bytes.
inline std::vector<uint8_t> classicTrigger(uint8_t word, uint64_t ticks, uint16_t word4 = 0,
                                           uint32_t word12 = 0, uint32_t word16 = 0) {
    std::vector<uint8_t> r(20, 0);
    r[0] = 20;
    r[1] = 107;
    r[2] = word;
    tlx::putLe16(r.data() + 4, word4);
    putTicks48(r.data() + 6, ticks);
    tlx::putLe32(r.data() + 12, word12);
    tlx::putLe32(r.data() + 16, word16);
    return r;
}

// A record of another kind, of the given length, zero apart from its head.
inline std::vector<uint8_t> otherRecord(uint8_t kind, uint8_t length) {
    std::vector<uint8_t> r(length, 0);
    r[0] = length;
    r[1] = kind;
    return r;
}

} // namespace tlxtest
