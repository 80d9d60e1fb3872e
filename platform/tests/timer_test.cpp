#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zplat/clock.h"
#include "zplat/sync.h"
#include "zplat/timer.h"

using zplat::Event;
using zplat::PeriodicTimer;
using zplat::WaitResult;

namespace {

TEST(PeriodicTimer, TicksOnItsOwnThreadUntilStopped) {
    std::atomic<int> ticks{0};
    std::atomic<bool> stopped{false}, lateTick{false}, onCaller{false};
    const auto caller = std::this_thread::get_id();
    Event fifth;
    ASSERT_TRUE(fifth.create(true, false));
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(2, [&] {
        if (stopped)
            lateTick = true;
        if (std::this_thread::get_id() == caller)
            onCaller = true;
        if (++ticks == 5)
            fifth.set();
    }));
    EXPECT_TRUE(timer.isRunning());
    ASSERT_EQ(fifth.wait(30000), WaitResult::Signaled);
    timer.stop();
    stopped = true;
    EXPECT_FALSE(timer.isRunning());
    int atStop = ticks;
    zplat::sleepMilliseconds(20); // room for a straggler, if stop() let one through
    EXPECT_EQ(ticks.load(), atStop);
    EXPECT_FALSE(lateTick);
    EXPECT_FALSE(onCaller);
}

TEST(PeriodicTimer, StopsFromItsOwnCallbackAndStartsAgain) {
    PeriodicTimer timer;
    Event done;
    ASSERT_TRUE(done.create(true, false));
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.start(1, [&] {
        ++ticks;
        timer.stop();
        done.set();
    }));
    ASSERT_EQ(done.wait(30000), WaitResult::Signaled);
    EXPECT_FALSE(timer.isRunning());
    zplat::sleepMilliseconds(10);
    EXPECT_EQ(ticks.load(), 1);

    ASSERT_TRUE(done.reset());
    ASSERT_TRUE(timer.start(1, [&] { done.set(); }));
    EXPECT_EQ(done.wait(30000), WaitResult::Signaled);
}

TEST(PeriodicTimer, RefusesBadStarts) {
    PeriodicTimer timer;
    EXPECT_FALSE(timer.start(0, [] {}));
    EXPECT_FALSE(timer.start(10, {}));
    EXPECT_FALSE(timer.isRunning());
    ASSERT_TRUE(timer.start(10, [] {}));
    EXPECT_FALSE(timer.start(10, [] {})) << "runs already";
    timer.stop();
    timer.stop(); // twice is harmless
}

} // namespace
