// The older generation's configuration mode: the interval is kept, and a
// thread per context can refresh the mode at that interval by itself.
#include <mutex>

#include "ClassicContext.h"
#include "ClassicRefresh.h"

namespace tlx::classic {

namespace {

std::mutex gWaitLock;
RefreshWait gWait;

zplat::WaitResult waitForStop(zplat::Event& stop, uint32_t timeoutMs) {
    RefreshWait wait;
    {
        std::lock_guard<std::mutex> lock(gWaitLock);
        wait = gWait;
    }
    return wait ? wait(stop, timeoutMs) : stop.wait(timeoutMs);
}

// Refreshes each time the wait times out; the event (or a failed wait) ends it.
int autoRefreshThread(TlxContext* ctx) {
    for (;;) {
        const uint32_t interval = static_cast<uint32_t>(ctx->refreshInterval.load());
        if (waitForStop(*ctx->refreshEvent, interval) != zplat::WaitResult::Timeout)
            break;
        library().volume.configModeRefresh(*ctx);
    }
    dbg_printf("auto refresh thread exited\n");
    ctx->refreshEnded->set();
    return 0;
}

} // namespace

void setRefreshWait(RefreshWait wait) {
    std::lock_guard<std::mutex> lock(gWaitLock);
    gWait = std::move(wait);
}

int32_t configModeSetInterval(TlxContext& ctx, int32_t interval) {
    ctx.refreshInterval = interval;
    const uint32_t mode = interval != 0 ? kConfigModeOn : 0;
    dbg_printf("tlxConfigModeSetInterval: %d\n", static_cast<int>(mode));
    const int32_t s = library().volume.configModeRequest(ctx, mode);
    dbg_printf("SetInterval ZCANY_IOCTL_TLX_CONFIG_MODE ret=%d interval=%d\n", s == 0 ? 1 : 0,
               interval);
    return s;
}

void startAutoRefresh(TlxContext& ctx) {
    if (ctx.refreshThread.joinable() || ctx.refreshInterval < 0)
        return;
    auto stop = std::make_unique<zplat::Event>();
    auto ended = std::make_unique<zplat::Event>();
    if (!stop->create(false, false) || !ended->create(true, false))
        return;
    ctx.refreshEvent = std::move(stop);
    ctx.refreshEnded = std::move(ended);
    try {
        ctx.refreshThread = std::thread(autoRefreshThread, &ctx);
    } catch (...) {
        ctx.refreshEvent.reset();
        ctx.refreshEnded.reset();
        throw;
    }
    ctx.refreshThreadId = ctx.refreshThread.get_id();
}

void stopAutoRefresh(TlxContext& ctx) {
    if (!ctx.refreshThread.joinable())
        return;
    ctx.refreshEvent->set();
    // The context must not go while the thread still uses it: a thread that
    // has not ended within the time is waited for to its end.
    if (ctx.refreshEnded->wait(10000) != zplat::WaitResult::Signaled)
        dbg_printf("auto refresh thread did not end within 10000 ms\n");
    ctx.refreshThread.join();
    ctx.refreshEvent.reset();
    ctx.refreshEnded.reset();
    ctx.refreshThreadId = std::thread::id();
}

} // namespace tlx::classic

using namespace tlx;
using namespace tlx::classic;

extern "C" {

int32_t ZK_STDCALL tlxConfigModeSetInterval(TlxHandle handle, int32_t interval) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return configModeSetInterval(*context(handle), interval);
    });
}

int32_t ZK_STDCALL tlxConfigModeSetAutomatic(TlxHandle handle, int32_t on) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        if (on)
            startAutoRefresh(*context(handle));
        else
            stopAutoRefresh(*context(handle));
        return 0;
    });
}

} // extern "C"
