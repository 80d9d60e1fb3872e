// The operations of a VCAN port layer, as the ncd* front and the measurement-
// driver front call them: ports that group channels, channels selected by
// 32-bit channel masks (channel index i by bit i mod 32), the registry's
// application-channel assignments and the driver configuration and channel
// status records. Operations return 1 for success and 0 for failure unless
// stated, and set the layer's one last status.
//
// Each library brings its own layer: ncdglue's works on the maker's channel
// devices (VcanLayer); another library may add a path of its own behind the
// same operations.
#pragma once
#include <cstdint>

#include "ncd/NcdRecords.h"

namespace vcan {

using ncd::NcdAcceptance;
using ncd::NcdChannelStatus;
using ncd::NcdChipParams;
using ncd::NcdDriverConfig;
using ncd::NcdEvent;
using ncd::NcdPortInfo;
using ncd::VcanStatus;

constexpr int kMaxPorts = 64;

class PortLayer {
  public:
    virtual ~PortLayer() = default;

    virtual int vcanOpenDriver() = 0;
    virtual int vcanCloseDriver() = 0;
    virtual int vcanGetDriverConfig(int* count, NcdDriverConfig* config) = 0;
    virtual int vcanSetApplConfig(const char* appName, int appChannel, uint32_t hwType,
                                  uint32_t hwIndex, uint32_t hwChannel) = 0;
    virtual int vcanGetApplConfig(const char* appName, int appChannel, uint32_t* hwType,
                                  uint32_t* hwIndex, uint32_t* hwChannel) = 0;
    virtual int vcanGetApplChannelMasks(const char* appName, uint32_t mask[2]) = 0;

    // ring receives the address of the port's receive ring, or null.
    virtual int vcanOpenPort(int* port, const char* appName, uint32_t accessMask,
                             uint32_t* initMask, int rxQueueSize, void** ring) = 0;
    virtual int vcanClosePort(int port) = 0;
    virtual int vcanSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b) = 0;
    virtual int vcanSetChannelTransceiver(int port, uint32_t mask, uint32_t type, uint32_t lineMode,
                                          uint32_t resNet) = 0;
    virtual int vcanSetChannelOutput(int port, uint32_t mask, int mode) = 0;
    virtual int vcanInitChannel(int port, uint32_t mask, const NcdChipParams* params) = 0;
    virtual int vcanSetChannelAcceptance(int port, uint32_t mask, const NcdAcceptance* filter) = 0;
    // These two return the last status itself.
    virtual VcanStatus vcanResetAcceptance(int port, uint32_t mask, uint32_t which) = 0;
    virtual VcanStatus vcanSetAcceptanceRange(int port, uint32_t mask, uint32_t first,
                                              uint32_t last, bool doSet) = 0;
    virtual int vcanSetTimerRate(int port, uint32_t rate) = 0;
    virtual int vcanResetClock(int port) = 0;
    virtual int vcanActivate(int port, uint32_t mask) = 0;
    virtual int vcanDeactivate(int port, uint32_t mask) = 0;
    virtual int vcanTransmit(int port, uint32_t mask, const NcdEvent* event) = 0;
    virtual int vcanReceive(int port, NcdEvent** event) = 0;
    virtual int vcanRequestStatistic(int port, uint32_t mask) = 0;
    virtual int vcanRequestChipState(int port, uint32_t mask) = 0;
    virtual VcanStatus vcanGetState(int port) = 0;
    virtual int vcanGetReceiveQueueLevel(int port) = 0;
    // These two return 0 or the mapped error.
    virtual VcanStatus vcanFlushTransmitQueue(int port, uint32_t mask) = 0;
    virtual VcanStatus vcanFlushReceiveQueue(int port) = 0;
    virtual void vcanGetTransceiverInfo(int port, uint32_t hwIndex, uint32_t hwChannel,
                                        uint32_t* type, uint32_t* state) = 0;
    virtual int vcanGetChannelStatus(int channelIndex, NcdChannelStatus* status) = 0;
    virtual int vcanGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                      uint32_t* hwVersion, uint32_t* serialNumber) = 0;
    virtual int vcanGetPortInfo(int port, NcdPortInfo* info) = 0;
    virtual int vcanSetReceiveMode(int port, uint8_t a, uint8_t b) = 0;
    virtual int vcanSetNotification(int port, uintptr_t event, int queueLevel) = 0;
    virtual int vcanLockQueue(int port) = 0;
    virtual int vcanUnlockQueue(int port) = 0;
    virtual int vcanSetDebugLevel(int level) = 0;

    // The bus-off suppression mask of a port (0 where a layer has none), and
    // the clearing of one channel's bit once its suppressed event was dropped.
    virtual uint32_t busOffSuppression(int port) = 0;
    virtual void clearBusOffSuppression(int port, uint32_t bits) = 0;
};

} // namespace vcan
