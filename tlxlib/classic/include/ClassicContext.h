// The older generation's logger context and the library's process-wide state.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "RecordQueues.h"
#include "TlxLibrary.h"
#include "zplat/sync.h"

namespace tlx::classic {

constexpr int32_t kLoggerType = tlx_VEXA;
constexpr int32_t kFileSetType = tlx_VDISK;
constexpr const char* kMutexName = "WctvijIahozs0-s476g6o7-9127-7128-9831-45y82q3slk79";

struct TlxContext : TlxContextCore {
    TlxContext() { deviceType = kLoggerType; }
    ~TlxContext(); // a refresh thread still running is stopped first

    // The automatic configuration-mode refresh: the thread waits on the event
    // with the interval as time-out and refreshes each time the wait times out.
    std::unique_ptr<zplat::Event> refreshEvent; // auto-reset, signalled to stop
    std::unique_ptr<zplat::Event> refreshEnded; // set by the thread as it ends
    std::thread::id refreshThreadId;
    std::atomic<int32_t> refreshInterval{0}; // ms; read by the thread at each wait
    std::thread refreshThread;

    // A synthetic clock record follows the records of every data sector.
    uint8_t clockRecordPending = 0;
};

// The five event queues: a slot holds a whole raw record (24 bytes).
using EventQueues = RecordQueues<5, 24>;

struct ClassicLibrary {
    ClassicLibrary() : volume({kLoggerType, kFileSetType, true, true}) {}
    TlxVolume volume;
    EventQueues events;
    uint8_t clockRecord[20] = {};
    uint8_t triggerRecord[20] = {};
    // Every record goes to the queue of the most recent CAN record's channel.
    uint32_t currentChannel = 0;
};

ClassicLibrary& library();

inline TlxContext* context(TlxHandle handle) {
    return static_cast<TlxContext*>(handle);
}

// Configuration mode on (non-zero interval) or off; the interval is kept for
// the refresh thread.
int32_t configModeSetInterval(TlxContext& ctx, int32_t interval);
// Starts the refresh thread unless one runs or the interval is negative.
void startAutoRefresh(TlxContext& ctx);
// Stops a running refresh thread; it has ended when this returns.
void stopAutoRefresh(TlxContext& ctx);

} // namespace tlx::classic
