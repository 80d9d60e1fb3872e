// Byte helpers shared by the message-buffer classes.
#pragma once
#include <cstdint>

namespace rp {

inline void putBE32(unsigned char* out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

inline uint32_t getBE32(const unsigned char* in) {
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
}

// Header byte bits of the records.
constexpr unsigned char kRecLengthMask = 0x0F;
constexpr unsigned char kRecExtended = 0x40; // CAN: 29-bit identifier; J1939: a J1939 record
constexpr unsigned char kRecLong = 0x20;     // J1939: a 2-byte length follows
constexpr unsigned char kRecEcho = 0x80;

} // namespace rp
