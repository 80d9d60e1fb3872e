#include "cpcglue/CpcNcdFront.h"

#include "canio/CanioRxRing.h"
#include "cpcglue/LegacyRing.h"

namespace cpcglue {

namespace {

ncd::NcdFrontOptions options(const void* moduleAddress) {
    ncd::NcdFrontOptions o;
    o.traceCalls = false;
    o.moduleName = "cpcglue32";
    o.moduleAddress = moduleAddress;
    return o;
}

} // namespace

CpcNcdFront::CpcNcdFront(CpcVcanLayer& layer, const void* moduleAddress)
    : NcdFront(layer, options(moduleAddress)), layer_(layer) {}

VcanStatus CpcNcdFront::ncdOpenPort(int* portHandle, const char* appName, uint32_t accessMask,
                                    uint32_t initMask, uint32_t* permissionMask, int rxQueueSize) {
    VcanStatus s = NcdFront::ncdOpenPort(portHandle, appName, accessMask, initMask, permissionMask,
                                         rxQueueSize);
    if (s == ncd::VSUCCESS && *portHandle >= 0 && *portHandle < ncd::kRingTableSize)
        legacyRing_[*portHandle] = !layer_.deviceIoPath();
    return s;
}

VcanStatus CpcNcdFront::ncdClosePort(int port) {
    if (port >= 0 && port < ncd::kRingTableSize)
        legacyRing_[port] = false;
    return NcdFront::ncdClosePort(port);
}

VcanStatus CpcNcdFront::lastStatus(int port) {
    VcanStatus s = layer_.vcanGetState(port);
    return s ? s : ncd::VERROR;
}

bool CpcNcdFront::pop(int port, void* ring, NcdEvent* event) {
    if (legacyRing_[port])
        return ncdReceiveLegacyRingPop(static_cast<NcdLegacyRing*>(ring), event) == ncd::VSUCCESS;
    return canio::rxRingPop(static_cast<canio::CanioRxRing*>(ring), event) != 0;
}

VcanStatus CpcNcdFront::ncdReceive1(int port, NcdEvent** event) {
    if (void* ring = ringFor(port)) {
        bool got = pop(port, ring, &buffer_);
        if (event)
            *event = got ? &buffer_ : nullptr;
        return got ? ncd::VSUCCESS : ncd::VERR_QUEUE_IS_EMPTY;
    }
    NcdEvent* received = nullptr;
    if (!layer_.vcanReceive(port, &received))
        return lastStatus(port);
    if (event)
        *event = received;
    return received ? ncd::VSUCCESS : ncd::VERR_QUEUE_IS_EMPTY;
}

VcanStatus CpcNcdFront::ncdReceive(int port, int mode, uintptr_t, int* count, NcdEvent* events) {
    if (!events || !count || *count < 1)
        return ncd::VERROR;
    if (void* ring = ringFor(port)) {
        bool got = pop(port, ring, &events[0]);
        *count = got ? 1 : 0;
        return got ? ncd::VSUCCESS : ncd::VERR_QUEUE_IS_EMPTY;
    }
    uint32_t error = 0;
    if (layer_.legacyReceive(port, static_cast<uint8_t>(mode), count, events, &error))
        return ncd::VSUCCESS;
    *count = 0;
    return error == kErrorIoPending ? ncd::VSUCCESS : lastStatus(port);
}

} // namespace cpcglue
