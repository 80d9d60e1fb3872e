#include <array>

#include "ScCrypto.h"

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

} // namespace

uint32_t crc32Init() {
    return 0xFFFFFFFFu;
}

uint32_t crc32Update(uint32_t state, const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t n = 0; n < length; ++n)
        state = (state >> 8) ^ kTable[(state ^ p[n]) & 0xFF];
    return state;
}

uint32_t crc32Final(uint32_t state) {
    return ~state;
}
