// The 22-byte event record that the channel drivers queue for their clients,
// in the channel devices' mapped rings and the legacy device's port rings.
#pragma once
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

} // namespace zsim::events
