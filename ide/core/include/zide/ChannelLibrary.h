// The calls of the channel library that the environment makes, behind one
// interface: the program binds it to ostrel32, tests to a stand-in.
// Statuses are 0 for success and negative for failure; channel handles are 0
// or more; environment-variable handles are 64-bit, negative for a status.
#pragma once
#include <cstdint>

#include "zplat/api.h"

namespace zide {

using TNotifyCallback = void(ZK_STDCALL*)(int32_t handle, void* context, uint32_t notifyEvent);

// Channel data items.
enum : int32_t {
    kItemChannelOnCard = 6,
    kItemSerial = 7,
    kItemEan = 11,
    kItemName = 13,
    kItemDescription = 26,
    kItemUserName = 39,
};

// Text subscriptions.
constexpr uint32_t kTextErrors = 0x300000FFu;
constexpr uint32_t kTextDebug = 0x200000FFu;
constexpr uint32_t kTextSubscribe = 2;
constexpr uint32_t kTextUnsubscribe = 1;
constexpr int32_t kSystemSlot = 255;
constexpr int32_t kEventTypeKey = 1;
constexpr int32_t kScriptStopNormal = 0;
constexpr uint32_t kNotifyEnvvar = 16;
constexpr int32_t kStatusNoMessage = -2;

class IChannelLibrary {
  public:
    virtual ~IChannelLibrary() = default;

    virtual void canInitializeLibrary() = 0;
    virtual int32_t canUnloadLibrary() = 0;
    virtual int32_t canGetNumberOfChannels(int32_t* count) = 0;
    virtual int32_t canGetChannelData(int32_t channel, int32_t item, void* buffer,
                                      uint32_t bufferSize) = 0;
    virtual int32_t canOpenChannel(int32_t channel, int32_t flags) = 0;
    virtual int32_t canClose(int32_t handle) = 0;
    virtual int32_t canGetErrorText(int32_t status, char* buffer, uint32_t bufferSize) = 0;

    virtual int32_t zmScriptLoadFile(int32_t handle, int32_t slot, const char* hostPath) = 0;
    virtual int32_t zmScriptStart(int32_t handle, int32_t slot) = 0;
    virtual int32_t zmScriptStop(int32_t handle, int32_t slot, int32_t mode) = 0;
    virtual int32_t zmScriptSendEvent(int32_t handle, int32_t slot, int32_t eventType,
                                      int32_t eventNumber, uint32_t data) = 0;
    virtual int32_t zmScriptRequestText(int32_t handle, uint32_t target, uint32_t mode) = 0;
    virtual int32_t zmScriptGetText(int32_t handle, int32_t* slot, uint32_t* time, uint32_t* flags,
                                    char* buffer, uint32_t bufferSize) = 0;

    virtual int64_t zmScriptEnvvarOpen(int32_t handle, const char* name, int32_t* type,
                                       int32_t* size) = 0;
    virtual int32_t zmScriptEnvvarClose(int64_t envvar) = 0;
    virtual int32_t zmScriptEnvvarGetInt(int64_t envvar, int32_t* value) = 0;
    virtual int32_t zmScriptEnvvarSetInt(int64_t envvar, int32_t value) = 0;
    virtual int32_t zmScriptEnvvarGetFloat(int64_t envvar, float* value) = 0;
    virtual int32_t zmScriptEnvvarSetFloat(int64_t envvar, float value) = 0;
    virtual int32_t zmScriptEnvvarGetData(int64_t envvar, void* buffer, int32_t start,
                                          int32_t length) = 0;
    virtual int32_t zmScriptEnvvarSetData(int64_t envvar, const void* buffer, int32_t start,
                                          int32_t length) = 0;
    virtual int32_t zmSetNotifyCallback(int32_t handle, TNotifyCallback callback, void* context,
                                        uint32_t notifyFlags) = 0;
};

} // namespace zide
