#include <gtest/gtest.h>

#include "zplat/clock.h"
#include "zplat/env.h"

namespace {

void expectTime(const zplat::UtcTime& t, int y, int mo, int d, int h, int mi, int s) {
    EXPECT_EQ(t.year, y);
    EXPECT_EQ(t.month, mo);
    EXPECT_EQ(t.day, d);
    EXPECT_EQ(t.hour, h);
    EXPECT_EQ(t.minute, mi);
    EXPECT_EQ(t.second, s);
}

class UtcClock : public ::testing::Test {
  protected:
    void TearDown() override {
        zplat::setUtcClock({});
        zplat::unsetEnv("ZELMAR_FIXED_UTC");
    }
};

TEST_F(UtcClock, SeamReplacesTheSystemClockUntilReset) {
    zplat::setUtcClock([] { return zplat::UtcTime{1999, 12, 31, 23, 59, 58}; });
    expectTime(zplat::utcNow(), 1999, 12, 31, 23, 59, 58);
    zplat::setUtcClock({});
    zplat::UtcTime now = zplat::utcNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}

TEST_F(UtcClock, FixedUtcFromTheEnvironment) {
    ASSERT_TRUE(zplat::setEnv("ZELMAR_FIXED_UTC", "2021-03-04 05:06:07"));
    expectTime(zplat::utcNow(), 2021, 3, 4, 5, 6, 7);
    // The seam wins over the variable.
    zplat::setUtcClock([] { return zplat::UtcTime{2000, 1, 2, 3, 4, 5}; });
    expectTime(zplat::utcNow(), 2000, 1, 2, 3, 4, 5);
    zplat::setUtcClock({});
    // A value that does not parse leaves the system clock in charge.
    ASSERT_TRUE(zplat::setEnv("ZELMAR_FIXED_UTC", "yesterday"));
    EXPECT_GE(zplat::utcNow().year, 2024);
}

TEST(Clock, SleepAdvancesTheMonotonicClocks) {
    uint64_t start = zplat::monotonicMicroseconds();
    uint32_t ticks = zplat::tickCount();
    zplat::sleepMilliseconds(30);
    EXPECT_GE(zplat::monotonicMicroseconds() - start, 30000u);
    // GetTickCount may step in 10-16 ms units.
    EXPECT_GE(static_cast<uint32_t>(zplat::tickCount() - ticks), 15u);
}

} // namespace
