#include "paramtools/DriverIo.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "zplat/env.h"

namespace paramtools {

namespace {

// The guard words the tools ship with.
constexpr GuardWords kDefaultGuardWords = {0x3C5A7E91u, 0xA55AC33Cu, 0x0F1E2D4Bu};

} // namespace

DeviceHandle openDeviceExclusive(const std::string& path) {
    return zplat::openDevice(path, zplat::kDeviceRead | zplat::kDeviceWrite, 0);
}

bool validHandle(DeviceHandle handle) {
    return handle != 0 && handle != kInvalidDevice;
}

bool deviceRequest(DeviceHandle handle, uint32_t code, uint8_t* buffer, uint32_t size,
                   uint32_t* returned) {
    uint32_t n = 0;
    bool ok = zplat::deviceIoControl(handle, code, buffer, size, buffer, size, &n);
    if (returned)
        *returned = n;
    return ok;
}

bool getCardInfo(DeviceHandle handle, CardInfo& info) {
    info.fill(0);
    uint32_t n = 0;
    return validHandle(handle) &&
           deviceRequest(handle, kIoctlCardInfo, info.data(), kCardInfoBytes, &n) && n > 0;
}

bool getTransceiverInfo(DeviceHandle handle, TransceiverInfo& info) {
    info.fill(0);
    uint32_t n = 0;
    return validHandle(handle) &&
           deviceRequest(handle, kIoctlTransceiverInfo, info.data(), kTransceiverInfoBytes, &n) &&
           n > 0;
}

std::string channelNamePassword(const char* variable, std::string_view defaultPassword) {
    std::string password(defaultPassword);
    if (auto value = zplat::getEnv(variable); value && !value->empty())
        password = *value;
    password.resize(6, '\0');
    return password;
}

GuardWords flashGuardWords() {
    auto value = zplat::getEnv(kGuardWordsVariable);
    if (!value)
        return kDefaultGuardWords;
    std::vector<uint32_t> words;
    std::string_view s = *value;
    while (!s.empty()) {
        size_t skip = s.find_first_not_of(" \t,");
        if (skip == std::string_view::npos)
            break;
        s.remove_prefix(skip);
        size_t n = s.find_first_of(" \t,");
        std::string_view word = s.substr(0, n);
        s.remove_prefix(word.size());
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
            word.remove_prefix(2);
        uint32_t v = 0;
        auto r = std::from_chars(word.data(), word.data() + word.size(), v, 16);
        if (r.ec != std::errc() || r.ptr != word.data() + word.size())
            return kDefaultGuardWords;
        words.push_back(v);
    }
    if (words.size() != 3)
        return kDefaultGuardWords;
    return {words[0], words[1], words[2]};
}

} // namespace paramtools
