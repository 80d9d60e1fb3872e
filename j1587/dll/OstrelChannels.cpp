#include "OstrelChannels.h"

#include "ostrel32.h"

namespace j1587 {

void OstrelChannels::initializeLibrary() {
    canInitializeLibrary();
}

int32_t OstrelChannels::openChannel(int32_t channel, int32_t flags) {
    return canOpenChannel(channel, flags);
}

int32_t OstrelChannels::close(int32_t handle) {
    return canClose(handle);
}

int32_t OstrelChannels::setBusParams(int32_t handle, int32_t freq, uint32_t tseg1, uint32_t tseg2,
                                     uint32_t sjw, uint32_t samples, uint32_t syncMode) {
    return canSetBusParams(handle, freq, tseg1, tseg2, sjw, samples, syncMode);
}

int32_t OstrelChannels::busOn(int32_t handle) {
    return canBusOn(handle);
}

int32_t OstrelChannels::read(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc,
                             uint32_t* flags, uint32_t* time) {
    int32_t frameId = 0;
    int32_t st = canRead(handle, &frameId, data, dlc, flags, time);
    *id = static_cast<uint32_t>(frameId);
    return st;
}

int32_t OstrelChannels::readWait(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc,
                                 uint32_t* flags, uint32_t* time, uint32_t timeoutMs) {
    int32_t frameId = 0;
    int32_t st = canReadWait(handle, &frameId, data, dlc, flags, time, timeoutMs);
    *id = static_cast<uint32_t>(frameId);
    return st;
}

int32_t OstrelChannels::write(int32_t handle, uint32_t id, const uint8_t* data, uint32_t dlc,
                              uint32_t flags) {
    return canWrite(handle, static_cast<int32_t>(id), data, dlc, flags);
}

int32_t OstrelChannels::writeWait(int32_t handle, uint32_t id, const uint8_t* data, uint32_t dlc,
                                  uint32_t flags, uint32_t timeoutMs) {
    return canWriteWait(handle, static_cast<int32_t>(id), data, dlc, flags, timeoutMs);
}

int32_t OstrelChannels::writeSync(int32_t handle, uint32_t timeoutMs) {
    return canWriteSync(handle, timeoutMs);
}

uint32_t OstrelChannels::readTimer(int32_t handle) {
    return canReadTimer(handle);
}

int32_t OstrelChannels::ioCtl(int32_t handle, uint32_t function, void* buffer, uint32_t size) {
    return canIoCtl(handle, function, buffer, size);
}

} // namespace j1587
