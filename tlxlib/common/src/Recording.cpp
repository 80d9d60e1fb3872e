// What the recording readers of both generations share: opening a recording
// from the trigger list, and the walk over its data sectors in ring order with
// the sequence check.
#include <cstring>

#include "TimeConv.h"
#include "TlxStatus.h"
#include "TlxVolume.h"

namespace tlx {

namespace {

void resetReader(TlxContextCore& ctx) {
    ctx.readOffset = 0;
    ctx.currentSector = 0;
    ctx.expectedSequence = 0;
    ctx.dataSector = nullptr;
    ctx.readerStopped = false;
}

} // namespace

uint32_t busParamBitrate(const uint8_t* entry) {
    uint32_t clock = le32(entry + 12);
    uint32_t prescaler = entry[5] ? entry[5] : 1;
    return clock / prescaler / (1u + entry[6] + entry[7] + entry[8]);
}

void traceDate(const char* format, uint64_t unixSeconds) {
    uint32_t y, mo, d, h, mi, s;
    unix_to_calendar(unixSeconds, &y, &mo, &d, &h, &mi, &s);
    dbg_printf(format, static_cast<int>(y), mo, d, h, mi, s);
}

int32_t TlxVolume::readNextDataSector(TlxContextCore& ctx) {
    TriggerEntry& entry = *ctx.openEntry;
    uint32_t cur;
    if (ctx.currentSector == 0) {
        cur = triggerFirstDataSector(entry);
        emptyMultiReadCache();
        ctx.dataSector = sector;
        if (cur == 0) {
            dbg_printf("readNextDataSector: trigger %u has no first data sector.\n",
                       entry.triggerSector);
            return TlxStatusERR_GENERIC;
        }
    } else {
        cur = triggerNextDataSector(entry, ctx.currentSector);
    }
    // Housekeeping blocks are skipped; a ring of nothing else ends after one turn.
    uint32_t skipped = 0;
    const uint32_t ringLength =
        entry.trackEnd > entry.trackStart ? entry.trackEnd - entry.trackStart : 0;
    for (;;) {
        ctx.currentSector = cur;
        int32_t s = tlxReadLioSector(ctx, cur);
        if (s != 0)
            return s;
        const uint32_t magic = le32(sector);
        if (magic == kMagicPret || magic == kMagicTrig) {
            dbg_printf("[NEXT TRIGGER %u]", cur);
            return TlxStatusERR_END_OF_DATA;
        }
        if (cur == entry.writePointerSector + 1) {
            if (entry.housekeepingState == 1) {
                entry.housekeepingState = 2;
            } else {
                dbg_printf("[LAST]");
                return TlxStatusERR_END_OF_DATA;
            }
        }
        if (magic == kMagicHous) {
            // The newer generation ends a recording at a housekeeping block in
            // its end sector; the older one skips every one.
            if (++skipped > ringLength ||
                (!gen.olderRules &&
                 cur == getEndSector(triggers, static_cast<uint32_t>(ctx.openIndex)))) {
                dbg_printf("[HOUSE][EOF]");
                return TlxStatusERR_END_OF_DATA;
            }
            if (gen.olderRules) {
                dbg_printf("[HOUSE]");
            } else {
                dbg_printf("[HOUSE][%u]", cur);
            }
            cur = triggerNextDataSector(entry, cur);
            continue;
        }
        const uint32_t seq = le32(sector + 504);
        if (ctx.expectedSequence == 0) {
            ctx.expectedSequence = seq;
        } else if (entry.housekeepingState == 0 && inPretriggerArea(entry, cur)) {
            // Pre-trigger sectors of a trigger entry keep the sequence number.
        } else {
            if (gen.olderRules && entry.housekeepingState != 0 && inPretriggerArea(entry, cur))
                dbg_printf("Housekeeping trigger only pretends");
            ++ctx.expectedSequence;
        }
        if (seq == ctx.expectedSequence)
            return 0;
        if (cur == entry.writePointerSector + 1) {
            dbg_printf("[EOF: %u<->%u]", seq, ctx.expectedSequence);
            return TlxStatusERR_END_OF_DATA;
        }
        if (gen.olderRules) {
            dbg_printf("TlxStatusERR_FILE_ERROR [%lu<->%lu]", static_cast<unsigned long>(seq),
                       static_cast<unsigned long>(ctx.expectedSequence));
        } else {
            dbg_printf("TlxStatusERR_FILE_ERROR [%u<->%u][%u]", seq, ctx.expectedSequence, cur);
        }
        return TlxStatusERR_FILE_ERROR;
    }
}

int32_t TlxVolume::openRecording(TlxContextCore& ctx, int32_t index, uint64_t* sizeEstimate,
                                 uint8_t block[kSectorSize]) {
    ctx.timeStamp = 0;
    resetReader(ctx);
    dbg_printf("OF %u\n", static_cast<uint32_t>(index));
    TriggerEntry* entry = index >= 0 ? triggers.get(static_cast<uint32_t>(index)) : nullptr;
    if (!entry) {
        dbg_printf("Could not open trigger %u.\n", static_cast<uint32_t>(index));
        return TlxStatusERR_GENERIC;
    }
    const uint32_t n = static_cast<uint32_t>(index);
    ctx.openEntry = entry;
    ctx.openIndex = -1;
    if (sizeEstimate)
        *sizeEstimate = static_cast<uint64_t>(getNoSectors(triggers, n)) * 20;
    int32_t s = tlxReadLioSector(ctx, entry->triggerSector);
    if (s != 0)
        return s;
    std::memcpy(block, sector, kSectorSize);
    const uint8_t* b = block;
    const uint32_t magic = le32(b);
    if (magic != kMagicTrig && magic != kMagicHous) {
        dbg_printf("Trigger %u does not point to a trigger block (%u).\n", n, entry->triggerSector);
        return TlxStatusERR_GENERIC;
    }
    ctx.firmwareMajor = b[38];
    ctx.firmwareMinor = b[39];
    for (int i = 0; i < 5; ++i) {
        const uint8_t* bp = b + 112 + 24 * i;
        ctx.channels[i] = bp[3];
        ctx.bitrates[i] = busParamBitrate(bp);
    }
    ctx.triggerWord43 = b[43];
    ctx.clockMHz = b[41];
    entry->serial = le32(b + 24);
    entry->ean1 = le32(b + 28);
    entry->ean2 = le32(b + 32);
    const uint32_t blockStart = le32(b + 44);

    // The housekeeping data sector is read with the recording's index in place.
    ctx.openIndex = index;
    if (entry->housekeepingState != 0) {
        dbg_printf("Housekeeping trigger.");
        s = readNextDataSector(ctx);
        entry->housekeepingState = 1;
        if (s != 0) {
            dbg_printf("Could not load data sector for initial time use.\n");
            ctx.startTime = 0;
        } else {
            ctx.startTime = le32(sector + 496);
        }
    } else {
        ctx.startTime = blockStart;
    }
    ctx.endTime = ctx.startTime;
    const uint32_t endSector = getEndSector(triggers, n);
    if (tlxReadLioSector(ctx, endSector) != 0) {
        dbg_printf("Could not read endTime, set it to startTime.\n");
    } else {
        const uint32_t m = le32(sector);
        if (m == kMagicTrig || m == kMagicHous || m == kMagicPret) {
            if (gen.olderRules) {
                dbg_printf("This should not have happened, but trigger %lu does not point to a "
                           "data block (%lu).!\n",
                           static_cast<unsigned long>(n), static_cast<unsigned long>(endSector));
            }
            ctx.endTime = le32(sector + 44);
        } else {
            ctx.endTime = le32(sector + 496);
        }
    }
    resetReader(ctx);
    dbg_printf("StartTime = unix time -> %ld\n", static_cast<long>(ctx.startTime));
    traceDate("%d-%02d-%02d %02d:%02d:%02d\n", ctx.startTime);
    dbg_printf("EndTime   = unix time -> %ld\n", static_cast<long>(ctx.endTime));
    traceDate("%d-%02d-%02d %02d:%02d:%02d\n", ctx.endTime);
    return 0;
}

void TlxVolume::closeRecording(TlxContextCore& ctx) {
    ctx.timeStamp = 0;
    ctx.openIndex = -1;
    ctx.startTime = 0;
    if (ctx.openEntry) {
        ctx.openEntry->serial = 0;
        if (ctx.openEntry->housekeepingState != 0)
            ctx.openEntry->housekeepingState = 1;
    }
    resetReader(ctx);
    dbg_printf("CF");
}

} // namespace tlx
