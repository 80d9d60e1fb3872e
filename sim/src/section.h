// The layout of the machine's shared section. Every process of one build maps
// the same layout; the section's name carries kLayoutVersion, so builds with
// another layout never meet. Words that readers look at without the machine
// lock are read and written atomically (std::atomic_ref).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zsim/hardware.h"

namespace zsim {

constexpr uint32_t kSectionMagic = 0x4D49535Au; // "ZSIM"
constexpr uint32_t kLayoutVersion = 1;
constexpr size_t kBusSlots = 1024;
constexpr size_t kTextSlots = 32;
constexpr size_t kTextBytes = 1024; // with the terminating zero
constexpr size_t kOpenEntries = 256;
constexpr size_t kOpenPathBytes = 96;
constexpr size_t kPeerStateBytes = 1024;
constexpr uint32_t kDefaultBitRate = 500000;

struct FrameSlot {
    uint32_t seq;
    uint32_t id;
    uint32_t flags;
    uint32_t dlc;
    uint64_t timeUs;
    uint64_t sender;
    uint32_t bitRate;
    uint32_t reserved;
    uint8_t data[64];
};

struct BusArea {
    uint32_t head; // frames ever written (wraps at 2^32)
    uint32_t reserved[3];
    FrameSlot slots[kBusSlots];
};

struct TextSlot {
    uint32_t seq;
    uint32_t slot;
    uint32_t kind;
    uint32_t length;
    uint64_t timeUs;
    char text[kTextBytes];
};

struct DeviceArea {
    uint32_t envvarChanges;
    uint32_t textHead;
    uint64_t clockOriginUs;                         // 0 until the device's clock first runs
    uint32_t channelBitRate[kMaxChannelsPerDevice]; // 0: not set
    TextSlot texts[kTextSlots];
};

// One open device path. The owner is a process slot and its nonce (see
// machine.cpp): an entry whose owner has ended is free again.
struct OpenEntry {
    uint32_t inUse;
    uint32_t ownerSlot;
    uint64_t ownerNonce;
    uint32_t access;
    uint32_t share;
    uint32_t exclusiveUse;
    uint32_t reserved;
    char path[kOpenPathBytes];
};

struct SectionLayout {
    uint32_t magic;
    uint32_t version;
    uint32_t faultGeneration; // raised by every change of faults.txt
    uint32_t endpointCounter;
    BusArea buses[kMaxBuses];
    DeviceArea devices[kMaxDevices];
    OpenEntry opens[kOpenEntries];
    uint8_t peerState[kMaxPeers][kPeerStateBytes];
};

inline uint32_t loadWord(const uint32_t& word) {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_acquire);
}
inline void storeWord(uint32_t& word, uint32_t value) {
    std::atomic_ref<uint32_t>(word).store(value, std::memory_order_release);
}

} // namespace zsim
