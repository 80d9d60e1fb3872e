// The volume of an open logger context, over either connection: a logger
// through its driver (sectors in driver requests) or a ZTF file set. Holds the
// process-wide volume state of a logger library: the file-set module, the
// shared sector buffer, the logger's multi-sector read cache, the track table,
// the trigger list and the open database file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LioFileSet.h"
#include "TlxDriver.h"
#include "TlxOs.h"
#include "TlxTypes.h"
#include "TriggerList.h"

namespace tlx {

// What distinguishes the generations in the shared code.
struct VolumeGeneration {
    int32_t loggerType;  // device type of a logger through its driver
    int32_t fileSetType; // device type of a file set
    // True: the volume data block's version is a plain number (3 = one track,
    // 4 = several tracks); false: packed major x 256 + minor (5.0 = one track,
    // 4.0 = several).
    bool plainVersionWord;
    // The older generation's rules where it differs in single operations: its
    // database file on a file set (an empty DATABASE.BIN is refused, a short
    // sector read is no error, the name is handed out as its 12 stored bytes),
    // housekeeping blocks inside a recording (always skipped), and its extra
    // trace lines.
    bool olderRules;
};

// The open database area of a file set: DATABASE.BIN beside the volume files.
struct DbaseFileState {
    std::unique_ptr<zplat::File> stream;
    std::string path;
    uint32_t position = 0; // the sector at which the stream stands
};

// The part of a logger context that the shared code reads and writes: the
// connection, the claim and the open recording with its reader position.
struct TlxContextCore {
    TlxContextCore() = default;
    ~TlxContextCore(); // closes the device and the mutex
    TlxContextCore(const TlxContextCore&) = delete;
    TlxContextCore& operator=(const TlxContextCore&) = delete;

    // TimeStampHolder: event time in ns; while keepLarger is set a new time
    // replaces the stored one only when it is larger.
    uint64_t timeStamp = 0;
    uint8_t keepLarger = 1;
    void offerTime(uint64_t ns) {
        if (!keepLarger || ns > timeStamp)
            timeStamp = ns;
    }

    OsHandle mutex = kInvalidHandle;
    // From the open recording's trigger block.
    uint32_t firmwareMajor = 0;
    uint32_t firmwareMinor = 0;
    uint32_t triggerWord43 = 5;
    uint32_t channels[5] = {};
    uint32_t bitrates[5] = {};
    uint32_t clockMHz = 0; // 0: ticks are not converted
    uint64_t startTime = 0;
    uint64_t endTime = 0;

    OsHandle device = kInvalidHandle;
    int32_t deviceType = 0;
    std::string path; // file-set path given to tlxOpenDiskFile

    // The open recording, when there is one, and the reader's place in it.
    TriggerEntry* openEntry = nullptr;
    int32_t openIndex = -1;
    const uint8_t* dataSector = nullptr;
    int32_t readOffset = 0;
    uint32_t currentSector = 0;
    uint32_t expectedSequence = 0;
    // Set when reading the recording's data failed: the reader delivers what it
    // has queued and then reports the end, instead of starting over.
    bool readerStopped = false;

    uint64_t ticksToNs(uint64_t ticks) const { return clockMHz ? ticks * 1000 / clockMHz : 0; }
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
    DbaseFileState dbase;
    void* callbackEx = nullptr; // stored by tlxSetCallbackEx, never called

    bool isLogger(const TlxContextCore& ctx) const { return ctx.deviceType == gen.loggerType; }
    bool isFileSet(const TlxContextCore& ctx) const { return ctx.deviceType == gen.fileSetType; }
    // Is the version word (unpacked) one of several tracks?
    bool isMultitrack(uint16_t versionWord) const;
    // The version words a partition writes.
    uint16_t singleTrackVersion() const { return gen.plainVersionWord ? 3 : 0x0500; }
    uint16_t multiTrackVersion() const { return gen.plainVersionWord ? 4 : 0x0400; }

    void emptyMultiReadCache() {
        multiRead.firstSector = 0;
        multiRead.count = 0;
    }

    // Driver requests. A failed send is -37; replies are judged as the driver
    // laid them out.
    int32_t sendCommand(const TlxContextCore& ctx, bool set, TlxCommand& command);
    // A TlxCommand with no payload but its length, sent and judged.
    int32_t command(const TlxContextCore& ctx, bool set, uint32_t subCommand, uint32_t length,
                    TlxCommand& reply);
    int32_t sectorRequest(const TlxContextCore& ctx, uint32_t subCommand, uint32_t sectorNumber,
                          uint32_t count, const void* in, void* out);
    int32_t getCardInfo(const TlxContextCore& ctx, CardInfo& info);
    int32_t getTransceiverInfo(const TlxContextCore& ctx, TransceiverInfo& info);
    // Configuration mode on (16) or off (0); 0 or -37.
    int32_t configModeRequest(const TlxContextCore& ctx, uint32_t mode);

    // Sector access of the layers above (API statuses).
    int32_t tlxReadLioSector(TlxContextCore& ctx, uint32_t n);
    int32_t tlxWriteLioSector(TlxContextCore& ctx, uint32_t n);
    int32_t readCachedSector(TlxContextCore& ctx, uint32_t n);
    int32_t reopenFileSetReadWrite();
    int32_t reopenFileSetReadOnly();

    // Volume exports (TlxVolume.cpp).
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

    // Track table and trigger list (TrackWalk.cpp).
    int32_t getTracksFromLioDataBlock(TlxContextCore& ctx);
    int32_t verifyTrackLayout(uint32_t endSector) const;
    int32_t houseSector(TlxContextCore& ctx, uint32_t* count);
    int32_t fileCount(TlxContextCore& ctx, int32_t track, uint32_t* count);
    // Frees the trigger list. A recording open in the context refers to one of
    // its entries, so it is closed with it rather than left pointing at freed
    // memory.
    void freeTriggerList(TlxContextCore& ctx);

    // Track layout: partition, format, clear, validate, usage (VolumeLayout.cpp).
    int32_t partitionDisk(TlxContextCore& ctx, int32_t trackCount);
    int32_t formatDiskEx(TlxContextCore& ctx, uint32_t flags, uint32_t first, uint32_t second,
                         uint32_t third, uint32_t* result);
    int32_t clearDataDisk(TlxContextCore& ctx, uint32_t* result);
    int32_t clearDataTrack(TlxContextCore& ctx, int32_t track);
    int32_t validateDisk(TlxContextCore& ctx, int32_t repair);
    int32_t getTrackCount(TlxContextCore& ctx, uint32_t* count);
    int32_t getFileTrackUsage(TlxContextCore& ctx, int32_t track, TlxFileSystemUsage* usage);
    int32_t getFileSystemUsage(TlxContextCore& ctx, TlxFileSystemUsage* usage);

    // Configuration and database areas (ConfigAreas.cpp).
    int32_t readConfig(TlxContextCore& ctx, void* buffer, size_t size, size_t* length);
    int32_t writeConfig(TlxContextCore& ctx, const void* buffer, size_t length);
    int32_t getDbaseFile(TlxContextCore& ctx, int32_t flag, const char* folder, char* name);
    int32_t putDbaseFile(TlxContextCore& ctx, int32_t flag, const char* path);
    int32_t eraseDbaseFile(TlxContextCore& ctx, int32_t flag);

    // Services of a connected logger (DeviceServices.cpp).
    int32_t getRTC(TlxContextCore& ctx, uint32_t* unixTime);
    int32_t setRTC(TlxContextCore& ctx, uint32_t unixTime);
    int32_t configModeRefresh(TlxContextCore& ctx);
    int32_t configModeGetDiskStatus(TlxContextCore& ctx, uint32_t* status);
    int32_t configModeGetMode(TlxContextCore& ctx, uint32_t* mode);
    int32_t flashAllLeds(TlxContextCore& ctx);
    int32_t getHardwareInfo(TlxContextCore& ctx, TlxHardwareInfo* info);
    int32_t getSerialNumber(TlxContextCore& ctx, uint32_t* serial);
    int32_t getSoftwareVersionInfo(TlxContextCore& ctx, int32_t item, uint32_t* major,
                                   uint32_t* minor, uint32_t* build, uint32_t* flag);
    int32_t probeDeviceVersion(int32_t deviceType, int32_t deviceIndex, uint32_t* firmwareVersion,
                               uint32_t* ztfVersion, uint32_t* lifVersion);
    int32_t probeFileVersion(const char* path, uint32_t* ztfVersion, uint32_t* lifVersion);

    // The recording reader's shared steps (Recording.cpp). openRecording
    // copies the recording's trigger block into 'block' for the generation's
    // own synthetic records.
    int32_t openRecording(TlxContextCore& ctx, int32_t index, uint64_t* sizeEstimate,
                          uint8_t block[kSectorSize]);
    void closeRecording(TlxContextCore& ctx);
    int32_t readNextDataSector(TlxContextCore& ctx);

  private:
    // Layout helpers.
    void createTracks(uint32_t n);
    int32_t writeCleanTrack(TlxContextCore& ctx, uint32_t track, uint16_t versionWord);
    int32_t beginWrite(TlxContextCore& ctx);
    int32_t endWrite(TlxContextCore& ctx);
    int32_t repairControlBlocks(TlxContextCore& ctx);
    // Area helpers.
    int32_t areaInfo(TlxContextCore& ctx, uint32_t out[4]);
    int32_t readConfigDevice(TlxContextCore& ctx, void* buffer, size_t size, size_t* length);
    int32_t writeConfigDevice(TlxContextCore& ctx, const uint8_t* buffer, size_t length);
    int32_t readConfigDisk(TlxContextCore& ctx, void* buffer, size_t size, size_t* length);
    int32_t writeConfigDisk(TlxContextCore& ctx, const uint8_t* buffer, size_t length);
    int32_t openDBaseFile(TlxContextCore& ctx, uint32_t* first, uint32_t* end);
    int32_t closeDBaseFile(TlxContextCore& ctx);
    int32_t dbaseSector(TlxContextCore& ctx, bool write, uint32_t sector, uint8_t* buffer,
                        size_t size);
};

// Bit rate of a trigger block's bus-parameter entry (24 bytes).
uint32_t busParamBitrate(const uint8_t* entry);
// Writes a calendar date of unix seconds with a format of six numbers.
void traceDate(const char* format, uint64_t unixSeconds);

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
