#include "dv/DvFront.h"

#include <algorithm>
#include <cstring>

#include "ncd/NcdTexts.h"
#include "zplat/cformat.h"
#include "zplat/ui.h"

namespace dv {

using ncd::NcdChannelConfig;
using ncd::NcdDriverConfig;
using ncd::NcdEvent;
using ncd::ncdTrace;

namespace {

uint32_t u32(const void* p, size_t offset) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, sizeof v);
    return v;
}
uint16_t u16(const void* p, size_t offset) {
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, sizeof v);
    return v;
}
void put32(void* p, size_t offset, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(p) + offset, &v, sizeof v);
}
void put16(void* p, size_t offset, uint16_t v) {
    std::memcpy(static_cast<uint8_t*>(p) + offset, &v, sizeof v);
}
void* pointerAt(const void* p, size_t offset) {
    void* v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, sizeof v);
    return v;
}

int lowestBit(uint32_t mask) {
    for (int i = 0; i < 32; ++i) {
        if (mask & (1u << i))
            return i;
    }
    return -1;
}

// DvextChannelRecord fields.
constexpr size_t kRecFlags = 52, kRecEnable = 56, kRecInitialised = 58, kRecFirmware = 60,
                 kRecHwVersion = 64, kRecSerial = 68, kRecTransceiver = 72, kRecCardType = 80,
                 kRecStatusRead = 84, kRecStatusFlags = 88;

bool hasPowerCheck(uint32_t hwType) {
    return hwType == 2 || hwType == 40 || hwType == 48 || hwType == 42;
}

void warning(const std::string& text) {
    zplat::messageBox(nullptr, text, "Warning", zplat::kMbOk | zplat::kMbIconWarning);
}

uint32_t digitVersion(uint32_t packed) {
    static const uint32_t weights[6] = {1, 10, 100, 256, 2560, 65536};
    uint32_t v = 0;
    for (int i = 0; i < 6; ++i)
        v += ((packed >> (4 * i)) & 0xF) * weights[i];
    return v;
}

} // namespace

int dvErrorOfStatus(ncd::VcanStatus s) {
    switch (s) {
    case 10:
        return 1;
    case 11:
        return 2;
    case 12:
    case 121:
        return 4;
    case 101:
        return 251;
    case 112:
        return 113;
    case 117:
        return 11;
    case 120:
    case 129:
        return 3016;
    case 201:
        return 3012;
    default:
        return 3014;
    }
}

bool dvTimingOf(const uint8_t* r, DvTiming* t) {
    uint32_t form = u32(r, 0);
    if (form != 527 && form != 1000)
        return false;
    uint8_t btr0 = r[12], btr1 = r[13];
    ncd::NcdChipParams& p = t->params;
    p.sjw = static_cast<uint8_t>((btr0 >> 6) + 1);
    p.tseg1 = static_cast<uint8_t>((btr1 & 0x0F) + 1);
    p.tseg2 = static_cast<uint8_t>(((btr1 >> 4) & 7) + 1);
    p.bitRate =
        512000000u / ((uint32_t(btr0 & 0x3F)) * 64 + 64) / (uint32_t(p.tseg1) + p.tseg2 + 1);
    bool sampled = (btr1 & 0x80) != 0;
    p.sam = form == 1000 ? (sampled ? 3 : 1) : (sampled ? 1 : 0);
    if (form == 527) {
        t->standard = {u16(r, 22), u16(r, 20)};
        t->extended = {u32(r, 28) | ncd::kExtendedId, u32(r, 24) | ncd::kExtendedId};
    } else {
        t->standard = {u16(r, 26), u16(r, 24)};
        t->extended = {u32(r, 32) | ncd::kExtendedId, u32(r, 28) | ncd::kExtendedId};
        uint32_t selector = u32(r, 20);
        if (selector == 0)
            t->extended = {0xFFFFFFFFu, 0xFFFFFFFFu};
        else if (selector == 1)
            t->standard = {0xFFFF, 0xFFFF};
    }
    return true;
}

DvFront::DvFront(vcan::PortLayer& layer) : layer_(layer) {}

int DvFront::failMapped() {
    lastError_ = port_ < 0 ? kDvPortFailure : dvErrorOfStatus(layer_.vcanGetState(port_));
    return 0;
}

void DvFront::chooseApplication(uint32_t type, bool fromType) {
    appName_ = "Default";
    kind_ = 0;
    queueSize_ = 512;
    if (!fromType)
        return;
    switch (type) {
    case 1:
    case 16:
        appName_ = "CANalyzer";
        kind_ = 1;
        break;
    case 2:
        appName_ = "CANoe";
        kind_ = 3;
        break;
    case 4:
        appName_ = "CANape";
        kind_ = 2;
        queueSize_ = 4096;
        break;
    default:
        break;
    }
}

bool DvFront::readDriverConfig(std::string* buffer) {
    int count = 0;
    if (!layer_.vcanGetDriverConfig(&count, nullptr) || count < 0)
        return false;
    buffer->assign(std::max(count, 1) * ncd::kNcdDriverConfigPerChannel, '\0');
    return layer_.vcanGetDriverConfig(&count, reinterpret_cast<NcdDriverConfig*>(buffer->data())) !=
           0;
}

void DvFront::closePort() {
    if (port_ >= 0)
        layer_.vcanClosePort(port_);
    port_ = -1;
    ring_ = nullptr;
    extPortMask_ = 0;
    extOpenCount_ = -1;
}

void DvFront::resetStatistics() {
    for (Statistics& s : statistics_)
        s = Statistics{};
}

void DvFront::checkTransceivers(int count, const char* format) {
    for (int i = 0; i < count && i < kMeasurementChannels; ++i) {
        Channel& c = channels_[i];
        if (!c.mask || !hasPowerCheck(c.hwType))
            continue;
        layer_.vcanGetTransceiverInfo(port_, c.hwIndex, c.hwChannel, &c.transceiverType,
                                      &c.transceiverState);
        uint32_t t = c.transceiverType;
        if ((t == 5 || t == 6 || t == 12) && !(c.transceiverState & 0x20))
            warning(zplat::cformat(format, i + 1));
        if (c.hwType == 2 && !oldFirmwareShown_) {
            uint32_t firmware = 0;
            layer_.vcanGetChannelVersion(c.index, &firmware, nullptr, nullptr);
            if (firmware < 0x130182) {
                oldFirmwareShown_ = true;
                warning("Old firmware version on CANcardX/Tormix.");
            }
        }
    }
}

bool DvFront::setUpChannel(const uint8_t* record, uint32_t mask, int channel) {
    if (!record) {
        lastError_ = kDvBadArguments;
        return false;
    }
    DvTiming t;
    if (!dvTimingOf(record, &t)) {
        lastError_ = kDvFormNotOffered;
        return false;
    }
    bool form1000 = u32(record, 0) == 1000;
    if (mask & grantedMask_) {
        if (!layer_.vcanSetChannelOutput(port_, mask, record[14]) ||
            !layer_.vcanSetChannelMode(port_, mask, 1, u16(record, 8)))
            return failMapped() != 0;
        if (!layer_.vcanInitChannel(port_, mask, &t.params)) {
            if (form1000) {
                ncdTrace("vcanInitChannel failed, channel=%d, br=%d sjw=%d ts1=%d ts2=%d sam=%d\n",
                         channel, static_cast<int>(t.params.bitRate), t.params.sjw, t.params.tseg1,
                         t.params.tseg2, t.params.sam);
                if (layer_.vcanGetState(port_) == ncd::VERR_INVALID_ACCESS &&
                    !invalidAccessShown_) {
                    invalidAccessShown_ = true;
                    zplat::messageBox(
                        nullptr,
                        "Invalid access - please check the Diagnostic tab in 'CAN Hardware' in the "
                        "Control Panel for more information.\nIf you are using Zelmar Tallix, "
                        "please remove the flash disk.",
                        "Error", zplat::kMbOk | zplat::kMbIconError);
                }
            }
            return failMapped() != 0;
        }
    }
    if (!layer_.vcanSetChannelAcceptance(port_, mask, &t.standard) ||
        !layer_.vcanSetChannelAcceptance(port_, mask, &t.extended))
        return failMapped() != 0;
    return true;
}

int DvFront::dvDriverType() {
    if (!driverOpened_) {
        if (!layer_.vcanOpenDriver()) {
            lastError_ = kDvNoDriver;
            return -1;
        }
        driverOpened_ = true;
    }
    ncdTrace("dvDriverType: zelmar_ncdglue.dll loaded\n");
    return 17;
}

int DvFront::dvDownload(void*) {
    return 1;
}

int DvFront::dvBoardInit(void* record) {
    if (record)
        put32(record, 4, 0);
    return 1;
}

int DvFront::dvGetVersion(void* version) {
    if (!driverOpened_)
        return fail(kDvNoDriver);
    if (!version)
        return fail(kDvBadArguments);
    chooseApplication(u32(version, 8), true);
    for (Channel& c : channels_)
        c = Channel{};
    std::string config;
    uint16_t driverVersion = 0;
    if (readDriverConfig(&config)) {
        uint16_t v = reinterpret_cast<const NcdDriverConfig*>(config.data())->driverVersion;
        driverVersion = static_cast<uint16_t>((v >> 8) * 100 + (v & 0xFF));
    }
    put16(version, 0, driverVersion);
    put16(version, 2, 130);
    put32(version, 4, 2);
    put32(version, 8, 0);
    put32(version, 12, 1000);
    put32(version, 16, 1000);
    if (kind_ != 0) {
        uint32_t masks[2] = {};
        if (!layer_.vcanGetApplChannelMasks(appName_.c_str(), masks))
            return fail(kDvNoDriverConfig);
        channels_[0].mask = masks[0];
        channels_[1].mask = masks[1];
    }
    return 1;
}

int DvFront::dvMeasureInit(const void* first, const void* second, const void* version) {
    ncdTrace("dvMeasureInit\n");
    if (!first || !second || !version)
        return fail(kDvBadArguments);
    uint32_t masks[2] = {};
    if (!layer_.vcanGetApplChannelMasks(appName_.c_str(), masks)) {
        closePort();
        return fail(kDvPortFailure);
    }
    if (!masks[0] || !masks[1]) {
        closePort();
        return fail(kDvNoChannel);
    }
    if (port_ >= 0 &&
        (masks[0] != channels_[0].mask || masks[1] != channels_[1].mask || extPortMask_ != 0))
        closePort();
    if (port_ < 0) {
        for (int i = 0; i < 2; ++i) {
            channels_[i].mask = masks[i];
            channels_[i].index = lowestBit(masks[i]);
        }
        uint32_t both = masks[0] | masks[1];
        grantedMask_ = both;
        void* ring = nullptr;
        int ok =
            layer_.vcanOpenPort(&port_, appName_.c_str(), both, &grantedMask_, queueSize_, &ring);
        ncdTrace("dvMeasureInit::vcanOpenPort, ok = %d\n", ok);
        ring_ = static_cast<canio::CanioRxRing*>(ring);
        if (!ok) {
            failMapped();
            closePort();
            return 0;
        }
        extPortMask_ = 0;
    }
    std::string config;
    if (readDriverConfig(&config)) {
        const auto* dc = reinterpret_cast<const NcdDriverConfig*>(config.data());
        for (int i = 0; i < dc->channelCount; ++i) {
            const NcdChannelConfig& e = dc->channel[i];
            for (int k = 0; k < 2; ++k) {
                if (channels_[k].index == e.channelIndex) {
                    channels_[k].hwType = e.hwType;
                    channels_[k].hwIndex = e.hwIndex;
                    channels_[k].hwChannel = e.hwChannel;
                    channels_[k].transceiverType = e.transceiverType;
                }
            }
        }
    }
    checkTransceivers(2, "No power on channel %d");
    timerRate_ = u16(version, 2);
    if (!setUpChannel(static_cast<const uint8_t*>(first), channels_[0].mask, channels_[0].index))
        return 0;
    if (channels_[1].mask != channels_[0].mask &&
        !setUpChannel(static_cast<const uint8_t*>(second), channels_[1].mask, channels_[1].index))
        return 0;
    return 1;
}

int DvFront::dvMeasureStart() {
    ncdTrace("dvMeasureStart\n");
    resetStatistics();
    channels_[0].txFlag1 = channels_[0].txFlag2 = false;
    channels_[1].txFlag1 = channels_[1].txFlag2 = false;
    layer_.vcanFlushReceiveQueue(port_);
    for (int i = 0; i < 2; ++i) {
        Channel& c = channels_[i];
        if (c.mask && hasPowerCheck(c.hwType))
            layer_.vcanGetTransceiverInfo(port_, c.hwIndex, c.hwChannel, &c.transceiverType,
                                          &c.transceiverState);
    }
    layer_.vcanResetClock(port_);
    uint32_t mask = extPortMask_ ? extPortMask_ : channels_[0].mask | channels_[1].mask;
    layer_.vcanLockQueue(port_);
    int ok = layer_.vcanActivate(port_, mask);
    ncdTrace("vcanActivate -> %d, ph=%x, cm=%x\n", ok, static_cast<unsigned>(port_), mask);
    if (ok && timerRate_)
        layer_.vcanSetTimerRate(port_, timerRate_);
    layer_.vcanResetClock(port_);
    layer_.vcanUnlockQueue(port_);
    if (!layer_.vcanRequestStatistic(port_, mask))
        return failMapped();
    return 1;
}

int DvFront::dvMeasureStop() {
    if (timerRate_)
        layer_.vcanSetTimerRate(port_, 0);
    uint32_t mask = extPortMask_ ? extPortMask_ : channels_[0].mask | channels_[1].mask;
    if (!layer_.vcanDeactivate(port_, mask))
        return failMapped();
    return 1;
}

int DvFront::sendMessage(int channel, uint32_t id, uint8_t flags, uint8_t dlc, uint8_t transId,
                         const uint8_t* data) {
    const Channel& c = channels_[channel];
    NcdEvent e{};
    e.tag = ncd::V_TRANSMIT_MSG;
    e.transId = transId;
    e.tagData.msg.id = id;
    e.tagData.msg.flags =
        static_cast<uint8_t>(flags | (c.txFlag1 ? 0x08 : 0) | (c.txFlag2 ? 0x02 : 0));
    e.tagData.msg.dlc = dlc;
    if (data)
        std::memcpy(e.tagData.msg.data, data, 8);
    if (!layer_.vcanTransmit(port_, c.mask, &e))
        return failMapped();
    return 1;
}

int DvFront::transceiverCommand(uint8_t b, bool ext) {
    Channel& first = channels_[0];
    Channel& second = channels_[1];
    auto is = [&](uint32_t type, std::initializer_list<uint32_t> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    auto like2 = [&](uint32_t t) { return t == 2 || (ext && t == 11); };
    auto like56 = [&](uint32_t t) { return t == 5 || t == 6 || (ext && t == 12); };
    if (first.transceiverType == 4 || second.transceiverType == 4) {
        std::fill(std::begin(selectors_), std::end(selectors_), 0);
        switch (b & 0x0B) {
        case 9:
            selectors_[0] = 3;
            break;
        case 1:
            selectors_[0] = 2;
            break;
        case 2:
            selectors_[0] = 2;
            selectors_[1] = 1;
            break;
        case 3:
            selectors_[0] = 1;
            selectors_[1] = 2;
            break;
        case 0:
            selectors_[0] = 1;
            selectors_[1] = 3;
            break;
        default:
            break;
        }
        selectors_[2] = (b & 4) ? 3 : 2;
    }
    if (like2(first.transceiverType) || like2(second.transceiverType)) {
        auto apply = [&](const Channel& c, uint32_t bits) {
            if (bits == 1)
                layer_.vcanSetChannelTransceiver(port_, c.mask, 2, 9, 0);
            else if (bits == 2)
                layer_.vcanSetChannelTransceiver(port_, c.mask, 2, 8, 0);
        };
        apply(first, b & 3);
        apply(second, (b >> 2) & 3);
    }
    if (like56(first.transceiverType) || like56(second.transceiverType)) {
        if (is(first.transceiverType, {5, 6, 12})) {
            first.txFlag1 = (b & 3) == 1;
            first.txFlag2 = (b & 0x10) != 0;
        }
        if (is(second.transceiverType, {5, 6, 12})) {
            second.txFlag1 = ((b >> 2) & 3) == 1;
            second.txFlag2 = (b & 0x20) != 0;
        }
    }
    return 0;
}

int DvFront::transceiverCommand22(const uint8_t* command, bool) {
    Channel& first = channels_[0];
    Channel& second = channels_[1];
    if (u32(command, 8) != 0xBD001 || (first.transceiverType != 4 && second.transceiverType != 4))
        return 0;
    auto g = [](uint32_t v) -> uint32_t { return v == 0 ? 1 : v == 1 ? 2 : 3; };
    uint8_t v = command[12];
    if (selectors_[1] == 0)
        selectors_[1] = g(v & 3);
    if (selectors_[3] == 0)
        selectors_[3] = g((v >> 2) & 3);
    int result = 1;
    if ((first.mask & grantedMask_) && first.transceiverType == 4) {
        result =
            layer_.vcanSetChannelTransceiver(port_, first.mask, 4, selectors_[1], selectors_[0]);
        if (!result)
            return failMapped();
    }
    if ((second.mask & grantedMask_) && second.mask != first.mask && second.transceiverType == 4) {
        if (first.transceiverType == 4)
            result = layer_.vcanSetChannelTransceiver(port_, second.mask, 4, selectors_[3],
                                                      selectors_[2]);
        else
            result = layer_.vcanSetChannelTransceiver(port_, second.mask, 4, selectors_[1],
                                                      selectors_[0]);
        if (!result)
            return failMapped();
    }
    return result;
}

int DvFront::dvPutCommand(const void* command) {
    if (!command)
        return fail(kDvBadArguments);
    const auto* c = static_cast<const uint8_t*>(command);
    uint32_t code = u32(c, 0);
    uint32_t both = channels_[0].mask | channels_[1].mask;
    switch (code) {
    case 0: {
        int channel = u16(c, 8) == 2 ? 1 : 0;
        uint8_t flags = c[17] ? 0x50 : 0x40;
        return sendMessage(channel, u32(c, 12), flags, c[20], c[21], c + 22);
    }
    case 8:
        if (!layer_.vcanRequestStatistic(port_, channels_[0].mask) ||
            !layer_.vcanRequestChipState(port_, both))
            return failMapped();
        return 1;
    case 9:
        return sendMessage(0, 0, ncd::MSGFLAG_ERROR_FRAME, 0, 0, nullptr);
    case 16: {
        auto* firstParams = static_cast<const uint8_t*>(pointerAt(c, kCommandFirstParams));
        auto* secondParams = static_cast<const uint8_t*>(pointerAt(c, kCommandSecondParams));
        bool ok = layer_.vcanDeactivate(port_, both) != 0;
        ok = layer_.vcanFlushTransmitQueue(port_, both) == 0 && ok;
        ok = layer_.vcanFlushReceiveQueue(port_) == 0 && ok;
        resetStatistics();
        ok = ok && setUpChannel(firstParams, channels_[0].mask, channels_[0].index);
        ok = ok && (channels_[1].mask == channels_[0].mask ||
                    setUpChannel(secondParams, channels_[1].mask, channels_[1].index));
        ok = ok && layer_.vcanActivate(port_, both);
        return ok ? 1 : 0;
    }
    case 17:
        return transceiverCommand(c[8], false);
    case 22:
        return transceiverCommand22(c, false);
    default:
        return fail(kDvCommandNotOffered);
    }
}

int DvFront::setUpRecords(uint8_t* records, int count) {
    int result = 1;
    for (int i = 0; i < count && i < kMeasurementChannels; ++i) {
        uint8_t* r = records + kDvextChannelRecordBytes * static_cast<size_t>(i);
        if (!(u32(r, kRecFlags) & 1) || u16(r, kRecEnable) == 0)
            continue;
        if (channels_[i].hwType) {
            if (setUpChannel(r, channels_[i].mask, channels_[i].index)) {
                put16(r, kRecInitialised, 1);
                put32(r, kRecFlags, u32(r, kRecFlags) | 0x02);
            } else {
                result = 0;
            }
        } else {
            put16(r, kRecInitialised, 0);
            put32(r, kRecFlags, u32(r, kRecFlags) | 0x02);
        }
    }
    return result;
}

int DvFront::dvextPutCommand(const void* command) {
    if (!command)
        return fail(kDvBadArguments);
    const auto* c = static_cast<const uint8_t*>(command);
    uint32_t code = u32(c, 0);
    switch (code) {
    case 0:
    case 9:
    case 30: {
        uint16_t number = u16(c, 8);
        if (number < 1 || number > kMeasurementChannels)
            return 0;
        int channel = number - 1;
        if (code == 9)
            return sendMessage(channel, 0, ncd::MSGFLAG_ERROR_FRAME, 0, 0, nullptr);
        uint8_t flags = code == 0
                            ? (c[17] ? 0x50 : 0x40)
                            : static_cast<uint8_t>((c[32] & 0x0A) | 0x40 | (c[17] ? 0x10 : 0));
        return sendMessage(channel, u32(c, 12), flags, c[20], c[21], c + 22);
    }
    case 8:
        if (!layer_.vcanRequestStatistic(port_, extPortMask_) ||
            !layer_.vcanRequestChipState(port_, extPortMask_))
            return failMapped();
        return 1;
    case 17:
        return transceiverCommand(c[8], true);
    case 22:
        return transceiverCommand22(c, true);
    case 31: {
        auto* records = static_cast<uint8_t*>(pointerAt(c, kCommandRecords));
        int count = static_cast<int>(u32(c, kCommandRecordCount));
        if (!records)
            return fail(kDvBadArguments);
        bool ok = layer_.vcanDeactivate(port_, extPortMask_) != 0;
        ok = layer_.vcanFlushTransmitQueue(port_, extPortMask_) == 0 && ok;
        ok = layer_.vcanFlushReceiveQueue(port_) == 0 && ok;
        resetStatistics();
        ok = setUpRecords(records, count) && ok;
        ok = layer_.vcanActivate(port_, extPortMask_) && ok;
        return ok ? 1 : 0;
    }
    default:
        return fail(kDvCommandNotOffered);
    }
}

int DvFront::getEvent(uint8_t* out, bool ext) {
    if (!out)
        return fail(kDvBadArguments);
    bool& overrun = overrunPending_[ext ? 1 : 0];
    if (overrun) {
        overrun = false;
        return fail(kDvOverrun);
    }
    for (;;) {
        NcdEvent e;
        if (ring_) {
            const NcdEvent* slot = canio::rxRingPeek(ring_);
            if (!slot)
                return fail(kDvNoEvent);
            std::memcpy(&e, slot, sizeof e);
            // Taken now: every event is either reported, skipped or refused once.
            canio::rxRingAdvance(ring_);
        } else {
            NcdEvent* received = nullptr;
            if (port_ < 0 || !layer_.vcanReceive(port_, &received))
                return failMapped();
            if (!received)
                return fail(kDvNoEvent);
            e = *received;
        }
        std::memset(out, 0, kDvEventBytes);
        put32(out, 4, e.timeStamp);
        int16_t channel;
        if (ext)
            channel = channelNumber_[e.chanIndex % 64];
        else
            channel = e.chanIndex == channels_[0].index ? 1 : 2;
        put16(out, 8, static_cast<uint16_t>(channel));
        switch (e.tag) {
        case ncd::V_RECEIVE_MSG: {
            const ncd::NcdMsgData& m = e.tagData.msg;
            if (m.flags & ncd::MSGFLAG_OVERRUN)
                overrun = true;
            if (m.flags & ncd::MSGFLAG_ERROR_FRAME) {
                if (m.flags & (ncd::MSGFLAG_TX | ncd::MSGFLAG_TXRQ))
                    continue;
                put32(out, 0, 9);
                return 1;
            }
            put32(out, 0, ext ? 30 : 0);
            put32(out, 12, m.id);
            out[16] = (m.flags & ncd::MSGFLAG_TXRQ) ? 2 : (m.flags & ncd::MSGFLAG_TX) ? 1 : 0;
            out[17] = (m.flags & ncd::MSGFLAG_REMOTE_FRAME) ? 1 : 0;
            out[20] = m.dlc;
            out[21] = e.transId;
            std::memcpy(out + 22, m.data, 8);
            if (ext)
                out[32] = m.flags;
            return 1;
        }
        case ncd::V_STATISTIC_STD:
        case ncd::V_STATISTIC_EXT: {
            Statistics& s = statistics_[e.chanIndex % 64];
            if (s.time != e.timeStamp)
                s.haveStd = s.haveExt = false;
            s.time = e.timeStamp;
            if (e.tag == ncd::V_STATISTIC_STD) {
                s.counters[0] = e.tagData.statistic.stdData;
                s.counters[2] = e.tagData.statistic.stdRem;
                s.counters[4] = e.tagData.statistic.err;
                s.load = e.tagData.statistic.load;
                s.haveStd = true;
            } else {
                s.counters[1] = e.tagData.statisticExt.extData;
                s.counters[3] = e.tagData.statisticExt.extRem;
                s.counters[5] = e.tagData.statisticExt.ovr;
                s.haveExt = true;
            }
            if (!s.haveStd || !s.haveExt)
                continue;
            s.haveStd = s.haveExt = false;
            bool first = s.first;
            s.first = false;
            uint32_t diff[6];
            for (int i = 0; i < 6; ++i) {
                diff[i] = s.counters[i] - s.previous[i];
                s.previous[i] = s.counters[i];
            }
            if (first)
                continue;
            put32(out, 0, 8);
            for (int i = 0; i < 6; ++i)
                put32(out, 12 + 4 * static_cast<size_t>(i), diff[i]);
            put16(out, 36, s.load);
            return 1;
        }
        case ncd::V_CHIP_STATE: {
            uint8_t bus = e.tagData.chipState.busStatus;
            put32(out, 0, 10);
            put32(out, 12,
                  (bus & ncd::CHIPSTAT_BUSOFF)          ? 102
                  : (bus & ncd::CHIPSTAT_ERROR_PASSIVE) ? 103
                  : (bus & ncd::CHIPSTAT_ERROR_WARNING) ? 115
                                                        : 104);
            out[16] = e.tagData.chipState.txErrCnt;
            out[17] = e.tagData.chipState.rxErrCnt;
            return 1;
        }
        case 6:
            continue;
        case ncd::V_TIMER:
            put32(out, 0, 23);
            return 1;
        default:
            return fail(kDvEventNotOffered);
        }
    }
}

int DvFront::dvGetEvent(void* event) {
    return getEvent(static_cast<uint8_t*>(event), false);
}

int DvFront::dvextGetEvent(void* event) {
    return getEvent(static_cast<uint8_t*>(event), true);
}

int DvFront::dvGetBufferState() {
    int level = ring_ ? static_cast<int>(canio::rxRingLevel(ring_))
                      : layer_.vcanGetReceiveQueueLevel(port_);
    if (level < 0)
        return fail(kDvPortFailure);
    return std::min(level, 255);
}

int DvFront::dvBoardStatus() {
    if (!layer_.vcanRequestChipState(port_, channels_[0].mask | channels_[1].mask))
        return failMapped();
    return 1;
}

void DvFront::dvClearFifo() {
    layer_.vcanFlushReceiveQueue(port_);
}

int DvFront::dvPassEventHandle(uintptr_t event) {
    if (!layer_.vcanSetNotification(port_, event, 1))
        return failMapped();
    return 1;
}

int DvFront::dvShutDown() {
    if (port_ >= 0)
        closePort();
    layer_.vcanCloseDriver();
    return 1;
}

int DvFront::dvextGetVersion(void* version) {
    if (!version)
        return fail(kDvBadArguments);
    auto* v = static_cast<uint8_t*>(version);
    uint32_t flags = u32(v, 0);
    uint32_t appType = u32(v, 8);
    ncdTrace("dvextGetVersion, flags=%x, appid=%d\n", flags, static_cast<int>(appType));
    if (!driverOpened_)
        return fail(kDvNoDriver);
    bool bit3 = (flags & 0x08) != 0, bit4 = (flags & 0x10) != 0;
    if (bit3 != bit4)
        return fail(kDvBadArguments);
    bool records = bit3 && bit4;
    chooseApplication(appType, (flags & 1) != 0);
    put16(v, 4, 0x0790);
    put32(v, 12, 0);
    auto* array = static_cast<uint8_t*>(pointerAt(v, kVersionRecords));
    int capacity = static_cast<int>(u32(v, kVersionChannelCount));
    bool reopen = false;
    int found = 0;
    for (int i = 0; i < kMeasurementChannels; ++i) {
        Channel& c = channels_[i];
        uint32_t type = 0, index = 0, channel = 0;
        if (layer_.vcanGetApplConfig(appName_.c_str(), i, &type, &index, &channel)) {
            if (c.hwType != type || c.hwIndex != index || c.hwChannel != channel) {
                ncdTrace("App '%s' channel %d: hwType=%d hwIndex=%d hwChannel=%d\n",
                         appName_.c_str(), i, static_cast<int>(type), static_cast<int>(index),
                         static_cast<int>(channel));
                reopen = true;
            }
            c.hwType = type;
            c.hwIndex = index;
            c.hwChannel = channel;
            found = i + 1;
        } else {
            if (c.mask)
                reopen = true;
            c = Channel{};
        }
    }
    std::string config;
    const NcdDriverConfig* dc = nullptr;
    if (readDriverConfig(&config)) {
        dc = reinterpret_cast<const NcdDriverConfig*>(config.data());
        put16(v, 6, dc->driverVersion);
    }
    auto recordTypes = [](uint8_t* r, uint32_t hwType, const char* trace, int achan) {
        put32(r, 0, hwType == 1 ? 1 : hwType == 5 ? 200 : 1000);
        uint32_t card = hwType == 1   ? 18
                        : hwType == 2 ? 17
                        : hwType == 3 ? 23
                        : hwType == 5 ? 7
                        : hwType == 6 ? 21
                                      : 17;
        put32(r, kRecCardType, card);
        put32(r, kRecFlags, u32(r, kRecFlags) | 0x80 | 0x200);
        ncdTrace(trace, achan, static_cast<int>(card));
    };
    if (kind_ != 0 && dc) {
        for (int i = 0; i < kMeasurementChannels; ++i) {
            Channel& c = channels_[i];
            if (!c.hwType)
                continue;
            uint8_t* r = (records && array && i < capacity)
                             ? array + kDvextChannelRecordBytes * static_cast<size_t>(i)
                             : nullptr;
            int match = -1;
            for (int k = 0; k < dc->channelCount && match < 0; ++k) {
                const NcdChannelConfig& e = dc->channel[k];
                if (e.hwType == c.hwType && e.hwIndex == c.hwIndex && e.hwChannel == c.hwChannel)
                    match = k;
            }
            if (match < 0) {
                uint32_t hwType = c.hwType;
                if (c.mask)
                    reopen = true;
                c = Channel{};
                if (r) {
                    recordTypes(r, hwType,
                                "dvextGetVersion:(2) version->extChipType [%d].cardType == %d\n",
                                i);
                    put32(r, kRecStatusRead, 0);
                    put32(r, kRecFlags, u32(r, kRecFlags) | 0x400);
                }
                continue;
            }
            const NcdChannelConfig& e = dc->channel[match];
            ncdTrace("Found match for app '%s' chan %d -> physical %d\n", appName_.c_str(), i,
                     match);
            if (r) {
                recordTypes(r, c.hwType,
                            "dvextGetVersion: version->extChipType [%d].cardType == %d\n", i);
                ncd::NcdChannelStatus status{};
                status.size = sizeof status;
                layer_.vcanGetChannelStatus(e.channelIndex, &status);
                put32(r, kRecStatusRead, 1);
                uint32_t transceiver = status.transceiverType;
                if (transceiver == 0)
                    transceiver = c.hwType == 42 ? 14 : (c.hwType == 40 || c.hwType == 48) ? 1 : 0;
                put32(r, kRecTransceiver, transceiver);
                c.transceiverType = transceiver;
                uint32_t firmware = status.firmwareVersion;
                if (hasPowerCheck(c.hwType))
                    firmware = digitVersion(firmware);
                put32(r, kRecFirmware, firmware);
                put32(r, kRecHwVersion, status.hwVersion);
                put32(r, kRecSerial, status.serialNumber);
                put32(r, kRecStatusFlags, status.statusFlags & 3);
                put32(r, kRecFlags, u32(r, kRecFlags) | 0x400 | 0x20 | 0x04 | 0x08 | 0x10 | 0x800);
            }
            if (c.mask != e.channelMask)
                reopen = true;
            c.mask = e.channelMask;
            c.index = e.channelIndex;
            channelNumber_[e.channelIndex % 64] = static_cast<uint8_t>(i + 1);
        }
    }
    if (port_ >= 0 && reopen)
        closePort();
    extChannelCount_ = found;
    if (bit4 && capacity < found)
        extChannelCount_ = capacity;
    put32(v, kVersionChannelCount, static_cast<uint32_t>(extChannelCount_));
    put32(v, 0, 0x02 | 0x04 | 0x10 | (records && array ? 0x08 : 0));
    return 1;
}

int DvFront::dvextMeasureInit(void* records, int nchan, const void* version) {
    if (!records || !version)
        return fail(kDvBadArguments);
    ncdTrace("dvextMeasureInit, nchan=%d\n", nchan);
    invalidAccessShown_ = false;
    if (port_ >= 0 && extOpenCount_ != nchan)
        closePort();
    int count = std::clamp(nchan, 0, kMeasurementChannels);
    if (port_ < 0) {
        uint32_t mask = 0;
        for (int i = 0; i < count; ++i) {
            if (channels_[i].hwType)
                mask |= channels_[i].mask;
        }
        ncdTrace("Before dvextMeasureInit::vcanOpenPort, im=%x\n", mask);
        grantedMask_ = mask;
        void* ring = nullptr;
        int ok =
            layer_.vcanOpenPort(&port_, appName_.c_str(), mask, &grantedMask_, queueSize_, &ring);
        ncdTrace("dvextMeasureInit::vcanOpenPort, ok = %d, im=%x\n", ok, grantedMask_);
        ring_ = static_cast<canio::CanioRxRing*>(ring);
        if (!ok) {
            failMapped();
            closePort();
            return 0;
        }
        extPortMask_ = mask;
        extOpenCount_ = nchan;
    }
    checkTransceivers(count, "No Power on channel %d");
    timerRate_ = u16(version, 2);
    auto* r = static_cast<uint8_t*>(records);
    for (int i = 0; i < count; ++i)
        put16(r + kDvextChannelRecordBytes * static_cast<size_t>(i), kRecInitialised, 0);
    return setUpRecords(r, count);
}

} // namespace dv
