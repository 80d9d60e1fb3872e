// The ncd* front of cpcglue32: ncdglue's front over this library's port layer,
// without the trace lines of ncdOpenPort and ncdRequestStatistic, and with
// receive functions of its own: a port's ring is the driver-mapped receive
// ring on the device I/O path and the legacy ring on the legacy path, there is
// no bus-off suppression, and a port without a ring reads through the port
// layer.
#pragma once
#include <cstdint>

#include "cpcglue/CpcVcanLayer.h"
#include "ncd/NcdFront.h"

namespace cpcglue {

class CpcNcdFront : public ncd::NcdFront {
  public:
    // moduleAddress: an address inside the library, for its module path.
    CpcNcdFront(CpcVcanLayer& layer, const void* moduleAddress);

    VcanStatus ncdOpenPort(int* portHandle, const char* appName, uint32_t accessMask,
                           uint32_t initMask, uint32_t* permissionMask, int rxQueueSize);
    VcanStatus ncdClosePort(int port);
    // One event into a buffer shared by all ports: 0 with *event pointing at
    // it, or VERR_QUEUE_IS_EMPTY with *event null.
    VcanStatus ncdReceive1(int port, NcdEvent** event);
    // At most one event from a ring; without one, one legacy receive request
    // for up to *count events.
    VcanStatus ncdReceive(int port, int mode, uintptr_t waitHandle, int* count, NcdEvent* events);

  private:
    // Pops one event from the port's ring; false when there is none.
    bool pop(int port, void* ring, NcdEvent* event);
    VcanStatus lastStatus(int port);

    CpcVcanLayer& layer_;
    bool legacyRing_[ncd::kRingTableSize] = {};
    NcdEvent buffer_{};
};

} // namespace cpcglue
