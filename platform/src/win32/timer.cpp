// The periodic timer: a multimedia timer (timeSetEvent) at the device's finest
// resolution, with the system timer period raised to it while the timer runs.
#include "zplat/timer.h"

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <mutex>

#include "zplat/lasterror.h"

namespace zplat {

namespace {

struct TimerCore {
    std::function<void()> callback;
    // Held while a callback runs, so that stop() can wait for it to finish.
    std::mutex running;
    std::atomic<bool> active{true};
    std::atomic<DWORD> callbackThread{0};
    UINT id = 0;
    UINT resolution = 0;
};

void CALLBACK onTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* impl = reinterpret_cast<TimerCore*>(user);
    std::lock_guard<std::mutex> l(impl->running);
    if (!impl->active)
        return;
    impl->callbackThread = GetCurrentThreadId();
    try {
        impl->callback();
    } catch (...) {
        // A callback must not throw; nothing can report it on this thread.
    }
    impl->callbackThread = 0;
}

} // namespace

struct PeriodicTimer::Impl : TimerCore {};

PeriodicTimer::~PeriodicTimer() {
    stop();
}

bool PeriodicTimer::start(uint32_t periodMs, std::function<void()> callback) {
    if (impl_ && !impl_->active && impl_->callbackThread != GetCurrentThreadId()) {
        // Stopped from its callback earlier: free it once that callback is over.
        { std::lock_guard<std::mutex> l(impl_->running); }
        delete impl_;
        impl_ = nullptr;
    }
    if (impl_ || periodMs == 0 || !callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    TIMECAPS caps;
    UINT resolution = 1;
    if (timeGetDevCaps(&caps, sizeof caps) == MMSYSERR_NOERROR)
        resolution = caps.wPeriodMin;
    Impl* impl;
    try {
        impl = new Impl;
        impl->callback = std::move(callback);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    impl->resolution = resolution;
    timeBeginPeriod(resolution);
    impl->id = timeSetEvent(periodMs, resolution, onTimer,
                            reinterpret_cast<DWORD_PTR>(static_cast<TimerCore*>(impl)),
                            TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (impl->id == 0) {
        timeEndPeriod(resolution);
        delete impl;
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    impl_ = impl;
    return true;
}

void PeriodicTimer::stop() {
    if (!impl_)
        return;
    if (impl_->callbackThread == GetCurrentThreadId()) {
        // From the callback, which holds the lock: the timer thread must not
        // wait for itself.
        impl_->active = false;
        timeKillEvent(impl_->id);
        timeEndPeriod(impl_->resolution);
        // The callback still runs on this Impl; it is freed with the timer.
        impl_->id = 0;
        return;
    }
    {
        std::lock_guard<std::mutex> l(impl_->running);
        impl_->active = false;
    }
    if (impl_->id != 0) {
        timeKillEvent(impl_->id);
        timeEndPeriod(impl_->resolution);
    }
    delete impl_;
    impl_ = nullptr;
}

bool PeriodicTimer::isRunning() const {
    return impl_ != nullptr && impl_->active;
}

} // namespace zplat
