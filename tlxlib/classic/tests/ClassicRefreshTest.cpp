// The automatic configuration-mode refresh, driven by an injected wait: the
// test decides when an interval has passed, so nothing depends on time.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClassicRefresh.h"
#include "TestLoggers.h"
#include "TlxApi.h"
#include "zplat/trace.h"

using tlx::classic::setRefreshWait;
using zplat::WaitResult;

namespace {

// Stands in for the passing of time: every wait of the refresh thread is
// recorded, and ends as a time-out when the test lets an interval pass, or as
// signalled when the thread is told to stop.
class FakeInterval {
  public:
    FakeInterval() {
        tick_.create(false, false);
        setRefreshWait([this](zplat::Event& stop, uint32_t ms) { return wait(stop, ms); });
    }
    ~FakeInterval() { setRefreshWait(nullptr); }

    // Lets one interval pass for the thread that waits now.
    void pass() { tick_.set(); }
    // Blocks until the thread has begun its n-th wait; false if it never does.
    bool waitsBegun(size_t n) {
        std::unique_lock<std::mutex> lock(m_);
        return seen_.wait_for(lock, std::chrono::seconds(30),
                              [&] { return timeouts_.size() >= n; });
    }
    std::vector<uint32_t> timeouts() {
        std::lock_guard<std::mutex> lock(m_);
        return timeouts_;
    }
    size_t threads() {
        std::lock_guard<std::mutex> lock(m_);
        return threads_.size();
    }

  private:
    WaitResult wait(zplat::Event& stop, uint32_t ms) {
        {
            std::lock_guard<std::mutex> lock(m_);
            timeouts_.push_back(ms);
            threads_.insert(std::this_thread::get_id());
        }
        seen_.notify_all();
        zplat::Event* events[] = {&stop, &tick_};
        size_t which = 0;
        WaitResult r = zplat::Event::waitAny(events, 2, zplat::kInfinite, &which);
        if (r == WaitResult::Signaled && which == 1)
            return WaitResult::Timeout;
        return r;
    }

    zplat::Event tick_;
    std::mutex m_;
    std::condition_variable seen_;
    std::vector<uint32_t> timeouts_;
    std::set<std::thread::id> threads_;
};

class RefreshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zplat::setDebugOutputSink([this](const char* line) {
            std::lock_guard<std::mutex> lock(traceLock_);
            trace_.push_back(line);
        });
        int32_t status = 1;
        handle_ = tlxOpen(&status, 0, 0, tlx_VDISK);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        if (handle_) {
            EXPECT_EQ(tlxClose(handle_), 0);
        }
        zplat::setDebugOutputSink(nullptr);
    }
    size_t traced(const std::string& text) {
        std::lock_guard<std::mutex> lock(traceLock_);
        size_t n = 0;
        for (const auto& line : trace_)
            n += line == text;
        return n;
    }

    FakeInterval interval_;
    TlxHandle handle_ = nullptr;
    std::mutex traceLock_;
    std::vector<std::string> trace_;
};

// A file set has no driver: each refresh request fails, and says so.
const std::string kRefreshed = "RefreshInterval ZCANY_IOCTL_TLX_CONFIG_MODE ret=0\n";
const std::string kExited = "auto refresh thread exited\n";

TEST_F(RefreshTest, RefreshesEachIntervalUntilStopped) {
    EXPECT_EQ(tlxConfigModeSetInterval(handle_, 500), -37);
    EXPECT_EQ(traced("tlxConfigModeSetInterval: 16\n"), 1u);
    EXPECT_EQ(traced("SetInterval ZCANY_IOCTL_TLX_CONFIG_MODE ret=0 interval=500\n"), 1u);
    ASSERT_EQ(tlxConfigModeSetAutomatic(handle_, 1), 0);
    for (size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(interval_.waitsBegun(n));
        EXPECT_EQ(traced(kRefreshed), n - 1);
        interval_.pass();
    }
    ASSERT_TRUE(interval_.waitsBegun(4));
    // A new interval counts from the thread's next wait.
    EXPECT_EQ(tlxConfigModeSetInterval(handle_, 250), -37);
    interval_.pass();
    ASSERT_TRUE(interval_.waitsBegun(5));
    EXPECT_EQ(tlxConfigModeSetAutomatic(handle_, 0), 0);
    EXPECT_EQ(traced(kExited), 1u);
    EXPECT_EQ(traced(kRefreshed), 4u);
    EXPECT_EQ(interval_.timeouts(), (std::vector<uint32_t>{500, 500, 500, 500, 250}));
    // Stopping again, with no thread, does nothing.
    EXPECT_EQ(tlxConfigModeSetAutomatic(handle_, 0), 0);
    EXPECT_EQ(traced(kExited), 1u);
}

TEST_F(RefreshTest, StartingTwiceKeepsOneThread) {
    EXPECT_EQ(tlxConfigModeSetInterval(handle_, 100), -37);
    ASSERT_EQ(tlxConfigModeSetAutomatic(handle_, 1), 0);
    ASSERT_EQ(tlxConfigModeSetAutomatic(handle_, 1), 0);
    ASSERT_TRUE(interval_.waitsBegun(1));
    interval_.pass();
    ASSERT_TRUE(interval_.waitsBegun(2));
    EXPECT_EQ(tlxConfigModeSetAutomatic(handle_, 0), 0);
    EXPECT_EQ(interval_.threads(), 1u);
    EXPECT_EQ(traced(kExited), 1u);
    // A stopped refresh starts again.
    ASSERT_EQ(tlxConfigModeSetAutomatic(handle_, 1), 0);
    ASSERT_TRUE(interval_.waitsBegun(3));
    EXPECT_EQ(tlxConfigModeSetAutomatic(handle_, 0), 0);
    EXPECT_EQ(traced(kExited), 2u);
}

TEST_F(RefreshTest, ANegativeIntervalStartsNoThread) {
    EXPECT_EQ(tlxConfigModeSetInterval(handle_, -1), -37);
    EXPECT_EQ(traced("tlxConfigModeSetInterval: 16\n"), 1u);
    EXPECT_EQ(tlxConfigModeSetAutomatic(handle_, 1), 0);
    EXPECT_EQ(tlxConfigModeSetAutomatic(handle_, 0), 0);
    EXPECT_EQ(interval_.timeouts().size(), 0u);
    EXPECT_EQ(traced(kExited), 0u);
    EXPECT_EQ(tlxConfigModeSetInterval(handle_, 0), -37);
    EXPECT_EQ(traced("tlxConfigModeSetInterval: 0\n"), 1u);
}

TEST_F(RefreshTest, CloseEndsTheThreadBeforeTheContextGoes) {
    EXPECT_EQ(tlxConfigModeSetInterval(handle_, 500), -37);
    ASSERT_EQ(tlxConfigModeSetAutomatic(handle_, 1), 0);
    ASSERT_TRUE(interval_.waitsBegun(1));
    interval_.pass();
    ASSERT_TRUE(interval_.waitsBegun(2));
    EXPECT_EQ(tlxClose(handle_), 0);
    handle_ = nullptr;
    // The thread has ended, then configuration mode went off.
    std::lock_guard<std::mutex> lock(traceLock_);
    size_t exited = trace_.size(), off = trace_.size(), closed = trace_.size();
    for (size_t i = 0; i < trace_.size(); ++i) {
        if (trace_[i] == "tlxClose mvexa\n")
            closed = i;
        if (trace_[i] == kExited)
            exited = i;
        if (trace_[i] == "tlxConfigModeSetInterval: 0\n")
            off = i;
    }
    EXPECT_LT(closed, exited);
    EXPECT_LT(exited, off);
    EXPECT_LT(off, trace_.size());
}

TEST(ClassicRefresh, TheRequestsReachTheLogger) {
    FakeInterval interval;
    int32_t status = 1;
    TlxHandle h = tlxOpen(&status, tlxtest::kOlderLoggerCard, 0, tlx_VEXA);
    ASSERT_NE(h, nullptr);
    const uint32_t before = tlxtest::loggerConfigMode("older").second;
    EXPECT_EQ(tlxConfigModeSetInterval(h, 500), 0);
    ASSERT_EQ(tlxConfigModeSetAutomatic(h, 1), 0);
    for (size_t n = 1; n <= 2; ++n) {
        ASSERT_TRUE(interval.waitsBegun(n));
        interval.pass();
    }
    ASSERT_TRUE(interval.waitsBegun(3));
    // The mode request and two refreshes.
    EXPECT_EQ(tlxtest::loggerConfigMode("older"), std::make_pair(16u, before + 3));
    // Closing stops the thread and switches the mode off.
    EXPECT_EQ(tlxClose(h), 0);
    EXPECT_EQ(tlxtest::loggerConfigMode("older"), std::make_pair(0u, before + 4));
}

TEST(ClassicRefresh, NullHandles) {
    EXPECT_EQ(tlxConfigModeSetAutomatic(nullptr, 1), -3);
    EXPECT_EQ(tlxConfigModeSetInterval(nullptr, 1), -3);
}

} // namespace
