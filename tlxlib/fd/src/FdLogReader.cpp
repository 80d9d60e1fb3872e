// The log-event reader: one recording's data sectors in ring order, sorted
// through per-channel queues into events in time order.
#include <cstring>

#include "FdContext.h"
#include "LogEventReader.h"

namespace tlx::fd {

namespace {

constexpr uint8_t kKindTrigger = 172;
constexpr uint8_t kKindClock = 174;
constexpr uint8_t kKindVersion = 175;
constexpr uint8_t kKindCan = 226;
constexpr uint32_t kRecordArea = 496; // records lie in bytes 0..495 of a data sector
constexpr uint32_t kSlotSize = EventQueues::kSlotSize;

TlxVolume& vol() {
    return library().volume;
}

// A record of a data sector, at most one slot long, never read beyond the sector.
void copyRecord(uint8_t* slot, const uint8_t* record, size_t available) {
    size_t n = record[0];
    if (n > kSlotSize)
        n = kSlotSize;
    if (n > available)
        n = available;
    std::memset(slot, 0, kSlotSize);
    std::memcpy(slot, record, n);
}

// The tick stamp that orders a record in its queue.
uint64_t headTime(const uint8_t* r) {
    switch (r[1]) {
    case kKindCan:
    case kKindClock:
        return le64(r + 12);
    case kKindTrigger:
        return le64(r + 4);
    default:
        return 0;
    }
}

int32_t prepareFirstRecord(TlxContext& ctx, const uint8_t** record) {
    TlxVolume& v = vol();
    FdLibrary& lib = library();
    TriggerEntry& entry = *ctx.openEntry;
    int32_t s = v.tlxReadLioSector(ctx, entry.triggerSector);
    if (s != 0)
        return s;
    uint64_t startNs =
        static_cast<uint64_t>(le32(v.sector + 44)) * 1000000000ull + le32(v.sector + 48);
    uint64_t reference;
    if (entry.housekeepingState != 0) {
        ctx.housekeepingPending = 1;
        reference = le64(v.sector + 56);
    } else {
        reference = le64(v.sector + 64);
        startNs -= ctx.ticksToNs(le64(v.sector + 56) - le64(v.sector + 64));
    }
    traceDate("Date: %d-%02d-%02d %02d:%02d.%02d", startNs / 1000000000ull);
    s = v.readNextDataSector(ctx);
    if (s != 0) {
        dbg_printf("Could not load data sector.");
        return s;
    }
    uint64_t smallest = reference;
    uint8_t r[kSlotSize];
    for (uint32_t off = 0; off < kRecordArea;) {
        const uint8_t len = v.sector[off];
        if (len == 0)
            break;
        copyRecord(r, v.sector + off, kSectorSize - off);
        if (r[1] == kKindTrigger || r[1] == kKindClock || r[1] == kKindCan) {
            uint64_t t = headTime(r);
            if (t < smallest)
                smallest = t;
        }
        off += len;
    }
    startNs -= ctx.ticksToNs(reference - smallest);
    uint8_t* c = lib.clockRecord;
    std::memset(c, 0, sizeof lib.clockRecord);
    c[0] = sizeof lib.clockRecord;
    c[1] = kKindClock;
    putLe32(c + 4, static_cast<uint32_t>(startNs / 1000000000ull));
    putLe32(c + 8, static_cast<uint32_t>(startNs % 1000000000ull));
    putLe64(c + 12, smallest);
    ctx.readOffset = 0;
    *record = c;
    return 0;
}

// The next raw record of the open recording; 'available' is how many of its
// bytes may be read.
int32_t nextLogRecord(TlxContext& ctx, const uint8_t** record, size_t* available) {
    FdLibrary& lib = library();
    if (ctx.openIndex < 0 || !ctx.openEntry)
        return TlxStatusERR_NOT_OPEN;
    if (ctx.readerStopped)
        return TlxStatusERR_END_OF_DATA;
    if (ctx.currentSector == 0 && !ctx.dataSector) {
        if (ctx.versionPending) {
            ctx.versionPending = 0;
            *record = lib.versionRecord;
            *available = sizeof lib.versionRecord;
            return 0;
        }
        int32_t s = prepareFirstRecord(ctx, record);
        if (s != 0)
            ctx.readerStopped = true;
        *available = sizeof lib.clockRecord;
        return s;
    }
    if (ctx.housekeepingPending) {
        dbg_printf("Sending housekeeping trigger.");
        uint8_t* h = lib.housekeepingRecord;
        std::memset(h, 0, sizeof lib.housekeepingRecord);
        h[0] = sizeof lib.housekeepingRecord;
        h[1] = kKindTrigger;
        h[2] = 6;
        h[3] = 0;
        std::memcpy(h + 4, lib.clockRecord + 12, 8);
        ctx.housekeepingPending = 0;
        *record = h;
        *available = sizeof lib.housekeepingRecord;
        return 0;
    }
    for (;;) {
        if (ctx.readOffset > 495 || !ctx.dataSector) {
            ctx.readOffset = 0;
            int32_t s = vol().readNextDataSector(ctx);
            if (s != 0) {
                ctx.currentSector = 0;
                ctx.expectedSequence = 0;
                ctx.dataSector = nullptr;
                ctx.readerStopped = true;
                return s;
            }
        }
        const uint8_t* r = ctx.dataSector + ctx.readOffset;
        if (r[0] == 0) {
            ctx.readOffset = kRecordArea;
            continue;
        }
        *record = r;
        *available = kSectorSize - static_cast<size_t>(ctx.readOffset);
        ctx.readOffset += r[0];
        return 0;
    }
}

int32_t queueOf(const uint8_t* r) {
    int32_t channel;
    if (r[1] == kKindCan) {
        channel = r[2];
    } else if (r[1] == kKindTrigger && r[3] != 255) {
        channel = r[3];
    } else {
        channel = 5;
    }
    if (channel > 5) {
        dbg_printf("msgBufCheckChannel: Channel %d is not implemented.\n", channel);
        return -1;
    }
    return channel;
}

uint32_t dlcToByteCount(uint32_t code) {
    static const uint8_t kLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    return kLengths[code & 0xF];
}

// Translates a queued record; false for a kind the API has no event for.
bool translate(TlxContext& ctx, const uint8_t* r, TlxLogEvent* event) {
    switch (r[1]) {
    case kKindClock:
        event->clock.kind = TLX_EVENT_CLOCK;
        event->clock.unixSeconds = le32(r + 4);
        event->clock.timeNs = ctx.timeStamp;
        return true;
    case kKindCan: {
        const uint32_t rf = le32(r + 4);
        const uint32_t id = le32(r + 8);
        const uint8_t code = r[3];
        uint32_t flags = (id & 0x80000000u) ? 4 : 2;
        if (rf & 0x2)
            flags += 0x600;
        if (rf & 0x4)
            flags += 0x10;
        if (rf & 0x8)
            flags += 0x8;
        if (rf & 0x1)
            flags += 0x20;
        if (rf & 0x40)
            flags += 0x40;
        if (rf & 0x20000)
            flags += 0x20000;
        if (rf & 0x40000)
            flags += 0x40000;
        if (rf & 0x10000)
            flags += 0x10000;
        uint32_t dlc, length;
        if (rf & 0x10000) {
            dlc = code;
            length = dlcToByteCount(code);
        } else {
            dlc = code & 0xF;
            length = code > 8 ? 8 : code;
        }
        event->can.kind = TLX_EVENT_CAN;
        event->can.id = id & 0x1FFFFFFF;
        event->can.timeNs = ctx.timeStamp;
        event->can.channel = r[2];
        event->can.dlc = dlc;
        if (rf & 0x10) {
            flags += 0x1;
            std::memset(event->can.data, 0, sizeof event->can.data);
        } else {
            std::memcpy(event->can.data, r + 20, length);
        }
        event->can.flags = flags;
        return true;
    }
    case kKindTrigger:
        event->trigger.kind = TLX_EVENT_TRIGGER;
        event->trigger.triggerWord = r[2];
        event->trigger.word1 = le32(r + 12);
        event->trigger.word2 = le32(r + 16);
        event->trigger.word3 = le16(r + 20);
        event->trigger.timeNs = ctx.timeStamp;
        return true;
    case kKindVersion:
        event->version.kind = TLX_EVENT_VERSION;
        event->version.lioMajor = r[2];
        event->version.lioMinor = r[3];
        event->version.firmwareMajor = r[4];
        event->version.firmwareMinor = r[5];
        event->version.firmwareBuild = le16(r + 6);
        event->version.serial = le32(r + 8);
        event->version.ean1 = le32(r + 12);
        event->version.ean2 = le32(r + 16);
        dbg_printf("LIO: %u.%u FW: %u.%u.%u EAN:%u %u S:%u", event->version.lioMajor,
                   event->version.lioMinor, event->version.firmwareMajor,
                   event->version.firmwareMinor, event->version.firmwareBuild, event->version.ean1,
                   event->version.ean2, event->version.serial);
        return true;
    default:
        dbg_printf("translateLogEvent: Unknown event e->logHead.cmdNo %d ", r[1]);
        return false;
    }
}

// The queue with the smallest head time; queue 5 (the records of no channel)
// wins a tie, then the earlier queue.
int32_t popEarliest(EventQueues& ev) {
    int32_t best = -1;
    if (!ev.queues[5].empty())
        best = 5;
    for (int32_t q = 0; q < 5; ++q) {
        if (ev.queues[q].empty())
            continue;
        if (best < 0 || headTime(ev.head(q)) < headTime(ev.head(best)))
            best = q;
    }
    return best;
}

} // namespace

} // namespace tlx::fd

namespace tlx {

// The generation's reader behind the shared log-event exports.
using namespace fd;

int32_t logOpenFile(TlxContextCore& core, int32_t index, uint64_t* sizeEstimate) {
    FdLibrary& lib = library();
    if (!lib.events.restart())
        return TlxStatusERR_NO_MEMORY;
    TlxContext& ctx = static_cast<TlxContext&>(core);
    TlxVolume& v = lib.volume;
    ctx.housekeepingPending = 0;
    uint8_t b[kSectorSize];
    int32_t s = v.openRecording(ctx, index, sizeEstimate, b);
    if (s != 0)
        return s;
    ctx.versionPending = 1;
    uint8_t* vr = lib.versionRecord;
    std::memset(vr, 0, sizeof lib.versionRecord);
    vr[0] = sizeof lib.versionRecord;
    vr[1] = kKindVersion;
    vr[2] = v.volumeMajor;
    vr[3] = v.volumeMinor;
    vr[4] = b[38];
    vr[5] = b[39];
    std::memcpy(vr + 6, b + 36, 2);
    std::memcpy(vr + 8, b + 24, 12);
    return 0;
}

void logCloseReader(TlxContextCore& core) {
    library().events.reset();
    static_cast<TlxContext&>(core).housekeepingPending = 0;
}

int32_t logReadEvent(TlxContextCore& core, TlxLogEvent* event) {
    TlxContext& ctx = static_cast<TlxContext&>(core);
    EventQueues& ev = library().events;
    return readQueuedEvent(
        ev, [&](const uint8_t** r, size_t* available) { return nextLogRecord(ctx, r, available); },
        queueOf, [&] { return popEarliest(ev); },
        [&](const uint8_t* r) {
            if (ctx.clockMHz != 0 &&
                (r[1] == kKindTrigger || r[1] == kKindClock || r[1] == kKindCan)) {
                ctx.offerTime(ctx.ticksToNs(headTime(r)));
            }
            return translate(ctx, r, event);
        });
}

} // namespace tlx
