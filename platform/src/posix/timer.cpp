// The periodic timer on POSIX: a thread that sleeps to absolute deadlines, so
// that the period does not drift with the time the callback takes.
#include "zplat/timer.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "zplat/lasterror.h"

namespace zplat {

namespace {

struct TimerState {
    std::mutex m;
    std::condition_variable cv;
    bool stopping = false;
};

void runTimer(std::shared_ptr<TimerState> state, std::chrono::milliseconds period,
              std::function<void()> callback) {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now() + period;
    std::unique_lock<std::mutex> l(state->m);
    for (;;) {
        if (state->cv.wait_until(l, next, [&] { return state->stopping; }))
            return;
        l.unlock();
        try {
            callback();
        } catch (...) {
            // A callback must not throw; nothing can report it on this thread.
        }
        l.lock();
        next += period;
        auto now = Clock::now();
        if (next + period <= now)
            next = now + period; // fell behind by more than a period: no burst to catch up
    }
}

} // namespace

struct PeriodicTimer::Impl {
    std::shared_ptr<TimerState> state;
    std::thread thread;
};

PeriodicTimer::~PeriodicTimer() {
    stop();
}

bool PeriodicTimer::start(uint32_t periodMs, std::function<void()> callback) {
    if (impl_ || periodMs == 0 || !callback) {
        setLastError(kErrorInvalidParameter);
        return false;
    }
    try {
        auto impl = std::make_unique<Impl>();
        impl->state = std::make_shared<TimerState>();
        impl->thread = std::thread(runTimer, impl->state, std::chrono::milliseconds(periodMs),
                                   std::move(callback));
        impl_ = impl.release();
        return true;
    } catch (...) {
        setLastError(kErrorNotEnoughMemory);
        return false;
    }
}

void PeriodicTimer::stop() {
    if (!impl_)
        return;
    {
        std::lock_guard<std::mutex> l(impl_->state->m);
        impl_->state->stopping = true;
    }
    impl_->state->cv.notify_all();
    if (impl_->thread.get_id() == std::this_thread::get_id())
        impl_->thread.detach(); // stopped from its own callback: ends when that returns
    else
        impl_->thread.join();
    delete impl_;
    impl_ = nullptr;
}

bool PeriodicTimer::isRunning() const {
    return impl_ != nullptr;
}

} // namespace zplat
