// What a generation library gives the exports that both generations share
// (common/exports/SharedExports.cpp, built into each generation library): its
// process-wide volume state and the context behind a handle.
#pragma once
#include <cstdint>
#include <new>

#include "TlxApi.h"
#include "TlxStatus.h"
#include "TlxVolume.h"

namespace tlx {

// Defined once by each generation library.
TlxVolume& libraryVolume();
// The context of a handle returned by this library's tlxOpen; null for null.
TlxContextCore* contextOf(TlxHandle handle);
// The generation's log-event reader behind tlxLogOpenFile, tlxLogCloseFile and
// tlxLogReadEventEx; ctx is a context of this library. logCloseReader drops
// what the reader holds of the recording, before the volume closes it.
int32_t logOpenFile(TlxContextCore& ctx, int32_t index, uint64_t* sizeEstimate);
void logCloseReader(TlxContextCore& ctx);
int32_t logReadEvent(TlxContextCore& ctx, TlxLogEvent* event);

// Runs an export's body; no exception leaves the library.
template <typename F> int32_t guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return TlxStatusERR_NO_MEMORY;
    } catch (...) {
        return TlxStatusERR_GENERIC;
    }
}

// Runs an export's body on the context of a handle; a null handle is a
// parameter error. A trace text is traced first, before the handle is looked at.
template <typename F>
int32_t onContext(TlxHandle handle, F&& body, const char* trace = nullptr) noexcept {
    return guarded([&]() -> int32_t {
        if (trace)
            dbg_printf("%s", trace);
        if (!handle)
            return TlxStatusERR_PARAM;
        return body(*contextOf(handle));
    });
}

} // namespace tlx
