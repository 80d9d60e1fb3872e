// Helpers shared by the export modules of zmatlxlib0700.
#pragma once
#include <new>

#include "FdContext.h"
#include "TlxApi.h"
#include "TlxStatus.h"

namespace tlx::fd {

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

inline TlxContext* context(TlxHandle handle) {
    return static_cast<TlxContext*>(handle);
}

// Configuration mode on (non-zero interval) or off.
int32_t configModeSetInterval(TlxContext& ctx, int32_t interval);
// Volume operations that call each other across modules.
int32_t partitionDisk(TlxContext& ctx, int32_t trackCount);
int32_t validateDisk(TlxContext& ctx, int32_t repair);
int32_t getFileSystemUsage(TlxContext& ctx, TlxFileSystemUsage* usage);
int32_t getSoftwareVersionInfo(TlxContext& ctx, int32_t item, uint32_t* major, uint32_t* minor,
                               uint32_t* build, uint32_t* flag);
int32_t readConfig(TlxContext& ctx, void* buffer, size_t size, size_t* length);

} // namespace tlx::fd
