// The older generation's log-event reader: classic-CAN records of 24 bytes
// with 48-bit tick stamps, sorted through five queues into events, with a
// clock event after the records of every data sector.
#include <cstring>

#include "ClassicContext.h"
#include "LogEventReader.h"

namespace tlx::classic {

namespace {

constexpr uint8_t kKindScanned = 31; // takes part in the first-sector scan only
constexpr uint8_t kKindCan = 106;
constexpr uint8_t kKindTrigger = 107;
constexpr uint8_t kKindClock = 108;
constexpr uint8_t kKindPreferred = 138; // taken first from a queue head, never translated
constexpr uint32_t kRecordArea = 496;   // records lie in bytes 0..495 of a data sector
constexpr uint64_t kTickMask = 0xFFFFFFFFFFFFull;

TlxVolume& vol() {
    return library().volume;
}

// A 48-bit tick stamp: u32 low part, then u16 high part.
uint64_t ticks48(const uint8_t* p) {
    return le32(p) | (static_cast<uint64_t>(le16(p + 4)) << 32);
}

void putTicks48(uint8_t* p, uint64_t ticks) {
    putLe32(p, static_cast<uint32_t>(ticks));
    putLe16(p + 4, static_cast<uint16_t>(ticks >> 32));
}

// The tick stamp that orders a record in its queue: CAN and trigger records.
uint64_t headTime(const uint8_t* r) {
    switch (r[1]) {
    case kKindCan:
        return ticks48(r + 4);
    case kKindTrigger:
        return ticks48(r + 6);
    default:
        return 0;
    }
}

void fillClockRecord(uint8_t* c, const uint8_t* triggerBlock) {
    std::memset(c, 0, sizeof library().clockRecord);
    c[0] = sizeof library().clockRecord;
    c[1] = kKindClock;
    c[2] = triggerBlock[38];
    c[3] = triggerBlock[39];
    putLe32(c + 4, le32(triggerBlock + 44));
    putLe32(c + 8, triggerBlock[41]);
}

// The first record of a recording: a clock record with the recording's start,
// corrected from the first data sector, or for a housekeeping recording a
// trigger record at the first record's ticks.
int32_t prepareFirstRecord(TlxContext& ctx, const uint8_t** record) {
    TlxVolume& v = vol();
    ClassicLibrary& lib = library();
    TriggerEntry& entry = *ctx.openEntry;
    dbg_printf("Sending initial RTC message.");
    int32_t s = v.tlxReadLioSector(ctx, entry.triggerSector);
    if (s != 0)
        return s;
    uint8_t* clock = lib.clockRecord;
    fillClockRecord(clock, v.sector);
    uint64_t smallest = le64(v.sector + 56) * 1000;
    s = v.readNextDataSector(ctx);
    if (s != 0) {
        dbg_printf("Could not load data sector.");
        return s;
    }
    const uint32_t sectorTime = le32(v.sector + 496);
    bool haveFirst = false;
    uint32_t found = 0;
    uint64_t first = 0, last = 0;
    for (uint32_t off = 0; off < kRecordArea;) {
        const uint8_t* r = v.sector + off;
        if (r[0] == 0)
            break;
        uint64_t ticks = 0;
        bool scanned = true;
        switch (r[1]) {
        case kKindScanned:
            ticks = ticks48(r);
            break;
        case kKindCan:
            ticks = ticks48(r + 4);
            break;
        case kKindTrigger:
            ticks = ticks48(r + 6);
            break;
        default:
            scanned = false;
        }
        if (scanned) {
            if (!haveFirst) {
                first = ticks;
                haveFirst = true;
            }
            last = ticks;
            ++found;
        }
        off += r[0];
    }
    if (haveFirst) {
        const uint64_t ns = ctx.ticksToNs(first);
        if (ns < smallest)
            smallest = ns;
    }
    uint32_t corrected = sectorTime;
    if (found >= 2) {
        const uint64_t span = last >= first ? last - first : kTickMask - first + last;
        corrected = sectorTime - static_cast<uint32_t>(ctx.ticksToNs(span) / 1000000000ull);
    }
    traceDate("__Initial date: %d-%02d-%02d %02d:%02d.%02d", le32(clock + 4));
    traceDate("Initial date: %d-%02d-%02d %02d:%02d.%02d", sectorTime);
    traceDate("Corrected date: %d-%02d-%02d %02d:%02d.%02d", corrected);
    if (inPretriggerArea(entry, ctx.currentSector))
        putLe32(clock + 4, corrected);
    ctx.offerTime(smallest);
    *record = clock;
    if (entry.housekeepingState != 0 && haveFirst) {
        dbg_printf("Sending fake trigger.\n");
        uint8_t* t = lib.triggerRecord;
        std::memset(t, 0, sizeof lib.triggerRecord);
        t[0] = sizeof lib.triggerRecord;
        t[1] = kKindTrigger;
        putTicks48(t + 6, first);
        *record = t;
    }
    ctx.readOffset = 0;
    ctx.clockRecordPending = 1;
    return 0;
}

// The next raw record of the open recording; 'available' is how many of its
// bytes may be read.
int32_t nextLogRecord(TlxContext& ctx, const uint8_t** record, size_t* available) {
    ClassicLibrary& lib = library();
    if (ctx.openIndex < 0 || !ctx.openEntry)
        return TlxStatusERR_NOT_OPEN;
    if (ctx.readerStopped)
        return TlxStatusERR_END_OF_DATA;
    *available = sizeof lib.clockRecord;
    if (ctx.currentSector == 0 && !ctx.dataSector) {
        int32_t s = prepareFirstRecord(ctx, record);
        if (s != 0)
            ctx.readerStopped = true;
        return s;
    }
    for (;;) {
        if (ctx.readOffset > 495 || !ctx.dataSector) {
            if (ctx.clockRecordPending && ctx.dataSector) {
                // The clock after a sector's records carries that sector's time.
                putLe32(lib.clockRecord + 4, le32(ctx.dataSector + 496));
                ctx.clockRecordPending = 0;
                *record = lib.clockRecord;
                return 0;
            }
            ctx.readOffset = 0;
            int32_t s = vol().readNextDataSector(ctx);
            if (s != 0) {
                ctx.currentSector = 0;
                ctx.expectedSequence = 0;
                ctx.dataSector = nullptr;
                ctx.readerStopped = true;
                return s;
            }
            ctx.clockRecordPending = 1;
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

// The earliest record: a clock (or kind 138) record at a queue head first;
// else the smallest head time, a trigger winning a tie with an earlier queue.
int32_t popEarliest(EventQueues& ev) {
    for (uint32_t q = 0; q < EventQueues::kCount; ++q) {
        if (!ev.queues[q].empty()) {
            const uint8_t kind = ev.head(q)[1];
            if (kind == kKindClock || kind == kKindPreferred)
                return static_cast<int32_t>(q);
        }
    }
    int32_t best = -1;
    for (uint32_t q = 0; q < EventQueues::kCount; ++q) {
        if (ev.queues[q].empty())
            continue;
        if (best < 0) {
            best = static_cast<int32_t>(q);
            continue;
        }
        const uint64_t t = headTime(ev.head(q));
        const uint64_t tb = headTime(ev.head(static_cast<uint32_t>(best)));
        if (t < tb || (t == tb && ev.head(q)[1] == kKindTrigger))
            best = static_cast<int32_t>(q);
    }
    return best;
}

bool translate(TlxContext& ctx, const uint8_t* r, TlxLogEvent* event) {
    switch (r[1]) {
    case kKindClock:
        event->clock.kind = TLX_EVENT_CLOCK;
        event->clock.unixSeconds = le32(r + 4);
        event->clock.timeNs = ctx.timeStamp;
        return true;
    case kKindCan: {
        const uint8_t rf = r[3];
        const uint32_t id = le32(r + 12);
        uint32_t flags = (id & 0x80000000u) ? 4 : 2;
        if (rf & 0x2)
            flags += 0x600;
        if (rf & 0x4)
            flags += 0x10;
        if (rf & 0x8)
            flags += 0x8;
        if (rf & 0x10)
            flags += 0x1;
        if (rf & 0x1)
            flags += 0x20;
        if (rf & 0x40)
            flags += 0x40;
        event->can.kind = TLX_EVENT_CAN;
        event->can.id = id & 0x1FFFFFFF;
        event->can.timeNs = ctx.timeStamp;
        event->can.channel = r[2];
        event->can.dlc = r[10] & 0xF;
        event->can.flags = flags;
        std::memcpy(event->can.data, r + 16, 8);
        return true;
    }
    case kKindTrigger: {
        uint32_t word1 = le32(r + 12);
        if (word1 != 0 && ctx.openEntry && ctx.openEntry->blockWord == 0)
            word1 = 0xFFFFFFFF;
        event->trigger.kind = TLX_EVENT_TRIGGER;
        event->trigger.triggerWord = r[2];
        event->trigger.word1 = word1;
        event->trigger.word2 = le32(r + 16);
        event->trigger.word3 = le16(r + 4);
        event->trigger.timeNs = ctx.timeStamp;
        return true;
    }
    default:
        dbg_printf("translateLogEvent: Unknown event e->logHead.cmdNo %d ", r[1]);
        return false;
    }
}

} // namespace

} // namespace tlx::classic

namespace tlx {

// The generation's reader behind the shared log-event exports.
using namespace classic;

int32_t logOpenFile(TlxContextCore& core, int32_t index, uint64_t* sizeEstimate) {
    ClassicLibrary& lib = library();
    if (!lib.events.restart())
        return TlxStatusERR_NO_MEMORY;
    TlxContext& ctx = static_cast<TlxContext&>(core);
    // A channel left over from the previous recording would send this one's
    // first records to a queue it may not have.
    lib.currentChannel = 0;
    ctx.clockRecordPending = 0;
    uint8_t block[kSectorSize];
    return lib.volume.openRecording(ctx, index, sizeEstimate, block);
}

void logCloseReader(TlxContextCore& core) {
    library().events.reset();
    static_cast<TlxContext&>(core).clockRecordPending = 0;
}

int32_t logReadEvent(TlxContextCore& core, TlxLogEvent* event) {
    TlxContext& ctx = static_cast<TlxContext&>(core);
    ClassicLibrary& lib = library();
    EventQueues& ev = lib.events;
    return readQueuedEvent(
        ev, [&](const uint8_t** r, size_t* available) { return nextLogRecord(ctx, r, available); },
        [&](const uint8_t* r) -> int32_t {
            if (r[1] == kKindCan)
                lib.currentChannel = r[2];
            if (lib.currentChannel >= EventQueues::kCount) {
                dbg_printf("msgBufCheckChannel: Channel %d is not implemented.\n",
                           static_cast<int>(lib.currentChannel));
                return -1;
            }
            return static_cast<int32_t>(lib.currentChannel);
        },
        [&] { return popEarliest(ev); },
        [&](const uint8_t* r) {
            if (ctx.clockMHz != 0 && (r[1] == kKindCan || r[1] == kKindTrigger))
                ctx.offerTime(ctx.ticksToNs(headTime(r)));
            return translate(ctx, r, event);
        });
}

} // namespace tlx
