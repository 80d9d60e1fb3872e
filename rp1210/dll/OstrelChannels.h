// The channel library interface over the real ostrel32.
#pragma once
#include "ChannelLibrary.h"

namespace rp {

class OstrelChannels : public ChannelLibrary {
  public:
    void initializeLibrary() override;
    int32_t unloadLibrary() override;
    int32_t getNumberOfChannels(int32_t* count) override;
    int32_t getChannelData(int32_t channel, int32_t item, void* buffer, size_t size) override;
    int32_t openChannel(int32_t channel, int32_t flags) override;
    int32_t close(int32_t handle) override;
    int32_t getErrorText(int32_t status, char* buffer, uint32_t size) override;
    int32_t setBusParamsC200(int32_t handle, uint8_t btr0, uint8_t btr1) override;
    int32_t busOn(int32_t handle) override;
    int32_t busOff(int32_t handle) override;
    int32_t resetBus(int32_t handle) override;
    int32_t setBusOutputControl(int32_t handle, uint32_t mode) override;
    int32_t readStatus(int32_t handle, uint32_t* flags) override;
    int32_t readErrorCounters(int32_t handle, uint32_t* tx, uint32_t* rx,
                              uint32_t* overrun) override;
    int32_t setTransmitAcknowledge(int32_t handle, bool on) override;
    int32_t receiveEvent(int32_t handle, uint32_t* eventHandle) override;
    int32_t read(int32_t handle, uint32_t* id, void* data, uint32_t* dlc, uint32_t* flags,
                 uint32_t* time) override;
    int32_t write(int32_t handle, uint32_t id, const void* data, uint32_t dlc,
                  uint32_t flags) override;
    int32_t announceIdentity(int32_t handle, const void* data, uint32_t size) override;
};

} // namespace rp
