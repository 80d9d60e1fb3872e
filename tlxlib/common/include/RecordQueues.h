// Per-channel queues of raw log records through which the readers sort a
// recording into time order: Count queues of 102400 slots, a slot holding up
// to SlotSize bytes of one record. Each queue has a head (next slot to write)
// and a tail (next slot to read), both wrapping; equal means empty, and a
// queue is full when its head is one slot behind its tail. The slots are
// allocated once, on first use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace tlx {

template <uint32_t Count, uint32_t SlotSize> struct RecordQueues {
    static constexpr uint32_t kCount = Count;
    static constexpr uint32_t kSlots = 102400;
    static constexpr uint32_t kSlotSize = SlotSize;

    struct Queue {
        uint32_t head = 0;
        uint32_t tail = 0;
        bool empty() const { return head == tail; }
        bool full() const { return (head + 1) % kSlots == tail; }
    };
    Queue queues[Count];
    std::unique_ptr<uint8_t[]> slots;
    bool endOfLog = false; // the recording has been read to its end

    bool allocate() {
        if (!slots)
            slots.reset(new (std::nothrow) uint8_t[static_cast<size_t>(Count) * kSlots * SlotSize]);
        return slots != nullptr;
    }
    void reset() {
        for (auto& q : queues)
            q.head = q.tail = 0;
        endOfLog = false;
    }
    // Ready for a new recording: allocated, every queue empty; false when
    // the slots cannot be had.
    bool restart() {
        if (!allocate())
            return false;
        reset();
        return true;
    }
    bool anyFull() const {
        for (const auto& q : queues) {
            if (q.full())
                return true;
        }
        return false;
    }
    uint8_t* slot(uint32_t q, uint32_t i) {
        return slots.get() + (static_cast<size_t>(q) * kSlots + i) * SlotSize;
    }
    const uint8_t* head(uint32_t q) { return slot(q, queues[q].tail); }
    // Copies a record of at most 'available' readable bytes into queue q.
    void push(uint32_t q, const uint8_t* record, size_t available) {
        uint8_t* s = slot(q, queues[q].head);
        size_t n = record[0];
        if (n > SlotSize)
            n = SlotSize;
        if (n > available)
            n = available;
        std::memset(s, 0, SlotSize);
        std::memcpy(s, record, n);
        queues[q].head = (queues[q].head + 1) % kSlots;
    }
    // Takes the head of queue q; valid until the slot is written again.
    const uint8_t* pop(uint32_t q) {
        const uint8_t* r = head(q);
        queues[q].tail = (queues[q].tail + 1) % kSlots;
        return r;
    }
};

} // namespace tlx
