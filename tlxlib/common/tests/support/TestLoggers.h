// The simulated machine of the logger libraries' tests: a logger of each
// generation on the zcany driver, and no device at card 0.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace tlxtest {

// Firmware 4.x: volumes of version 3; it serves multi-sector reads.
constexpr int32_t kOlderLoggerCard = 1;
constexpr uint32_t kOlderLoggerSerial = 30561;
// Firmware 3.x: volumes of version 5.0; sector by sector.
constexpr int32_t kNewerLoggerCard = 2;
constexpr uint32_t kNewerLoggerSerial = 40117;

// The logger's data sectors (the image is 1 MiB, of which the configuration
// and the database area take 128 sectors each).
constexpr uint32_t kLoggerVolumeSectors = 2048 - 2 * 128;

// A file of a simulated device's state folder ("older", "newer").
inline std::string simDeviceFile(const std::string& device, const std::string& file) {
    const std::string machine = zplat::getEnv("ZELMAR_SIM_DIR").value_or("");
    return zplat::joinPath(zplat::joinPath(zplat::joinPath(machine, "devices"), device), file);
}

// What a simulated logger says of its configuration mode: the mode word and
// how many mode requests it has had ({0, 0} before the first).
inline std::pair<uint32_t, uint32_t> loggerConfigMode(const std::string& device) {
    std::string text;
    unsigned mode = 0, requests = 0;
    if (zplat::readFile(simDeviceFile(device, "logger.txt"), text))
        std::sscanf(text.c_str(), "config_mode = %u\nconfig_requests = %u", &mode, &requests);
    return {mode, requests};
}

inline const char* testHardware() {
    return R"([machine]
driver_version = 5.41.311

[device older]
driver = zcany
card = 1
product = Zelmar Tallix Logger
card_text = TALLIX L2
hw_type = 42
channels = 2
channel.a.bus = 0
channel.b.bus = 1
logger = yes
volume_bytes = 1048576
serial = 30561
ean = 59-32100-00330-6
firmware = 4.5.31
hw_version = 3.0
manufactured = 1659312000
transfer_class = 2
identity_text = TALLIX L2

[device newer]
driver = zcany
card = 2
product = Zelmar Tallix Logger
card_text = TALLIX L5
hw_type = 43
channels = 2
channel.a.bus = 0
channel.b.bus = 1
logger = yes
volume_bytes = 1048576
serial = 40117
ean = 59-32100-00447-1
firmware = 3.2.7
hw_version = 5.1
manufactured = 1690848000
transfer_class = 0
identity_text = TALLIX L5
)";
}

} // namespace tlxtest
