// The records of the ncd* port/channel API: the 22-byte event record (also the
// unit the channel devices read and write and the slot of the driver-mapped
// receive ring), bit timing, acceptance filter, driver configuration, channel
// configuration and status, port information. Packed and little-endian, as
// the applications and the kernel driver lay them out.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ncd {

using VcanStatus = uint16_t;

// Status codes of the ncd* API.
constexpr VcanStatus VSUCCESS = 0;
constexpr VcanStatus VPENDING = 1;
constexpr VcanStatus VERR_QUEUE_IS_EMPTY = 10;
constexpr VcanStatus VERR_QUEUE_IS_FULL = 11;
constexpr VcanStatus VERR_TX_NOT_POSSIBLE = 12;
constexpr VcanStatus VERR_WRONG_PARAMETER = 101;
constexpr VcanStatus VERR_TWICE_REGISTER = 110;
constexpr VcanStatus VERR_INVALID_CHAN_INDEX = 111;
constexpr VcanStatus VERR_INVALID_ACCESS = 112;
constexpr VcanStatus VERR_PORT_IS_OFFLINE = 113;
constexpr VcanStatus VERR_CHAN_IS_ONLINE = 116;
constexpr VcanStatus VERR_NOT_IMPLEMENTED = 117;
constexpr VcanStatus VERR_INVALID_PORT = 118;
constexpr VcanStatus VERR_HW_NOT_READY = 120;
constexpr VcanStatus VERR_CMD_TIMEOUT = 121;
constexpr VcanStatus VERR_HW_NOT_PRESENT = 129;
constexpr VcanStatus VERR_NOTIFY_ALREADY_ACTIVE = 131;
constexpr VcanStatus VERR_CANNOT_OPEN_DRIVER = 201;
constexpr VcanStatus VERROR = 255;

// Event tags.
enum : uint8_t {
    V_RECEIVE_MSG = 1,
    V_STATISTIC_STD = 2,
    V_STATISTIC_EXT = 3,
    V_CHIP_STATE = 4,
    V_TIMER = 8,
    V_TRANSMIT_MSG = 10,
};

// Message flags.
enum : uint8_t {
    MSGFLAG_ERROR_FRAME = 0x01,
    MSGFLAG_OVERRUN = 0x02,
    MSGFLAG_NERR = 0x04,
    MSGFLAG_WAKEUP = 0x08,
    MSGFLAG_REMOTE_FRAME = 0x10,
    MSGFLAG_TX = 0x40,
    MSGFLAG_TXRQ = 0x80,
};

// Bus-status bits of a CHIP_STATE event.
enum : uint8_t {
    CHIPSTAT_BUSOFF = 0x01,
    CHIPSTAT_ERROR_PASSIVE = 0x02,
    CHIPSTAT_ERROR_WARNING = 0x04,
    CHIPSTAT_ERROR_ACTIVE = 0x08,
};

constexpr uint32_t kExtendedId = 0x80000000u;

#pragma pack(push, 1)

struct NcdMsgData {
    uint32_t id;
    uint8_t flags;
    uint8_t dlc;
    uint8_t data[8];
};

struct NcdStatisticStd {
    uint32_t stdData;
    uint32_t stdRem;
    uint32_t err;
    uint16_t load;
};

struct NcdStatisticExt {
    uint32_t extData;
    uint32_t extRem;
    uint32_t ovr;
    uint16_t unused;
};

struct NcdChipState {
    uint8_t busStatus;
    uint8_t txErrCnt;
    uint8_t rxErrCnt;
    uint8_t unused[11];
};

struct NcdEvent {
    uint8_t tag;
    uint8_t chanIndex;
    uint8_t transId;
    uint8_t portHandle;
    uint32_t timeStamp;
    union {
        NcdMsgData msg;
        NcdStatisticStd statistic;
        NcdStatisticExt statisticExt;
        NcdChipState chipState;
        uint8_t raw[14];
    } tagData;
};

struct NcdChipParams {
    uint32_t bitRate;
    uint8_t sjw;
    uint8_t tseg1;
    uint8_t tseg2;
    uint8_t sam;
};

struct NcdAcceptance {
    uint32_t code;
    uint32_t mask;
};

struct NcdChannelConfig {
    char name[32];
    uint8_t hwType;
    uint8_t hwIndex;
    uint8_t hwChannel;
    uint8_t transceiverType;
    uint8_t channelIndex;
    uint32_t channelMask;
    uint8_t infoFlag;
    NcdChipParams chipParams;
    uint8_t reserved[2];
};

// The header of the driver configuration; channelCount NcdChannelConfig
// entries follow it directly.
struct NcdDriverConfig {
    char driverName[32];
    uint16_t driverVersion;
    uint32_t reserved;
    uint8_t channelCount;
    NcdChannelConfig channel[1];
};

struct NcdChannelStatus {
    uint32_t size;
    char name[32];
    uint8_t hwType;
    uint8_t hwIndex;
    uint8_t hwChannel;
    uint8_t transceiverType;
    uint8_t channelIndex;
    uint32_t reserved1[4];
    uint8_t infoFlag;
    NcdChipParams chipParams;
    uint8_t reservedByte;
    uint8_t modeFlags;
    uint32_t firmwareVersion;
    uint32_t hwVersion;
    uint32_t serialNumber;
    uint32_t reserved2;
    uint32_t cardWord;
    uint32_t reserved3;
    uint32_t statusFlags;
    uint32_t cardFlags;
};

// Caller-sized: size gives the record's length in bytes.
struct NcdPortInfo {
    uint32_t size;
};

#pragma pack(pop)

constexpr size_t kNcdDriverConfigHeaderSize = 39;
constexpr size_t kNcdChannelConfigSize = 52;
// What a caller reserves per channel when it sizes a driver configuration
// buffer: a whole header and one entry.
constexpr size_t kNcdDriverConfigPerChannel = 91;

static_assert(sizeof(NcdEvent) == 22);
static_assert(offsetof(NcdEvent, tagData) == 8);
static_assert(offsetof(NcdEvent, tagData.msg.flags) == 12);
static_assert(offsetof(NcdEvent, tagData.msg.data) == 14);
static_assert(offsetof(NcdEvent, tagData.statistic.load) == 20);
static_assert(sizeof(NcdChipParams) == 8);
static_assert(sizeof(NcdAcceptance) == 8);
static_assert(sizeof(NcdChannelConfig) == kNcdChannelConfigSize);
static_assert(offsetof(NcdChannelConfig, channelMask) == 37);
static_assert(offsetof(NcdChannelConfig, chipParams) == 42);
static_assert(offsetof(NcdDriverConfig, channelCount) == 38);
static_assert(offsetof(NcdDriverConfig, channel) == kNcdDriverConfigHeaderSize);
static_assert(sizeof(NcdChannelStatus) == 100);
static_assert(offsetof(NcdChannelStatus, infoFlag) == 57);
static_assert(offsetof(NcdChannelStatus, chipParams) == 58);
static_assert(offsetof(NcdChannelStatus, modeFlags) == 67);
static_assert(offsetof(NcdChannelStatus, firmwareVersion) == 68);
static_assert(offsetof(NcdChannelStatus, cardWord) == 84);
static_assert(offsetof(NcdChannelStatus, statusFlags) == 92);
static_assert(offsetof(NcdChannelStatus, cardFlags) == 96);

} // namespace ncd
