// A channel library for the tests: channels with their data items, script
// slots, a text queue, environment variables and a notification callback,
// and a log of the calls that change something.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zide/ChannelLibrary.h"

struct FakeChannel {
    uint32_t eanLow = 0x00001012, eanHigh = 0x00059321;
    uint32_t serial = 1000, chanOnCard = 0;
    std::string name = "Channel", description = "Corvo Duo HS", userName;
};

struct FakeText {
    int32_t slot;
    uint32_t time;
    std::string text;
};

struct FakeEnvvar {
    int32_t type = 1, size = 4;
    int32_t i = 0;
    float f = 0;
    std::string bytes;
};

class FakeChannelLibrary : public zide::IChannelLibrary {
  public:
    std::vector<FakeChannel> channels;
    std::vector<std::string> calls; // "name(args)" of every call that acts on a device
    int32_t openStatus = 0;         // 0: open gives the next handle
    int32_t loadStatus = 0, startStatus = 0, stopStatus = 0, eventStatus = 0, textStatus = 0;
    int32_t notifyStatus = 0, notifyRemoveStatus = 0;
    int32_t nextHandle = 0;
    std::deque<FakeText> texts;
    std::map<std::string, FakeEnvvar> envvars;
    int32_t setIntFails = 0;
    std::vector<int32_t> openHandles;
    zide::TNotifyCallback callback = nullptr;
    void* callbackContext = nullptr;
    int envvarOpen = 0; // variables open now

    void canInitializeLibrary() override { calls.push_back("canInitializeLibrary"); }
    int32_t canUnloadLibrary() override {
        calls.push_back("canUnloadLibrary");
        return 0;
    }
    int32_t canGetNumberOfChannels(int32_t* count) override {
        *count = static_cast<int32_t>(channels.size());
        return 0;
    }
    int32_t canGetChannelData(int32_t channel, int32_t item, void* buffer, uint32_t size) override {
        if (channel < 0 || channel >= static_cast<int32_t>(channels.size()))
            return -3;
        const FakeChannel& c = channels[size_t(channel)];
        auto word = [&](uint32_t v) {
            if (size < 4)
                return -1;
            std::memcpy(buffer, &v, 4);
            return 0;
        };
        auto text = [&](const std::string& t) {
            if (size < t.size() + 1)
                return -1;
            std::memcpy(buffer, t.c_str(), t.size() + 1);
            return 0;
        };
        switch (item) {
        case zide::kItemChannelOnCard:
            return word(c.chanOnCard);
        case zide::kItemSerial:
            return word(c.serial);
        case zide::kItemEan: {
            if (size < 8)
                return -1;
            uint32_t w[2] = {c.eanLow, c.eanHigh};
            std::memcpy(buffer, w, 8);
            return 0;
        }
        case zide::kItemName:
            return text(c.name);
        case zide::kItemDescription:
            return text(c.description);
        case zide::kItemUserName:
            return text(c.userName);
        default:
            return -1;
        }
    }
    int32_t canOpenChannel(int32_t channel, int32_t flags) override {
        calls.push_back("canOpenChannel(" + std::to_string(channel) + "," + std::to_string(flags) +
                        ")");
        if (openStatus != 0)
            return openStatus;
        if (channel < 0 || channel >= static_cast<int32_t>(channels.size()))
            return -3;
        openHandles.push_back(nextHandle);
        return nextHandle++;
    }
    int32_t canClose(int32_t handle) override {
        calls.push_back("canClose(" + std::to_string(handle) + ")");
        for (auto it = openHandles.begin(); it != openHandles.end(); ++it) {
            if (*it == handle) {
                openHandles.erase(it);
                return 0;
            }
        }
        return -10;
    }
    int32_t canGetErrorText(int32_t status, char* buffer, uint32_t size) override {
        std::string t = "Error text " + std::to_string(status);
        std::strncpy(buffer, t.c_str(), size);
        return 0;
    }
    int32_t zmScriptLoadFile(int32_t h, int32_t slot, const char* path) override {
        calls.push_back("zmScriptLoadFile(" + std::to_string(h) + "," + std::to_string(slot) + "," +
                        path + ")");
        return valid(h) ? loadStatus : -10;
    }
    int32_t zmScriptStart(int32_t h, int32_t slot) override {
        calls.push_back("zmScriptStart(" + std::to_string(h) + "," + std::to_string(slot) + ")");
        return valid(h) ? startStatus : -10;
    }
    int32_t zmScriptStop(int32_t h, int32_t slot, int32_t mode) override {
        calls.push_back("zmScriptStop(" + std::to_string(h) + "," + std::to_string(slot) + "," +
                        std::to_string(mode) + ")");
        return valid(h) ? stopStatus : -10;
    }
    int32_t zmScriptSendEvent(int32_t h, int32_t slot, int32_t type, int32_t number,
                              uint32_t data) override {
        calls.push_back("zmScriptSendEvent(" + std::to_string(h) + "," + std::to_string(slot) +
                        "," + std::to_string(type) + "," + std::to_string(number) + "," +
                        std::to_string(data) + ")");
        return valid(h) ? eventStatus : -10;
    }
    int32_t zmScriptRequestText(int32_t h, uint32_t target, uint32_t mode) override {
        char t[16];
        std::snprintf(t, sizeof t, "%X", target);
        calls.push_back("zmScriptRequestText(" + std::to_string(h) + "," + t + "," +
                        std::to_string(mode) + ")");
        return valid(h) ? textStatus : -10;
    }
    int32_t zmScriptGetText(int32_t h, int32_t* slot, uint32_t* time, uint32_t* flags, char* buffer,
                            uint32_t size) override {
        if (!valid(h))
            return -10;
        if (texts.empty())
            return zide::kStatusNoMessage;
        FakeText t = texts.front();
        texts.pop_front();
        *slot = t.slot;
        *time = t.time;
        *flags = 0;
        std::strncpy(buffer, t.text.c_str(), size);
        return 0;
    }
    int64_t zmScriptEnvvarOpen(int32_t h, const char* name, int32_t* type, int32_t* size) override {
        if (!valid(h))
            return -10;
        auto it = envvars.find(name);
        if (it == envvars.end())
            return -32;
        *type = it->second.type;
        *size = it->second.size;
        ++envvarOpen;
        open_.push_back(name);
        return 1000 + static_cast<int64_t>(open_.size()) - 1;
    }
    int32_t zmScriptEnvvarClose(int64_t v) override {
        calls.push_back("zmScriptEnvvarClose(" + var(v) + ")");
        --envvarOpen;
        return 0;
    }
    int32_t zmScriptEnvvarGetInt(int64_t v, int32_t* value) override {
        FakeEnvvar& e = envvars[var(v)];
        if (e.type != 1)
            return -33;
        *value = e.i;
        return 0;
    }
    int32_t zmScriptEnvvarSetInt(int64_t v, int32_t value) override {
        calls.push_back("zmScriptEnvvarSetInt(" + var(v) + "," + std::to_string(value) + ")");
        envvars[var(v)].i = value;
        return setIntFails;
    }
    int32_t zmScriptEnvvarGetFloat(int64_t v, float* value) override {
        *value = envvars[var(v)].f;
        return 0;
    }
    int32_t zmScriptEnvvarSetFloat(int64_t v, float value) override {
        calls.push_back("zmScriptEnvvarSetFloat(" + var(v) + ")");
        envvars[var(v)].f = value;
        return 0;
    }
    int32_t zmScriptEnvvarGetData(int64_t v, void* buffer, int32_t start, int32_t length) override {
        const std::string& b = envvars[var(v)].bytes;
        std::memcpy(buffer, b.data() + start, std::min<size_t>(size_t(length), b.size()));
        return 0;
    }
    int32_t zmScriptEnvvarSetData(int64_t v, const void* buffer, int32_t start,
                                  int32_t length) override {
        calls.push_back("zmScriptEnvvarSetData(" + var(v) + "," + std::to_string(start) + "," +
                        std::to_string(length) + ")");
        envvars[var(v)].bytes.assign(static_cast<const char*>(buffer), size_t(length));
        return 0;
    }
    int32_t zmSetNotifyCallback(int32_t h, zide::TNotifyCallback cb, void* ctx,
                                uint32_t flags) override {
        calls.push_back(std::string("zmSetNotifyCallback(") + std::to_string(h) + "," +
                        (cb ? "cb" : "none") + "," + std::to_string(flags) + ")");
        if (!valid(h))
            return -10;
        int32_t status = cb ? notifyStatus : notifyRemoveStatus;
        if (status == 0) {
            callback = cb;
            callbackContext = ctx;
        }
        return status;
    }

    // Calls the notification as the library's thread would.
    void notify(uint32_t event) {
        if (callback)
            callback(0, callbackContext, event);
    }
    void clearCalls() { calls.clear(); }
    bool called(const std::string& prefix) const {
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

  private:
    bool valid(int32_t h) const {
        for (int32_t o : openHandles)
            if (o == h)
                return true;
        return false;
    }
    std::string var(int64_t v) const { return open_[size_t(v - 1000)]; }
    std::vector<std::string> open_;
};
