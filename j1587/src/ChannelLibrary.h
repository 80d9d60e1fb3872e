// What the library needs from the outside: the calls it makes into the
// channel library (ostrel32) and the millisecond clock its time-outs are
// measured with. Both are interfaces so that the cable protocol can run
// against a test bus and a test clock as well as against the real ones.
#pragma once
#include <cstdint>

namespace j1587 {

// Channel-library statuses the library looks at.
enum : int32_t { kCanOk = 0, kCanErrNoMsg = -2, kCanErrTimeout = -7 };

// Frame flags of the channel library.
constexpr uint32_t kCanRemote = 0x01;
constexpr uint32_t kCanStandard = 0x02;
constexpr uint32_t kCanExtended = 0x04;
constexpr uint32_t kCanErrorFrame = 0x20;
constexpr uint32_t kCanTxAck = 0x40;
constexpr uint32_t kCanTxRequest = 0x80;
constexpr uint32_t kCanHwOverrun = 0x200;
constexpr uint32_t kCanSwOverrun = 0x400;

// canSetBusParams preset for 1 Mbit/s; canIoCtl function of the time scale.
constexpr int32_t kCanBitrate1M = -1;
constexpr uint32_t kCanIoctlTimeScale = 12;

class ChannelLibrary {
  public:
    virtual ~ChannelLibrary() = default;

    virtual void initializeLibrary() = 0;
    virtual int32_t openChannel(int32_t channel, int32_t flags) = 0;
    virtual int32_t close(int32_t handle) = 0;
    virtual int32_t setBusParams(int32_t handle, int32_t freq, uint32_t tseg1, uint32_t tseg2,
                                 uint32_t sjw, uint32_t samples, uint32_t syncMode) = 0;
    virtual int32_t busOn(int32_t handle) = 0;
    // Reads the next frame without waiting; data takes up to 8 bytes.
    virtual int32_t read(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc,
                         uint32_t* flags, uint32_t* time) = 0;
    virtual int32_t readWait(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc,
                             uint32_t* flags, uint32_t* time, uint32_t timeoutMs) = 0;
    virtual int32_t write(int32_t handle, uint32_t id, const uint8_t* data, uint32_t dlc,
                          uint32_t flags) = 0;
    virtual int32_t writeWait(int32_t handle, uint32_t id, const uint8_t* data, uint32_t dlc,
                              uint32_t flags, uint32_t timeoutMs) = 0;
    virtual int32_t writeSync(int32_t handle, uint32_t timeoutMs) = 0;
    virtual uint32_t readTimer(int32_t handle) = 0;
    virtual int32_t ioCtl(int32_t handle, uint32_t function, void* buffer, uint32_t size) = 0;
};

// The multimedia clock: milliseconds that wrap at 2^32, and a sleep.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint32_t nowMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
};

// The system's clock (zplat's tick count).
class SystemClock : public Clock {
  public:
    uint32_t nowMs() override;
    void sleepMs(uint32_t ms) override;
};

} // namespace j1587
