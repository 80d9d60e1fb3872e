// A periodic timer that calls back on a thread of its own (the multimedia timer
// of Windows, timeSetEvent with TIME_PERIODIC).
#pragma once
#include <cstdint>
#include <functional>

#include "zplat/api.h"

namespace zplat {

class ZPLAT_API PeriodicTimer {
  public:
    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Calls callback every periodMs milliseconds, at the finest resolution the
    // system offers (on Windows the timer period is raised to the device's
    // minimum while the timer runs). False when it runs already, for a period
    // of 0 or an empty callback. The callback must not throw.
    bool start(uint32_t periodMs, std::function<void()> callback);
    // Stops the timer; when it returns, no callback runs any more (called from
    // the callback itself, no further callback starts).
    void stop();
    bool isRunning() const;

  private:
    struct Impl;
    Impl* impl_ = nullptr;
};

} // namespace zplat
