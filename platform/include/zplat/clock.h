// Clocks: UTC calendar time, a millisecond tick count; test seams for both.
#pragma once
#include <cstdint>
#include <functional>

#include "zplat/api.h"

namespace zplat {

struct UtcTime {
    int year = 0;  // four digits
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The current UTC time. The environment variable ZELMAR_FIXED_UTC
// ("YYYY-MM-DD hh:mm:ss") or setUtcClock() fixes it, for reproducible output in tests.
ZPLAT_API UtcTime utcNow();
// Replaces the clock; an empty function restores the system clock.
ZPLAT_API void setUtcClock(std::function<UtcTime()> clock);

// Milliseconds since an arbitrary start, wrapping at 2^32 (GetTickCount).
ZPLAT_API uint32_t tickCount();
ZPLAT_API uint64_t monotonicMicroseconds();
ZPLAT_API void sleepMilliseconds(uint32_t ms);

}  // namespace zplat
