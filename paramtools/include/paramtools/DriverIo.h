// What both parameter-memory protocols share: opening a device path without
// sharing, the card and transceiver information requests, little-endian
// fields of the request records, and the settings the tools share with the
// drivers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "zplat/device.h"

namespace paramtools {

using zplat::DeviceHandle;
using zplat::kInvalidDevice;

constexpr uint32_t kIoctlCardInfo = 0x8000209Cu;
constexpr uint32_t kIoctlTransceiverInfo = 0x80002810u;
constexpr uint32_t kCardInfoBytes = 376;
constexpr uint32_t kTransceiverInfoBytes = 128;

// CardInfo offsets read by the tools.
constexpr size_t kCardHwType = 64;
constexpr size_t kCardChannels = 68;
constexpr size_t kCardFirmwareMajor = 84;
constexpr size_t kCardFirmwareMinor = 88;
constexpr size_t kCardFirmwareBuild = 92;
constexpr size_t kCardHwVersion = 96;
constexpr size_t kCardSerial = 116;
// TransceiverInfo offsets.
constexpr size_t kTransceiverEanLow = 0;
constexpr size_t kTransceiverEanHigh = 4;
constexpr size_t kTransceiverManufactured = 76;

// Opens a device path for reading and writing without sharing (OPEN_EXISTING).
DeviceHandle openDeviceExclusive(const std::string& path);
bool validHandle(DeviceHandle handle);

// One synchronous request with the same buffer as input and output.
bool deviceRequest(DeviceHandle handle, uint32_t code, uint8_t* buffer, uint32_t size,
                   uint32_t* returned = nullptr);

using CardInfo = std::array<uint8_t, kCardInfoBytes>;
using TransceiverInfo = std::array<uint8_t, kTransceiverInfoBytes>;
// The information requests (zero-filled buffers); true when the request
// succeeded and answered bytes.
bool getCardInfo(DeviceHandle handle, CardInfo& info);
bool getTransceiverInfo(DeviceHandle handle, TransceiverInfo& info);

inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Settings shared with the drivers. Each is an environment variable that,
// when set, replaces the value the tool ships with.

// The 6-character password of the channel-name user (OEM user 199) that a
// tool sends; taken from variable, else defaultPassword. Longer texts are
// cut to 6 characters, shorter ones padded with zeros.
std::string channelNamePassword(const char* variable, std::string_view defaultPassword);
constexpr const char* kKrovelAPasswordVariable = "ZELMAR_KROVEL_A_NAME_PASSWORD";
constexpr const char* kKrovelBPasswordVariable = "ZELMAR_KROVEL_B_NAME_PASSWORD";
constexpr const char* kZcanfParamPasswordVariable = "ZELMAR_ZCANF_PARAM_NAME_PASSWORD";

// The three guard words of the flash-programming commands, from
// ZELMAR_FLASH_GUARD_WORDS ("FIRST SECOND THIRD", hexadecimal with or
// without 0x, separated by blanks or commas) when it holds three words.
struct GuardWords {
    uint32_t first = 0, second = 0, third = 0;
};
GuardWords flashGuardWords();
constexpr const char* kGuardWordsVariable = "ZELMAR_FLASH_GUARD_WORDS";

} // namespace paramtools
