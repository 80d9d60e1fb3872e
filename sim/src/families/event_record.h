// The 22-byte event record that the channel drivers queue for their clients,
// in the channel devices' mapped rings and the legacy device's port rings.
#pragma once
#include <atomic>
#include <cstdint>

namespace zsim::events {

// Error numbers beyond driver.h's that both families answer with.
constexpr uint32_t kWinNotReady = 21;
constexpr uint32_t kWinBusy = 170;

constexpr uint32_t kEventBytes = 22;
constexpr uint8_t kTagRx = 1, kTagStatStd = 2, kTagStatExt = 3, kTagChipState = 4, kTagTimer = 8,
                  kTagTx = 10;
constexpr uint8_t kMsgError = 0x01, kMsgOverrun = 0x02, kMsgRemote = 0x10, kMsgTx = 0x40,
                  kMsgTxrq = 0x80;
constexpr uint8_t kBusOff = 0x01, kBusActive = 0x08;
constexpr uint32_t kExtendedBit = 0x80000000u;

struct Event {
    uint8_t bytes[kEventBytes] = {};
};

// A ring index in memory shared with the client: read and written as the
// client's side expects (acquire on load, release on store).
template <class T> T ringLoad(uint8_t* ring, uint32_t offset) {
    return std::atomic_ref<T>(*reinterpret_cast<T*>(ring + offset)).load(std::memory_order_acquire);
}
template <class T> void ringStore(uint8_t* ring, uint32_t offset, T v) {
    std::atomic_ref<T>(*reinterpret_cast<T*>(ring + offset)).store(v, std::memory_order_release);
}

} // namespace zsim::events
