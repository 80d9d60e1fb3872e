// The library over the simulated machine's channel library, with a test
// clock: reads never wait, and a read that finds nothing moves the clock on by
// its time-out, so that time-outs pass at once and always after the same
// reads. The simulated cables answer inside the write that reached them, so
// their answers are always on the bus by the time the library reads.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CableMachine.h"
#include "Library.h"
#include "OstrelChannels.h"
#include "zplat/clock.h"
#include "zplat/trace.h"

namespace cabletest {

class TestClock : public j1587::Clock {
  public:
    uint32_t nowMs() override { return now; }
    // The library's pauses give the simulated cable real time (it hears
    // nothing for a moment after a reset), and move the clock on.
    void sleepMs(uint32_t ms) override {
        zplat::sleepMilliseconds(ms);
        now += ms;
    }
    uint32_t now = 0xFFFFF000u; // near the wrap, which the library must bear
};

class SteppedChannels : public j1587::ChannelLibrary {
  public:
    explicit SteppedChannels(TestClock& clock) : clock_(clock) {}

    // Statuses that the next reads give instead of looking at the bus.
    std::deque<int32_t> readStatuses;
    // Milliseconds each frame read takes (0: frames take no time).
    uint32_t msPerFrame = 0;
    // Called with every frame the library writes, before it goes out.
    std::function<void(uint32_t id, const Bytes& data)> beforeWrite;
    // The time scale canIoCtl reports; 0 makes the call fail.
    uint32_t timeScale = 1000;
    // The time stamp of the last frame read with each identifier.
    std::map<uint32_t, uint32_t> lastTime;

    void initializeLibrary() override { real_.initializeLibrary(); }
    int32_t openChannel(int32_t channel, int32_t flags) override {
        return real_.openChannel(channel, flags);
    }
    int32_t close(int32_t handle) override { return real_.close(handle); }
    int32_t setBusParams(int32_t handle, int32_t freq, uint32_t tseg1, uint32_t tseg2, uint32_t sjw,
                         uint32_t samples, uint32_t syncMode) override {
        return real_.setBusParams(handle, freq, tseg1, tseg2, sjw, samples, syncMode);
    }
    int32_t busOn(int32_t handle) override { return real_.busOn(handle); }
    int32_t read(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc, uint32_t* flags,
                 uint32_t* time) override {
        return step(handle, id, data, dlc, flags, time, 1);
    }
    int32_t readWait(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc, uint32_t* flags,
                     uint32_t* time, uint32_t timeoutMs) override {
        return step(handle, id, data, dlc, flags, time, timeoutMs);
    }
    int32_t write(int32_t handle, uint32_t id, const uint8_t* data, uint32_t dlc,
                  uint32_t flags) override {
        if (beforeWrite)
            beforeWrite(id, Bytes(data, data + dlc));
        return real_.write(handle, id, data, dlc, flags);
    }
    int32_t writeWait(int32_t handle, uint32_t id, const uint8_t* data, uint32_t dlc,
                      uint32_t flags, uint32_t timeoutMs) override {
        if (beforeWrite)
            beforeWrite(id, Bytes(data, data + dlc));
        return real_.writeWait(handle, id, data, dlc, flags, timeoutMs);
    }
    int32_t writeSync(int32_t handle, uint32_t timeoutMs) override {
        return real_.writeSync(handle, timeoutMs);
    }
    uint32_t readTimer(int32_t handle) override { return real_.readTimer(handle); }
    int32_t ioCtl(int32_t handle, uint32_t function, void* buffer, uint32_t size) override {
        if (function == j1587::kCanIoctlTimeScale) {
            if (timeScale == 0)
                return -13;
            if (size == 4)
                std::memcpy(buffer, &timeScale, 4);
            return size == 4 ? 0 : -1;
        }
        return real_.ioCtl(handle, function, buffer, size);
    }

  private:
    int32_t step(int32_t handle, uint32_t* id, uint8_t* data, uint32_t* dlc, uint32_t* flags,
                 uint32_t* time, uint32_t waitMs) {
        if (!readStatuses.empty()) {
            int32_t st = readStatuses.front();
            readStatuses.pop_front();
            clock_.now += waitMs;
            return st;
        }
        int32_t st = real_.read(handle, id, data, dlc, flags, time);
        if (st == j1587::kCanErrNoMsg)
            clock_.now += waitMs;
        else if (st == j1587::kCanOk) {
            clock_.now += msPerFrame;
            lastTime[*id] = *time;
        }
        return st;
    }

    TestClock& clock_;
    j1587::OstrelChannels real_;
};

// Collects the library's trace lines.
class TraceLines {
  public:
    TraceLines() {
        zplat::setDebugOutputSink([this](const char* text) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(text);
        });
    }
    ~TraceLines() { zplat::setDebugOutputSink({}); }
    bool contains(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& l : lines_) {
            if (l == line)
                return true;
        }
        return false;
    }
    size_t count(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const std::string& l : lines_) {
            if (l.rfind(prefix, 0) == 0)
                ++n;
        }
        return n;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override { lib_.j1587InitializeLibrary(); }
    void TearDown() override {
        channels_.readStatuses.clear();
        channels_.beforeWrite = nullptr;
        for (int h = 0; h < j1587::kHandles; ++h)
            lib_.j1587Close(h);
    }

    // Opens a handle; the test fails unless that gives a handle.
    int open(int channel, int flags) {
        int h = lib_.j1587OpenChannel(channel, flags);
        EXPECT_GE(h, 0) << "channel " << channel << " flags " << flags;
        return h;
    }
    // A handle with read and write access on the cable, on bus.
    int openOnBus(int channel = kCableChannel) {
        int h = open(channel, j1587::kOpenMode1 | j1587::kAccessRead | j1587::kAccessWrite);
        EXPECT_EQ(lib_.j1587BusOn(h), 0);
        return h;
    }
    int write(int h, const Bytes& m, uint32_t priority = 4, uint32_t timeout = 1000) {
        return lib_.j1587WriteMessageWait(h, m.data(), static_cast<uint32_t>(m.size()), priority,
                                          timeout);
    }
    struct Received {
        int result = 0;
        Bytes data;
        Bytes info;
    };
    Received read(int h, uint32_t timeout = 1000) {
        Received r;
        r.data.resize(j1587::kMaxMessageBytes);
        r.info.resize(j1587::kInfoBytes);
        int length = -1;
        r.result = lib_.j1587ReadMessageWait(h, r.data.data(), &length, r.info.data(), timeout);
        r.data.resize(r.result == 0 && length >= 0 ? static_cast<size_t>(length) : 0);
        return r;
    }
    zsim::j1587cable::CableStatus cable(const char* name = "cable") {
        auto st = zsim::j1587cable::status(machine(), name);
        EXPECT_TRUE(st.has_value()) << name;
        return st.value_or(zsim::j1587cable::CableStatus{});
    }

    TestClock clock_;
    SteppedChannels channels_{clock_};
    j1587::Library lib_{channels_, clock_};
};

} // namespace cabletest
