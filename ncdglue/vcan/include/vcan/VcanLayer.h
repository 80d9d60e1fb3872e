// ncdglue's port layer: a table of 64 ports, each with its own copy of the
// channel table, one channel device per selected channel, the first opened
// channel owning the port's receive queue, every channel operation fanned out
// over the channels a mask selects. It calls the device I/O layer (canio) and
// nothing else. No locks: the port table and the last status are used on the
// callers' threads, as the API requires.
#pragma once
#include <memory>

#include "canio/CanioRequests.h"

#include "canio/Canio.h"
#include "vcan/PortLayer.h"

namespace vcan {

// HKEY_LOCAL_MACHINE key of an application channel's assignment, formatted
// with the application name and the channel number.
constexpr const char* kApplConfigKeyFormat = "SOFTWARE\\VECTOR\\CANDriver 1.0\\Software\\%s%d";

struct VcanPort {
    canio::Handle ringOwner = canio::kInvalidHandle; // invalid: the port is not open
    uint32_t inUse = 0;
    uint32_t accessMask = 0;
    uint32_t initMask = 0;
    int32_t timerChannel = -1;
    uint32_t busOffSuppression = 0;
    canio::CanioChannel channels[canio::kMaxChannels];
};

class VcanLayer : public PortLayer {
  public:
    VcanLayer();
    ~VcanLayer() override;

    int vcanOpenDriver() override;
    int vcanCloseDriver() override;
    int vcanGetDriverConfig(int* count, NcdDriverConfig* config) override;
    int vcanSetApplConfig(const char* appName, int appChannel, uint32_t hwType, uint32_t hwIndex,
                          uint32_t hwChannel) override;
    int vcanGetApplConfig(const char* appName, int appChannel, uint32_t* hwType, uint32_t* hwIndex,
                          uint32_t* hwChannel) override;
    int vcanGetApplChannelMasks(const char* appName, uint32_t mask[2]) override;
    int vcanOpenPort(int* port, const char* appName, uint32_t accessMask, uint32_t* initMask,
                     int rxQueueSize, void** ring) override;
    int vcanClosePort(int port) override;
    int vcanSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b) override;
    int vcanSetChannelTransceiver(int port, uint32_t mask, uint32_t type, uint32_t lineMode,
                                  uint32_t resNet) override;
    int vcanSetChannelOutput(int port, uint32_t mask, int mode) override;
    int vcanInitChannel(int port, uint32_t mask, const NcdChipParams* params) override;
    int vcanSetChannelAcceptance(int port, uint32_t mask, const NcdAcceptance* filter) override;
    VcanStatus vcanResetAcceptance(int port, uint32_t mask, uint32_t which) override;
    VcanStatus vcanSetAcceptanceRange(int port, uint32_t mask, uint32_t first, uint32_t last,
                                      bool doSet) override;
    int vcanSetTimerRate(int port, uint32_t rate) override;
    int vcanResetClock(int port) override;
    int vcanActivate(int port, uint32_t mask) override;
    int vcanDeactivate(int port, uint32_t mask) override;
    int vcanTransmit(int port, uint32_t mask, const NcdEvent* event) override;
    int vcanReceive(int port, NcdEvent** event) override;
    int vcanRequestStatistic(int port, uint32_t mask) override;
    int vcanRequestChipState(int port, uint32_t mask) override;
    VcanStatus vcanGetState(int port) override;
    int vcanGetReceiveQueueLevel(int port) override;
    VcanStatus vcanFlushTransmitQueue(int port, uint32_t mask) override;
    VcanStatus vcanFlushReceiveQueue(int port) override;
    void vcanGetTransceiverInfo(int port, uint32_t hwIndex, uint32_t hwChannel, uint32_t* type,
                                uint32_t* state) override;
    int vcanGetChannelStatus(int channelIndex, NcdChannelStatus* status) override;
    int vcanGetChannelVersion(int channelIndex, uint32_t* firmwareVersion, uint32_t* hwVersion,
                              uint32_t* serialNumber) override;
    int vcanGetPortInfo(int port, NcdPortInfo* info) override;
    int vcanSetReceiveMode(int port, uint8_t a, uint8_t b) override;
    int vcanSetNotification(int port, uintptr_t event, int queueLevel) override;
    int vcanLockQueue(int port) override;
    int vcanUnlockQueue(int port) override;
    int vcanSetDebugLevel(int level) override;
    uint32_t busOffSuppression(int port) override;
    void clearBusOffSuppression(int port, uint32_t bits) override;

    // For the fronts and tests: an open port's record, or null.
    VcanPort* openPort(int port);
    int portCount() const { return portCount_; }

  protected:
    // How a port layer opens a port on the device I/O layer's channels.
    struct OpenRules {
        bool retryWithoutInit; // a channel refusing init access is opened again without
        bool traced;           // the call and the chosen timer channel are traced
    };
    // vcanOpenPort on the channels: a free slot of the port table, the
    // channels the access mask selects opened into it (the first one owning
    // the receive queue), the timer channel and the application name.
    int openPortOnChannels(int* port, const char* appName, uint32_t accessMask, uint32_t* initMask,
                           int rxQueueSize, void** ring, OpenRules rules);
    // The port when the handle names an open port; else null with the last
    // status 118.
    VcanPort* valid(int port);
    // Runs op on every open channel copy a mask selects; the last failing
    // channel's mapped error becomes the last status.
    template <class Op> int forMask(int port, uint32_t mask, Op op);

    std::unique_ptr<VcanPort[]> ports_;
    int portCount_ = 0;
    VcanStatus lastStatus_ = 0;
    bool driverOpened_ = false;
    NcdEvent receiveBuffer_{};
};

// A port layer that adds a path of its own derives from VcanLayer and uses
// forMask for its mask operations.
template <class Op> inline int VcanLayer::forMask(int port, uint32_t mask, Op op) {
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    lastStatus_ = 0;
    uint32_t remaining = mask;
    int count = canio::canio_channel_count();
    for (int i = 0; remaining && i < count && i < canio::kMaxChannels; ++i) {
        uint32_t bit = (1u << (static_cast<uint32_t>(i) % 32));
        if (!(remaining & bit))
            continue;
        remaining &= ~bit;
        canio::CanioChannel& c = p->channels[i];
        if (!c.open || c.handle == canio::kInvalidHandle)
            continue; // not a channel of this port
        if (!op(c, i))
            lastStatus_ = canio::canio_map_last_error();
    }
    return lastStatus_ == 0 ? 1 : 0;
}

} // namespace vcan
