// The newer generation's logger context and the library's process-wide state.
#pragma once
#include <cstdint>

#include "RecordQueues.h"
#include "TlxLibrary.h"

namespace tlx::fd {

constexpr int32_t kLoggerType = tlx_TLX5;
constexpr int32_t kFileSetType = tlx_DISK5;
constexpr const char* kMutexName = "ZelmarTlxlib2-df0538de-1ac4-4da4-b6de-24c528a35980";

struct TlxContext : TlxContextCore {
    TlxContext() { deviceType = kLoggerType; }

    uint8_t housekeepingPending = 0;
    uint8_t versionPending = 1;
};

// The six event queues: a slot holds one raw record (at most 84 bytes).
using EventQueues = RecordQueues<6, 84>;

struct FdLibrary {
    FdLibrary() : volume({kLoggerType, kFileSetType, false, false}) {}
    TlxVolume volume;
    EventQueues events;
    uint8_t versionRecord[20] = {};
    uint8_t clockRecord[24] = {};
    uint8_t housekeepingRecord[24] = {};
};

FdLibrary& library();

inline TlxContext* context(TlxHandle handle) {
    return static_cast<TlxContext*>(handle);
}

} // namespace tlx::fd
