// The driver-mapped receive ring: the receive queue that the kernel driver
// fills and maps into the application, read without a system call per event.
// The library's only write into it is the read index, stored with one atomic
// exchange because the driver reads it concurrently. One port's ring has one
// reader.
#pragma once
#include <cstdint>

#include "canio/Canio.h"
#include "ncd/NcdRecords.h"

namespace canio {

// Layout of the mapped memory (offsets from its start).
constexpr uint32_t kRxRingWriteIndex = 60;
constexpr uint32_t kRxRingReadIndex = 64;
constexpr uint32_t kRxRingSize = 68;
constexpr uint32_t kRxRingSlots = 76;
constexpr uint32_t kRxRingSlotBytes = 22;

// The ring as the library sees it: the start of the mapped memory.
struct CanioRxRing;

// Binds a channel to the owner's receive queue (the 4-byte token, else the
// 8-byte form of a 32-bit process on a 64-bit system).
int canio_reuse_rx_queue(Handle channel, Handle owner);
// Maps the owner's queue into this process; null when the request fails.
CanioRxRing* canio_map_rx_queue(Handle owner);

// The oldest unread slot, or null when the ring is empty.
const ncd::NcdEvent* rxRingPeek(const CanioRxRing* ring);
// Moves the read index past the oldest unread event; nothing when empty.
void rxRingAdvance(CanioRxRing* ring);
// The number of unread events.
uint32_t rxRingLevel(const CanioRxRing* ring);
// Copies the oldest unread event out and advances; 0 (buffer untouched) when empty.
int rxRingPop(CanioRxRing* ring, ncd::NcdEvent* event);

} // namespace canio
