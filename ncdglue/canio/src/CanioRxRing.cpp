#include "canio/CanioRxRing.h"

#include <atomic>
#include <cstring>

#include "canio/CanioRequests.h"
#include "ncd/NcdTexts.h"

namespace canio {

using ncd::ncdTrace;

namespace {

uint8_t* bytes(CanioRxRing* ring) {
    return reinterpret_cast<uint8_t*>(ring);
}
const uint8_t* bytes(const CanioRxRing* ring) {
    return reinterpret_cast<const uint8_t*>(ring);
}

// The driver writes these words while the library reads them: plain aligned
// word loads, never torn.
uint32_t loadIndex(const CanioRxRing* ring, uint32_t offset) {
    auto* word = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(bytes(ring)) + offset);
    return std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire);
}

bool empty(const CanioRxRing* ring, uint32_t* read, uint32_t* size) {
    uint32_t write = loadIndex(ring, kRxRingWriteIndex);
    *read = loadIndex(ring, kRxRingReadIndex);
    *size = loadIndex(ring, kRxRingSize);
    return *read == write || *size == 0 || *read >= *size;
}

} // namespace

int canio_reuse_rx_queue(Handle channel, Handle owner) {
    uint8_t token[8] = {};
    uint32_t returned = 0;
    bool ok = canio_request(owner, kIoctlGetRxQueue, token, 4, &returned);
    ncdTrace("get_rx_queue() -> %d, %d: %p\n", ok ? 1 : 0, returned,
             reinterpret_cast<void*>(static_cast<uintptr_t>(getWord(token, 0))));
    if (ok) {
        ok = canio_request(channel, kIoctlReuseRxQueue, token, 4, &returned);
        ncdTrace("reuse_rx_queue() -> %d, %d\n", ok ? 1 : 0, returned);
        return ok ? 0 : -1;
    }
    std::memset(token, 0, sizeof token);
    ok = canio_request(owner, kIoctlGetRxQueue, token, 8, &returned);
    unsigned long long wide = getWord(token, 0) | static_cast<unsigned long long>(getWord(token, 4))
                                                      << 32;
    ncdTrace("WoW64 - get_rx_queue() -> %d, %d: %llx\n", ok ? 1 : 0, returned, wide);
    if (!ok)
        return -1;
    ok = canio_request(channel, kIoctlReuseRxQueue, token, 8, &returned);
    ncdTrace("WoW64 - reuse_rx_queue() -> %d, %d\n", ok ? 1 : 0, returned);
    return ok ? 0 : -1;
}

CanioRxRing* canio_map_rx_queue(Handle owner) {
    uint8_t answer[4] = {};
    uint32_t returned = 0;
    bool ok = canio_request(owner, kIoctlMapRxQueue, answer, sizeof answer, &returned);
    void* address = ok ? zplat::deviceMappedAddress(owner, getWord(answer, 0)) : nullptr;
    ncdTrace("map_rx_queue() -> %d, %d, %p\n", ok ? 1 : 0, returned, address);
    return static_cast<CanioRxRing*>(address);
}

const ncd::NcdEvent* rxRingPeek(const CanioRxRing* ring) {
    uint32_t read, size;
    if (!ring || empty(ring, &read, &size))
        return nullptr;
    return reinterpret_cast<const ncd::NcdEvent*>(bytes(ring) + kRxRingSlots +
                                                  kRxRingSlotBytes * read);
}

void rxRingAdvance(CanioRxRing* ring) {
    uint32_t read, size;
    if (!ring || empty(ring, &read, &size))
        return;
    auto* word = reinterpret_cast<uint32_t*>(bytes(ring) + kRxRingReadIndex);
    std::atomic_ref<uint32_t>(*word).exchange((read + 1) % size, std::memory_order_acq_rel);
}

uint32_t rxRingLevel(const CanioRxRing* ring) {
    if (!ring)
        return 0;
    uint32_t write = loadIndex(ring, kRxRingWriteIndex);
    uint32_t read = loadIndex(ring, kRxRingReadIndex);
    uint32_t size = loadIndex(ring, kRxRingSize);
    return write >= read ? write - read : size - read + write;
}

int rxRingPop(CanioRxRing* ring, ncd::NcdEvent* event) {
    const ncd::NcdEvent* slot = rxRingPeek(ring);
    if (!slot || !event)
        return 0;
    // Five 32-bit words and one 16-bit word.
    uint32_t w[5];
    uint16_t last;
    std::memcpy(w, slot, sizeof w);
    std::memcpy(&last, reinterpret_cast<const uint8_t*>(slot) + 20, sizeof last);
    std::memcpy(event, w, sizeof w);
    std::memcpy(reinterpret_cast<uint8_t*>(event) + 20, &last, sizeof last);
    rxRingAdvance(ring);
    return 1;
}

} // namespace canio
