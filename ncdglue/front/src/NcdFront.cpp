#include "ncd/NcdFront.h"

#include <cstring>
#include <memory>

#include "ncd/NcdTexts.h"
#include "zplat/dynlib.h"
#include "zplat/paths.h"

namespace ncd {

namespace {

constexpr uint32_t kClock = 512000000u; // the 8 MHz controller clock times 64

// Copies text into size bytes, cut and always terminated.
void copyCut(char* out, int size, const std::string& text) {
    if (!out || size <= 0)
        return;
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace

bool ncdValidBitTiming(const NcdChipParams& p) {
    uint32_t quanta = uint32_t(p.tseg1) + p.tseg2 + 1;
    uint32_t divisor = quanta * p.bitRate;
    if (p.bitRate == 0 || divisor == 0)
        return false;
    uint32_t q = kClock / divisor;
    return q % 64 == 0 && q / 64 >= 1 && q / 64 <= 64;
}

NcdChipParams ncdChipParamsFromC200(uint8_t btr0, uint8_t btr1) {
    NcdChipParams p{};
    p.sjw = static_cast<uint8_t>(((btr0 >> 6) & 3) + 1);
    p.tseg1 = static_cast<uint8_t>((btr1 & 0x0F) + 1);
    p.tseg2 = static_cast<uint8_t>(((btr1 >> 4) & 7) + 1);
    p.sam = (btr1 & 0x80) ? 3 : 1;
    p.bitRate = kClock / ((uint32_t(btr0 & 0x3F) + 1) * 64) / (uint32_t(p.tseg1) + p.tseg2 + 1);
    return p;
}

bool ncdChooseBitTiming(uint32_t rate, NcdChipParams* params) {
    if (rate < 5000 || rate > 1000000)
        return false;
    int bestDeviation = -1;
    uint8_t bestTseg1 = 0, bestTseg2 = 0;
    for (uint32_t tseg1 = 3; tseg1 <= 16; ++tseg1) {
        for (uint32_t tseg2 = 2; tseg2 <= 8; ++tseg2) {
            uint32_t n = tseg1 + tseg2 + 1;
            if ((kClock / (rate * n)) % 64 != 0)
                continue;
            int samplePoint = static_cast<int>((tseg1 + 1) * 100 / n);
            int deviation = samplePoint > 65 ? samplePoint - 65 : 65 - samplePoint;
            if (bestDeviation < 0 || deviation < bestDeviation) {
                bestDeviation = deviation;
                bestTseg1 = static_cast<uint8_t>(tseg1);
                bestTseg2 = static_cast<uint8_t>(tseg2);
            }
        }
    }
    if (bestDeviation < 0)
        return false;
    *params = {rate, 1, bestTseg1, bestTseg2, 1};
    return true;
}

NcdFront::NcdFront(vcan::PortLayer& layer, NcdFrontOptions options)
    : layer_(layer), options_(std::move(options)) {}

VcanStatus NcdFront::failed(int port) {
    VcanStatus s = layer_.vcanGetState(port);
    return s ? s : VERROR;
}

VcanStatus NcdFront::ncdOpenDriver() {
    return layer_.vcanOpenDriver() ? VSUCCESS : VERR_CANNOT_OPEN_DRIVER;
}

VcanStatus NcdFront::ncdCloseDriver() {
    layer_.vcanCloseDriver();
    return VSUCCESS;
}

VcanStatus NcdFront::ncdGetDriverConfig(int* count, NcdDriverConfig* config) {
    return layer_.vcanGetDriverConfig(count, config) ? VSUCCESS : VERROR;
}

VcanStatus NcdFront::ncdSetApplConfig(const char* appName, int appChannel, uint32_t hwType,
                                      uint32_t hwIndex, uint32_t hwChannel) {
    return layer_.vcanSetApplConfig(appName, appChannel, hwType, hwIndex, hwChannel) ? VSUCCESS
                                                                                     : VERROR;
}

VcanStatus NcdFront::ncdGetApplConfig(const char* appName, int appChannel, uint32_t* hwType,
                                      uint32_t* hwIndex, uint32_t* hwChannel) {
    return layer_.vcanGetApplConfig(appName, appChannel, hwType, hwIndex, hwChannel) ? VSUCCESS
                                                                                     : VERROR;
}

int NcdFront::ncdGetChannelIndex(int hwType, int hwIndex, int hwChannel) {
    int count = 0;
    if (ncdGetDriverConfig(&count, nullptr) != VSUCCESS || count < 0)
        return -1;
    // Room for one entry at least: the configuration's header is written whatever the count.
    size_t entries = count > 0 ? static_cast<size_t>(count) : 1;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[entries * kNcdDriverConfigPerChannel]());
    auto* config = reinterpret_cast<NcdDriverConfig*>(buffer.get());
    if (ncdGetDriverConfig(&count, config) != VSUCCESS)
        return -1;
    for (int i = 0; i < config->channelCount; ++i) {
        const NcdChannelConfig& e = config->channel[i];
        bool type = hwType >= 0 ? e.hwType == hwType : e.hwType != 1;
        bool index = hwIndex < 0 || e.hwIndex == hwIndex;
        bool channel = hwChannel < 0 || e.hwChannel == hwChannel;
        if (type && index && channel)
            return e.channelIndex;
    }
    return -1;
}

uint32_t NcdFront::ncdGetChannelMask(int hwType, int hwIndex, int hwChannel) {
    int index = ncdGetChannelIndex(hwType, hwIndex, hwChannel);
    return index < 0 ? 0 : 1u << (static_cast<uint32_t>(index) % 32);
}

VcanStatus NcdFront::ncdGetChannelStatus(int channelIndex, NcdChannelStatus* status) {
    return layer_.vcanGetChannelStatus(channelIndex, status) ? VSUCCESS : VERROR;
}

VcanStatus NcdFront::ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                          uint32_t* hwVersion, uint32_t* serialNumber) {
    return layer_.vcanGetChannelVersion(channelIndex, firmwareVersion, hwVersion, serialNumber)
               ? VSUCCESS
               : VERROR;
}

VcanStatus NcdFront::ncdSetDebugLevel(int level) {
    return static_cast<VcanStatus>(layer_.vcanSetDebugLevel(level));
}

int NcdFront::CANDRVGetModuleParameters(char* fileName, int fileNameSize, char* dateText,
                                        int dateTextSize, int callerVersion) {
    if (fileName) {
        std::string path = options_.moduleName;
        if (options_.moduleAddress)
            path = zplat::joinPath(zplat::moduleDirectory(options_.moduleAddress),
                                   zplat::libraryFileName(options_.moduleName));
        copyCut(fileName, fileNameSize, path);
    }
    if (dateText)
        copyCut(dateText, dateTextSize, "Mar 30 2023");
    if (callerVersion < 211)
        return 0;
    return callerVersion == 310 ? 1 : 2;
}

VcanStatus NcdFront::ncdOpenPort(int* portHandle, const char* appName, uint32_t accessMask,
                                 uint32_t initMask, uint32_t* permissionMask, int rxQueueSize) {
    if (options_.traceCalls)
        ncdTrace("ncdOpenPort\n");
    uint32_t granted = initMask;
    void* ring = nullptr;
    int ok = layer_.vcanOpenPort(portHandle, appName, accessMask, &granted, rxQueueSize, &ring);
    if (permissionMask)
        *permissionMask = granted;
    if (!ok)
        return VERROR;
    if (portHandle && *portHandle >= 0 && *portHandle < kRingTableSize)
        rings_[*portHandle] = ring;
    return VSUCCESS;
}

VcanStatus NcdFront::ncdClosePort(int port) {
    if (port >= 0 && port < kRingTableSize)
        rings_[port] = nullptr;
    return layer_.vcanClosePort(port) ? VSUCCESS : VERROR;
}

VcanStatus NcdFront::ncdGetState(int port) {
    return layer_.vcanGetState(port);
}

VcanStatus NcdFront::ncdGetPortInfo(int port, NcdPortInfo* info) {
    return layer_.vcanGetPortInfo(port, info) ? VSUCCESS : VERROR;
}

VcanStatus NcdFront::ncdSetNotification(int port, const uintptr_t* event, int queueLevel) {
    return result(port, layer_.vcanSetNotification(port, event ? *event : 0, queueLevel));
}

VcanStatus NcdFront::ncdSetReceiveMode(int port, uint8_t a, uint8_t b) {
    return layer_.vcanSetReceiveMode(port, a, b) ? VSUCCESS : VERROR;
}

VcanStatus NcdFront::ncdSetTimerRate(int port, uint32_t rate) {
    return result(port, layer_.vcanSetTimerRate(port, rate));
}

VcanStatus NcdFront::ncdResetClock(int port) {
    return result(port, layer_.vcanResetClock(port));
}

VcanStatus NcdFront::ncdSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b) {
    return result(port, layer_.vcanSetChannelMode(port, mask, a, b));
}

VcanStatus NcdFront::ncdSetChannelOutput(int port, uint32_t mask, int mode) {
    return result(port, layer_.vcanSetChannelOutput(port, mask, mode));
}

VcanStatus NcdFront::ncdSetChannelTransceiver(int port, uint32_t mask, uint32_t type,
                                              uint32_t lineMode, uint32_t resNet) {
    return result(port, layer_.vcanSetChannelTransceiver(port, mask, type, lineMode, resNet));
}

VcanStatus NcdFront::ncdSetChannelParams(int port, uint32_t mask, const NcdChipParams* params) {
    if (!params || !ncdValidBitTiming(*params))
        return VERR_WRONG_PARAMETER;
    return result(port, layer_.vcanInitChannel(port, mask, params));
}

VcanStatus NcdFront::ncdSetChannelParamsC200(int port, uint32_t mask, uint8_t btr0, uint8_t btr1) {
    NcdChipParams p = ncdChipParamsFromC200(btr0, btr1);
    return ncdSetChannelParams(port, mask, &p);
}

VcanStatus NcdFront::ncdSetChannelBitrate(int port, uint32_t mask, uint32_t bitRate) {
    NcdChipParams p{};
    if (!ncdChooseBitTiming(bitRate, &p))
        return VERR_WRONG_PARAMETER;
    return ncdSetChannelParams(port, mask, &p);
}

VcanStatus NcdFront::ncdSetChannelAcceptance(int port, uint32_t mask, const NcdAcceptance* filter) {
    return result(port, layer_.vcanSetChannelAcceptance(port, mask, filter));
}

VcanStatus NcdFront::ncdAddAcceptanceRange(int port, uint32_t mask, uint32_t first, uint32_t last) {
    return layer_.vcanSetAcceptanceRange(port, mask, first, last, true);
}

VcanStatus NcdFront::ncdRemoveAcceptanceRange(int port, uint32_t mask, uint32_t first,
                                              uint32_t last) {
    return layer_.vcanSetAcceptanceRange(port, mask, first, last, false);
}

VcanStatus NcdFront::ncdResetAcceptance(int port, uint32_t mask, uint32_t which) {
    return layer_.vcanResetAcceptance(port, mask, which);
}

VcanStatus NcdFront::ncdActivateChannel(int port, uint32_t mask) {
    return result(port, layer_.vcanActivate(port, mask));
}

VcanStatus NcdFront::ncdDeactivateChannel(int port, uint32_t mask) {
    return result(port, layer_.vcanDeactivate(port, mask));
}

VcanStatus NcdFront::ncdRequestStatistic(int port, uint32_t mask) {
    if (options_.traceCalls)
        ncdTrace("ncdRequestStatistic %x\n", mask);
    return result(port, layer_.vcanRequestStatistic(port, mask));
}

VcanStatus NcdFront::ncdRequestChipState(int port, uint32_t mask) {
    return result(port, layer_.vcanRequestChipState(port, mask));
}

VcanStatus NcdFront::ncdFlushTransmitQueue(int port, uint32_t mask) {
    layer_.vcanFlushTransmitQueue(port, mask);
    return VSUCCESS;
}

VcanStatus NcdFront::ncdFlushReceiveQueue(int port) {
    layer_.vcanFlushReceiveQueue(port);
    return VSUCCESS;
}

VcanStatus NcdFront::ncdGetReceiveQueueLevel(int port, int* level) {
    int l = layer_.vcanGetReceiveQueueLevel(port);
    if (level)
        *level = l;
    return VSUCCESS;
}

VcanStatus NcdFront::ncdTransmit(int port, uint32_t mask, const NcdEvent* event) {
    return result(port, layer_.vcanTransmit(port, mask, event));
}

void* NcdFront::ringFor(int port) const {
    return port >= 0 && port < kRingTableSize ? rings_[port] : nullptr;
}

bool NcdFront::popUnsuppressed(int port, canio::CanioRxRing* ring, NcdEvent* event,
                               const char* trace) {
    for (;;) {
        if (!canio::rxRingPop(ring, event))
            return false;
        if (event->tag == V_CHIP_STATE && (event->tagData.chipState.busStatus & CHIPSTAT_BUSOFF)) {
            uint32_t bit = 1u << (event->chanIndex % 32);
            if (layer_.busOffSuppression(port) & bit) {
                ncdTrace(trace, event->chanIndex);
                layer_.clearBusOffSuppression(port, bit);
                continue;
            }
        }
        return true;
    }
}

VcanStatus NcdFront::ncdReceive1(int port, NcdEvent** event) {
    auto* ring = static_cast<canio::CanioRxRing*>(ringFor(port));
    if (!ring)
        return VERROR;
    NcdEvent& buffer = buffers_[port];
    if (!popUnsuppressed(port, ring, &buffer,
                         "ncdReceive1: suppressed CHIP_STATE/BUSOFF event, chan=%d\n")) {
        if (event)
            *event = nullptr;
        return VERR_QUEUE_IS_EMPTY;
    }
    if (event)
        *event = &buffer;
    return VSUCCESS;
}

VcanStatus NcdFront::ncdReceive(int port, int mode, uintptr_t, int* count, NcdEvent* events) {
    if (!events || !count || *count < 1)
        return VERR_WRONG_PARAMETER;
    auto* ring = static_cast<canio::CanioRxRing*>(ringFor(port));
    if (mode == 2 || !ring)
        return VERR_NOT_IMPLEMENTED;
    int stored = 0;
    while (stored < *count &&
           popUnsuppressed(port, ring, &events[stored],
                           "ncdReceive: suppressed CHIP_STATE/BUSOFF event, chan=%d\n"))
        ++stored;
    *count = stored;
    return stored > 0 ? VSUCCESS : VERR_QUEUE_IS_EMPTY;
}

} // namespace ncd
