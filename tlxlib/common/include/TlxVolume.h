// The volume of an open logger context, over either connection: a logger
// through its driver (sectors in driver requests) or a ZTF file set. Holds the
// process-wide volume state of a logger library: the file-set module, the
// shared sector buffer, the logger's multi-sector read cache, the track table
// and the trigger list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "LioFileSet.h"
#include "TlxDriver.h"
#include "TlxOs.h"
#include "TlxTypes.h"
#include "TriggerList.h"

namespace tlx {

// What distinguishes the generations in the shared volume code.
struct VolumeGeneration {
    int32_t loggerType;  // device type of a logger through its driver
    int32_t fileSetType; // device type of a file set
    // True: the volume data block's version is a plain number (4 = several
    // tracks); false: packed major x 256 + minor (major 4 = several tracks).
    bool plainVersionWord;
};

// The part of a logger context that the shared code reads and writes.
struct TlxContextCore {
    int32_t deviceType = 0;
    OsHandle device = kInvalidHandle;
    std::string path; // file-set path given to tlxOpenDiskFile
    // The open recording, when there is one.
    TriggerEntry* openEntry = nullptr;
    int32_t openIndex = -1;
};

struct TrackTable {
    uint32_t count = 0;
    std::vector<uint32_t> start;
    std::vector<uint32_t> end; // exclusive
    uint32_t fileCount = 0;
    uint32_t endSector = 0;
};

// Fields of the volume data block (sector 0 and every track's start sector).
constexpr uint32_t kVdbMagic = 0xEA1DADDE;
constexpr uint32_t kMaxTracks = 50;

class TlxVolume {
  public:
    explicit TlxVolume(VolumeGeneration generation) : gen(generation) {}

    const VolumeGeneration gen;
    LioFileSet lio;
    uint8_t sector[kSectorSize] = {}; // the shared sector buffer
    uint32_t knownEndSector = 0;
    uint32_t transferClass = 0;
    TlxMultiReadRequest multiRead = {}; // firstSector and count say what it holds
    uint8_t volumeMajor = 0;
    uint8_t volumeMinor = 0;
    TrackTable tracks;
    TriggerList triggers;

    bool isLogger(const TlxContextCore& ctx) const { return ctx.deviceType == gen.loggerType; }
    bool isFileSet(const TlxContextCore& ctx) const { return ctx.deviceType == gen.fileSetType; }
    // Is the version word (unpacked) one of several tracks?
    bool isMultitrack(uint16_t versionWord) const;

    void emptyMultiReadCache() {
        multiRead.firstSector = 0;
        multiRead.count = 0;
    }

    // Driver requests. A failed send is -37; replies are judged as the driver
    // laid them out.
    int32_t sendCommand(const TlxContextCore& ctx, bool set, TlxCommand& command);
    int32_t sectorRequest(const TlxContextCore& ctx, uint32_t subCommand, uint32_t sectorNumber,
                          uint32_t count, const void* in, void* out);
    int32_t getCardInfo(const TlxContextCore& ctx, CardInfo& info);
    int32_t getTransceiverInfo(const TlxContextCore& ctx, TransceiverInfo& info);

    // Sector access of the layers above (API statuses).
    int32_t tlxReadLioSector(TlxContextCore& ctx, uint32_t n);
    int32_t tlxWriteLioSector(TlxContextCore& ctx, uint32_t n);
    int32_t readCachedSector(TlxContextCore& ctx, uint32_t n);
    int32_t reopenFileSetReadWrite();
    int32_t reopenFileSetReadOnly();

    // Volume exports.
    int32_t openDisk(TlxContextCore& ctx, uint32_t* version);
    int32_t openDiskFile(TlxContextCore& ctx, const char* path, uint32_t* version);
    int32_t closeDisk(TlxContextCore& ctx);
    int32_t reopenDisk(TlxContextCore& ctx, uint32_t* version);
    int32_t readSectorExport(TlxContextCore& ctx, bool physical, uint32_t n, void* buffer,
                             size_t size);
    int32_t writeSectorExport(TlxContextCore& ctx, bool physical, uint32_t n, const void* buffer,
                              size_t size);
    int32_t eraseSectorExport(TlxContextCore& ctx, bool physical, uint32_t first, uint32_t count);
    int32_t readMultipleSectors(TlxContextCore& ctx, uint32_t first, uint16_t count, void* buffer,
                                size_t size);

    // Device information used when a logger's volume is opened.
    int32_t readFilesystemInfo(TlxContextCore& ctx, TlxFilesystemInfo* info);
    int32_t readDiskInfo(TlxContextCore& ctx, TlxDiskInfo* info);

    // Track table and trigger list.
    int32_t getTracksFromLioDataBlock(TlxContextCore& ctx);
    int32_t verifyTrackLayout(uint32_t endSector) const;
    int32_t houseSector(TlxContextCore& ctx, uint32_t* count);
    int32_t fileCount(TlxContextCore& ctx, int32_t track, uint32_t* count);
    // Frees the trigger list. A recording open in the context refers to one of
    // its entries, so it is closed with it rather than left pointing at freed
    // memory.
    void freeTriggerList(TlxContextCore& ctx);
};

// Versions packed major x 256 + minor in 16 bits; a word with a high byte of 0
// unpacks as major = the word, minor 0.
inline uint16_t packVersion(uint32_t major, uint32_t minor) {
    return static_cast<uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
}
inline void unpackVersion(uint16_t word, uint32_t* major, uint32_t* minor) {
    if ((word >> 8) == 0) {
        *major = word;
        *minor = 0;
    } else {
        *major = word >> 8;
        *minor = word & 0xFF;
    }
}

} // namespace tlx
