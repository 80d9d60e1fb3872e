// The CAN hardware layer under the J1939 stacks: one channel-library handle
// per channel number (0 to 15), the library's frame flags folded into the
// identifier, the library's status codes mapped onto the layer's own.
#pragma once
#include <cstdint>
#include <optional>

#include "ChannelLibrary.h"

namespace rp {

// Identifier bits of the layer.
constexpr uint32_t kHalExtended = 0x80000000u;
constexpr uint32_t kHalRemote = 0x40000000u;

enum : int32_t { CANHAL_OK = 0, kHalBadArgument = -1, kHalNoFrame = -2, kHalFailure = -256 };

class CanHal {
  public:
    static constexpr int kChannels = 16;

    explicit CanHal(ChannelLibrary& library) : lib_(library) {}

    void init();
    int32_t canSetup(int32_t channel, uint8_t btr0, uint8_t btr1);
    // value: low byte btr0, high byte btr1.
    int32_t setBitTiming(int32_t channel, uint16_t value);
    int32_t busOn(int32_t channel);
    int32_t busOff(int32_t channel);
    // 0 with a frame (never a transmit acknowledgement, request or error
    // frame), -2 when none could be read.
    int32_t read(int32_t channel, uint32_t* id, uint8_t* data, uint8_t* length, uint32_t* time);
    int32_t write(int32_t channel, uint32_t id, const uint8_t* data, int32_t length);
    // 0 normal, 1 silent.
    int32_t outputControl(int32_t channel, int32_t mode);
    int32_t readStatus(int32_t channel, uint32_t* flags);
    int32_t readStatus16(int32_t channel, uint16_t* flags);
    int32_t readErrorCounters(int32_t channel, uint32_t* tx, uint32_t* rx, uint32_t* overrun);
    int32_t receiveEvent(int32_t channel, uint32_t* eventHandle);
    int32_t close(int32_t channel);
    int32_t lastError();
    // The text of a channel-library status; the buffer is the layer's own and
    // holds the last text asked for.
    const char* errorText(int32_t status);

    static int32_t mapStatus(int32_t status);
    bool isOpen(int32_t channel) const;

  private:
    std::optional<int32_t> handle(int32_t channel) const;

    ChannelLibrary& lib_;
    bool initialised_ = false;
    int32_t lastError_ = 0;
    std::optional<int32_t> slots_[kChannels];
    char text_[64] = {};
};

} // namespace rp
