// The event step both generations' recording readers share: the raw records
// are sorted through per-channel queues into time order, and the next event is
// the earliest queued record that translates into one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RecordQueues.h"
#include "TlxOs.h"
#include "TlxStatus.h"

namespace tlx {

// Fills the queues from 'next' until one is full or the recording has ended,
// then takes records in the order 'earliest' picks until 'deliver' turns one
// into an event.
//   next(const uint8_t** record, size_t* available) -> status; end of data
//       marks the end of the recording, any other error is returned;
//   route(record) -> the record's queue, negative to drop it;
//   earliest() -> the queue whose head comes next, negative when all are empty;
//   deliver(record) -> whether the record became the event.
template <typename Queues, typename Next, typename Route, typename Earliest, typename Deliver>
int32_t readQueuedEvent(Queues& ev, Next&& next, Route&& route, Earliest&& earliest,
                        Deliver&& deliver) {
    if (!ev.allocate())
        return TlxStatusERR_NO_MEMORY;
    while (!ev.anyFull() && !ev.endOfLog) {
        const uint8_t* r = nullptr;
        size_t available = 0;
        int32_t s = next(&r, &available);
        if (s == TlxStatusERR_END_OF_DATA) {
            ev.endOfLog = true;
            break;
        }
        if (s != 0)
            return s;
        const int32_t q = route(r);
        if (q < 0)
            continue;
        ev.push(static_cast<uint32_t>(q), r, available);
    }
    for (;;) {
        const int32_t q = earliest();
        if (q < 0) {
            dbg_printf("TlxStatusERR_NOLOGMSG");
            return TlxStatusERR_NOLOGMSG;
        }
        if (deliver(ev.pop(static_cast<uint32_t>(q))))
            return 0;
    }
}

} // namespace tlx
