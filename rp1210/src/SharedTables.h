// The tables every process that loads the library shares: devices from the
// INI file, the 32 client slots and the status of each channel. The layout is
// fixed (7052 bytes, zero when the first process maps it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChannelLibrary.h"
#include "IniFile.h"

namespace rp {

constexpr int kMaxDevices = 200;
constexpr int kMaxClients = 32;
constexpr int kMaxChannels = 32;
constexpr int kStatusBytes = 18;

struct rpDevice {
    int16_t id; // -1 ends the list
    uint8_t reserved[2];
    int32_t channel; // -1 when no channel matched
    uint32_t protocolMask;
    uint32_t baudGiven;
    uint32_t baud; // kbit/s, 0 when not given
};

struct rpClient {
    uint8_t inUse;
    uint8_t reserved;
    int16_t device;
    int32_t channel;
    int32_t kind; // 1 CAN, 2 J1939
};

struct rpChanStatus {
    uint8_t exists;
    uint8_t reserved[3];
    int32_t userCount;
    uint8_t btr0;
    uint8_t btr1;
    uint8_t blocked;
    uint8_t reserved2;
    uint32_t openProtocol;
    // 0 hardware class; 1 and 7 open connections; 6 bit 0 on the bus.
    uint8_t status[kStatusBytes];
    uint8_t reserved3[2];
};

struct SharedTables {
    int32_t dllProcCount;
    int32_t libraryInitialized;
    char msgStringId[52];
    uint32_t msgNotifyId;
    char errStringId[52];
    uint32_t errNotifyId;
    uint32_t timestampWeight;
    uint32_t reserved;
    rpDevice deviceIds[kMaxDevices];
    rpClient clients[kMaxClients];
    rpChanStatus channels[kMaxChannels];
    uint8_t reserved2[1388];
};

static_assert(sizeof(rpDevice) == 20 && sizeof(rpClient) == 12 && sizeof(rpChanStatus) == 36);
static_assert(offsetof(SharedTables, msgNotifyId) == 0x3C);
static_assert(offsetof(SharedTables, errStringId) == 0x40);
static_assert(offsetof(SharedTables, timestampWeight) == 0x78);
static_assert(offsetof(SharedTables, deviceIds) == 0x80);
static_assert(offsetof(SharedTables, clients) == 0x1020);
static_assert(offsetof(SharedTables, channels) == 0x11A0);
static_assert(sizeof(SharedTables) == 0x1B8C);

// Device information of one [DeviceInformation<id>] section.
struct DeviceInfo {
    uint32_t hardwareType = 0;
    int32_t channelOnCard = 0; // Chan=
    bool serialGiven = false;
    uint64_t serial = 0;
    bool baudGiven = false;
    uint32_t baud = 0;
};

// Index of the device in the table, or -1.
int rpFindDevice(const SharedTables& t, int16_t id);
// Index of the first free client slot, or -1.
int rpFindFreeClient(const SharedTables& t);
// Hardware class of a channel library hardware type (status byte 0).
uint8_t rpHwTypeClass(uint32_t hardwareType);
// Hardware type of a DeviceName value; 0 for an unknown name.
uint32_t rpDeviceNameType(std::string_view deviceName);

// Reads one device's section; false when the information is not valid.
bool rpReadDeviceInfo(const IniFile& ini, uint32_t id, DeviceInfo* info);
// OR of the protocol bits whose [ProtocolInformation<p>] lists the device.
uint32_t rpProtocolMask(const IniFile& ini, uint32_t id, const std::vector<int32_t>& protocols);
// The first channel of the channel library that is the device, or -1.
int32_t rpFindZelmarChanNum(ChannelLibrary& lib, const DeviceInfo& info);
// Builds the device table from the INI file; false when it is unusable.
bool rpSetupChannelTable(SharedTables& t, const IniFile& ini, ChannelLibrary& lib);
// The first loader's set-up: clears the client and channel tables, builds the
// device table and registers the notification messages.
void rpDllInit(SharedTables& t, const std::string& iniPath, ChannelLibrary& lib);
void rpDumpSharedTables(const SharedTables& t);

// A number list of the INI file: items split at commas, trimmed, empty ones
// skipped; the list is dropped whole (nullopt) when an item has 26 characters
// or more.
std::optional<std::vector<int32_t>> rpNumberList(std::string_view text);

} // namespace rp
