#include "CanHal.h"

#include <cstdio>
#include <cstring>

#include "Trace.h"

namespace rp {

namespace {
const char* hardwareName(uint32_t type) {
    switch (type) {
    case 1:
        return "Virtual";
    case 40:
        return "Corvo";
    case 42:
        return "Tallix";
    case 48:
        return "Corvo FD";
    default:
        return "Unknown";
    }
}
} // namespace

int32_t CanHal::mapStatus(int32_t status) {
    switch (status) {
    case 0:
        return 0;
    case -1:
        return -1;
    case -2:
        return -2;
    case -3:
        return -3;
    case -7:
        return -4;
    case -8:
        return -5;
    case -13:
        return -6;
    case -15:
        return -7;
    default:
        return kHalFailure;
    }
}

void CanHal::init() {
    if (initialised_)
        return;
    lastError_ = 0;
    for (auto& s : slots_)
        s.reset();
    initialised_ = true;
}

bool CanHal::isOpen(int32_t channel) const {
    return handle(channel).has_value();
}

std::optional<int32_t> CanHal::handle(int32_t channel) const {
    if (channel < 0 || channel >= kChannels)
        return std::nullopt;
    return slots_[channel];
}

const char* CanHal::errorText(int32_t status) {
    if (status == 0) {
        std::strcpy(text_, "OK");
    } else if (lib_.getErrorText(status, text_, sizeof text_) != 0) {
        std::strcpy(text_, "???");
    }
    text_[sizeof text_ - 1] = '\0';
    return text_;
}

int32_t CanHal::canSetup(int32_t channel, uint8_t btr0, uint8_t btr1) {
    if (channel < 0 || channel >= kChannels) {
        rpTrace("canSetup: illegal CAN channel number %d\n", channel);
        return kHalBadArgument;
    }
    init();
    if (slots_[channel]) {
        rpTrace("canSetup: CAN channel %d already in use\n", channel);
        return kHalBadArgument;
    }
    uint32_t type = 0, local = 0;
    int32_t stat = lib_.getChannelData(channel, kDataHardwareType, &type, sizeof type);
    if (stat == 0)
        stat = lib_.getChannelData(channel, kDataChannelOnCard, &local, sizeof local);
    if (stat != 0) {
        // This one goes to standard output, not to the trace.
        char line[kTraceLineSize];
        zplat::csnprintf(line, sizeof line, "canGetChannelData failed, stat=%d: %s\n", stat,
                         errorText(stat));
        std::fputs(line, stdout);
        std::fflush(stdout);
        return mapStatus(stat);
    }
    rpTrace("Opening CAN channel %d (", channel);
    rpTraceText(hardwareName(type));
    rpTrace(", channel %d)\n ", static_cast<int>(local));

    int32_t h = lib_.openChannel(channel, 0x20);
    if (h < 0) {
        rpTrace("canOpenChannel failed, stat=%d: %s\n", h, errorText(h));
        return mapStatus(h);
    }
    stat = lib_.setBusParamsC200(h, btr0, btr1);
    if (stat < 0) {
        rpTrace("Bus params failed, stat=%d: %s\n", stat, errorText(stat));
        lib_.close(h);
        return mapStatus(stat);
    }
    stat = lib_.setBusOutputControl(h, 4);
    if (stat < 0) {
        rpTrace("Output ctrl failed, stat=%d: %s\n", stat, errorText(stat));
        lib_.close(h);
        return mapStatus(stat);
    }
    slots_[channel] = h;
    rpTrace("canSetup is returning CANHAL_OK\n ");
    return CANHAL_OK;
}

int32_t CanHal::setBitTiming(int32_t channel, uint16_t value) {
    auto h = handle(channel);
    if (!h)
        return kHalBadArgument;
    int32_t stat =
        lib_.setBusParamsC200(*h, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8));
    if (stat < 0)
        rpTrace("Bus params failed, stat=%d: %s\n", stat, errorText(stat));
    return mapStatus(stat);
}

int32_t CanHal::busOn(int32_t channel) {
    auto h = handle(channel);
    return h ? mapStatus(lib_.busOn(*h)) : kHalBadArgument;
}

int32_t CanHal::busOff(int32_t channel) {
    auto h = handle(channel);
    return h ? mapStatus(lib_.busOff(*h)) : kHalBadArgument;
}

int32_t CanHal::read(int32_t channel, uint32_t* id, uint8_t* data, uint8_t* length,
                     uint32_t* time) {
    auto h = handle(channel);
    if (!h)
        return kHalBadArgument;
    for (;;) {
        uint32_t frameId = 0, dlc = 0, flags = 0, stamp = 0;
        if (lib_.read(*h, &frameId, data, &dlc, &flags, &stamp) != 0)
            return kHalNoFrame;
        if (flags & (kMsgErrorFrame | kMsgTxAck | kMsgTxRequest))
            continue;
        if (flags & kMsgRemote)
            frameId |= kHalRemote;
        if (flags & kMsgExtended)
            frameId |= kHalExtended;
        *id = frameId;
        *length = static_cast<uint8_t>(dlc);
        *time = stamp;
        return CANHAL_OK;
    }
}

int32_t CanHal::write(int32_t channel, uint32_t id, const uint8_t* data, int32_t length) {
    if (length < 0 || length > 8)
        return kHalBadArgument;
    auto h = handle(channel);
    if (!h)
        return kHalBadArgument;
    uint32_t flags =
        ((id & kHalExtended) ? kMsgExtended : 0) | ((id & kHalRemote) ? kMsgRemote : 0);
    int32_t stat = lib_.write(*h, id & 0x1FFFFFFF, data, static_cast<uint32_t>(length), flags);
    if (stat < 0)
        rpTrace("canWrite failed, stat=%d: %s\n", stat, errorText(stat));
    return mapStatus(stat);
}

int32_t CanHal::outputControl(int32_t channel, int32_t mode) {
    auto h = handle(channel);
    if (!h)
        return kHalBadArgument;
    if (mode == 0)
        return mapStatus(lib_.setBusOutputControl(*h, 4));
    if (mode == 1)
        return mapStatus(lib_.setBusOutputControl(*h, 1));
    return kHalBadArgument;
}

int32_t CanHal::readStatus(int32_t channel, uint32_t* flags) {
    auto h = handle(channel);
    return h ? mapStatus(lib_.readStatus(*h, flags)) : kHalBadArgument;
}

int32_t CanHal::readStatus16(int32_t channel, uint16_t* flags) {
    auto h = handle(channel);
    if (!h)
        return kHalBadArgument;
    uint32_t all = 0;
    int32_t stat = lib_.readStatus(*h, &all);
    *flags = static_cast<uint16_t>(all);
    return mapStatus(stat);
}

int32_t CanHal::readErrorCounters(int32_t channel, uint32_t* tx, uint32_t* rx, uint32_t* overrun) {
    auto h = handle(channel);
    return h ? mapStatus(lib_.readErrorCounters(*h, tx, rx, overrun)) : kHalBadArgument;
}

int32_t CanHal::receiveEvent(int32_t channel, uint32_t* eventHandle) {
    auto h = handle(channel);
    return h ? mapStatus(lib_.receiveEvent(*h, eventHandle)) : kHalBadArgument;
}

int32_t CanHal::close(int32_t channel) {
    auto h = handle(channel);
    if (!h)
        return kHalBadArgument;
    int32_t result = CANHAL_OK;
    int32_t stat = lib_.close(*h);
    if (stat < 0) {
        rpTrace("Error close ctrl 1: %s\n", errorText(stat));
        result = kHalFailure;
    }
    slots_[channel].reset();
    return result;
}

int32_t CanHal::lastError() {
    int32_t e = lastError_;
    lastError_ = 0;
    return e;
}

} // namespace rp
