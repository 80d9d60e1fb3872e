// The calls the library makes into the channel library (ostrel32), behind an
// interface so that the connection and J1939 layers can run against a test
// bus as well as against the real library.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rp {

// Channel-library status codes the library looks at.
enum : int32_t { kCanOk = 0, kCanErrNoMsg = -2, kCanErrTimeout = -7 };

// Frame flags of the channel library.
constexpr uint32_t kMsgRemote = 0x01;
constexpr uint32_t kMsgStandard = 0x02;
constexpr uint32_t kMsgExtended = 0x04;
constexpr uint32_t kMsgErrorFrame = 0x20;
constexpr uint32_t kMsgTxAck = 0x40;
constexpr uint32_t kMsgTxRequest = 0x80;

// Channel data items.
enum : int32_t {
    kDataHardwareType = 4,
    kDataChannelOnCard = 6,
    kDataSerial = 7,
    kDataFirmware = 9,
};

// Status flag of canReadStatus.
constexpr uint32_t kStatusBusOff = 2;

class ChannelLibrary {
  public:
    virtual ~ChannelLibrary() = default;

    virtual void initializeLibrary() = 0;
    virtual int32_t unloadLibrary() = 0;
    virtual int32_t getNumberOfChannels(int32_t* count) = 0;
    virtual int32_t getChannelData(int32_t channel, int32_t item, void* buffer, size_t size) = 0;
    virtual int32_t openChannel(int32_t channel, int32_t flags) = 0;
    virtual int32_t close(int32_t handle) = 0;
    virtual int32_t getErrorText(int32_t status, char* buffer, uint32_t size) = 0;
    virtual int32_t setBusParamsC200(int32_t handle, uint8_t btr0, uint8_t btr1) = 0;
    virtual int32_t busOn(int32_t handle) = 0;
    virtual int32_t busOff(int32_t handle) = 0;
    virtual int32_t resetBus(int32_t handle) = 0;
    virtual int32_t setBusOutputControl(int32_t handle, uint32_t mode) = 0;
    virtual int32_t readStatus(int32_t handle, uint32_t* flags) = 0;
    virtual int32_t readErrorCounters(int32_t handle, uint32_t* tx, uint32_t* rx,
                                      uint32_t* overrun) = 0;
    // Turns the echo of sent frames (transmit acknowledgements) on or off.
    virtual int32_t setTransmitAcknowledge(int32_t handle, bool on) = 0;
    // The event the library sets when frames arrive on the handle (as the
    // handle value of a zplat::Event of this process).
    virtual int32_t receiveEvent(int32_t handle, uint32_t* eventHandle) = 0;
    virtual int32_t read(int32_t handle, uint32_t* id, void* data, uint32_t* dlc, uint32_t* flags,
                         uint32_t* time) = 0;
    virtual int32_t write(int32_t handle, uint32_t id, const void* data, uint32_t dlc,
                          uint32_t flags) = 0;
    virtual int32_t announceIdentity(int32_t handle, const void* data, uint32_t size) = 0;
};

} // namespace rp
