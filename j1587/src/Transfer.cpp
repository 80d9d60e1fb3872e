// J1587 messages over CAN frames: segments to the cable on 0x780 paced by its
// clear-to-send frames on 0x781, and the receiver that puts together the
// segments the cable sends on 0x770 up to the end frame on 0x7F8.
#include <algorithm>
#include <cstring>
#include <string>

#include "Library.h"
#include "Trace.h"

namespace j1587 {

namespace {

constexpr uint32_t kSegmentId = 0x780;
constexpr uint32_t kClearToSendId = 0x781;
constexpr uint32_t kReceivedId = 0x770;
constexpr uint32_t kEndId = 0x7F8;

// Frames with any of these flags carry no cable data.
constexpr uint32_t kNotCableData =
    kCanRemote | kCanExtended | kCanErrorFrame | kCanTxAck | kCanTxRequest;
constexpr uint32_t kOverrun = kCanHwOverrun | kCanSwOverrun;

constexpr uint8_t kResendFailure = 0xFF;
constexpr uint32_t kSegmentWriteTimeoutMs = 50;
constexpr uint32_t kReadSliceMs = 20;

constexpr uint8_t kInfoKind = 1;
constexpr uint8_t kFlagBadChecksum = 0x80;
constexpr uint8_t kFlagLowMid = 0x40;
constexpr uint8_t kFlagGap = 0x20;
constexpr uint8_t kFlagMarked = 0x10;
constexpr uint8_t kFlagOverrun = 0x08;

bool isSkippedId(uint32_t id) {
    return id == 0x7FF || id == 0x7FE || id == 0x7FD || id == 0x7F2 || id == 0x100 || id == 0x101;
}

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 16 bytes of message information.
void makeInfo(uint8_t* info, uint8_t flags, uint8_t mid, uint8_t checksum, uint32_t time,
              uint32_t bitRate) {
    std::memset(info, 0, kInfoBytes);
    info[0] = kInfoKind;
    info[1] = flags;
    info[2] = mid;
    info[3] = checksum;
    putU32(info + 4, time);
    info[12] = static_cast<uint8_t>(bitRate & 0xFF);
    info[13] = static_cast<uint8_t>((bitRate >> 8) & 0xFF);
}

} // namespace

void Library::traceFrame(const HandleRecord& h, uint32_t id, const uint8_t* data, uint32_t dlc,
                         uint32_t flags) {
    std::string line = zplat::cformat("Hnd%d Id=0x%08x Len=%d Flags=0x%02x Data=", h.index, id,
                                      static_cast<int>(dlc), flags);
    for (uint32_t i = 0; i < std::min<uint32_t>(dlc, 8); ++i)
        line += zplat::cformat("%02x ", data[i]);
    trace("%s\n", line.c_str());
}

int Library::j1587WriteMessageWait(int handle, const uint8_t* data, uint32_t length,
                                   uint32_t priority, uint32_t timeout) {
    uint32_t start = clock_.nowMs();
    HandleRecord* h = validHandle(handle);
    if (!h || !(h->access.load() & kAccessWrite))
        return kErrHandle;
    Cable& c = *h->cable;
    int r = lockCable(c, timeout);
    if (r == kErrTimeout)
        trace("C:%d j1587ERR_TIMEOUT (wait waitfor)", handle);
    if (r != kOk)
        return r;
    CableLockHeld held(c);
    return writeLocked(*h, data, length, priority, timeout, start);
}

int Library::writeLocked(HandleRecord& h, const uint8_t* data, uint32_t length, uint32_t priority,
                         uint32_t timeout, uint32_t start) {
    Cable& c = *h.cable;
    if (!c.onBus)
        return kErrNotOnBus;
    if (!data || length == 0 || length > kMaxMessageBytes || priority > 255)
        return kErrArgument;

    uint8_t segment[8];
    uint32_t used;
    if (length <= 6) {
        segment[0] = static_cast<uint8_t>(length);
        segment[1] = static_cast<uint8_t>(priority);
        used = 2;
    } else {
        segment[0] = static_cast<uint8_t>(0x10 | length >> 8);
        segment[1] = static_cast<uint8_t>(length & 0xFF);
        segment[2] = static_cast<uint8_t>(priority);
        used = 3;
    }
    uint8_t cts[8];
    int ctsLength = 0;
    uint32_t sent = 0;
    for (uint32_t n = 1; sent < length; ++n) {
        if (timeout != kWaitForever && elapsedSince(start) > timeout)
            return kErrTimeout;
        if (!c.clearToSend) {
            trace("C:%d CTS", h.index);
            if (receive(h, cts, &ctsLength, nullptr, timeout, Purpose::WaitClearToSend) != kOk) {
                trace("C:%d j1587ERR_TIMEOUT (first cts)", h.index);
                return kErrTimeout;
            }
        }
        while (used < 8 && sent < length)
            segment[used++] = data[sent++];
        int32_t st = can_.writeWait(h.canHandle, kSegmentId, segment, used, kCanStandard,
                                    kSegmentWriteTimeoutMs);
        if (st != kCanOk) {
            trace("C: canWriteWait error");
            if (st == kCanErrTimeout) {
                trace("C:%d j1587ERR_TIMEOUT (CAN write timeout)", h.index);
                return kErrTimeout;
            }
            trace("j1587WriteMessageWait: canerror, status=%d\n", st);
            return kErrChannelLibrary;
        }
        traceFrame(h, kSegmentId, segment, used, kCanStandard);
        segment[0] = static_cast<uint8_t>(0x20 | (n & 0x0F));
        used = 1;
        c.clearToSend = false;
    }
    // The clear-to-send frame after the last segment is the transmit report.
    int r = receive(h, cts, &ctsLength, nullptr, timeout, Purpose::WaitClearToSend);
    if (r == kOk && cts[7] == kResendFailure) {
        trace("C:%d CTS j1587 resend failure.", h.index);
        c.resendFailure = true;
        return kErrTimeout;
    }
    return r;
}

int Library::j1587ReadMessageWait(int handle, uint8_t* data, int* length, uint8_t* info,
                                  uint32_t timeout) {
    if (!data || !length || !info)
        return kErrArgument;
    HandleRecord* h = validHandle(handle);
    if (!h || !(h->access.load() & kAccessRead))
        return kErrHandle;
    Cable& c = *h->cable;
    if (!c.onBus)
        return kErrNotOnBus;
    ReceiveFifo& fifo = fifos_[h->index];
    if (fifo.get(data, length, info))
        return kOk;
    if (int r = lockCable(c, timeout))
        return r;
    CableLockHeld held(c);
    if (fifo.get(data, length, info))
        return kOk;
    return receive(*h, data, length, info, timeout, Purpose::Read);
}

int Library::j1587WriteSync(int handle, uint8_t* info, uint32_t timeout) {
    HandleRecord* h = validHandle(handle);
    if (!h || !(h->access.load() & kAccessWrite))
        return kErrHandle;
    Cable& c = *h->cable;
    if (int r = lockCable(c, timeout))
        return r;
    CableLockHeld held(c);
    if (!c.onBus)
        return kErrNotOnBus;
    int r = kOk;
    if (!c.clearToSend) {
        uint8_t cts[8];
        int ctsLength = 0;
        r = receive(*h, cts, &ctsLength, nullptr, timeout, Purpose::WaitClearToSend);
        if (r == kOk && cts[7] == kResendFailure)
            c.resendFailure = true;
    }
    if (info)
        std::memcpy(info, fifos_[h->index].lastReport, kInfoBytes);
    return r;
}

int Library::receive(HandleRecord& h, uint8_t* data, int* length, uint8_t* info, uint32_t timeout,
                     Purpose purpose) {
    Cable& c = *h.cable;
    ReceiveFifo& fifo = fifos_[h.index];
    uint32_t start = clock_.nowMs();
    // Counted in 64 bits: an endless time-out plus the margin must not wrap.
    uint64_t budget = uint64_t(timeout) + 90;
    int failuresAllowed = 1;

    // While waiting for clear to send, messages are put together here and
    // queued; a reader's go straight into its buffer.
    uint8_t own[kMaxMessageBytes];
    uint8_t* buffer = purpose == Purpose::Read ? data : own;
    bool assembling = false;
    uint32_t messageLength = 0, position = 0, stored = 0, counter = 0, lastTime = 0;
    uint8_t mid = 0, checksum = 0, sum = 0, largestGap = 0;
    bool marked = false;

    for (;;) {
        uint32_t id = 0, dlc = 0, flags = 0, time = 0;
        uint8_t frame[8] = {};
        int32_t st = can_.readWait(h.canHandle, &id, frame, &dlc, &flags, &time, kReadSliceMs);
        if (st != kCanOk) {
            trace("C:%d CAN failure.", h.index);
            if (failuresAllowed-- > 0) {
                budget = kReadSliceMs;
                continue;
            }
            if (st == kCanErrNoMsg) {
                trace("canERR_NOMSG");
                return kErrNoMessage;
            }
            if (st == kCanErrTimeout) {
                trace("C:%d canERR_TIMEOUT", h.index);
                return kErrTimeout;
            }
            trace("C:%d j1587ReadMessageWait: canerror, status=%d", h.index, st);
            return kErrChannelLibrary;
        }
        traceFrame(h, id, frame, dlc, flags);
        uint32_t bytes = std::min<uint32_t>(dlc, 8);

        if (id == kClearToSendId && dlc == 8 && frame[0] == 0x30 && frame[1] == 0x01 &&
            frame[2] == 0x01 && !(flags & kNotCableData)) {
            trace("C:%d CTS", h.index);
            c.clearToSend = true;
            c.reserved = 0;
            makeInfo(fifo.lastReport, (flags & kOverrun) ? kFlagOverrun : 0, 0, frame[7], time,
                     c.bitRate);
            if (info)
                std::memcpy(info, fifo.lastReport, kInfoBytes);
            if (purpose == Purpose::WaitClearToSend) {
                if (data)
                    std::memcpy(data, frame, 8);
                if (length)
                    *length = 8;
                return kOk;
            }
            assembling = false;
        } else if (flags & kNotCableData) {
            // not the cable's
        } else if (id == kEndId) {
            if (bytes >= 2 && assembling && position >= messageLength) {
                uint32_t scale = 0;
                if (can_.ioCtl(h.canHandle, kCanIoctlTimeScale, &scale, sizeof scale) != kCanOk ||
                    scale == 0)
                    scale = 1000;
                uint32_t offset = uint32_t(frame[0]) | uint32_t(frame[1]) << 8;
                auto messageTime =
                    static_cast<uint32_t>(lastTime - offset / (uint64_t(scale) * 16));
                uint8_t f = 0;
                if (checksum != static_cast<uint8_t>(0x100 - sum))
                    f |= kFlagBadChecksum;
                if (mid >= 1 && mid <= 12)
                    f |= kFlagLowMid;
                if (largestGap >= 3)
                    f |= static_cast<uint8_t>(kFlagGap | std::min<uint8_t>(largestGap, 15));
                if (marked)
                    f |= kFlagMarked;
                if (flags & kOverrun)
                    f |= kFlagOverrun;
                uint8_t messageInfo[kInfoBytes];
                makeInfo(messageInfo, f, mid, checksum, messageTime, c.bitRate);
                if (purpose == Purpose::Read) {
                    *length = static_cast<int>(stored);
                    std::memcpy(info, messageInfo, kInfoBytes);
                    return kOk;
                }
                fifo.put(buffer, stored, messageInfo);
                assembling = false;
            }
        } else if (isSkippedId(id)) {
            // commands, replies and frames the cable sends for itself
        } else if (id == kReceivedId && bytes >= 1) {
            uint32_t i = 0;
            bool take = true;
            if (!assembling) {
                if ((frame[0] & 0xF0) == 0x00) {
                    messageLength = frame[0] & 0x0F;
                    i = 1;
                } else if ((frame[0] & 0xF0) == 0x50 && bytes >= 2) {
                    messageLength = uint32_t(frame[0] & 0x0F) << 8 | frame[1];
                    i = 2;
                    budget = 1000;
                } else {
                    take = false;
                }
                if (take) {
                    assembling = true;
                    counter = 1;
                    position = stored = 0;
                    mid = checksum = sum = largestGap = 0;
                    marked = false;
                }
            } else {
                if (frame[0] != (0x60 | (counter & 0x0F))) {
                    trace("BAD FRAME");
                    return kErrNoMessage;
                }
                ++counter;
                i = 1;
            }
            if (take) {
                for (; i < bytes && position < messageLength; ++i, ++position) {
                    uint8_t b = frame[i];
                    if (position == 0 && (c.configFlags & kConfigMid)) {
                        mid = b & 0x7F;
                        marked = marked || (b & 0x80);
                    } else if (position == messageLength - 1) {
                        checksum = b;
                    } else if ((c.configFlags & kConfigGaps) && position % 2 == 0) {
                        largestGap = std::max<uint8_t>(largestGap, b & 0x7F);
                        marked = marked || (b & 0x80);
                    } else {
                        buffer[stored++] = b;
                        sum = static_cast<uint8_t>(sum + b);
                    }
                }
                lastTime = time;
            }
        }

        if (elapsedSince(start) > budget) {
            trace("C:%d canERR_TIMEOUT", h.index);
            return kErrTimeout;
        }
    }
}

} // namespace j1587
