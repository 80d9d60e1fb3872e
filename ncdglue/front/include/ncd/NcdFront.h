// The ncd* API front: every export's arguments, results and status codes, and
// the little logic that lives in the front (bit-timing arithmetic, the receive
// loop with its bus-off suppression, the table of mapped receive rings). Each
// operation hands its work to one operation of a port layer and turns that
// layer's truth value into a status: on failure the layer's last status, or
// VERROR when that is 0.
#pragma once
#include <cstdint>
#include <string>

#include "canio/CanioRxRing.h"
#include "ncd/NcdRecords.h"
#include "vcan/PortLayer.h"

namespace ncd {

// Bit timing for an 8 MHz controller clock: valid when 512,000,000 /
// ((tseg1 + tseg2 + 1) * bitRate) is a multiple of 64 from 64 to 4096.
bool ncdValidBitTiming(const NcdChipParams& params);
// The timing that two SJA1000-style bus-timing registers describe.
NcdChipParams ncdChipParamsFromC200(uint8_t btr0, uint8_t btr1);
// The timing with the sample point nearest 65 % for a bit rate; false when the
// rate is out of range or no timing fits.
bool ncdChooseBitTiming(uint32_t bitRate, NcdChipParams* params);

constexpr int kRingTableSize = 32;

struct NcdFrontOptions {
    // The trace lines of ncdOpenPort and ncdRequestStatistic.
    bool traceCalls = true;
    // The library's file name (without folder) for CANDRVGetModuleParameters.
    std::string moduleName = "ncdglue";
    // An address inside the library, to find its folder.
    const void* moduleAddress = nullptr;
};

class NcdFront {
  public:
    explicit NcdFront(vcan::PortLayer& layer, NcdFrontOptions options = {});

    VcanStatus ncdOpenDriver();
    VcanStatus ncdCloseDriver();
    VcanStatus ncdGetDriverConfig(int* count, NcdDriverConfig* config);
    VcanStatus ncdSetApplConfig(const char* appName, int appChannel, uint32_t hwType,
                                uint32_t hwIndex, uint32_t hwChannel);
    VcanStatus ncdGetApplConfig(const char* appName, int appChannel, uint32_t* hwType,
                                uint32_t* hwIndex, uint32_t* hwChannel);
    int ncdGetChannelIndex(int hwType, int hwIndex, int hwChannel);
    uint32_t ncdGetChannelMask(int hwType, int hwIndex, int hwChannel);
    VcanStatus ncdGetChannelStatus(int channelIndex, NcdChannelStatus* status);
    VcanStatus ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                    uint32_t* hwVersion, uint32_t* serialNumber);
    VcanStatus ncdSetDebugLevel(int level);
    int CANDRVGetModuleParameters(char* fileName, int fileNameSize, char* dateText,
                                  int dateTextSize, int callerVersion);

    VcanStatus ncdOpenPort(int* portHandle, const char* appName, uint32_t accessMask,
                           uint32_t initMask, uint32_t* permissionMask, int rxQueueSize);
    VcanStatus ncdClosePort(int port);
    VcanStatus ncdGetState(int port);
    VcanStatus ncdGetPortInfo(int port, NcdPortInfo* info);
    VcanStatus ncdSetNotification(int port, const uintptr_t* event, int queueLevel);
    VcanStatus ncdSetReceiveMode(int port, uint8_t a, uint8_t b);
    VcanStatus ncdSetTimerRate(int port, uint32_t rate);
    VcanStatus ncdResetClock(int port);

    VcanStatus ncdSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b);
    VcanStatus ncdSetChannelOutput(int port, uint32_t mask, int mode);
    VcanStatus ncdSetChannelTransceiver(int port, uint32_t mask, uint32_t type, uint32_t lineMode,
                                        uint32_t resNet);
    VcanStatus ncdSetChannelParams(int port, uint32_t mask, const NcdChipParams* params);
    VcanStatus ncdSetChannelParamsC200(int port, uint32_t mask, uint8_t btr0, uint8_t btr1);
    VcanStatus ncdSetChannelBitrate(int port, uint32_t mask, uint32_t bitRate);
    VcanStatus ncdSetChannelAcceptance(int port, uint32_t mask, const NcdAcceptance* filter);
    VcanStatus ncdAddAcceptanceRange(int port, uint32_t mask, uint32_t first, uint32_t last);
    VcanStatus ncdRemoveAcceptanceRange(int port, uint32_t mask, uint32_t first, uint32_t last);
    VcanStatus ncdResetAcceptance(int port, uint32_t mask, uint32_t which);
    VcanStatus ncdActivateChannel(int port, uint32_t mask);
    VcanStatus ncdDeactivateChannel(int port, uint32_t mask);
    VcanStatus ncdRequestStatistic(int port, uint32_t mask);
    VcanStatus ncdRequestChipState(int port, uint32_t mask);
    VcanStatus ncdFlushTransmitQueue(int port, uint32_t mask);
    VcanStatus ncdFlushReceiveQueue(int port);
    VcanStatus ncdGetReceiveQueueLevel(int port, int* level);
    VcanStatus ncdTransmit(int port, uint32_t mask, const NcdEvent* event);
    VcanStatus ncdReceive1(int port, NcdEvent** event);
    VcanStatus ncdReceive(int port, int mode, uintptr_t waitHandle, int* count, NcdEvent* events);

    // The mapped receive ring recorded for a handle (handles 0 to 31), or null.
    void* ringFor(int port) const;

  private:
    // The last status of the port a failed call was about (a port layer may
    // keep one per port), VERROR when it is 0.
    VcanStatus failed(int port);
    VcanStatus result(int port, int ok) { return ok ? VSUCCESS : failed(port); }
    // Pops the next event that the bus-off suppression lets through.
    bool popUnsuppressed(int port, canio::CanioRxRing* ring, NcdEvent* event, const char* trace);

    vcan::PortLayer& layer_;
    NcdFrontOptions options_;
    void* rings_[kRingTableSize] = {};
    NcdEvent buffers_[kRingTableSize] = {};
};

} // namespace ncd
