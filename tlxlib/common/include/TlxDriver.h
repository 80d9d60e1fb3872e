// The logger's driver requests: I/O control codes and request records, byte
// for byte as the driver lays them out (little-endian), and the judgement of
// a logger command's reply.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tlx {

constexpr uint32_t kIoctlTlxCommandGet = 0x80022428;
constexpr uint32_t kIoctlTlxCommandSet = 0x8002242C;
constexpr uint32_t kIoctlTlxSector = 0x80022430;
constexpr uint32_t ZCANY_IOCTL_TLX_CONFIG_MODE = 0x80022434;
constexpr uint32_t kIoctlTlxMultiRead = 0x80022438;
constexpr uint32_t kIoctlGetCardInfo = 0x8000209C;
constexpr uint32_t kIoctlGetTransceiverInfo = 0x80002810;
constexpr uint32_t kIoctlLed = 0x80002860;

// Sub-commands of TlxCommand.
enum TlxSubCommand : uint32_t {
    TLX_SUBCMD_FS_INFO = 1,
    TLX_SUBCMD_GET_DISK_INFO_A = 2,
    TLX_SUBCMD_GET_DISK_INFO_B = 3,
    FORMAT_DISK = 10,
    CLEAR_DATA = 12,
    TLX_SUBCMD_STATUS = 13,
    TLX_SUBCMD_CLOCK_READ = 14,
    TLX_SUBCMD_CLOCK_SET = 15,
    TLX_SUBCMD_AREA_INFO = 16,
};

// Sub-commands of TlxSectorRequest and TlxMultiReadRequest.
enum TlxSectorCommand : uint32_t {
    TLX_SECTOR_READ_PHYSICAL = 4,
    TLX_SECTOR_WRITE_PHYSICAL = 5,
    TLX_SECTOR_ERASE_PHYSICAL = 6,
    TLX_SECTOR_READ_LOGICAL = 7,
    TLX_SECTOR_WRITE_LOGICAL = 8,
    TLX_SECTOR_ERASE_LOGICAL = 9,
    TLX_SECTOR_READ_MULTIPLE = 18,
};

constexpr uint32_t kCommandFailedReply = 3;
constexpr uint32_t kConfigModeOn = 16;
constexpr uint32_t kMultiReadMaxSectors = 16;

struct TlxCommand {
    uint32_t subCommand;
    uint32_t reply; // 3: the command failed
    uint32_t dioStatus;
    uint32_t lioStatus;
    uint32_t length;
    uint32_t timeout; // ms, 0: the driver's default
    uint8_t payload[1000];
};

struct TlxSectorRequest {
    uint32_t subCommand;
    uint32_t sector;
    uint32_t count;
    uint8_t data[512];
    uint32_t zero0;
    int32_t status; // below 3: success
    uint32_t zero1;
};

struct TlxMultiReadRequest {
    uint32_t subCommand;
    uint32_t firstSector;
    uint32_t count;
    uint32_t zero0;
    int32_t status; // above 2: error
    uint32_t zero1;
    uint8_t data[kMultiReadMaxSectors * 512];
};

struct TlxConfigModeRequest {
    uint32_t mode;
    uint8_t zero[40];
};

struct TlxLedRequest {
    uint32_t state;
    uint32_t durationMs;
};

struct CardInfo {
    char deviceName[32];
    char cardName[32];
    uint32_t hwType;
    uint32_t channelCount;
    uint32_t driverMajor;
    uint32_t driverMinor;
    uint32_t driverBuild;
    uint32_t firmwareMajor;
    uint32_t firmwareMinor;
    uint32_t firmwareBuild;
    uint32_t hwVersionFirst;
    uint32_t hwVersionSecond;
    uint32_t cardWord;
    uint32_t unused108;
    uint32_t cardNumber;
    uint32_t serialNumber;
    uint32_t cardFlags;
    uint8_t unused124[64];
    uint32_t softwareItem4First;
    uint32_t softwareItem4Second;
    uint32_t unused196;
    uint32_t cardExtra;
    uint8_t unused204[172];
};

struct TransceiverInfo {
    uint32_t eanLow;
    uint32_t eanHigh;
    uint32_t unused8[2];
    uint32_t transferClass; // 2: the logger serves multi-sector reads
    uint32_t identityValid;
    uint32_t identity24[5];
    char identityText[32];
    uint32_t manufacturingTime;
    uint32_t identity80[2];
    uint8_t unused88[40];
};

static_assert(sizeof(TlxCommand) == 1024);
static_assert(sizeof(TlxSectorRequest) == 536 && offsetof(TlxSectorRequest, status) == 528);
static_assert(sizeof(TlxMultiReadRequest) == 8216 && offsetof(TlxMultiReadRequest, data) == 24);
static_assert(sizeof(TlxConfigModeRequest) == 44);
static_assert(sizeof(TlxLedRequest) == 8);
static_assert(sizeof(CardInfo) == 376 && offsetof(CardInfo, serialNumber) == 116 &&
              offsetof(CardInfo, softwareItem4First) == 188 &&
              offsetof(CardInfo, cardExtra) == 200);
static_assert(sizeof(TransceiverInfo) == 128 && offsetof(TransceiverInfo, transferClass) == 16 &&
              offsetof(TransceiverInfo, identityText) == 44 &&
              offsetof(TransceiverInfo, manufacturingTime) == 76);

// Little-endian fields inside payloads and sectors.
inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t le64(const uint8_t* p) {
    return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}
inline void putLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putLe64(uint8_t* p, uint64_t v) {
    putLe32(p, static_cast<uint32_t>(v));
    putLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// A successful request's reply: 0, or the API status of its failure.
int32_t checkCommandReply(const TlxCommand& command);

} // namespace tlx
