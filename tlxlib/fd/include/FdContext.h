// The newer generation's logger context and the library's process-wide state.
#pragma once
#include <cstdint>
#include <memory>

#include "TlxVolume.h"

namespace tlx::fd {

constexpr int32_t kLoggerType = tlx_TLX5;
constexpr int32_t kFileSetType = tlx_DISK5;
constexpr const char* kMutexName = "ZelmarTlxlib2-df0538de-1ac4-4da4-b6de-24c528a35980";

struct TlxContext : TlxContextCore {
    TlxContext() { deviceType = kLoggerType; }
    ~TlxContext();
    TlxContext(const TlxContext&) = delete;
    TlxContext& operator=(const TlxContext&) = delete;

    // TimeStampHolder: event time in ns; while keepLarger is set a new time
    // replaces the stored one only when it is larger.
    uint64_t timeStamp = 0;
    uint8_t keepLarger = 1;
    void offerTime(uint64_t ns) {
        if (!keepLarger || ns > timeStamp)
            timeStamp = ns;
    }

    OsHandle mutex = kInvalidHandle;
    uint32_t firmwareMajor = 0;
    uint32_t firmwareMinor = 0;
    uint32_t triggerWord43 = 5;
    uint32_t channels[5] = {};
    uint32_t bitrates[5] = {};
    uint32_t clockMHz = 0; // 0: ticks are not converted
    uint64_t startTime = 0;
    uint64_t endTime = 0;

    // Reader position and state.
    const uint8_t* dataSector = nullptr;
    int32_t readOffset = 0;
    uint32_t currentSector = 0;
    uint32_t expectedSequence = 0;
    uint8_t housekeepingPending = 0;
    uint8_t versionPending = 1;
    // Set when reading the recording's data failed: the reader delivers what it
    // has queued and then reports the end, instead of starting over.
    bool readerStopped = false;

    uint64_t ticksToNs(uint64_t ticks) const { return clockMHz ? ticks * 1000 / clockMHz : 0; }
};

// The six event queues: a slot holds one raw record (at most 84 bytes).
constexpr uint32_t kQueueCount = 6;
constexpr uint32_t kQueueSlots = 102400;
constexpr uint32_t kSlotSize = 84;

struct EventQueues {
    struct Queue {
        uint32_t head = 0; // next slot to write
        uint32_t tail = 0; // next slot to read
        bool empty() const { return head == tail; }
        bool full() const { return (head + 1) % kQueueSlots == tail; }
    };
    Queue queues[kQueueCount];
    std::unique_ptr<uint8_t[]> slots; // kQueueCount x kQueueSlots x kSlotSize, allocated once
    bool endOfLog = false;

    bool allocate();
    void reset();
    uint8_t* slot(uint32_t q, uint32_t i) {
        return slots.get() + (static_cast<size_t>(q) * kQueueSlots + i) * kSlotSize;
    }
};

struct DbaseFileState {
    std::unique_ptr<zplat::File> stream;
    std::string path;
    uint32_t position = 0; // the sector at which the stream stands
};

struct FdLibrary {
    FdLibrary() : volume({kLoggerType, kFileSetType, false}) {}
    TlxVolume volume;
    EventQueues events;
    uint8_t versionRecord[20] = {};
    uint8_t clockRecord[24] = {};
    uint8_t housekeepingRecord[24] = {};
    DbaseFileState dbase;
    void* callbackEx = nullptr;
};

FdLibrary& library();

} // namespace tlx::fd
