// The devices that run scripts: a table of EAN numbers of the maker's device
// family, all under the maker's company prefix.
#pragma once
#include <array>
#include <cstdint>

namespace zide {

struct TEanNumber {
    uint32_t high;
    uint32_t low;
};

// The company prefix, the high word of every script-capable device's EAN.
constexpr uint32_t kZelmarEanHigh = 0x00059321u;
extern const std::array<uint32_t, 26> kScriptCapableEanLow;

bool IsScriptCapableDevice(uint32_t eanHigh, uint32_t eanLow);

} // namespace zide
