// Records and constants of the tlx* API that host applications see: the
// handle, the device types and the caller-owned records the exports fill.
// Every record has the exact byte layout the API fixes (little-endian, no
// padding), whatever the compiler's alignment rules.
#pragma once
#include <cstddef>
#include <cstdint>

// Opaque handle of an open logger context.
typedef void* TlxHandle;

enum TlxDeviceType : int32_t {
    tlx_VEXA = 6,  // older-generation logger through its driver
    tlx_VDISK = 7, // older-generation file set
    tlx_TLX5 = 8,  // newer-generation logger through its driver
    tlx_DISK5 = 9, // newer-generation file set
};

#pragma pack(push, 1)

// Reply of the file-system information request, the four 16-bit words widened.
struct TlxFilesystemInfo {
    uint32_t word0;
    uint32_t fat_type; // 0: no file system
    uint32_t word2;
    uint32_t word3;
    uint32_t word4;
    uint32_t word5;
    uint32_t word6;
};

struct TlxFileSystemUsage {
    uint32_t magic;       // 10000
    uint32_t fileCount;   // ZTF files of the volume
    uint32_t capacity;    // data sectors of the track
    uint32_t usedSectors; // data sectors in use
    uint8_t reserved[120];
};

struct TlxDiskInfo {
    uint32_t disk_type;
    uint32_t version;
    uint32_t data_size;
    uint32_t read_time;
    uint32_t wr_factor;
    uint32_t read_blk_size;
    uint32_t wr_blk_size;
    uint32_t trans_speed;
    uint32_t file_format;
    uint32_t erase_value;
    uint32_t serial_number;
    uint32_t date_code;
    uint32_t m_id;
    uint8_t oem_id[4];
    char product_name[10];
    uint8_t product_revision;
};

struct TlxHardwareInfo {
    uint32_t stateFlags;   // 0x1 disk status set, 0x2 state flag set
    uint32_t featureFlags; // bits 0x1..0x20 of the logger's feature word
    int32_t temperature;   // degrees Celsius, -273 without a sensor
    uint32_t hardwareWord;
    uint8_t reserved[64];
};

enum TlxLogEventKind : uint32_t {
    TLX_EVENT_CLOCK = 1,
    TLX_EVENT_CAN = 2,
    TLX_EVENT_TRIGGER = 3,
    TLX_EVENT_VERSION = 4,
};

struct TlxLogEventClock {
    uint32_t kind;
    uint32_t unixSeconds;
    uint64_t timeNs;
};

struct TlxLogEventCan {
    uint32_t kind;
    uint32_t id; // low 29 bits of the identifier
    uint64_t timeNs;
    uint32_t channel;
    uint32_t dlc;
    uint32_t flags;
    uint8_t data[64];
};

struct TlxLogEventTrigger {
    uint32_t kind;
    uint32_t triggerWord;
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
    uint64_t timeNs;
};

struct TlxLogEventVersion {
    uint32_t kind;
    uint32_t lioMajor;
    uint32_t lioMinor;
    uint32_t firmwareMajor;
    uint32_t firmwareMinor;
    uint32_t firmwareBuild;
    uint32_t serial;
    uint32_t ean1;
    uint32_t ean2;
};

union TlxLogEvent {
    uint32_t kind;
    TlxLogEventClock clock;
    TlxLogEventCan can;
    TlxLogEventTrigger trigger;
    TlxLogEventVersion version;
};

#pragma pack(pop)

static_assert(sizeof(TlxFilesystemInfo) == 28);
static_assert(sizeof(TlxFileSystemUsage) == 136);
static_assert(sizeof(TlxDiskInfo) == 67);
static_assert(sizeof(TlxHardwareInfo) == 80);
static_assert(sizeof(TlxLogEvent) == 92);
static_assert(offsetof(TlxLogEventCan, data) == 28);
static_assert(offsetof(TlxLogEventTrigger, timeNs) == 20);
