// The dv* measurement-driver API and its dvext* extension: one port for the
// whole measurement, opened under the application's name, whose channels come
// from the registry's application-channel assignments; the conversion of
// received events into the interface's own event records; the command set;
// and the interface's error numbers (dvError).
//
// Records (byte offsets as the API lays them out on 32-bit systems; records
// that hold pointers keep them at their natural width elsewhere, the fields
// behind a pointer moving with it):
//   DvVersion (20 bytes), DvChipParams (forms 527 and 1000), DvEvent (40
//   bytes), DvCommand, DvextChannelRecord (212 bytes), DvextVersion.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "canio/CanioRxRing.h"
#include "ncd/NcdRecords.h"
#include "vcan/PortLayer.h"

namespace dv {

constexpr int kMeasurementChannels = 32;
constexpr size_t kDvEventBytes = 40;
constexpr size_t kDvVersionBytes = 20;
constexpr size_t kDvextChannelRecordBytes = 212;
constexpr size_t kPointerBytes = sizeof(void*);

// DvCommand: the pointers of command 16 and the record array of command 31.
constexpr size_t kCommandFirstParams = 8;
constexpr size_t kCommandSecondParams = 8 + kPointerBytes;
constexpr size_t kCommandRecords = 8;
constexpr size_t kCommandRecordCount = 16;
// DvextVersion: the record array and the channel count.
constexpr size_t kVersionRecords = 16;
constexpr size_t kVersionChannelCount = 16 + kPointerBytes;

// Error numbers of dvError.
enum : int {
    kDvNoEvent = 1,
    kDvCommandNotOffered = 6,
    kDvFormNotOffered = 9,
    kDvOverrun = 101,
    kDvEventNotOffered = 248,
    kDvBadArguments = 251,
    kDvNoDriverConfig = 3012,
    kDvPortFailure = 3014,
    kDvNoChannel = 3015,
    kDvNoDriver = 3016,
};

// The dv error number of a port-layer status.
int dvErrorOfStatus(ncd::VcanStatus status);

struct DvTiming {
    ncd::NcdChipParams params{};
    ncd::NcdAcceptance standard{};
    ncd::NcdAcceptance extended{};
};
// The bit timing and filters of a DvChipParams record; false for a form other
// than 527 or 1000.
bool dvTimingOf(const uint8_t* record, DvTiming* timing);

class DvFront {
  public:
    explicit DvFront(vcan::PortLayer& layer);

    int dvDriverType();
    int dvDownload(void*);
    int dvBoardInit(void* record);
    int dvGetVersion(void* version);
    int dvMeasureInit(const void* first, const void* second, const void* version);
    int dvMeasureStart();
    int dvMeasureStop();
    int dvPutCommand(const void* command);
    int dvGetEvent(void* event);
    int dvGetBufferState();
    int dvBoardStatus();
    void dvClearFifo();
    int dvError() const { return lastError_; }
    int dvErrorChip() const { return -1; }
    int dvSetTimeHandler(void*) { return 0; }
    int dvSetMsTimerHandler(void*) { return 0; }
    int dvPassEventHandle(uintptr_t event);
    int dvShutDown();
    int dvextGetVersion(void* version);
    int dvextMeasureInit(void* records, int nchan, const void* version);
    int dvextPutCommand(const void* command);
    int dvextGetEvent(void* event);

    int port() const { return port_; }

  private:
    struct Channel {
        uint32_t mask = 0;
        int index = -1;
        uint32_t hwType = 0, hwIndex = 0, hwChannel = 0;
        uint32_t transceiverType = 0, transceiverState = 0;
        bool txFlag1 = false, txFlag2 = false;
    };
    struct Statistics {
        uint32_t time = 0;
        bool haveStd = false, haveExt = false;
        uint32_t counters[6] = {}; // std data, ext data, std remote, ext remote, errors, overruns
        uint32_t previous[6] = {};
        uint16_t load = 0;
        bool first = true;
    };

    int fail(int error) {
        lastError_ = error;
        return 0;
    }
    int failMapped();
    bool setUpChannel(const uint8_t* record, uint32_t mask, int channel);
    void chooseApplication(uint32_t type, bool fromType);
    bool readDriverConfig(std::string* buffer);
    void checkTransceivers(int count, const char* format);
    void resetStatistics();
    void closePort();
    int sendMessage(int channel, uint32_t id, uint8_t flags, uint8_t dlc, uint8_t transId,
                    const uint8_t* data);
    int transceiverCommand(uint8_t b, bool ext);
    int transceiverCommand22(const uint8_t* command, bool ext);
    int setUpRecords(uint8_t* records, int count);
    int getEvent(uint8_t* out, bool ext);

    vcan::PortLayer& layer_;
    int port_ = -1;
    canio::CanioRxRing* ring_ = nullptr;
    std::string appName_ = "Default";
    int kind_ = 0;
    int queueSize_ = 512;
    Channel channels_[kMeasurementChannels];
    uint32_t grantedMask_ = 0;
    int extChannelCount_ = 0;
    int extOpenCount_ = -1; // the nchan the dvext* port was opened for
    uint32_t extPortMask_ = 0;
    uint16_t timerRate_ = 0;
    int lastError_ = 0;
    Statistics statistics_[64];
    bool overrunPending_[2] = {};
    uint8_t channelNumber_[64] = {};
    bool oldFirmwareShown_ = false;
    bool invalidAccessShown_ = false;
    bool driverOpened_ = false;
    uint32_t selectors_[4] = {};
};

} // namespace dv
