// The refresh thread's wait, replaceable for tests: the thread calls it with
// the refresh event and the interval, and refreshes when it answers Timeout.
// The default waits on the event.
#pragma once
#include <cstdint>
#include <functional>

#include "zplat/sync.h"

namespace tlx::classic {

using RefreshWait = std::function<zplat::WaitResult(zplat::Event& stop, uint32_t timeoutMs)>;
// An empty function restores the default.
void setRefreshWait(RefreshWait wait);

} // namespace tlx::classic
