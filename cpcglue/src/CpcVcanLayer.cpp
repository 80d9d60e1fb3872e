#include "cpcglue/CpcVcanLayer.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>

#include "canio/Canio.h"
#include "canio/CanioRequests.h"
#include "canio/CanioRxRing.h"
#include "cpcglue/LegacyRing.h"
#include "zplat/cformat.h"
#include "zplat/clock.h"
#include "zplat/lasterror.h"

namespace cpcglue {

using canio::CanioChannel;
using canio::getWord;
using canio::kInvalidHandle;
using canio::putWord;

namespace {

constexpr uint32_t kEventBytes = sizeof(NcdEvent);
constexpr uint32_t kLegacyNameBytes = 33; // 32 characters and a terminator
constexpr uint32_t kChannelStatusMax = 100;
constexpr uint32_t kPortInfoMax = 648;
constexpr uint32_t kRecordMin = 8; // the index or port and the size

// The size of a caller-sized record as a request takes it.
uint32_t recordSize(uint32_t size, uint32_t maximum) {
    return std::clamp(size, kRecordMin, maximum);
}

} // namespace

CpcVcanLayer::CpcVcanLayer() = default;
CpcVcanLayer::~CpcVcanLayer() = default;

bool CpcVcanLayer::legacyRequest(uint32_t code, void* buffer, uint32_t size, uint32_t outSize,
                                 uint32_t* returned) {
    if (returned)
        *returned = 0;
    if (legacy_ == zplat::kInvalidDevice)
        return false;
    return zplat::deviceIoControl(legacy_, code, buffer, size, buffer, outSize, returned);
}

int CpcVcanLayer::legacyMaskRequest(uint32_t code, int port, uint32_t mask, const void* extra,
                                    uint32_t extraSize) {
    if (port < 0 || mask == 0)
        return 0;
    uint8_t buffer[8 + kEventBytes] = {};
    putWord(buffer, 0, static_cast<uint32_t>(port));
    putWord(buffer, 4, mask);
    if (extraSize)
        std::memcpy(buffer + 8, extra, extraSize);
    return legacyRequest(code, buffer, 8 + extraSize, 0) ? 1 : 0;
}

int CpcVcanLayer::legacyPortRequest(uint32_t code, int port) {
    uint8_t buffer[4];
    putWord(buffer, 0, static_cast<uint32_t>(port));
    return legacyRequest(code, buffer, 4, 0) ? 1 : 0;
}

// Driver.

int CpcVcanLayer::vcanOpenDriver() {
    if (!deviceIo_ && legacy_ == zplat::kInvalidDevice) {
        canio::canio_build_channel_list();
        if (canio::canio_channel_count() > 0)
            deviceIo_ = true;
    }
    if (deviceIo_ || legacy_ != zplat::kInvalidDevice)
        return 1;
    legacy_ = zplat::openDevice(kLegacyDevicePath, zplat::kDeviceRead | zplat::kDeviceWrite,
                                zplat::kDeviceShareRead | zplat::kDeviceShareWrite,
                                zplat::kDeviceOverlapped);
    return legacy_ != zplat::kInvalidDevice ? 1 : 0;
}

int CpcVcanLayer::vcanCloseDriver() {
    if (deviceIo_)
        return 1;
    if (legacy_ == zplat::kInvalidDevice)
        return 0;
    zplat::closeDevice(legacy_);
    legacy_ = zplat::kInvalidDevice;
    return 1;
}

int CpcVcanLayer::vcanGetDriverConfig(int* count, NcdDriverConfig* config) {
    if (deviceIo_) {
        int ok = VcanLayer::vcanGetDriverConfig(count, config);
        if (ok && config)
            config->driverVersion = 0x0300;
        return ok;
    }
    if (legacy_ == zplat::kInvalidDevice || !count)
        return 0;
    int capacity = config ? *count : 0;
    uint32_t k = static_cast<uint32_t>(std::max(capacity, 1));
    uint32_t size = ncd::kNcdDriverConfigHeaderSize + ncd::kNcdChannelConfigSize * k;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]());
    if (!legacyRequest(kLegacyDriverConfig, buffer.get(), size))
        return 0;
    auto* answer = reinterpret_cast<NcdDriverConfig*>(buffer.get());
    int channels = answer->channelCount;
    if (config) {
        // The driver counts every channel it has; the record holds only the
        // entries that fit, and its count says how many.
        channels = std::min(channels, static_cast<int>(k));
        answer->channelCount = static_cast<uint8_t>(channels);
        std::memcpy(config, buffer.get(), size);
    }
    *count = channels;
    return 1;
}

// Ports.

int CpcVcanLayer::vcanOpenPort(int* port, const char* appName, uint32_t accessMask,
                               uint32_t* initMask, int rxQueueSize, void** ring) {
    if (!deviceIo_) {
        if (!port || !initMask)
            return 0;
        uint8_t buffer[45] = {};
        if (appName)
            std::memcpy(buffer, appName, strnlen(appName, kLegacyNameBytes - 1));
        putWord(buffer, 33, accessMask);
        putWord(buffer, 37, *initMask);
        putWord(buffer, 41, static_cast<uint32_t>(rxQueueSize));
        if (!legacyRequest(kLegacyOpenPort, buffer, sizeof buffer))
            return 0;
        *port = static_cast<int>(getWord(buffer, 0));
        *initMask = getWord(buffer, 4);
        if (ring) {
            uint32_t address = getWord(buffer, 8);
            *ring = address ? zplat::deviceMappedAddress(legacy_, address) : nullptr;
        }
        return 1;
    }

    // A device that refuses init access stays closed: no second try without.
    return openPortOnChannels(port, appName, accessMask, initMask, rxQueueSize, ring,
                              {false, false});
}

int CpcVcanLayer::vcanClosePort(int port) {
    if (deviceIo_)
        return VcanLayer::vcanClosePort(port);
    return port < 0 ? 0 : legacyPortRequest(kLegacyClosePort, port);
}

int CpcVcanLayer::vcanGetPortInfo(int port, NcdPortInfo* info) {
    if (deviceIo_)
        return VcanLayer::vcanGetPortInfo(port, info);
    if (!info)
        return 0;
    uint32_t size = recordSize(info->size, kPortInfoMax);
    uint8_t buffer[kPortInfoMax] = {};
    putWord(buffer, 0, static_cast<uint32_t>(port));
    putWord(buffer, 4, size);
    if (!legacyRequest(kLegacyPortInfo, buffer, size))
        return 0;
    // Never more than the caller's record holds.
    std::memcpy(info, buffer, std::min(size, std::max<uint32_t>(info->size, 4)));
    return 1;
}

VcanStatus CpcVcanLayer::vcanGetState(int port) {
    if (deviceIo_)
        return VcanLayer::vcanGetState(port);
    if (port < 0 || legacy_ == zplat::kInvalidDevice)
        return 0;
    uint8_t buffer[4];
    putWord(buffer, 0, static_cast<uint32_t>(port));
    if (!legacyRequest(kLegacyState, buffer, 4))
        return ncd::VERROR;
    return static_cast<VcanStatus>(getWord(buffer, 0));
}

int CpcVcanLayer::vcanGetReceiveQueueLevel(int port) {
    if (deviceIo_)
        return VcanLayer::vcanGetReceiveQueueLevel(port);
    if (port < 0)
        return -1;
    uint8_t buffer[4];
    putWord(buffer, 0, static_cast<uint32_t>(port));
    if (!legacyRequest(kLegacyReceiveQueueLevel, buffer, 4))
        return -1;
    return static_cast<int>(getWord(buffer, 0));
}

int CpcVcanLayer::vcanSetNotification(int port, uintptr_t event, int queueLevel) {
    if (deviceIo_)
        return VcanLayer::vcanSetNotification(port, event, queueLevel);
    uint8_t buffer[13] = {};
    putWord(buffer, 0, static_cast<uint32_t>(port));
    putWord(buffer, 4, static_cast<uint32_t>(queueLevel));
    putWord(buffer, 9, static_cast<uint32_t>(event)); // a 32-bit handle, as the driver takes it
    return legacyRequest(kLegacySetNotification, buffer, sizeof buffer) ? 1 : 0;
}

int CpcVcanLayer::vcanSetTimerRate(int port, uint32_t rate) {
    if (deviceIo_)
        return VcanLayer::vcanSetTimerRate(port, rate);
    uint8_t buffer[8];
    putWord(buffer, 0, static_cast<uint32_t>(port));
    putWord(buffer, 4, rate); // the driver takes the rate as it stands
    return legacyRequest(kLegacySetTimerRate, buffer, 8, 0) ? 1 : 0;
}

int CpcVcanLayer::vcanResetClock(int port) {
    if (!deviceIo_)
        return legacyPortRequest(kLegacyResetClock, port);
    vcan::VcanPort* p = valid(port);
    if (!p)
        return 0;
    lastStatus_ = 0;
    // One reset per card: the channels that follow on the same card take the
    // offset of the one whose clock was reset.
    int count = std::min(canio::canio_channel_count(), canio::kMaxChannels);
    int i = 0;
    while (i < count) {
        CanioChannel& c = p->channels[i];
        if (!c.open || c.handle == kInvalidHandle) {
            ++i;
            continue;
        }
        canio::canio_reset_clock(c.handle);
        int j = i + 1;
        for (; j < count; ++j) {
            CanioChannel& next = p->channels[j];
            if (!next.open || next.handle == kInvalidHandle || next.hwType != c.hwType ||
                next.hwIndex != c.hwIndex)
                break;
            if (canio::canio_set_clock_offset(next.handle, c.handle) != 0)
                lastStatus_ = canio::canio_map_last_error();
        }
        i = j;
    }
    return lastStatus_ == 0 ? 1 : 0;
}

VcanStatus CpcVcanLayer::vcanFlushReceiveQueue(int port) {
    if (deviceIo_)
        return VcanLayer::vcanFlushReceiveQueue(port);
    return legacyPortRequest(kLegacyFlushReceiveQueue, port) ? 0 : ncd::VERROR;
}

int CpcVcanLayer::vcanSetReceiveMode(int port, uint8_t a, uint8_t b) {
    if (deviceIo_)
        return VcanLayer::vcanSetReceiveMode(port, a, b);
    uint8_t buffer[1028] = {};
    putWord(buffer, 0, 1);
    putWord(buffer, 4, static_cast<uint32_t>(port));
    buffer[8] = a;
    buffer[9] = b;
    return legacyRequest(kLegacySetReceiveMode, buffer, sizeof buffer) ? 1 : 0;
}

int CpcVcanLayer::vcanLockQueue(int port) {
    return deviceIo_ ? VcanLayer::vcanLockQueue(port) : 0;
}

int CpcVcanLayer::vcanUnlockQueue(int port) {
    return deviceIo_ ? VcanLayer::vcanUnlockQueue(port) : 0;
}

// Channels.

int CpcVcanLayer::vcanSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b) {
    if (deviceIo_)
        return VcanLayer::vcanSetChannelMode(port, mask, a, b);
    // The two mode words as bytes, the second first.
    uint8_t modes[2] = {static_cast<uint8_t>(b), static_cast<uint8_t>(a)};
    return legacyMaskRequest(kLegacySetChannelMode, port, mask, modes, 2);
}

int CpcVcanLayer::vcanSetChannelTransceiver(int port, uint32_t mask, uint32_t type,
                                            uint32_t lineMode, uint32_t resNet) {
    if (deviceIo_)
        return VcanLayer::vcanSetChannelTransceiver(port, mask, type, lineMode, resNet);
    uint8_t values[3] = {static_cast<uint8_t>(type), static_cast<uint8_t>(lineMode),
                         static_cast<uint8_t>(resNet)};
    return legacyMaskRequest(kLegacySetTransceiver, port, mask, values, 3);
}

int CpcVcanLayer::vcanSetChannelOutput(int port, uint32_t mask, int mode) {
    if (deviceIo_)
        return VcanLayer::vcanSetChannelOutput(port, mask, mode);
    uint8_t value = static_cast<uint8_t>(mode);
    return legacyMaskRequest(kLegacySetOutput, port, mask, &value, 1);
}

int CpcVcanLayer::vcanInitChannel(int port, uint32_t mask, const NcdChipParams* params) {
    if (deviceIo_)
        return VcanLayer::vcanInitChannel(port, mask, params);
    if (!params)
        return 0;
    return legacyMaskRequest(kLegacySetChipParams, port, mask, params, sizeof *params);
}

int CpcVcanLayer::vcanSetChannelAcceptance(int port, uint32_t mask, const NcdAcceptance* filter) {
    if (deviceIo_)
        return VcanLayer::vcanSetChannelAcceptance(port, mask, filter);
    if (!filter)
        return 0;
    return legacyMaskRequest(kLegacySetAcceptance, port, mask, filter, sizeof *filter);
}

VcanStatus CpcVcanLayer::vcanResetAcceptance(int port, uint32_t mask, uint32_t which) {
    if (deviceIo_)
        return VcanLayer::vcanResetAcceptance(port, mask, which);
    return ncd::VERR_NOT_IMPLEMENTED; // the legacy driver has no such request
}

VcanStatus CpcVcanLayer::vcanSetAcceptanceRange(int port, uint32_t mask, uint32_t first,
                                                uint32_t last, bool doSet) {
    if (deviceIo_)
        return VcanLayer::vcanSetAcceptanceRange(port, mask, first, last, doSet);
    return ncd::VERR_NOT_IMPLEMENTED;
}

int CpcVcanLayer::vcanActivate(int port, uint32_t mask) {
    if (deviceIo_)
        return VcanLayer::vcanActivate(port, mask);
    return legacyMaskRequest(kLegacyActivate, port, mask);
}

int CpcVcanLayer::vcanDeactivate(int port, uint32_t mask) {
    if (!deviceIo_)
        return legacyMaskRequest(kLegacyDeactivate, port, mask);
    return forMask(port, mask, [](CanioChannel& c, int) {
        c.active = 0;
        return canio::canio_deactivate_channel(c.handle) == 0;
    });
}

int CpcVcanLayer::vcanTransmit(int port, uint32_t mask, const NcdEvent* event) {
    if (deviceIo_)
        return VcanLayer::vcanTransmit(port, mask, event);
    if (!event)
        return 0;
    return legacyMaskRequest(kLegacyTransmit, port, mask, event, kEventBytes);
}

int CpcVcanLayer::vcanReceive(int port, NcdEvent** event) {
    if (deviceIo_)
        return VcanLayer::vcanReceive(port, event);
    int count = 1;
    uint32_t error = 0;
    bool ok = legacyReceive(port, 1, &count, &legacyReceiveBuffer_, &error);
    if (event)
        *event = ok && count > 0 ? &legacyReceiveBuffer_ : nullptr;
    return ok ? 1 : 0;
}

bool CpcVcanLayer::legacyReceive(int port, uint8_t mode, int* count, NcdEvent* events,
                                 uint32_t* systemError) {
    *systemError = 0;
    // The answer goes into the caller's records; never more than 32-bit sizes.
    uint32_t wanted = static_cast<uint32_t>(std::min(*count, 0x7FFFFFFF / int(kEventBytes)));
    *count = 0;
    uint8_t request[kEventBytes] = {};
    putWord(request, 0, static_cast<uint32_t>(port));
    request[4] = mode;
    putWord(request, 5, wanted);
    uint32_t returned = 0;
    bool ok = legacy_ != zplat::kInvalidDevice &&
              zplat::deviceIoControl(legacy_, kLegacyReceive, request, sizeof request, events,
                                     wanted * kEventBytes, &returned);
    if (!ok) {
        *systemError =
            legacy_ == zplat::kInvalidDevice ? zplat::kErrorInvalidHandle : zplat::getLastError();
        return false;
    }
    *count = static_cast<int>(returned / kEventBytes);
    return true;
}

int CpcVcanLayer::vcanRequestStatistic(int port, uint32_t mask) {
    if (deviceIo_)
        return VcanLayer::vcanRequestStatistic(port, mask);
    return legacyMaskRequest(kLegacyRequestStatistic, port, mask);
}

int CpcVcanLayer::vcanRequestChipState(int port, uint32_t mask) {
    if (deviceIo_)
        return VcanLayer::vcanRequestChipState(port, mask);
    return legacyMaskRequest(kLegacyRequestChipState, port, mask);
}

VcanStatus CpcVcanLayer::vcanFlushTransmitQueue(int port, uint32_t mask) {
    if (deviceIo_)
        return VcanLayer::vcanFlushTransmitQueue(port, mask);
    return legacyMaskRequest(kLegacyFlushTransmitQueue, port, mask) ? 0 : ncd::VERROR;
}

void CpcVcanLayer::vcanGetTransceiverInfo(int port, uint32_t hwIndex, uint32_t hwChannel,
                                          uint32_t* type, uint32_t* state) {
    if (deviceIo_) {
        VcanLayer::vcanGetTransceiverInfo(port, hwIndex, hwChannel, type, state);
        return;
    }
    uint8_t buffer[48] = {};
    buffer[0] = 2;
    buffer[1] = static_cast<uint8_t>(hwIndex);
    putWord(buffer, 2, 200000);
    buffer[6] = 0x83;
    buffer[7] = 0x55;
    buffer[8] = 0xFF;
    buffer[9] = static_cast<uint8_t>(hwChannel);
    if (!legacyRequest(kLegacyTransceiverInfo, buffer, sizeof buffer))
        return;
    zplat::sleepMilliseconds(20); // the transceiver answers the first step in its own time
    std::memset(buffer, 0, sizeof buffer);
    buffer[0] = 2;
    buffer[1] = static_cast<uint8_t>(hwIndex);
    putWord(buffer, 2, 200000);
    buffer[6] = 0x84;
    buffer[7] = 0x50;
    buffer[8] = 0xFF;
    buffer[9] = static_cast<uint8_t>(hwChannel);
    buffer[10] = 0x00;
    if (!legacyRequest(kLegacyTransceiverInfo, buffer, sizeof buffer))
        return;
    if (type)
        *type = buffer[30];
    if (state)
        *state = buffer[28];
}

int CpcVcanLayer::vcanGetChannelStatus(int channelIndex, NcdChannelStatus* status) {
    canio::canio_build_channel_list();
    if (!deviceIo_) {
        if (!status)
            return 0;
        uint32_t size = recordSize(status->size, kChannelStatusMax);
        uint8_t buffer[kChannelStatusMax] = {};
        putWord(buffer, 0, static_cast<uint32_t>(channelIndex));
        putWord(buffer, 4, size);
        if (!legacyRequest(kLegacyChannelStatus, buffer, size))
            return 0;
        std::memcpy(status, buffer, std::min(size, std::max<uint32_t>(status->size, 4)));
        return 1;
    }
    if (!status)
        return 0;
    if (static_cast<uint32_t>(channelIndex) >= static_cast<uint32_t>(canio::kMaxChannels)) {
        lastStatus_ = ncd::VERR_INVALID_CHAN_INDEX;
        return 0;
    }
    // A table slot that no channel took reads as a channel that is not there.
    static const CanioChannel blank{};
    const CanioChannel* listed = canio::canio_get_channel(channelIndex);
    const CanioChannel& c = listed ? *listed : blank;
    std::memcpy(status->name, c.channelName, sizeof c.channelName);
    status->name[sizeof c.channelName] = 0;
    status->hwType = static_cast<uint8_t>(c.hwType);
    status->hwIndex = static_cast<uint8_t>(c.hwIndex);
    status->hwChannel = static_cast<uint8_t>(c.hwChannel);
    status->transceiverType = static_cast<uint8_t>(c.transceiverType);
    status->channelIndex = static_cast<uint8_t>(channelIndex);
    std::memset(status->reserved1, 0, sizeof status->reserved1);
    status->infoFlag = static_cast<uint8_t>(c.infoFlag);
    status->chipParams = {c.bitRate, static_cast<uint8_t>(c.sjw), static_cast<uint8_t>(c.tseg1),
                          static_cast<uint8_t>(c.tseg2), static_cast<uint8_t>(c.sam)};
    status->reservedByte = static_cast<uint8_t>(c.reservedWord);
    status->modeFlags = static_cast<uint8_t>((c.modeWord1 ? 0x40 : 0) | (c.modeWord2 ? 0x80 : 0));
    status->firmwareVersion = c.firmwareVersion;
    status->hwVersion = c.hwVersion;
    status->serialNumber = c.serialNumber;
    status->reserved2 = 0;
    status->cardWord = c.cardWord;
    status->reserved3 = 0;
    status->statusFlags = (c.statusBit1 ? 1u : 0u) | (c.statusBit0 ? 4u : 0u);
    status->cardFlags = c.cardFlags;
    if (!c.present) {
        lastStatus_ = ncd::VERR_INVALID_CHAN_INDEX;
        return 0;
    }
    lastStatus_ = 0;
    return 1;
}

int CpcVcanLayer::vcanSetDebugLevel(int level) {
    if (deviceIo_)
        return 1;
    uint8_t buffer[81] = {};
    buffer[0] = static_cast<uint8_t>(level);
    buffer[1] = static_cast<uint8_t>(level >> 8);
    return legacyRequest(kLegacyDebug, buffer, sizeof buffer) ? 1 : 0;
}

const char* CpcVcanLayer::vcanGetDriverInfoString() {
    if (deviceIo_)
        return canio::canio_get_driver_info_string();
    if (legacy_ == zplat::kInvalidDevice)
        return nullptr;
    uint8_t buffer[81] = {};
    buffer[0] = 0xFF;
    buffer[1] = 0xFF;
    if (!legacyRequest(kLegacyDebug, buffer, sizeof buffer))
        return nullptr;
    std::memcpy(driverInfo_, buffer, sizeof driverInfo_);
    driverInfo_[sizeof driverInfo_ - 1] = 0;
    return driverInfo_[0] ? driverInfo_ : nullptr;
}

uint32_t CpcVcanLayer::busOffSuppression(int) {
    return 0;
}

void CpcVcanLayer::clearBusOffSuppression(int, uint32_t) {}

// The legacy ring.

namespace {

std::atomic_ref<uint16_t> ringWord(NcdLegacyRing* ring, size_t offset) {
    return std::atomic_ref<uint16_t>(
        *reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(ring) + offset));
}

} // namespace

ncd::VcanStatus ncdReceiveLegacyRingPop(NcdLegacyRing* ring, NcdEvent* event) {
    // The driver moves the write index while the library reads: the slot is
    // read only after the index that says it is filled.
    uint16_t write =
        ringWord(ring, offsetof(NcdLegacyRing, writeIndex)).load(std::memory_order_acquire);
    uint16_t read =
        ringWord(ring, offsetof(NcdLegacyRing, readIndex)).load(std::memory_order_relaxed);
    if (read == write)
        return ncd::VERR_QUEUE_IS_EMPTY;
    uint16_t mask = ringWord(ring, offsetof(NcdLegacyRing, mask)).load(std::memory_order_relaxed);
    std::memcpy(event,
                reinterpret_cast<uint8_t*>(ring) + offsetof(NcdLegacyRing, slots) +
                    kEventBytes * (read & mask),
                kEventBytes);
    ringWord(ring, offsetof(NcdLegacyRing, readIndex))
        .store(static_cast<uint16_t>((read + 1) & mask), std::memory_order_release);
    return ncd::VSUCCESS;
}

} // namespace cpcglue
