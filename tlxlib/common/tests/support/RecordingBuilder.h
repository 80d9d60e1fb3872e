// Recordings laid into test volumes: trigger blocks chained on one track, each
// followed by its data sectors, and the control blocks that point at the newest.
#pragma once
#include <cstring>
#include <vector>

#include "TlxApi.h"
#include "VolumeBuilder.h"

namespace tlxtest {

struct Recording {
    uint32_t trigger;
    std::vector<Sector> data;
};

// Data sectors without a sequence number get consecutive ones from
// firstSequence on. The write pointer ends up at the last data sector.
inline void layRecordings(VolumeBuilder& volume, std::vector<Recording> recordings,
                          TriggerFields base, uint32_t firstSequence = 100) {
    uint32_t previous = 0, seq = firstSequence, last = 0;
    for (auto& r : recordings) {
        TriggerFields f = base;
        f.previous = previous;
        f.latest = r.trigger + static_cast<uint32_t>(r.data.size());
        volume.put(r.trigger, triggerBlock(f));
        for (size_t i = 0; i < r.data.size(); ++i) {
            Sector s = r.data[i];
            if (tlx::le32(s.data() + 504) == 0)
                tlx::putLe32(s.data() + 504, seq);
            ++seq;
            volume.put(r.trigger + 1 + static_cast<uint32_t>(i), s);
            last = r.trigger + 1 + static_cast<uint32_t>(i);
        }
        previous = r.trigger;
    }
    ControlFields cb;
    cb.writePointer = last;
    cb.lastTrigger = previous;
    cb.highWater = last + 1;
    volume.setControl(cb);
}

// Reads events until a call fails (its status in *lastStatus) or `limit` came.
inline std::vector<TlxLogEvent> readAll(TlxHandle h, int32_t* lastStatus, size_t limit = 1000) {
    std::vector<TlxLogEvent> events;
    for (size_t i = 0; i < limit; ++i) {
        TlxLogEvent e;
        std::memset(&e, 0xEE, sizeof e);
        int32_t s = tlxLogReadEventEx(h, &e);
        if (s != 0) {
            *lastStatus = s;
            return events;
        }
        events.push_back(e);
    }
    *lastStatus = 1;
    return events;
}

} // namespace tlxtest
