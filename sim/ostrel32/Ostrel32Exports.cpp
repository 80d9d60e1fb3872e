// The exports of ostrel32: each function of ostrel32.h hands its call to the
// channel library object; no C++ exception leaves the library.
#include "ChannelLibrary.h"
#include "ostrel32.h"

namespace {
ostrel::ChannelLibrary& lib() {
    return ostrel::ChannelLibrary::instance();
}
} // namespace

extern "C" {

void ZK_STDCALL canInitializeLibrary(void) {
    try {
        lib().initialize();
    } catch (...) {
    }
}

canStatus ZK_STDCALL canUnloadLibrary(void) {
    try {
        return lib().unload();
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canGetNumberOfChannels(int32_t* count) {
    try {
        return lib().numberOfChannels(count);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canGetChannelData(int32_t channel, int32_t item, void* buffer,
                                       uint32_t bufferSize) {
    try {
        return lib().channelData(channel, item, buffer, bufferSize);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canHandle ZK_STDCALL canOpenChannel(int32_t channel, int32_t flags) {
    try {
        return lib().open(channel, flags);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canClose(canHandle handle) {
    try {
        return lib().close(handle);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canGetErrorText(canStatus status, char* buffer, uint32_t bufferSize) {
    try {
        return lib().errorText(status, buffer, bufferSize);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canSetBusParams(canHandle handle, int32_t freq, uint32_t tseg1, uint32_t tseg2,
                                     uint32_t sjw, uint32_t samples, uint32_t syncMode) {
    try {
        return lib().setBusParams(handle, freq, tseg1, tseg2, sjw, samples, syncMode);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canSetBusParamsC200(canHandle handle, uint8_t btr0, uint8_t btr1) {
    try {
        return lib().setBusParamsC200(handle, btr0, btr1);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canBusOn(canHandle handle) {
    try {
        return lib().busOn(handle);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canBusOff(canHandle handle) {
    try {
        return lib().busOff(handle);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canResetBus(canHandle handle) {
    try {
        return lib().resetBus(handle);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canSetBusOutputControl(canHandle handle, uint32_t mode) {
    try {
        return lib().setOutputControl(handle, mode);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canSetDriverMode(canHandle handle, int32_t lineMode, int32_t resNet) {
    try {
        return lib().setDriverMode(handle, lineMode, resNet);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canReadStatus(canHandle handle, uint32_t* flags) {
    try {
        return lib().readStatus(handle, flags);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canReadErrorCounters(canHandle handle, uint32_t* txErrors, uint32_t* rxErrors,
                                          uint32_t* overruns) {
    try {
        return lib().readErrorCounters(handle, txErrors, rxErrors, overruns);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

uint32_t ZK_STDCALL canReadTimer(canHandle handle) {
    try {
        return lib().readTimer(handle);
    } catch (...) {
        return static_cast<uint32_t>(canERR_OUTOFMEMORY);
    }
}

canStatus ZK_STDCALL canIoCtl(canHandle handle, uint32_t function, void* buffer,
                              uint32_t bufferSize) {
    try {
        return lib().ioCtl(handle, function, buffer, bufferSize);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canRead(canHandle handle, int32_t* id, void* data, uint32_t* dlc,
                             uint32_t* flags, uint32_t* time) {
    try {
        return lib().read(handle, id, data, dlc, flags, time, 0, false);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canReadWait(canHandle handle, int32_t* id, void* data, uint32_t* dlc,
                                 uint32_t* flags, uint32_t* time, uint32_t timeoutMs) {
    try {
        return lib().read(handle, id, data, dlc, flags, time, timeoutMs, true);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canWrite(canHandle handle, int32_t id, const void* data, uint32_t dlc,
                              uint32_t flags) {
    try {
        return lib().write(handle, id, data, dlc, flags, 0, false);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canWriteWait(canHandle handle, int32_t id, const void* data, uint32_t dlc,
                                  uint32_t flags, uint32_t timeoutMs) {
    try {
        return lib().write(handle, id, data, dlc, flags, timeoutMs, true);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canWriteSync(canHandle handle, uint32_t timeoutMs) {
    try {
        return lib().writeSync(handle, timeoutMs);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canFlushTransmitQueue(canHandle handle) {
    try {
        return lib().flushTransmit(handle);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL canFlushReceiveQueue(canHandle handle) {
    try {
        return lib().flushReceive(handle);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptLoadFile(canHandle handle, int32_t slot, const char* hostPath) {
    try {
        return lib().scriptLoad(handle, slot, hostPath, false);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptLoadFileOnDevice(canHandle handle, int32_t slot,
                                              const char* deviceFileName) {
    try {
        return lib().scriptLoad(handle, slot, deviceFileName, true);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptStart(canHandle handle, int32_t slot) {
    try {
        return lib().scriptStart(handle, slot);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptStop(canHandle handle, int32_t slot, int32_t mode) {
    try {
        return lib().scriptStop(handle, slot, mode);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptUnload(canHandle handle, int32_t slot) {
    try {
        return lib().scriptUnload(handle, slot);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptStatus(canHandle handle, int32_t slot, uint32_t* status) {
    try {
        return lib().scriptStatus(handle, slot, status);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptSendEvent(canHandle handle, int32_t slot, int32_t eventType,
                                       int32_t eventNumber, uint32_t data) {
    try {
        return lib().scriptSendEvent(handle, slot, eventType, eventNumber, data);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptRequestText(canHandle handle, uint32_t target, uint32_t mode) {
    try {
        return lib().requestText(handle, target, mode);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptGetText(canHandle handle, int32_t* slot, uint32_t* time,
                                     uint32_t* flags, char* buffer, uint32_t bufferSize) {
    try {
        return lib().getText(handle, slot, time, flags, buffer, bufferSize);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

int64_t ZK_STDCALL zmScriptEnvvarOpen(canHandle handle, const char* name, int32_t* type,
                                      int32_t* size) {
    try {
        return lib().envvarOpen(handle, name, type, size);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptEnvvarClose(int64_t envvar) {
    try {
        return lib().envvarClose(envvar);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptEnvvarGetInt(int64_t envvar, int32_t* value) {
    try {
        return lib().envvarGet(envvar, zmENVVAR_TYPE_INT, value, 0, 4, "zmScriptEnvvarGetInt");
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptEnvvarSetInt(int64_t envvar, int32_t value) {
    try {
        return lib().envvarSet(envvar, zmENVVAR_TYPE_INT, &value, 0, 4, "zmScriptEnvvarSetInt");
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptEnvvarGetFloat(int64_t envvar, float* value) {
    try {
        return lib().envvarGet(envvar, zmENVVAR_TYPE_FLOAT, value, 0, 4, "zmScriptEnvvarGetFloat");
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptEnvvarSetFloat(int64_t envvar, float value) {
    try {
        return lib().envvarSet(envvar, zmENVVAR_TYPE_FLOAT, &value, 0, 4, "zmScriptEnvvarSetFloat");
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptEnvvarGetData(int64_t envvar, void* buffer, int32_t start,
                                           int32_t length) {
    try {
        return lib().envvarGet(envvar, zmENVVAR_TYPE_BYTES, buffer, start, length,
                               "zmScriptEnvvarGetData");
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmScriptEnvvarSetData(int64_t envvar, const void* buffer, int32_t start,
                                           int32_t length) {
    try {
        return lib().envvarSet(envvar, zmENVVAR_TYPE_BYTES, buffer, start, length,
                               "zmScriptEnvvarSetData");
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmFileCopyToDevice(canHandle handle, const char* hostPath,
                                        const char* deviceFileName) {
    try {
        return lib().fileToDevice(handle, hostPath, deviceFileName);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmFileCopyFromDevice(canHandle handle, const char* deviceFileName,
                                          const char* hostPath) {
    try {
        return lib().fileFromDevice(handle, deviceFileName, hostPath);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmFileDelete(canHandle handle, const char* deviceFileName) {
    try {
        return lib().fileDelete(handle, deviceFileName);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmFileGetCount(canHandle handle, int32_t* count) {
    try {
        return lib().fileCount(handle, count);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmFileGetName(canHandle handle, int32_t index, char* buffer,
                                   int32_t bufferSize) {
    try {
        return lib().fileName(handle, index, buffer, bufferSize);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmDeviceSetMode(canHandle handle, int32_t mode) {
    try {
        return lib().setMode(handle, mode);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmDeviceGetMode(canHandle handle, int32_t* mode) {
    try {
        return lib().getMode(handle, mode);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmSetNotifyCallback(canHandle handle, zmNotifyCallback callback, void* context,
                                         uint32_t notifyFlags) {
    try {
        return lib().setNotifyCallback(handle, callback, context, notifyFlags);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

canStatus ZK_STDCALL zmAnnounceIdentity(canHandle handle, const void* buffer, uint32_t bufferSize) {
    try {
        return lib().announceIdentity(handle, buffer, bufferSize);
    } catch (...) {
        return canERR_OUTOFMEMORY;
    }
}

} // extern "C"
