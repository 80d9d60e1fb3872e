// The replaceable UTC clock; the system clock itself is per platform.
#include <cstdio>
#include <mutex>

#include "common/internal.h"
#include "zplat/clock.h"
#include "zplat/env.h"

namespace zplat {

namespace {
std::mutex gClockMutex;
std::function<UtcTime()> gClock;

bool parseFixed(const std::string& text, UtcTime& t) {
    return std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour,
                       &t.minute, &t.second) == 6;
}
}  // namespace

UtcTime utcNow() {
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        if (gClock) return gClock();
    }
    if (auto fixed = getEnv("ZELMAR_FIXED_UTC")) {
        UtcTime t;
        if (parseFixed(*fixed, t)) return t;
    }
    return detail::systemUtcNow();
}

void setUtcClock(std::function<UtcTime()> clock) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClock = std::move(clock);
}

}  // namespace zplat
