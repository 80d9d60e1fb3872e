#include "zide/Ostrel32Library.h"

#include "ostrel32.h"

namespace zide {

namespace {

class Ostrel32Library : public IChannelLibrary {
  public:
    void canInitializeLibrary() override { ::canInitializeLibrary(); }
    int32_t canUnloadLibrary() override { return ::canUnloadLibrary(); }
    int32_t canGetNumberOfChannels(int32_t* count) override {
        return ::canGetNumberOfChannels(count);
    }
    int32_t canGetChannelData(int32_t channel, int32_t item, void* buffer, uint32_t size) override {
        return ::canGetChannelData(channel, item, buffer, size);
    }
    int32_t canOpenChannel(int32_t channel, int32_t flags) override {
        return ::canOpenChannel(channel, flags);
    }
    int32_t canClose(int32_t handle) override { return ::canClose(handle); }
    int32_t canGetErrorText(int32_t status, char* buffer, uint32_t size) override {
        return ::canGetErrorText(status, buffer, size);
    }
    int32_t zmScriptLoadFile(int32_t h, int32_t slot, const char* path) override {
        return ::zmScriptLoadFile(h, slot, path);
    }
    int32_t zmScriptStart(int32_t h, int32_t slot) override { return ::zmScriptStart(h, slot); }
    int32_t zmScriptStop(int32_t h, int32_t slot, int32_t mode) override {
        return ::zmScriptStop(h, slot, mode);
    }
    int32_t zmScriptSendEvent(int32_t h, int32_t slot, int32_t type, int32_t number,
                              uint32_t data) override {
        return ::zmScriptSendEvent(h, slot, type, number, data);
    }
    int32_t zmScriptRequestText(int32_t h, uint32_t target, uint32_t mode) override {
        return ::zmScriptRequestText(h, target, mode);
    }
    int32_t zmScriptGetText(int32_t h, int32_t* slot, uint32_t* time, uint32_t* flags, char* buffer,
                            uint32_t size) override {
        return ::zmScriptGetText(h, slot, time, flags, buffer, size);
    }
    int64_t zmScriptEnvvarOpen(int32_t h, const char* name, int32_t* type, int32_t* size) override {
        return ::zmScriptEnvvarOpen(h, name, type, size);
    }
    int32_t zmScriptEnvvarClose(int64_t v) override { return ::zmScriptEnvvarClose(v); }
    int32_t zmScriptEnvvarGetInt(int64_t v, int32_t* value) override {
        return ::zmScriptEnvvarGetInt(v, value);
    }
    int32_t zmScriptEnvvarSetInt(int64_t v, int32_t value) override {
        return ::zmScriptEnvvarSetInt(v, value);
    }
    int32_t zmScriptEnvvarGetFloat(int64_t v, float* value) override {
        return ::zmScriptEnvvarGetFloat(v, value);
    }
    int32_t zmScriptEnvvarSetFloat(int64_t v, float value) override {
        return ::zmScriptEnvvarSetFloat(v, value);
    }
    int32_t zmScriptEnvvarGetData(int64_t v, void* buffer, int32_t start, int32_t length) override {
        return ::zmScriptEnvvarGetData(v, buffer, start, length);
    }
    int32_t zmScriptEnvvarSetData(int64_t v, const void* buffer, int32_t start,
                                  int32_t length) override {
        return ::zmScriptEnvvarSetData(v, buffer, start, length);
    }
    int32_t zmSetNotifyCallback(int32_t h, TNotifyCallback callback, void* context,
                                uint32_t flags) override {
        return ::zmSetNotifyCallback(h, callback, context, flags);
    }
};

} // namespace

std::unique_ptr<IChannelLibrary> CreateOstrel32Library() {
    return std::make_unique<Ostrel32Library>();
}

} // namespace zide
