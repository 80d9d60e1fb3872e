// The track table from the volume data block, and the trigger walk that
// builds the list of recordings.
#include <unordered_set>

#include "TlxStatus.h"
#include "TlxVolume.h"

namespace tlx {

int32_t TlxVolume::getTracksFromLioDataBlock(TlxContextCore& ctx) {
    dbg_printf("getTracksFromLioDataBlock");
    int32_t s = tlxReadLioSector(ctx, 0);
    if (s != 0)
        return s;
    tracks.start.clear();
    tracks.end.clear();
    uint16_t word = le16(sector);
    bool multi = isMultitrack(word);
    uint32_t count = multi ? le16(sector + 20) : 1;
    // The table holds at most 50 pairs inside the sector; a larger count would
    // read past the block.
    if (count > kMaxTracks) {
        dbg_printf("Track count %u exceeds %u.\n", count, kMaxTracks);
        tracks.count = 0;
        return TlxStatusERR_LAYOUT;
    }
    tracks.count = count;
    try {
        tracks.start.resize(count);
        tracks.end.resize(count);
    } catch (const std::bad_alloc&) {
        dbg_printf("Out of memory.");
        tracks.count = 0;
        return TlxStatusERR_NO_MEMORY;
    }
    uint32_t endSector = le32(sector + 12);
    if (multi) {
        for (uint32_t i = 0; i < count; ++i) {
            tracks.start[i] = le32(sector + 22 + 8 * i);
            tracks.end[i] = le32(sector + 26 + 8 * i);
            dbg_printf("Track: %d(%d) [%u %u]\n", static_cast<int>(i), static_cast<int>(count),
                       tracks.start[i], tracks.end[i]);
        }
    } else if (count == 1) {
        tracks.start[0] = 0;
        tracks.end[0] = endSector;
    }
    tracks.fileCount = le16(sector + 16);
    tracks.endSector = endSector;
    return verifyTrackLayout(endSector);
}

int32_t TlxVolume::verifyTrackLayout(uint32_t endSector) const {
    dbg_printf("verifyTrackLayout: Check");
    if (tracks.start.size() < tracks.count || tracks.end.size() < tracks.count) {
        return TlxStatusERR_PARAM;
    }
    if (tracks.count == 0)
        return TlxStatusERR_LAYOUT;
    dbg_printf("tracks: %d trackStart: %u trackEnd: %u", static_cast<int>(tracks.count),
               tracks.start[0], tracks.end[tracks.count - 1]);
    for (uint32_t i = 0; i < tracks.count; ++i) {
        if (tracks.start[i] >= tracks.end[i])
            return TlxStatusERR_LAYOUT;
        if (tracks.end[i] - tracks.start[i] <= 10)
            return TlxStatusERR_LAYOUT;
        if (i + 1 < tracks.count && tracks.end[i] >= tracks.start[i + 1]) {
            return TlxStatusERR_LAYOUT;
        }
    }
    if (tracks.end[tracks.count - 1] > endSector)
        return TlxStatusERR_LAYOUT;
    dbg_printf("verifyTrackLayout: OK");
    return 0;
}

int32_t TlxVolume::houseSector(TlxContextCore& ctx, uint32_t* count) {
    dbg_printf("tlxGetLogFileCountEx\n");
    if (!count)
        return TlxStatusERR_PARAM;
    *count = 0;
    emptyMultiReadCache();
    if (!triggers.empty()) {
        dbg_printf("Deleting the previous trigger list.\n");
        freeTriggerList(ctx);
    }
    getTracksFromLioDataBlock(ctx);
    knownEndSector = tracks.endSector;

    for (uint32_t t = tracks.count; t-- > 0;) {
        const uint32_t start = tracks.start[t];
        const uint32_t end = tracks.end[t];
        int32_t s = tlxReadLioSector(ctx, start + 1);
        if (s != 0)
            return s;
        uint8_t wrapped = sector[16];
        const uint32_t lastTrigger = le32(sector + 4);
        const uint32_t writePointer = le32(sector + 0);
        if (!wrapped && lastTrigger == 0) {
            dbg_printf("This track contains no triggers.\n");
            continue;
        }
        uint32_t onTrack = 0;
        const TriggerEntry* oldest = nullptr;
        // A chain that comes back to a block it has visited is cut there: on a
        // track that has not wrapped, nothing else would end it.
        std::unordered_set<uint32_t> visited;
        bool fifo = false;
        uint32_t current = lastTrigger;
        for (;;) {
            if (tlxReadLioSector(ctx, current) != 0)
                break;
            if (le32(sector) != kMagicTrig) {
                dbg_printf("<not a trig>");
                break;
            }
            if (!visited.insert(current).second) {
                dbg_printf("<loop>");
                break;
            }
            const uint32_t pre = le32(sector + 12);
            if (fifo && pre != 0 && pre <= writePointer) {
                dbg_printf("<overlap>");
                wrapped = 0;
                break;
            }
            TriggerEntry e;
            e.triggerSector = current;
            e.previous = le32(sector + 8);
            e.latest = le32(sector + 4);
            e.pretriggerSector = pre;
            e.pretriggerWrapped = sector[16];
            e.housekeepingState = 0;
            e.track = static_cast<uint16_t>(t);
            e.trackStart = start;
            e.trackEnd = end;
            e.trackWrapped = wrapped;
            e.writePointerSector = writePointer;
            e.blockWord = le32(sector + 20);
            uint32_t before = triggers.size();
            triggers.add(e);
            if (triggers.size() != before) {
                ++onTrack;
                oldest = triggers.last();
            }
            const uint32_t previous = e.previous;
            if (previous == 0 || (wrapped && previous == lastTrigger)) {
                dbg_printf("<zero>");
                break;
            }
            if (wrapped && !fifo && previous > current) {
                fifo = true;
                dbg_printf("<fifo>\n");
            }
            if (fifo && lastTrigger >= previous) {
                dbg_printf("<break>");
                break;
            }
            current = previous;
        }
        if (!wrapped)
            continue;

        dbg_printf("Searching for house keeping blocks belonging to the oldest file.\n");
        uint32_t candidate = (writePointer / 8192 + 1) * 8192;
        if (candidate >= end) {
            candidate = (start / 8192 + 1) * 8192;
            dbg_printf("Wrapping housekeeping block to %u\n", candidate);
        }
        dbg_printf("houseSector: %u\n", candidate);
        if (onTrack > 0 && oldest) {
            uint32_t dataStart =
                oldest->pretriggerSector != 0 ? oldest->pretriggerSector : oldest->triggerSector;
            bool ok;
            if (writePointer < dataStart) {
                ok = writePointer < candidate && candidate < dataStart;
            } else {
                ok = (writePointer < candidate && candidate < end) ||
                     (start < candidate && candidate < dataStart);
            }
            if (!ok)
                candidate = 0;
        }
        if (!(start < candidate && candidate < end)) {
            dbg_printf("<housekeeping block outside track>");
            candidate = 0;
        }
        if (candidate != 0 && tlxReadLioSector(ctx, candidate) == 0 && le32(sector) == kMagicHous) {
            dbg_printf("Found a housekeeping trigger in sector %u.\n", candidate);
            TriggerEntry e;
            e.triggerSector = candidate;
            e.previous = le32(sector + 8);
            e.latest = le32(sector + 4);
            e.housekeepingState = 1;
            e.track = static_cast<uint16_t>(t);
            e.trackStart = start;
            e.trackEnd = end;
            e.trackWrapped = wrapped;
            e.writePointerSector = writePointer;
            triggers.add(e);
        }
    }
    *count = triggers.size();
    triggers.print();
    dbg_printf("<fileCount=%u>", *count);
    return 0;
}

void TlxVolume::freeTriggerList(TlxContextCore& ctx) {
    triggers.clear();
    ctx.openEntry = nullptr;
    ctx.openIndex = -1;
}

int32_t TlxVolume::fileCount(TlxContextCore& ctx, int32_t track, uint32_t* count) {
    dbg_printf("tlxGetLogFileCountTrack");
    if (!count)
        return TlxStatusERR_PARAM;
    if (tracks.count == 0 || triggers.empty()) {
        uint32_t n = 0;
        int32_t s = houseSector(ctx, &n);
        if (s != 0)
            return s;
    }
    if (track < 0 || static_cast<uint32_t>(track) >= tracks.count)
        return TlxStatusERR_PARAM;
    *count = triggers.countOnTrack(static_cast<uint32_t>(track));
    dbg_printf("fileCount: %d", static_cast<int>(*count));
    return 0;
}

} // namespace tlx
