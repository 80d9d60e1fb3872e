#include <array>

#include "ScCrypto.h"

namespace {

// Table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes are folded in with eight lookups (slicing by eight).
constexpr std::array<std::array<uint32_t, 256>, 8> makeTables() {
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (size_t k = 1; k < 8; ++k) {
        for (size_t n = 0; n < 256; ++n) {
            uint32_t c = tables[k - 1][n];
            tables[k][n] = (c >> 8) ^ tables[0][c & 0xFF];
        }
    }
    return tables;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kTables = makeTables();

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

uint32_t crc32Init() {
    return 0xFFFFFFFFu;
}

uint32_t crc32Update(uint32_t state, const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    const auto& t = kTables;
    for (; length >= 8; p += 8, length -= 8) {
        uint32_t lo = state ^ le32(p);
        uint32_t hi = le32(p + 4);
        state = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^
                t[4][lo >> 24] ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^
                t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (size_t n = 0; n < length; ++n)
        state = (state >> 8) ^ t[0][(state ^ p[n]) & 0xFF];
    return state;
}

uint32_t crc32Final(uint32_t state) {
    return ~state;
}
