// A channel library for tests: channels with their channel data and one
// virtual bus per channel. A frame written on a handle reaches every other
// bus-on handle of the channel and, with acknowledgements on, comes back to
// the writer flagged 0x40 (unless acknowledgements are held). Frames can be
// queued by hand; every written frame is kept; each call can be made to fail.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ChannelLibrary.h"
#include "zplat/sync.h"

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
        std::shared_ptr<zplat::Event> event;
    };

    std::vector<ChannelInfo> channels{ChannelInfo{}, ChannelInfo{}};
    std::map<std::string, int32_t> failures; // call name -> status it returns
    int32_t channelCountStatus = 0;
    bool holdAcks = false; // written frames are not acknowledged by themselves
    uint32_t clock = 0;

    // The handle last opened on the channel number that is still open, or -1.
    int32_t handleOf(int32_t channel) {
        std::lock_guard<std::mutex> hold(lock_);
        int32_t found = -1;
        for (const auto& [h, st] : handles_)
            if (st.channel == channel && st.open)
                found = h;
        return found;
    }
    Handle at(int32_t handle) {
        std::lock_guard<std::mutex> hold(lock_);
        return handles_.at(handle);
    }
    size_t handleCount() {
        std::lock_guard<std::mutex> hold(lock_);
        return handles_.size();
    }
    bool anyOpen() {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [h, st] : handles_)
            if (st.open)
                return true;
        return false;
    }
    void queue(int32_t handle, Frame f) {
        std::lock_guard<std::mutex> hold(lock_);
        deliver(handles_.at(handle), std::move(f));
    }
    // Sends a frame on the channel's bus as another node would.
    void inject(int32_t channel, Frame f) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& [h, st] : handles_)
            if (st.channel == channel && st.open && st.busOn)
                deliver(st, f);
    }
    // Acknowledges the oldest written frame of the handle not yet acknowledged.
    void acknowledge(int32_t handle, size_t index) {
        std::lock_guard<std::mutex> hold(lock_);
        Handle& h = handles_.at(handle);
        Frame f = h.written.at(index);
        f.flags |= rp::kMsgTxAck;
        deliver(h, f);
    }
    std::vector<Frame> written(int32_t handle) {
        std::lock_guard<std::mutex> hold(lock_);
        return handles_.at(handle).written;
    }
    void clearWritten(int32_t handle) {
        std::lock_guard<std::mutex> hold(lock_);
        handles_.at(handle).written.clear();
    }
    void setStatus(int32_t handle, uint32_t flags) {
        std::lock_guard<std::mutex> hold(lock_);
        handles_.at(handle).status = flags;
    }
    void fail(const std::string& call, int32_t status) {
        std::lock_guard<std::mutex> hold(lock_);
        failures[call] = status;
    }
    void clearFailures() {
        std::lock_guard<std::mutex> hold(lock_);
        failures.clear();
    }
    int count(const std::string& call) {
        std::lock_guard<std::mutex> hold(lock_);
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
    }

    void initializeLibrary() override { note("canInitializeLibrary"); }
    int32_t unloadLibrary() override {
        note("canUnloadLibrary");
        return failure("canUnloadLibrary");
    }
    int32_t getNumberOfChannels(int32_t* count) override {
        std::lock_guard<std::mutex> hold(lock_);
        *count = static_cast<int32_t>(channels.size());
        return channelCountStatus;
    }
    int32_t getChannelData(int32_t channel, int32_t item, void* buffer, size_t size) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canGetChannelData"))
            return f;
        if (channel < 0 || channel >= static_cast<int32_t>(channels.size()))
            return -3;
        if (int32_t f = failureLocked("canGetChannelData:" + std::to_string(item)))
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
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canOpenChannel"))
            return f;
        if (channel < 0 || channel >= static_cast<int32_t>(channels.size()))
            return -3;
        int32_t h = next_++;
        Handle& st = handles_[h];
        st.channel = channel;
        st.event = std::make_shared<zplat::Event>();
        st.event->create(false, false);
        return h;
    }
    int32_t close(int32_t handle) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canClose"))
            return f;
        auto it = handles_.find(handle);
        if (it == handles_.end() || !it->second.open)
            return -1;
        it->second.open = false;
        it->second.busOn = false;
        return 0;
    }
    int32_t getErrorText(int32_t status, char* buffer, uint32_t size) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canGetErrorText"))
            return f;
        std::snprintf(buffer, size, "Error %d", static_cast<int>(status));
        return 0;
    }
    int32_t setBusParamsC200(int32_t handle, uint8_t btr0, uint8_t btr1) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canSetBusParamsC200"))
            return f;
        Handle& h = handles_.at(handle);
        h.btr0 = btr0;
        h.btr1 = btr1;
        ++h.busParamsCalls;
        return 0;
    }
    int32_t busOn(int32_t handle) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canBusOn"))
            return f;
        handles_.at(handle).busOn = true;
        return 0;
    }
    int32_t busOff(int32_t handle) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canBusOff"))
            return f;
        handles_.at(handle).busOn = false;
        return 0;
    }
    int32_t resetBus(int32_t) override { return failure("canResetBus"); }
    int32_t setBusOutputControl(int32_t handle, uint32_t mode) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canSetBusOutputControl"))
            return f;
        handles_.at(handle).outputMode = mode;
        return 0;
    }
    int32_t readStatus(int32_t handle, uint32_t* flags) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canReadStatus"))
            return f;
        *flags = handles_.at(handle).status;
        return 0;
    }
    int32_t readErrorCounters(int32_t, uint32_t* tx, uint32_t* rx, uint32_t* ov) override {
        *tx = *rx = *ov = 0;
        return failure("canReadErrorCounters");
    }
    int32_t setTransmitAcknowledge(int32_t handle, bool on) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canIoCtl:7"))
            return f;
        handles_.at(handle).txAck = on;
        return 0;
    }
    int32_t receiveEvent(int32_t handle, uint32_t* eventHandle) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (int32_t f = failureLocked("canIoCtl:14"))
            return f;
        *eventHandle = handles_.at(handle).event->handleValue();
        return 0;
    }
    int32_t read(int32_t handle, uint32_t* id, void* data, uint32_t* dlc, uint32_t* flags,
                 uint32_t* time) override {
        std::lock_guard<std::mutex> hold(lock_);
        Handle& h = handles_.at(handle);
        if (h.rx.empty())
            return rp::kCanErrNoMsg;
        Frame f = h.rx.front();
        h.rx.pop_front();
        *id = f.id;
        if (!f.data.empty())
            std::memcpy(data, f.data.data(), std::min<size_t>(f.data.size(), 8));
        *dlc = static_cast<uint32_t>(f.data.size());
        *flags = f.flags;
        *time = f.time;
        return 0;
    }
    int32_t write(int32_t handle, uint32_t id, const void* data, uint32_t dlc,
                  uint32_t flags) override {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back("canWrite");
        if (int32_t f = failureLocked("canWrite"))
            return f;
        Handle& h = handles_.at(handle);
        Frame f;
        f.id = id;
        f.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + dlc);
        f.flags = flags;
        f.time = ++clock;
        h.written.push_back(f);
        for (auto& [other, st] : handles_)
            if (other != handle && st.channel == h.channel && st.open && st.busOn)
                deliver(st, f);
        if (h.txAck && !holdAcks) {
            f.flags |= rp::kMsgTxAck;
            deliver(h, f);
        }
        return 0;
    }
    int32_t announceIdentity(int32_t, const void*, uint32_t) override {
        return failure("zmAnnounceIdentity");
    }

  private:
    void deliver(Handle& h, Frame f) {
        h.rx.push_back(std::move(f));
        if (h.event)
            h.event->set();
    }
    void note(const std::string& call) {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back(call);
    }
    int32_t failure(const std::string& call) {
        std::lock_guard<std::mutex> hold(lock_);
        return failureLocked(call);
    }
    int32_t failureLocked(const std::string& call) {
        auto it = failures.find(call);
        return it == failures.end() ? 0 : it->second;
    }

    std::mutex lock_;
    std::map<int32_t, Handle> handles_;
    std::vector<std::string> calls_;
    int32_t next_ = 10;
};

} // namespace rptest
