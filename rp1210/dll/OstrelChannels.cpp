#include "OstrelChannels.h"

#include "ostrel32.h"

namespace rp {

void OstrelChannels::initializeLibrary() {
    canInitializeLibrary();
}
int32_t OstrelChannels::unloadLibrary() {
    return canUnloadLibrary();
}
int32_t OstrelChannels::getNumberOfChannels(int32_t* count) {
    return canGetNumberOfChannels(count);
}
int32_t OstrelChannels::getChannelData(int32_t channel, int32_t item, void* buffer, size_t size) {
    return canGetChannelData(channel, item, buffer, static_cast<uint32_t>(size));
}
int32_t OstrelChannels::openChannel(int32_t channel, int32_t flags) {
    return canOpenChannel(channel, flags);
}
int32_t OstrelChannels::close(int32_t handle) {
    return canClose(handle);
}
int32_t OstrelChannels::getErrorText(int32_t status, char* buffer, uint32_t size) {
    return canGetErrorText(status, buffer, size);
}
int32_t OstrelChannels::setBusParamsC200(int32_t handle, uint8_t btr0, uint8_t btr1) {
    return canSetBusParamsC200(handle, btr0, btr1);
}
int32_t OstrelChannels::busOn(int32_t handle) {
    return canBusOn(handle);
}
int32_t OstrelChannels::busOff(int32_t handle) {
    return canBusOff(handle);
}
int32_t OstrelChannels::resetBus(int32_t handle) {
    return canResetBus(handle);
}
int32_t OstrelChannels::setBusOutputControl(int32_t handle, uint32_t mode) {
    return canSetBusOutputControl(handle, mode);
}
int32_t OstrelChannels::readStatus(int32_t handle, uint32_t* flags) {
    return canReadStatus(handle, flags);
}
int32_t OstrelChannels::readErrorCounters(int32_t handle, uint32_t* tx, uint32_t* rx,
                                          uint32_t* overrun) {
    return canReadErrorCounters(handle, tx, rx, overrun);
}
int32_t OstrelChannels::setTransmitAcknowledge(int32_t handle, bool on) {
    uint32_t value = on ? 1 : 0;
    return canIoCtl(handle, canIOCTL_ECHO_SENT, &value, sizeof value);
}
int32_t OstrelChannels::receiveEvent(int32_t handle, uint32_t* eventHandle) {
    return canIoCtl(handle, canIOCTL_RECEIVE_EVENT, eventHandle, sizeof *eventHandle);
}
int32_t OstrelChannels::read(int32_t handle, uint32_t* id, void* data, uint32_t* dlc,
                             uint32_t* flags, uint32_t* time) {
    int32_t frameId = 0;
    int32_t stat = canRead(handle, &frameId, data, dlc, flags, time);
    *id = static_cast<uint32_t>(frameId);
    return stat;
}
int32_t OstrelChannels::write(int32_t handle, uint32_t id, const void* data, uint32_t dlc,
                              uint32_t flags) {
    return canWrite(handle, static_cast<int32_t>(id), data, dlc, flags);
}
int32_t OstrelChannels::announceIdentity(int32_t handle, const void* data, uint32_t size) {
    return zmAnnounceIdentity(handle, data, size);
}

} // namespace rp
