#include "ChannelLibrary.h"
#include "zplat/clock.h"

namespace j1587 {

uint32_t SystemClock::nowMs() {
    return zplat::tickCount();
}

void SystemClock::sleepMs(uint32_t ms) {
    zplat::sleepMilliseconds(ms);
}

} // namespace j1587
