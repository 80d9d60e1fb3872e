// Little-endian words as the image and the container store them.
#pragma once
#include <cstdint>
#include <string>

inline void putLe32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

inline void appendLe32(std::string& out, uint32_t value) {
    uint8_t b[4];
    putLe32(b, value);
    out.append(reinterpret_cast<const char*>(b), 4);
}
