// A frame on a virtual CAN bus, as the simulator carries it between the
// channel library, the simulated drivers and the bus peers.
#pragma once
#include <cstdint>
#include <cstring>

namespace zsim {

// Frame flags. The low bits are the channel library's frame flags, so that
// they pass through unchanged; the bus never carries the overrun bits (a
// reader adds them when it lost frames).
constexpr uint32_t kFrameRemote = 0x01;
constexpr uint32_t kFrameStandard =
    0x02; // a send flag only; a received standard frame has neither 2 nor 4
constexpr uint32_t kFrameExtended = 0x04;
constexpr uint32_t kFrameErrorFrame = 0x20;
constexpr uint32_t kFrameTxAck = 0x40;
constexpr uint32_t kFrameTxRequest = 0x80;
constexpr uint32_t kFrameHwOverrun = 0x200;
constexpr uint32_t kFrameSwOverrun = 0x400;
constexpr uint32_t kFrameFd = 0x10000; // CAN FD frame: dlc is the byte count, up to 64
constexpr uint32_t kFrameBitRateSwitch = 0x20000;

struct Frame {
    uint32_t id = 0;
    uint32_t flags = 0;
    uint32_t dlc = 0; // data length: 0..8 (0..64 for FD frames)
    uint8_t data[64] = {};
    uint64_t timeUs = 0;  // machine time when the frame went onto the bus
    uint32_t bitRate = 0; // the sender's bit rate; 0: heard at any bit rate
    uint64_t sender = 0;  // endpoint that sent it (Machine::newEndpoint); 0: the control tool

    void setData(const void* bytes, uint32_t length) {
        dlc = length;
        if (length)
            std::memcpy(data, bytes, length > sizeof data ? sizeof data : length);
    }
};

} // namespace zsim
