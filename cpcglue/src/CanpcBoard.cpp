#include "cpcglue/CanpcBoard.h"

#include <algorithm>
#include <cstring>

#include "canio/Canio.h"
#include "canio/CanioExtended.h"
#include "canio/CanioRequests.h"
#include "ncd/NcdTexts.h"
#include "zplat/registry.h"

namespace cpcglue {

namespace {

constexpr const char* kApplicationName = "CPCGLUE32";
constexpr int kReceiveQueueSize = 512;
constexpr uint32_t kLostCount = 9999;
constexpr uint32_t kTransceiverType19 = 19;
constexpr uint32_t kStartWaitMs = 100;

// Board results.
constexpr int kOk = 0;
constexpr int kBadArgument = -1;
constexpr int kDriverFailure = -4;

int fromStatus(VcanStatus s) {
    if (s == ncd::VSUCCESS)
        return kOk;
    return s == ncd::VERR_WRONG_PARAMETER ? kBadArgument : kDriverFailure;
}

uint32_t enumMode() {
    zplat::RegKey key;
    if (!key.open(zplat::RegRoot::LocalMachine, kEnumModeKey))
        return 0;
    uint32_t type = 0;
    std::string data;
    if (!key.readValue(kEnumModeValue, type, data) || type != zplat::kRegDword || data.size() != 4)
        return 0;
    return canio::getWord(data.data(), 0);
}

} // namespace

int canpcConvertEvent(const NcdEvent& e, uint32_t startTime,
                      const uint32_t (&canNumbers)[kCanNumberEntries], CanpcRecord* r) {
    r->canNumber = e.chanIndex < kCanNumberEntries ? canNumbers[e.chanIndex] : 0;
    r->time = static_cast<uint32_t>(static_cast<uint32_t>(e.timeStamp - startTime) * 10u);
    switch (e.tag) {
    case ncd::V_RECEIVE_MSG: {
        const ncd::NcdMsgData& m = e.tagData.msg;
        bool extended = (m.id & ncd::kExtendedId) != 0;
        int kind = kCanpcNone;
        bool data = false;
        switch (m.flags & (ncd::MSGFLAG_REMOTE_FRAME | ncd::MSGFLAG_TX)) {
        case 0x00:
            kind = extended ? kCanpcExtData : kCanpcStdData;
            data = true;
            break;
        case 0x10:
            kind = extended ? kCanpcExtRemote : kCanpcStdRemote;
            break;
        case 0x40:
            kind = extended ? kCanpcExtDataSent : kCanpcStdDataSent;
            data = true;
            break;
        default:
            kind = extended ? kCanpcExtRemoteSent : kCanpcStdRemoteSent;
            break;
        }
        r->busState = 0;
        r->identifier = m.id & ~ncd::kExtendedId;
        r->dataLength = m.dlc;
        if (data)
            std::memcpy(r->data, m.data, sizeof r->data);
        r->lostCount = (m.flags & ncd::MSGFLAG_OVERRUN) ? kLostCount : 0;
        if (m.flags & ncd::MSGFLAG_ERROR_FRAME) {
            r->identifier = 0;
            r->dataLength = 0;
            kind = kCanpcErrorFrame;
        }
        if (m.flags & ncd::MSGFLAG_NERR)
            r->busState += 0x100;
        if (m.flags & ncd::MSGFLAG_WAKEUP)
            r->busState += 0x200;
        return kind;
    }
    case ncd::V_CHIP_STATE: {
        uint8_t s = e.tagData.chipState.busStatus;
        r->busState = (s & ncd::CHIPSTAT_BUSOFF) ? 2 : (s & ncd::CHIPSTAT_ERROR_PASSIVE) ? 1 : 0;
        return kCanpcChipState;
    }
    case ncd::V_TIMER:
        return kCanpcTimer;
    default:
        return kCanpcNone;
    }
}

bool canpcChipParams(int presc, int sjw, int tseg1, int tseg2, uint8_t sam, NcdChipParams* p) {
    if (tseg1 < 1 || tseg1 > 16 || tseg2 < 1 || tseg2 > 8 || presc < 1 || presc > 32 || sjw < 1 ||
        sjw > 4)
        return false;
    p->bitRate = 8000000u / static_cast<uint32_t>(tseg1 + tseg2 + 1) / static_cast<uint32_t>(presc);
    p->sjw = static_cast<uint8_t>(sjw);
    p->tseg1 = static_cast<uint8_t>(tseg1);
    p->tseg2 = static_cast<uint8_t>(tseg2);
    p->sam = sam;
    return true;
}

CanpcBoard::CanpcBoard(CpcVcanLayer& layer, CpcNcdFront& ncd) : layer_(layer), ncd_(ncd) {}

bool CanpcBoard::transceiverIs19(int channelIndex) {
    const canio::CanioChannel* listed = canio::canio_get_channel(channelIndex);
    if (!listed)
        return false;
    // A copy, so that the channel table keeps its record as it was.
    canio::CanioChannel channel = *listed;
    channel.handle = canio::kInvalidHandle;
    channel.open = 0;
    canio::CanioDeviceIdentity identity{};
    uint32_t type = 0, state = 0;
    if (canio::canio_open_channel(&channel, false) == 0 &&
        canio::canio_get_device_identity(channel.handle, &identity) == 0)
        canio::canio_get_transceiver_info(channel.handle, &type, &state);
    ncd::ncdTrace("Ch %d EAN %08x %08x ttype=%d tstate=0x%04x\n", channelIndex,
                  canio::getWord(identity.ean, 0), canio::getWord(identity.ean, 4),
                  static_cast<int>(type), state);
    canio::canio_close_channel(&channel);
    return type == kTransceiverType19;
}

int CanpcBoard::initialize() {
    if (initialised_)
        return kOk;
    std::fill(std::begin(canNumbers_), std::end(canNumbers_), 0);
    if (ncd_.ncdOpenDriver() != ncd::VSUCCESS)
        return kBadArgument;
    int count = 0;
    if (ncd_.ncdGetDriverConfig(&count, nullptr) != ncd::VSUCCESS || count < 0)
        return kBadArgument;
    // Room for one entry at least: the header is written whatever the count.
    size_t entries = static_cast<size_t>(std::max(count, 1));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[entries * ncd::kNcdDriverConfigPerChannel]());
    auto* config = reinterpret_cast<NcdDriverConfig*>(buffer.get());
    if (ncd_.ncdGetDriverConfig(&count, config) != ncd::VSUCCESS)
        return kBadArgument;

    firstMask_ = secondMask_ = 0;
    firstTaken_ = secondTaken_ = false;
    initMask_ = grantedMask_ = 0;
    uint32_t mode = enumMode();

    int n = 0;
    int listed = std::min<int>(config->channelCount, static_cast<int>(entries));
    for (int i = 0; i < listed; ++i) {
        const ncd::NcdChannelConfig& e = config->channel[i];
        if (e.hwType == 0 || e.hwType == 1 || e.hwType == 44)
            continue;
        bool usable = true;
        if (transceiverIs19(e.channelIndex)) {
            if (mode == 0)
                continue;
            usable = false;
        }
        if (e.channelIndex < kCanNumberEntries)
            canNumbers_[e.channelIndex] = static_cast<uint32_t>(n + 1);
        if (!firstTaken_) {
            firstTaken_ = true;
            if (usable)
                firstMask_ = e.channelMask;
            uint32_t firmware = 0, hardware = 0, serial = 0;
            if (ncd_.ncdGetChannelVersion(e.channelIndex, &firmware, &hardware, &serial) ==
                ncd::VSUCCESS)
                serial_ = serial;
            ncd::ncdTrace("Chan1 -> %d, chanIdx=%d, mask=0x%02x\n", i, e.channelIndex, firstMask_);
        } else if (!secondTaken_) {
            secondTaken_ = true;
            if (usable)
                secondMask_ = e.channelMask;
            ncd::ncdTrace("Chan2 -> %d, chanIdx=%d, mask=0x%02x\n", i, e.channelIndex, secondMask_);
        }
        ++n;
    }
    initMask_ |= firstMask_ | secondMask_;
    if (n == 0) {
        initialised_ = false;
        return kBadArgument;
    }
    auto event = std::make_unique<zplat::Event>();
    if (!event->create(false, false))
        return kBadArgument;
    event_ = event.get();
    events_.push_back(std::move(event));
    initialised_ = true;
    return kOk;
}

int CanpcBoard::initializeBoard() {
    startTime_ = 0;
    port_ = -1;
    initialize();
    return kOk;
}

int CanpcBoard::resetBoard() {
    return initialize();
}

int CanpcBoard::closeBoard() {
    reinitialize();
    ncd_.ncdCloseDriver();
    initialised_ = false;
    return kOk;
}

int CanpcBoard::resetChip() {
    if (port_ != -1)
        reinitialize();
    ncd_.ncdOpenPort(&port_, kApplicationName, boardMask(), initMask_, &grantedMask_,
                     kReceiveQueueSize);
    // A port that opened with failing channels still counts.
    return port_ == -1 ? kDriverFailure : kOk;
}

int CanpcBoard::initializeChip(int channel, int presc, int sjw, int tseg1, int tseg2, uint8_t sam) {
    NcdChipParams params{};
    if (!canpcChipParams(presc, sjw, tseg1, tseg2, sam, &params) || port_ == -1)
        return kBadArgument;
    return fromStatus(ncd_.ncdSetChannelParams(port_, maskOf(channel), &params));
}

int CanpcBoard::setAcceptance(int channel, uint32_t stdCode, uint32_t stdMask, uint32_t extCode,
                              uint32_t extMask) {
    if (port_ == -1)
        return kBadArgument;
    NcdAcceptance standard{stdCode, stdMask};
    VcanStatus s = ncd_.ncdSetChannelAcceptance(port_, maskOf(channel), &standard);
    if (s != ncd::VSUCCESS)
        return fromStatus(s);
    NcdAcceptance extended{extCode | ncd::kExtendedId, extMask | ncd::kExtendedId};
    return fromStatus(ncd_.ncdSetChannelAcceptance(port_, maskOf(channel), &extended));
}

int CanpcBoard::setOutputControl(int channel, uint8_t value) {
    int mode = 0;
    if (value == 3)
        mode = 0;
    else if (value == 0x60 || value == 0xFF)
        mode = 1;
    else
        return kDriverFailure;
    return fromStatus(ncd_.ncdSetChannelOutput(port_, maskOf(channel), mode));
}

int CanpcBoard::startChip() {
    if (port_ == -1)
        return kBadArgument;
    uintptr_t handle = event_ ? event_->handleValue() : 0;
    if (ncd_.ncdSetNotification(port_, &handle, 1) != ncd::VSUCCESS)
        return kDriverFailure;
    if (ncd_.ncdActivateChannel(port_, boardMask()) != ncd::VSUCCESS)
        return kDriverFailure;
    startTime_ = 0;
    // The first event after the start sets board time 0 and is not reported.
    if (event_ && event_->wait(kStartWaitMs) == zplat::WaitResult::Signaled) {
        CanpcRecord scratch{};
        readAc(&scratch);
    }
    return kOk;
}

int CanpcBoard::readAc(CanpcRecord* record) {
    if (port_ == -1 || !record)
        return kBadArgument;
    NcdEvent* event = nullptr;
    VcanStatus s;
    while ((s = ncd_.ncdReceive1(port_, &event)) == ncd::VSUCCESS) {
        if (!event)
            return kOk;
        if (startTime_ == 0)
            startTime_ = event->timeStamp;
        int kind = canpcConvertEvent(*event, startTime_, canNumbers_, record);
        if (kind != kCanpcNone)
            return kind;
    }
    return s == ncd::VERR_QUEUE_IS_EMPTY ? kOk : kDriverFailure;
}

int CanpcBoard::send(int channel, uint32_t identifier, int extended, uint8_t flags, int length,
                     const uint8_t* data) {
    if (port_ == -1)
        return kBadArgument;
    NcdEvent event{};
    event.tag = ncd::V_TRANSMIT_MSG;
    event.tagData.msg.id = identifier | (extended ? ncd::kExtendedId : 0);
    event.tagData.msg.flags = flags;
    event.tagData.msg.dlc = static_cast<uint8_t>(length);
    // The event holds eight data bytes, whatever the length says.
    if (data && length > 0)
        std::memcpy(event.tagData.msg.data, data, std::min<size_t>(static_cast<size_t>(length), 8));
    return ncd_.ncdTransmit(port_, maskOf(channel), &event) == ncd::VSUCCESS ? kOk : kDriverFailure;
}

int CanpcBoard::sendData(int channel, uint32_t identifier, int extended, int length,
                         const uint8_t* data) {
    return send(channel, identifier, extended, ncd::MSGFLAG_TX, length, data);
}

int CanpcBoard::sendRemote(int channel, uint32_t identifier, int extended, uint8_t length) {
    return send(channel, identifier, extended, ncd::MSGFLAG_TX | ncd::MSGFLAG_REMOTE_FRAME, length,
                nullptr);
}

int CanpcBoard::reinitialize() {
    if (port_ != -1) {
        ncd_.ncdDeactivateChannel(port_, boardMask());
        ncd_.ncdClosePort(port_);
        port_ = -1;
    }
    return kOk;
}

int CanpcBoard::resetReceiveFifo() {
    if (port_ == -1)
        return kBadArgument;
    ncd_.ncdFlushReceiveQueue(port_);
    return kOk;
}

int CanpcBoard::resetTransmitFifo() {
    if (port_ == -1)
        return kBadArgument;
    return ncd_.ncdFlushTransmitQueue(port_, boardMask()) == ncd::VSUCCESS ? kOk : kDriverFailure;
}

int CanpcBoard::receiveFifoLevel() {
    int level = -1;
    if (ncd_.ncdGetReceiveQueueLevel(port_, &level) != ncd::VSUCCESS)
        return -1;
    return level;
}

int CanpcBoard::getTime(uint32_t* time) {
    if (!time)
        return kBadArgument;
    const vcan::VcanPort* p = layer_.openPort(port_);
    uint32_t clock = 0;
    if (!p || canio::canio_read_clock(p->ringOwner, &clock) != 0)
        return kBadArgument;
    *time = static_cast<uint32_t>(static_cast<uint32_t>(clock - startTime_) * 10u);
    return kOk;
}

int CanpcBoard::getSerialNumber(uint32_t* serial) {
    if (!serial)
        return kDriverFailure;
    *serial = serial_;
    return kOk;
}

int CanpcBoard::getEventHandle(void** event) {
    if (!event)
        return kBadArgument;
    *event = reinterpret_cast<void*>(static_cast<uintptr_t>(event_ ? event_->handleValue() : 0));
    return kOk;
}

int CanpcBoard::setTimerRate(uint32_t rate) {
    if (port_ == -1)
        return kBadArgument;
    return ncd_.ncdSetTimerRate(port_, rate / 10) == ncd::VSUCCESS ? kOk : kDriverFailure;
}

int CanpcBoard::setChannelMap(uint32_t a, uint32_t b) {
    channelMap_[0] = a;
    channelMap_[1] = b;
    return kOk;
}

} // namespace cpcglue
