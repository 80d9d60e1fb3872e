// The hardware description of the simulated machine: its devices (cards) with
// their identity, channels and the virtual buses those sit on, and the bus
// peers (simulated devices that answer frames). Kept as an INI-style text file
// in the state folder, made from an embedded default on first use.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zsim/api.h"

namespace zsim {

constexpr size_t kMaxBuses = 8;
constexpr size_t kMaxDevices = 16;
constexpr size_t kMaxChannelsPerDevice = 8;
constexpr size_t kMaxPeers = 16;
constexpr uint32_t kMaxScriptSlots = 4;

struct ChannelDesc {
    uint32_t bus = 0;
    std::string name;     // channel data item 13; made from the device when empty
    std::string userName; // channel data item 39 until the device's state names one
    uint32_t transceiverType = 0;
};

struct DeviceDesc {
    std::string name;     // the device's name in the state folder and in zsim commands
    std::string driver;   // kernel driver name ("zcany"); empty: no device paths
    uint32_t card = 0;    // card number in device paths
    std::string product;  // card information text at 0, channel data item 26
    std::string cardText; // card information text at 32
    uint32_t hwType = 0;  // channel data item 4, card information at 64
    std::vector<ChannelDesc> channels;
    bool canFd = false;
    uint32_t maxBitRate = 1000000;
    uint32_t scriptSlots = 0;
    uint32_t scriptBytes = 131072; // largest container a slot takes
    uint32_t ioPorts = 0;
    bool hasModes = false;       // zmDeviceSetMode / zmDeviceGetMode
    uint64_t fileStoreBytes = 0; // device files; 0: the device keeps none
    bool logger = false;
    uint64_t volumeBytes = 0; // loggers: size of the volume image
    uint32_t paramBytes = 0;  // parameter memory
    uint32_t serial = 0;
    uint32_t eanHigh = 0, eanLow = 0;
    uint32_t firmware[3] = {0, 0, 0}; // major, minor, build
    uint32_t hwVersion[2] = {0, 0};
    uint32_t manufactured = 0;  // unix seconds
    uint32_t transferClass = 0; // transceiver information at 16
    std::string identityText;   // transceiver information at 44
    // Further words of the two information records, by byte offset.
    std::map<uint32_t, uint32_t> cardInfoWords;
    std::map<uint32_t, uint32_t> transceiverWords;
};

struct PeerDesc {
    std::string name;
    std::string type; // a registered peer type (peer.h)
    uint32_t bus = 0;
    uint32_t bitRate = 0; // 0: answers at any bit rate
    std::map<std::string, std::string> params;
};

struct ZSIM_API Hardware {
    uint32_t driverVersion[3] = {0, 0, 0}; // card information at 72, 76, 80
    bool legacyDevice = false;             // "\\.\V_CAN" exists
    std::vector<DeviceDesc> devices;
    std::vector<PeerDesc> peers;

    const DeviceDesc* findDevice(std::string_view name) const;
    int deviceIndex(std::string_view name) const; // -1 when there is none
    uint32_t busCount() const;
};

// Parses the text; nullopt with a message naming the line on error.
ZSIM_API std::optional<Hardware> parseHardware(std::string_view text, std::string* error);
ZSIM_API std::string formatHardware(const Hardware& hardware);
// The embedded default: two script-capable 2-channel interfaces (one CAN FD),
// a logger and a virtual 2-channel device, channel a of each on bus 0 and
// channel b on bus 1; then three 1-channel interfaces on bus 0 for the
// parameter tools (zcanyr0, and zcanl0 and zcanlr0 with flash parameters).
ZSIM_API const char* defaultHardwareText();

// EAN texts ("59-32100-00101-6", dashes optional) to and from the two words
// the devices report (the last eight digits in the low word, the first five in
// the high word, one decimal digit per four bits).
ZSIM_API bool parseEan(std::string_view text, uint32_t* high, uint32_t* low);
ZSIM_API std::string formatEan(uint32_t high, uint32_t low);

// The channel's name (item 13) as the device reports it.
ZSIM_API std::string channelName(const DeviceDesc& device, size_t channel);

} // namespace zsim
