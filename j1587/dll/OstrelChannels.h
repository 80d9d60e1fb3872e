// The channel library interface over the real ostrel32.
#pragma once
#include "ChannelLibrary.h"

namespace j1587 {

class OstrelChannels : public ChannelLibrary {
  public:
    void initializeLibrary() override;
    int32_t openChannel(int32_t channel, int32_t flags) override;
    int32_t close(int32_t handle) override;
    int32_t setBusParams(int32_t handle, int32_t freq, uint32_t tseg1, uint32_t tseg2, uint32_t sjw,
                         uint32_t samples, uint32_t syncMode) override;
    int32_t busOn(int32_t handle) override;
    int32_t read(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc, uint32_t* flags,
                 uint32_t* time) override;
    int32_t readWait(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc, uint32_t* flags,
                     uint32_t* time, uint32_t timeoutMs) override;
    int32_t write(int32_t handle, uint32_t id, const uint8_t* data, uint32_t dlc,
                  uint32_t flags) override;
    int32_t writeWait(int32_t handle, uint32_t id, const uint8_t* data, uint32_t dlc,
                      uint32_t flags, uint32_t timeoutMs) override;
    int32_t writeSync(int32_t handle, uint32_t timeoutMs) override;
    uint32_t readTimer(int32_t handle) override;
    int32_t ioCtl(int32_t handle, uint32_t function, void* buffer, uint32_t size) override;
};

} // namespace j1587
