#include "vcan/VcanLayer.h"

#include <cstring>

#include "canio/CanioRequests.h"
#include "canio/CanioRxRing.h"
#include "ncd/NcdTexts.h"
#include "zplat/cformat.h"
#include "zplat/registry.h"

namespace vcan {

using canio::CanioChannel;
using canio::kInvalidHandle;
using ncd::ncdTrace;

namespace {

constexpr size_t kKeyBytes = 100;

// The registry key of an application channel; false when it does not fit the
// key buffer (a cut name would name another application's key).
bool applKey(const char* appName, int appChannel, char (&key)[kKeyBytes]) {
    int n =
        zplat::csnprintf(key, sizeof key, kApplConfigKeyFormat, appName ? appName : "", appChannel);
    return n >= 0 && static_cast<size_t>(n) < sizeof key;
}

uint32_t bitOf(int index) {
    return 1u << (static_cast<uint32_t>(index) % 32);
}

} // namespace

VcanLayer::VcanLayer() : ports_(new VcanPort[kMaxPorts]) {}
VcanLayer::~VcanLayer() = default;

VcanPort* VcanLayer::valid(int port) {
    if (port < 0 || port >= kMaxPorts || ports_[port].ringOwner == kInvalidHandle) {
        lastStatus_ = ncd::VERR_INVALID_PORT;
        return nullptr;
    }
    return &ports_[port];
}

VcanPort* VcanLayer::openPort(int port) {
    if (port < 0 || port >= kMaxPorts || ports_[port].ringOwner == kInvalidHandle)
        return nullptr;
    return &ports_[port];
}

int VcanLayer::vcanOpenDriver() {
    ncdTrace("LoadDriver...\n");
    if (!driverOpened_) {
        canio::canio_build_channel_list();
        if (canio::canio_channel_count() > 0)
            driverOpened_ = true;
    }
    return 1;
}

int VcanLayer::vcanCloseDriver() {
    return 1;
}

int VcanLayer::vcanGetDriverConfig(int* count, NcdDriverConfig* config) {
    if (!count)
        return 0;
    ncdTrace("vcanGetDriverConfig\n");
    canio::canio_build_channel_list();
    int capacity = *count;
    int total = canio::canio_channel_count();
    *count = total;
    if (!config)
        return 1;
    std::strcpy(config->driverName, "VCANDRV");
    config->driverVersion = 0x0790;
    config->reserved = 0;
    int written = 0;
    for (int i = 0; i < total && written < capacity; ++i) {
        const CanioChannel* c = canio::canio_get_channel(i);
        if (!c->present)
            continue;
        ncd::NcdChannelConfig& e = config->channel[written++];
        std::memset(&e, 0, sizeof e);
        std::memcpy(e.name, c->channelName, sizeof c->channelName);
        e.hwType = static_cast<uint8_t>(c->hwType);
        e.hwIndex = static_cast<uint8_t>(c->hwIndex);
        e.hwChannel = static_cast<uint8_t>(c->hwChannel);
        e.transceiverType = static_cast<uint8_t>(c->transceiverType);
        e.channelIndex = static_cast<uint8_t>(i);
        e.channelMask = bitOf(i);
        e.infoFlag = static_cast<uint8_t>(c->infoFlag);
        e.chipParams = {c->bitRate, static_cast<uint8_t>(c->sjw), static_cast<uint8_t>(c->tseg1),
                        static_cast<uint8_t>(c->tseg2), static_cast<uint8_t>(c->sam)};
    }
    *count = written;
    config->channelCount = static_cast<uint8_t>(written);
    return 1;
}

int VcanLayer::vcanSetApplConfig(const char* appName, int appChannel, uint32_t hwType,
                                 uint32_t hwIndex, uint32_t hwChannel) {
    char path[kKeyBytes];
    if (!applKey(appName, appChannel, path))
        return 0;
    zplat::RegKey key;
    if (!key.create(zplat::RegRoot::LocalMachine, path))
        return 0;
    return key.writeDword("hwChannel", hwChannel) && key.writeDword("hwIndex", hwIndex) &&
                   key.writeDword("hwType", hwType)
               ? 1
               : 0;
}

int VcanLayer::vcanGetApplConfig(const char* appName, int appChannel, uint32_t* hwType,
                                 uint32_t* hwIndex, uint32_t* hwChannel) {
    char path[kKeyBytes];
    if (!applKey(appName, appChannel, path))
        return 0;
    zplat::RegKey key;
    if (!key.open(zplat::RegRoot::LocalMachine, path, false))
        return 0;
    uint32_t channel = 0, index = 0, type = 0;
    if (!key.readDword("hwChannel", channel) || !key.readDword("hwIndex", index) ||
        !key.readDword("hwType", type))
        return 0;
    if (hwChannel)
        *hwChannel = channel;
    if (hwIndex)
        *hwIndex = index;
    if (hwType)
        *hwType = type;
    return 1;
}

int VcanLayer::vcanGetApplChannelMasks(const char* appName, uint32_t mask[2]) {
    if (!mask)
        return 0;
    mask[0] = mask[1] = 0;
    int count = 0;
    if (!vcanGetDriverConfig(&count, nullptr) || count <= 0)
        return 0;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[ncd::kNcdDriverConfigPerChannel * count]());
    auto* config = reinterpret_cast<NcdDriverConfig*>(buffer.get());
    if (!vcanGetDriverConfig(&count, config) || count <= 0)
        return 0;
    for (int app = 0; app < 2; ++app) {
        uint32_t type = 0, index = 0, channel = 0;
        if (!vcanGetApplConfig(appName, app, &type, &index, &channel))
            return 0;
        for (int i = 0; i < config->channelCount; ++i) {
            const ncd::NcdChannelConfig& e = config->channel[i];
            if (e.hwType == type && e.hwIndex == index && e.hwChannel == channel) {
                mask[app] = e.channelMask;
                break;
            }
        }
    }
    return 1;
}

int VcanLayer::vcanOpenPort(int* port, const char* appName, uint32_t accessMask, uint32_t* initMask,
                            int rxQueueSize, void** ring) {
    return openPortOnChannels(port, appName, accessMask, initMask, rxQueueSize, ring, {true, true});
}

int VcanLayer::openPortOnChannels(int* port, const char* appName, uint32_t accessMask,
                                  uint32_t* initMask, int rxQueueSize, void** ring,
                                  OpenRules rules) {
    if (rules.traced)
        ncdTrace("vcanOpenPort app='%s' chanMask=0x%x\n", appName ? appName : "(null)", accessMask);
    if (!port || accessMask == 0)
        return 0;
    int slot = -1;
    for (int i = 0; i < portCount_; ++i) {
        if (!ports_[i].inUse) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (portCount_ >= kMaxPorts)
            return 0;
        slot = portCount_++;
    }
    VcanPort& p = ports_[slot];
    p.inUse = 1;
    p.ringOwner = kInvalidHandle;
    p.accessMask = accessMask;
    p.busOffSuppression = 0;
    p.initMask = 0;
    p.timerChannel = -1;
    lastStatus_ = 0;
    if (initMask)
        p.initMask = *initMask;
    if (rxQueueSize < 1)
        rxQueueSize = 1024;
    if (rxQueueSize < 16)
        rxQueueSize = 16;
    if (ring)
        *ring = nullptr;

    int count = canio::canio_channel_count();
    for (int i = 0; i < count && i < canio::kMaxChannels; ++i) {
        CanioChannel& c = p.channels[i];
        c.handle = kInvalidHandle;
        c.open = c.present = c.active = 0;
        uint32_t bit = bitOf(i);
        if (!(accessMask & bit))
            continue;
        c = *canio::canio_get_channel(i);
        c.handle = kInvalidHandle;
        c.open = c.active = 0;
        bool wantInit = (p.initMask & bit) != 0;
        int opened = canio::canio_open_channel(&c, wantInit);
        if (opened != 0 && wantInit && rules.retryWithoutInit &&
            canio::canio_map_last_error() == ncd::VERR_INVALID_ACCESS) {
            p.initMask &= ~bit;
            opened = canio::canio_open_channel(&c, false);
        }
        if (opened == 0) {
            c.modeWord1 = 1;
            c.modeWord2 = 0;
            if (!c.initAccess)
                p.initMask &= ~bit;
            canio::canio_update_channel_info(&c);
            if (p.ringOwner == kInvalidHandle) {
                p.ringOwner = c.handle;
                canio::canio_set_rx_queue_size(c.handle, static_cast<uint32_t>(rxQueueSize));
            } else {
                canio::canio_reuse_rx_queue(c.handle, p.ringOwner);
            }
            canio::canio_set_channel_index(c.handle, static_cast<uint32_t>(i));
        } else {
            lastStatus_ = canio::canio_map_last_error();
        }
    }
    *port = slot;
    if (initMask)
        *initMask = p.initMask;
    if (ring && p.ringOwner != kInvalidHandle)
        *ring = canio::canio_map_rx_queue(p.ringOwner);

    uint32_t best = 0;
    for (int i = 0; i < count && i < canio::kMaxChannels; ++i) {
        const CanioChannel& c = p.channels[i];
        if (c.open && c.timerEligibility > best) {
            best = c.timerEligibility;
            p.timerChannel = i;
        }
    }

    if (appName) {
        char name[65] = {};
        std::strncpy(name, appName, 64);
        int tried = 1;
        for (int i = 0; i < count && i < canio::kMaxChannels; ++i) {
            CanioChannel& c = p.channels[i];
            if (!c.open || c.handle == kInvalidHandle)
                continue;
            if (canio::canio_set_application_name(c.handle, name) == 0 || tried >= 100)
                continue;
            char base[55] = {};
            std::strncpy(base, appName, 54);
            zplat::csnprintf(name, sizeof name, "%s.%d", base, tried);
            ++tried;
            i = -1; // again from the first channel
        }
    }
    if (rules.traced)
        ncdTrace("timer_channel = %d\n", p.timerChannel);
    return lastStatus_ == 0 ? 1 : 0;
}

int VcanLayer::vcanClosePort(int port) {
    ncdTrace("vcanClosePort ph=%x\n", static_cast<unsigned>(port));
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    for (CanioChannel& c : p->channels) {
        if (c.open && c.handle != kInvalidHandle)
            canio::canio_close_channel(&c);
    }
    p->ringOwner = kInvalidHandle;
    p->timerChannel = -1;
    p->inUse = 0;
    lastStatus_ = 0;
    return 1;
}

int VcanLayer::vcanSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b) {
    return forMask(port, mask, [&](CanioChannel& c, int) {
        c.modeWord1 = a;
        c.modeWord2 = b;
        return canio::canio_set_channel_mode(c.handle, a, b) == 0;
    });
}

int VcanLayer::vcanSetChannelTransceiver(int port, uint32_t mask, uint32_t, uint32_t lineMode,
                                         uint32_t resNet) {
    return forMask(port, mask, [&](CanioChannel& c, int) {
        return canio::canio_set_transceiver_mode(c.handle, lineMode, resNet) == 0;
    });
}

int VcanLayer::vcanSetChannelOutput(int port, uint32_t mask, int mode) {
    return forMask(port, mask, [&](CanioChannel& c, int) {
        return canio::canio_set_output_mode(c.handle, mode == 0 ? 1 : 0) == 0;
    });
}

int VcanLayer::vcanInitChannel(int port, uint32_t mask, const NcdChipParams* params) {
    if (!params) {
        lastStatus_ = ncd::VERR_WRONG_PARAMETER;
        return 0;
    }
    return forMask(port, mask, [&](CanioChannel& c, int) {
        return canio::canio_set_chip_param(c.handle, params->bitRate, params->tseg1, params->tseg2,
                                           params->sjw, params->sam) == 0;
    });
}

int VcanLayer::vcanSetChannelAcceptance(int port, uint32_t mask, const NcdAcceptance* filter) {
    if (!filter) {
        lastStatus_ = ncd::VERR_WRONG_PARAMETER;
        return 0;
    }
    return forMask(port, mask, [&](CanioChannel& c, int) {
        return canio::canio_set_acceptance(c.handle, filter->code, filter->mask) == 0;
    });
}

VcanStatus VcanLayer::vcanResetAcceptance(int port, uint32_t mask, uint32_t which) {
    forMask(port, mask, [&](CanioChannel& c, int) {
        return canio::canio_reset_acceptance(c.handle, which != 0) == 0;
    });
    return lastStatus_;
}

VcanStatus VcanLayer::vcanSetAcceptanceRange(int port, uint32_t mask, uint32_t first, uint32_t last,
                                             bool doSet) {
    forMask(port, mask, [&](CanioChannel& c, int) {
        return canio::canio_filter_range(c.handle, first, last, doSet) == 0;
    });
    return lastStatus_;
}

int VcanLayer::vcanSetTimerRate(int port, uint32_t rate) {
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    lastStatus_ = 0;
    if (p->timerChannel < 0)
        return 0;
    if (rate >= 1 && rate <= 99)
        rate = 100;
    if (canio::canio_set_timer_rate(p->channels[p->timerChannel].handle, rate / 100) != 0) {
        lastStatus_ = canio::canio_map_last_error();
        return 0;
    }
    return 1;
}

int VcanLayer::vcanResetClock(int port) {
    if (!valid(port)) {
        ncdTrace("vcanResetClock: invalid handle 0x%x\n", static_cast<unsigned>(port));
        return 0;
    }
    lastStatus_ = 0;
    ncdTrace("CLKOFF: vcanResetClock called\n");
    const CanioChannel* reference[canio::kMaxChannels] = {};
    int count = canio::canio_channel_count();
    for (int pi = 0; pi < kMaxPorts; ++pi) {
        VcanPort& p = ports_[pi];
        if (!p.inUse)
            continue;
        for (int i = 0; i < count && i < canio::kMaxChannels; ++i) {
            CanioChannel& c = p.channels[i];
            ncdTrace("CLKOFF: port %d ch %d (open=%d) - [%d|%d]\n", pi, i, c.open ? 1 : 0,
                     static_cast<int>(c.hwType), static_cast<int>(c.hwIndex));
            if (!c.open || c.handle == kInvalidHandle)
                continue;
            int found = -1;
            for (int r = 0; r < canio::kMaxChannels && found < 0; ++r) {
                const CanioChannel* ref = reference[r];
                if (!ref)
                    continue;
                bool bothFd = [](uint32_t t) { return t == 48 || t == 54 || t == 56; }(c.hwType) &&
                              [](uint32_t t) { return t == 48 || t == 54 || t == 56; }(ref->hwType);
                if (bothFd || (c.hwType == ref->hwType && c.hwIndex == ref->hwIndex))
                    found = r;
            }
            if (found >= 0) {
                ncdTrace("CLKOFF: copy clock channel offset %d->%d (%x,%x)\n", found, i,
                         static_cast<unsigned>(reference[found]->handle),
                         static_cast<unsigned>(c.handle));
                if (canio::canio_set_clock_offset(c.handle, reference[found]->handle) != 0) {
                    ncdTrace("CLKOFF: canio_set_clock_offset FAILED\n");
                    return 0;
                }
            } else {
                ncdTrace("CLKOFF: new card so reset clock channel %d (%x)\n", i,
                         static_cast<unsigned>(c.handle));
                if (canio::canio_reset_clock(c.handle) != 0) {
                    ncdTrace("CLKOFF: canio_reset_clock FAILED\n");
                    return 0;
                }
                reference[i] = &c;
            }
        }
    }
    return lastStatus_ == 0 ? 1 : 0;
}

int VcanLayer::vcanActivate(int port, uint32_t mask) {
    return forMask(port, mask, [&](CanioChannel& c, int) {
        if (canio::canio_activate_channel(c.handle) != 0)
            return false;
        c.active = 1;
        return true;
    });
}

int VcanLayer::vcanDeactivate(int port, uint32_t mask) {
    VcanPort* p = openPort(port);
    return forMask(port, mask, [&](CanioChannel& c, int i) {
        c.active = 0;
        p->busOffSuppression |= bitOf(i);
        return canio::canio_deactivate_channel(c.handle) == 0;
    });
}

int VcanLayer::vcanTransmit(int port, uint32_t mask, const NcdEvent* event) {
    if (!event) {
        if (valid(port))
            lastStatus_ = ncd::VERR_WRONG_PARAMETER;
        return 0;
    }
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    lastStatus_ = 0;
    bool mappedFailure = false;
    uint32_t remaining = mask;
    int count = canio::canio_channel_count();
    for (int i = 0; remaining && i < count && i < canio::kMaxChannels; ++i) {
        uint32_t bit = bitOf(i);
        if (!(remaining & bit))
            continue;
        remaining &= ~bit;
        CanioChannel& c = p->channels[i];
        if (!c.open || c.handle == kInvalidHandle)
            continue;
        if (!c.active) {
            lastStatus_ = ncd::VERR_PORT_IS_OFFLINE;
            continue;
        }
        uint32_t written = 0;
        if (!zplat::writeDevice(c.handle, event, sizeof *event, &written)) {
            lastStatus_ = canio::canio_map_last_error();
            mappedFailure = true;
        } else if (written == 0 && !mappedFailure) {
            lastStatus_ = ncd::VERR_QUEUE_IS_FULL;
        }
    }
    return lastStatus_ == 0 ? 1 : 0;
}

int VcanLayer::vcanReceive(int port, NcdEvent** event) {
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    uint32_t read = 0;
    bool ok = zplat::readDevice(p->ringOwner, &receiveBuffer_, sizeof receiveBuffer_, &read);
    if (ok && read > 0) {
        if (event)
            *event = &receiveBuffer_;
    } else {
        if (event)
            *event = nullptr;
        lastStatus_ = ok ? ncd::VERR_QUEUE_IS_EMPTY : canio::canio_map_last_error();
    }
    return 1;
}

int VcanLayer::vcanRequestStatistic(int port, uint32_t mask) {
    return forMask(port, mask, [&](CanioChannel& c, int) {
        return canio::canio_request_statistic(c.handle) == 0;
    });
}

int VcanLayer::vcanRequestChipState(int port, uint32_t mask) {
    return forMask(port, mask, [&](CanioChannel& c, int) {
        return canio::canio_request_chip_state(c.handle) == 0;
    });
}

VcanStatus VcanLayer::vcanGetState(int) {
    return lastStatus_;
}

int VcanLayer::vcanGetReceiveQueueLevel(int port) {
    VcanPort* p = valid(port);
    if (!p)
        return -1;
    return canio::canio_get_rx_queue_level(p->ringOwner);
}

VcanStatus VcanLayer::vcanFlushTransmitQueue(int port, uint32_t) {
    VcanPort* p = valid(port);
    if (!p)
        return lastStatus_;
    lastStatus_ =
        canio::canio_flush_tx_queue(p->ringOwner) == 0 ? 0 : canio::canio_map_last_error();
    return lastStatus_;
}

VcanStatus VcanLayer::vcanFlushReceiveQueue(int port) {
    VcanPort* p = valid(port);
    if (!p)
        return lastStatus_;
    lastStatus_ =
        canio::canio_flush_rx_queue(p->ringOwner) == 0 ? 0 : canio::canio_map_last_error();
    return lastStatus_;
}

void VcanLayer::vcanGetTransceiverInfo(int port, uint32_t hwIndex, uint32_t hwChannel,
                                       uint32_t* type, uint32_t* state) {
    VcanPort* p = valid(port);
    if (!p)
        return;
    lastStatus_ = 0;
    for (CanioChannel& c : p->channels) {
        if (c.open && c.handle != kInvalidHandle && c.hwIndex == hwIndex &&
            c.hwChannel == hwChannel) {
            if (canio::canio_get_transceiver_info(c.handle, type, state) != 0)
                lastStatus_ = canio::canio_map_last_error();
            return;
        }
    }
}

int VcanLayer::vcanGetChannelStatus(int channelIndex, NcdChannelStatus* status) {
    if (!status)
        return 0;
    ncdTrace("vcanGetChannelStatus\n");
    if (canio::canio_refresh_channel(channelIndex) < 0 || channelIndex < 0 ||
        channelIndex >= canio::kMaxChannels) {
        lastStatus_ = ncd::VERR_INVALID_CHAN_INDEX;
        return 0;
    }
    const CanioChannel* c = canio::canio_get_channel(channelIndex);
    std::memcpy(status->name, c->channelName, sizeof c->channelName);
    status->name[sizeof c->channelName] = 0;
    status->hwType = static_cast<uint8_t>(c->hwType);
    status->hwIndex = static_cast<uint8_t>(c->hwIndex);
    status->hwChannel = static_cast<uint8_t>(c->hwChannel);
    status->transceiverType = static_cast<uint8_t>(c->transceiverType);
    status->channelIndex = static_cast<uint8_t>(channelIndex);
    std::memset(status->reserved1, 0, sizeof status->reserved1);
    status->infoFlag = static_cast<uint8_t>(c->infoFlag);
    status->chipParams = {c->bitRate, static_cast<uint8_t>(c->sjw), static_cast<uint8_t>(c->tseg1),
                          static_cast<uint8_t>(c->tseg2), static_cast<uint8_t>(c->sam)};
    status->reservedByte = static_cast<uint8_t>(c->reservedWord);
    status->modeFlags = static_cast<uint8_t>((c->modeWord1 ? 0x40 : 0) | (c->modeWord2 ? 0x80 : 0));
    status->firmwareVersion = c->firmwareVersion;
    status->hwVersion = c->hwVersion;
    status->serialNumber = c->serialNumber;
    status->reserved2 = 0;
    status->cardWord = c->cardWord;
    status->reserved3 = 0;
    status->statusFlags = (c->statusBit1 ? 1u : 0u) | (c->statusBit0 ? 4u : 0u);
    status->cardFlags = c->cardFlags;
    if (!c->present) {
        lastStatus_ = ncd::VERR_INVALID_CHAN_INDEX;
        return 0;
    }
    lastStatus_ = 0;
    return 1;
}

int VcanLayer::vcanGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                     uint32_t* hwVersion, uint32_t* serialNumber) {
    NcdChannelStatus status{};
    status.size = sizeof status;
    int ok = vcanGetChannelStatus(channelIndex, &status);
    if (firmwareVersion)
        *firmwareVersion = status.firmwareVersion;
    if (hwVersion)
        *hwVersion = status.hwVersion;
    if (serialNumber)
        *serialNumber = status.serialNumber;
    return ok;
}

int VcanLayer::vcanGetPortInfo(int port, NcdPortInfo*) {
    if (!valid(port))
        return 0;
    lastStatus_ = 0;
    return 1;
}

int VcanLayer::vcanSetReceiveMode(int port, uint8_t a, uint8_t b) {
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    lastStatus_ = 0;
    for (CanioChannel& c : p->channels) {
        if (c.present && c.open && c.handle != kInvalidHandle &&
            canio::canio_set_receive_mode(c.handle, a, b) != 0)
            lastStatus_ = canio::canio_map_last_error();
    }
    return lastStatus_ == 0 ? 1 : 0;
}

int VcanLayer::vcanSetNotification(int port, uintptr_t event, int queueLevel) {
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    if (canio::canio_set_notification_event(p->ringOwner, event,
                                            static_cast<uint32_t>(queueLevel)) != 0) {
        lastStatus_ = canio::canio_map_last_error();
        return 0;
    }
    lastStatus_ = 0;
    return 1;
}

int VcanLayer::vcanLockQueue(int port) {
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    if (canio::canio_lock_queue(p->ringOwner) != 0) {
        lastStatus_ = canio::canio_map_last_error();
        return 0;
    }
    lastStatus_ = 0;
    return 1;
}

int VcanLayer::vcanUnlockQueue(int port) {
    VcanPort* p = valid(port);
    if (!p)
        return 0;
    if (canio::canio_unlock_queue(p->ringOwner) != 0) {
        lastStatus_ = canio::canio_map_last_error();
        return 0;
    }
    lastStatus_ = 0;
    return 1;
}

int VcanLayer::vcanSetDebugLevel(int) {
    return 1;
}

uint32_t VcanLayer::busOffSuppression(int port) {
    VcanPort* p = openPort(port);
    return p ? p->busOffSuppression : 0;
}

void VcanLayer::clearBusOffSuppression(int port, uint32_t bits) {
    if (VcanPort* p = openPort(port))
        p->busOffSuppression &= ~bits;
}

} // namespace vcan
