#include "TriggerList.h"

#include <iterator>
#include <new>

#include "TlxOs.h"

namespace tlx {

void TriggerList::add(const TriggerEntry& entry) {
    try {
        entries_.push_back(entry);
    } catch (const std::bad_alloc&) {
        dbg_printf("Out of memory.");
    }
}

void TriggerList::clear() {
    entries_.clear();
}

TriggerEntry* TriggerList::get(uint32_t n) {
    if (n >= entries_.size())
        return nullptr;
    auto it = entries_.end();
    std::advance(it, -static_cast<long>(n) - 1);
    return &*it;
}

const TriggerEntry* TriggerList::get(uint32_t n) const {
    return const_cast<TriggerList*>(this)->get(n);
}

uint32_t TriggerList::countOnTrack(uint32_t track) const {
    uint32_t n = 0;
    for (const auto& e : entries_) {
        if (e.track == track)
            ++n;
    }
    return n;
}

void TriggerList::print() const {
    dbg_printf("Track\tPrev\tTrigg\tPre\tLatest\n");
    dbg_printf("--------------------------------------------\n");
    for (uint32_t i = 0; i < size(); ++i) {
        const TriggerEntry* e = get(i);
        dbg_printf("%8u%8u%8u%8u%8u\n", static_cast<unsigned>(e->track), e->previous,
                   e->triggerSector, e->pretriggerSector, e->latest);
    }
}

namespace {

// The last data sector of recording n, before the rule for an end of 7.
uint32_t lastSector(const TriggerList& list, uint32_t n, const TriggerEntry& entry) {
    const TriggerEntry* next = list.get(n + 1);
    if (next && next->track == entry.track) {
        return (next->pretriggerSector != 0 ? next->pretriggerSector : next->triggerSector) - 1;
    }
    if (next) {
        dbg_printf("Next trigger belongs to next track.\n");
    } else {
        dbg_printf("tc->track %d gLastKnownWPSecNum: %u\n", static_cast<int>(entry.track),
                   entry.writePointerSector);
    }
    return entry.writePointerSector;
}

uint32_t wrapAtTrackEnd(const TriggerEntry& entry, uint32_t s) {
    return s == entry.trackEnd ? entry.trackStart + 8 : s;
}

} // namespace

uint32_t getEndSector(const TriggerList& list, uint32_t n) {
    const TriggerEntry* entry = list.get(n);
    if (!entry) {
        dbg_printf("getEndSector: Could not open trigger %u.\n", n);
        return 0;
    }
    uint32_t end = lastSector(list, n, *entry);
    if (end == 7)
        end = entry->writePointerSector;
    dbg_printf("endSector: %u\n", end);
    return end;
}

uint32_t getNoSectors(const TriggerList& list, uint32_t n) {
    const TriggerEntry* entry = list.get(n);
    if (!entry) {
        dbg_printf("getNoSectors: Could not open trigger %u.\n", n);
        return 0;
    }
    uint32_t first =
        entry->pretriggerSector != 0 ? entry->pretriggerSector + 2 : entry->triggerSector + 1;
    uint32_t last = lastSector(list, n, *entry);
    dbg_printf("startSector %u endSector: %u\n", first, last);
    if (last >= first)
        return last - first + 1;
    if (entry->trackWrapped) {
        return last + entry->trackEnd - first - entry->trackStart - 7;
    }
    return 0;
}

uint32_t triggerFirstDataSector(const TriggerEntry& entry) {
    uint32_t s;
    if (entry.pretriggerSector == 0) {
        s = entry.triggerSector + 1;
    } else if (entry.pretriggerWrapped) {
        s = entry.latest + 1;
        if (s == entry.triggerSector)
            s = entry.pretriggerSector + 1;
    } else {
        s = entry.pretriggerSector + 1;
    }
    return wrapAtTrackEnd(entry, s);
}

uint32_t triggerNextDataSector(const TriggerEntry& entry, uint32_t s) {
    uint32_t next = s + 1 == entry.trackEnd ? entry.trackStart + 8 : s + 1;
    if (entry.pretriggerSector != 0) {
        if (entry.pretriggerWrapped) {
            if (next == entry.triggerSector) {
                next = entry.pretriggerSector + 1;
            } else if (next == entry.latest + 1) {
                next = entry.triggerSector + 1;
            }
        } else if (next == entry.triggerSector) {
            next = entry.triggerSector + 1;
        }
    }
    return wrapAtTrackEnd(entry, next);
}

bool inPretriggerArea(const TriggerEntry& entry, uint32_t s) {
    if (entry.pretriggerSector == 0)
        return false;
    if (entry.pretriggerSector < s && s < entry.triggerSector)
        return true;
    if (entry.trackWrapped && entry.triggerSector < entry.pretriggerSector) {
        if (entry.pretriggerSector < s && s < entry.trackEnd)
            return true;
        if (entry.trackStart + 7 < s && s < entry.triggerSector)
            return true;
    }
    return false;
}

} // namespace tlx
