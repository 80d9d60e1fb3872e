// cpcglue32's port layer: the operations of ncdglue's port layer, under the
// same names, with two paths. When the device I/O layer finds channels of the
// maker's drivers, every operation works on them (with the few differences of
// this library); when it finds none, the legacy kernel device "\\.\V_CAN" is
// opened instead and every operation becomes one I/O control request on it,
// whose driver keeps the ports itself.
//
// Legacy requests report only success or failure: the last status is not set
// on that path, the driver's own status of a port is what vcanGetState asks
// for. A failed legacy request leaves the caller's records as they were.
#pragma once
#include <cstdint>

#include "vcan/VcanLayer.h"
#include "zplat/device.h"

namespace cpcglue {

using ncd::NcdAcceptance;
using ncd::NcdChannelStatus;
using ncd::NcdChipParams;
using ncd::NcdDriverConfig;
using ncd::NcdEvent;
using ncd::NcdPortInfo;
using ncd::VcanStatus;

// The system error of a legacy receive request that waits for events.
constexpr uint32_t kErrorIoPending = 997;

// The legacy device and its request codes: CTL_CODE(0x0800 + n, 0x800,
// METHOD_BUFFERED, FILE_ANY_ACCESS) for request number n.
constexpr const char* kLegacyDevicePath = "\\\\.\\V_CAN";
constexpr uint32_t legacyCode(uint32_t n) {
    return 0x08002000u + (n << 16);
}
enum : uint32_t {
    kLegacyDriverConfig = legacyCode(0x01),
    kLegacyOpenPort = legacyCode(0x02),
    kLegacySetChipParams = legacyCode(0x05),
    kLegacySetAcceptance = legacyCode(0x06),
    kLegacyTransmit = legacyCode(0x07),
    kLegacyReceive = legacyCode(0x08),
    kLegacyFlushTransmitQueue = legacyCode(0x09),
    kLegacyFlushReceiveQueue = legacyCode(0x0A),
    kLegacyReceiveQueueLevel = legacyCode(0x0B),
    kLegacyState = legacyCode(0x0C),
    kLegacyActivate = legacyCode(0x0D),
    kLegacyDeactivate = legacyCode(0x0E),
    kLegacyRequestStatistic = legacyCode(0x10),
    kLegacyRequestChipState = legacyCode(0x11),
    kLegacyClosePort = legacyCode(0x12),
    kLegacySetTimerRate = legacyCode(0x14),
    kLegacyResetClock = legacyCode(0x15),
    kLegacySetNotification = legacyCode(0x17),
    kLegacySetOutput = legacyCode(0x18),
    kLegacySetChannelMode = legacyCode(0x19),
    kLegacySetTransceiver = legacyCode(0x1A),
    kLegacyChannelStatus = legacyCode(0x1F),
    kLegacyPortInfo = legacyCode(0x20),
    kLegacySetReceiveMode = legacyCode(0x21),
    kLegacyTransceiverInfo = legacyCode(0x32),
    kLegacyDebug = legacyCode(0x37),
};

class CpcVcanLayer : public vcan::VcanLayer {
  public:
    CpcVcanLayer();
    ~CpcVcanLayer() override;

    // True once the device I/O layer found channels (never cleared again).
    bool deviceIoPath() const { return deviceIo_; }
    zplat::DeviceHandle legacyHandle() const { return legacy_; }

    int vcanOpenDriver() override;
    int vcanCloseDriver() override;
    int vcanGetDriverConfig(int* count, NcdDriverConfig* config) override;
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
    int vcanGetPortInfo(int port, NcdPortInfo* info) override;
    int vcanSetReceiveMode(int port, uint8_t a, uint8_t b) override;
    int vcanSetNotification(int port, uintptr_t event, int queueLevel) override;
    int vcanLockQueue(int port) override;
    int vcanUnlockQueue(int port) override;
    int vcanSetDebugLevel(int level) override;
    // This library has no bus-off suppression.
    uint32_t busOffSuppression(int port) override;
    void clearBusOffSuppression(int port, uint32_t bits) override;

    // The drivers' information text, or null.
    const char* vcanGetDriverInfoString();

    // One legacy receive request for up to *count events into events: true
    // with *count the number received; false with *count 0 and the system
    // error in *systemError.
    bool legacyReceive(int port, uint8_t mode, int* count, NcdEvent* events, uint32_t* systemError);

  private:
    // One synchronous request on the legacy device with one buffer in and out.
    bool legacyRequest(uint32_t code, void* buffer, uint32_t size, uint32_t outSize,
                       uint32_t* returned = nullptr);
    bool legacyRequest(uint32_t code, void* buffer, uint32_t size) {
        return legacyRequest(code, buffer, size, size);
    }
    // A request {port, mask, extra bytes}, refused without a request for a
    // negative port or an empty mask.
    int legacyMaskRequest(uint32_t code, int port, uint32_t mask, const void* extra = nullptr,
                          uint32_t extraSize = 0);
    // A request {port} without an answer.
    int legacyPortRequest(uint32_t code, int port);

    bool deviceIo_ = false;
    zplat::DeviceHandle legacy_ = zplat::kInvalidDevice;
    NcdEvent legacyReceiveBuffer_{};
    char driverInfo_[81] = {};
};

} // namespace cpcglue
