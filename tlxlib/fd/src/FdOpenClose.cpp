// Library state, the logger context and the one-open-logger claim.
#include "FdContext.h"
#include "LoggerOpen.h"

namespace tlx {

TlxVolume& libraryVolume() {
    return fd::library().volume;
}

TlxContextCore* contextOf(TlxHandle handle) {
    return fd::context(handle);
}

} // namespace tlx

namespace tlx::fd {

FdLibrary& library() {
    static FdLibrary lib;
    return lib;
}

namespace {

bool claimLogger(TlxContextCore& ctx) {
    ctx.mutex = os_create_mutex(kMutexName);
    return ctx.mutex != kInvalidHandle;
}

const LoggerOpenRules kOpenRules = {kLoggerType, kFileSetType, "fd", false, claimLogger};

} // namespace

} // namespace tlx::fd

using namespace tlx;
using namespace tlx::fd;

extern "C" {

TlxHandle ZK_STDCALL tlxOpen(int32_t* status, int32_t deviceIndex, uint32_t flags,
                             int32_t deviceType) {
    return openLogger<TlxContext>(status, deviceIndex, flags, deviceType, kOpenRules);
}

int32_t ZK_STDCALL tlxClose(TlxHandle handle) {
    return guarded([&] {
        TlxContext* ctx = context(handle);
        if (!ctx)
            return TlxStatusERR_PARAM;
        TlxVolume& volume = library().volume;
        if (ctx->deviceType == kLoggerType)
            volume.configModeRequest(*ctx, 0);
        if (!volume.triggers.empty())
            volume.freeTriggerList(*ctx);
        delete ctx;
        return 0;
    });
}

} // extern "C"
