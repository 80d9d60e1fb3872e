// The receive ring that the legacy V_CAN driver maps into the process for a
// port. The driver fills slots and moves the write index; the library reads
// the oldest slot and moves the read index on with one 16-bit store.
#pragma once
#include <cstdint>

#include "ncd/NcdRecords.h"

namespace cpcglue {

#pragma pack(push, 1)
struct NcdLegacyRing {
    uint16_t mask;       // ring size - 1 (the size is a power of two)
    uint16_t writeIndex; // next slot the driver writes
    uint16_t readIndex;  // next slot the library reads
    uint16_t reserved;
    ncd::NcdEvent slots[1]; // mask + 1 of them
};
#pragma pack(pop)
static_assert(sizeof(ncd::NcdEvent) == 22);

// Copies the oldest unread event out and advances the read index: 0, or
// VERR_QUEUE_IS_EMPTY (10) with the buffer untouched.
ncd::VcanStatus ncdReceiveLegacyRingPop(NcdLegacyRing* ring, ncd::NcdEvent* event);

} // namespace cpcglue
