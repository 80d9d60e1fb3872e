#include <windows.h>

#include "common/internal.h"
#include "zplat/clock.h"

namespace zplat {

UtcTime detail::systemUtcNow() {
    SYSTEMTIME st;
    GetSystemTime(&st);
    UtcTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    return t;
}

uint64_t monotonicMicroseconds() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Split to keep the product in range for high counter frequencies.
    uint64_t seconds = static_cast<uint64_t>(now.QuadPart / frequency);
    uint64_t rest = static_cast<uint64_t>(now.QuadPart % frequency);
    return seconds * 1000000u + rest * 1000000u / static_cast<uint64_t>(frequency);
}

uint32_t tickCount() {
    return GetTickCount();
}

void sleepMilliseconds(uint32_t ms) {
    Sleep(ms);
}

} // namespace zplat
