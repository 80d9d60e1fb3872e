// A channel library for tests: channels with their channel data, handles
// that record what was called on them, frames queued for reading by hand and
// every written frame kept. Each call can be made to fail.
#pragma once
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ChannelLibrary.h"

namespace rptest {

struct Frame {
    uint32_t id = 0;
    std::vector<uint8_t> data;
    uint32_t flags = 0;
    uint32_t time = 0;
};

struct ChannelInfo {
    uint32_t hardwareType = 1;
    uint32_t channelOnCard = 0;
    uint64_t serial = 0;
    uint16_t firmware[4] = {1, 2, 3, 4};
};

class FakeChannelLibrary : public rp::ChannelLibrary {
  public:
    struct Handle {
        int32_t channel = 0;
        bool open = true;
        bool busOn = false;
        uint8_t btr0 = 0, btr1 = 0;
        int busParamsCalls = 0;
        uint32_t outputMode = 0;
        bool txAck = false;
        uint32_t status = 0;
        std::deque<Frame> rx;
        std::vector<Frame> written;
    };

    std::vector<ChannelInfo> channels{ChannelInfo{}, ChannelInfo{}};
    std::map<std::string, int32_t> failures; // call name -> status it returns
    int32_t channelCountStatus = 0;
    std::vector<std::string> calls;
    std::map<int32_t, Handle> handles;

    // The handle of the last channel opened on the channel number, or -1.
    int32_t handleOf(int32_t channel) const {
        int32_t found = -1;
        for (const auto& [h, st] : handles)
            if (st.channel == channel && st.open)
                found = h;
        return found;
    }
    Handle& at(int32_t handle) { return handles.at(handle); }
    void queue(int32_t handle, Frame f) {
        std::lock_guard<std::mutex> hold(lock_);
        handles.at(handle).rx.push_back(std::move(f));
    }
    std::vector<Frame> written(int32_t handle) {
        std::lock_guard<std::mutex> hold(lock_);
        return handles.at(handle).written;
    }
    void clearWritten(int32_t handle) {
        std::lock_guard<std::mutex> hold(lock_);
        handles.at(handle).written.clear();
    }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    void initializeLibrary() override { note("canInitializeLibrary"); }
    int32_t unloadLibrary() override { return fail("canUnloadLibrary"); }
    int32_t getNumberOfChannels(int32_t* count) override {
        note("canGetNumberOfChannels");
        *count = static_cast<int32_t>(channels.size());
        return channelCountStatus;
    }
    int32_t getChannelData(int32_t channel, int32_t item, void* buffer, size_t size) override {
        if (int32_t f = fail("canGetChannelData"))
            return f;
        if (channel < 0 || channel >= static_cast<int32_t>(channels.size()))
            return -3;
        if (int32_t f = fail("canGetChannelData:" + std::to_string(item)))
            return f;
        const ChannelInfo& c = channels[channel];
        switch (item) {
        case rp::kDataHardwareType:
            std::memcpy(buffer, &c.hardwareType, std::min<size_t>(size, 4));
            break;
        case rp::kDataChannelOnCard:
            std::memcpy(buffer, &c.channelOnCard, std::min<size_t>(size, 4));
            break;
        case rp::kDataSerial:
            std::memcpy(buffer, &c.serial, std::min<size_t>(size, 8));
            break;
        case rp::kDataFirmware:
            std::memcpy(buffer, c.firmware, std::min<size_t>(size, 8));
            break;
        default:
            return -1;
        }
        return 0;
    }
    int32_t openChannel(int32_t channel, int32_t) override {
        if (int32_t f = fail("canOpenChannel"))
            return f;
        if (channel < 0 || channel >= static_cast<int32_t>(channels.size()))
            return -3;
        std::lock_guard<std::mutex> hold(lock_);
        int32_t h = next_++;
        handles[h].channel = channel;
        return h;
    }
    int32_t close(int32_t handle) override {
        if (int32_t f = fail("canClose"))
            return f;
        std::lock_guard<std::mutex> hold(lock_);
        auto it = handles.find(handle);
        if (it == handles.end() || !it->second.open)
            return -1;
        it->second.open = false;
        return 0;
    }
    int32_t getErrorText(int32_t status, char* buffer, uint32_t size) override {
        if (int32_t f = fail("canGetErrorText"))
            return f;
        std::string t = "Error " + std::to_string(status);
        std::snprintf(buffer, size, "%s", t.c_str());
        return 0;
    }
    int32_t setBusParamsC200(int32_t handle, uint8_t btr0, uint8_t btr1) override {
        if (int32_t f = fail("canSetBusParamsC200"))
            return f;
        Handle& h = handles.at(handle);
        h.btr0 = btr0;
        h.btr1 = btr1;
        ++h.busParamsCalls;
        return 0;
    }
    int32_t busOn(int32_t handle) override {
        if (int32_t f = fail("canBusOn"))
            return f;
        handles.at(handle).busOn = true;
        return 0;
    }
    int32_t busOff(int32_t handle) override {
        if (int32_t f = fail("canBusOff"))
            return f;
        handles.at(handle).busOn = false;
        return 0;
    }
    int32_t resetBus(int32_t) override { return fail("canResetBus"); }
    int32_t setBusOutputControl(int32_t handle, uint32_t mode) override {
        if (int32_t f = fail("canSetBusOutputControl"))
            return f;
        handles.at(handle).outputMode = mode;
        return 0;
    }
    int32_t readStatus(int32_t handle, uint32_t* flags) override {
        if (int32_t f = fail("canReadStatus"))
            return f;
        *flags = handles.at(handle).status;
        return 0;
    }
    int32_t readErrorCounters(int32_t, uint32_t* tx, uint32_t* rx, uint32_t* ov) override {
        *tx = *rx = *ov = 0;
        return fail("canReadErrorCounters");
    }
    int32_t setTransmitAcknowledge(int32_t handle, bool on) override {
        if (int32_t f = fail("canIoCtl:7"))
            return f;
        handles.at(handle).txAck = on;
        return 0;
    }
    int32_t receiveEvent(int32_t, uint32_t* eventHandle) override {
        if (int32_t f = fail("canIoCtl:14"))
            return f;
        *eventHandle = rxEventHandle;
        return 0;
    }
    int32_t read(int32_t handle, uint32_t* id, void* data, uint32_t* dlc, uint32_t* flags,
                 uint32_t* time) override {
        std::lock_guard<std::mutex> hold(lock_);
        Handle& h = handles.at(handle);
        if (h.rx.empty())
            return rp::kCanErrNoMsg;
        Frame f = h.rx.front();
        h.rx.pop_front();
        *id = f.id;
        std::memcpy(data, f.data.data(), std::min<size_t>(f.data.size(), 8));
        *dlc = static_cast<uint32_t>(f.data.size());
        *flags = f.flags;
        *time = f.time;
        return 0;
    }
    int32_t write(int32_t handle, uint32_t id, const void* data, uint32_t dlc,
                  uint32_t flags) override {
        note("canWrite");
        if (int32_t f = fail("canWrite"))
            return f;
        std::lock_guard<std::mutex> hold(lock_);
        Frame f;
        f.id = id;
        f.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + dlc);
        f.flags = flags;
        handles.at(handle).written.push_back(f);
        return 0;
    }
    int32_t announceIdentity(int32_t, const void*, uint32_t) override {
        return fail("zmAnnounceIdentity");
    }

    uint32_t rxEventHandle = 0;

  private:
    void note(const std::string& call) {
        std::lock_guard<std::mutex> hold(lock_);
        calls.push_back(call);
    }
    int32_t fail(const std::string& call) {
        auto it = failures.find(call);
        return it == failures.end() ? 0 : it->second;
    }
    std::mutex lock_;
    int32_t next_ = 10;
};

} // namespace rptest
