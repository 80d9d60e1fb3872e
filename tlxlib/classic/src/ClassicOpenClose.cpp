// Library state, the logger context and the one-open-logger claim of the
// older generation.
#include "ClassicContext.h"
#include "LoggerOpen.h"

namespace tlx {

TlxVolume& libraryVolume() {
    return classic::library().volume;
}

TlxContextCore* contextOf(TlxHandle handle) {
    return classic::context(handle);
}

} // namespace tlx

namespace tlx::classic {

ClassicLibrary& library() {
    static ClassicLibrary lib;
    return lib;
}

TlxContext::~TlxContext() {
    stopAutoRefresh(*this);
}

namespace {

// The handle stays with the context also when another one holds the claim; it
// closes with the context.
bool claimLogger(TlxContextCore& ctx) {
    bool existed = false;
    ctx.mutex = os_create_named_mutex(kMutexName, &existed);
    return !(ctx.mutex && existed);
}

const LoggerOpenRules kOpenRules = {kLoggerType, kFileSetType, "mvexa", true, claimLogger};

} // namespace

} // namespace tlx::classic

using namespace tlx;
using namespace tlx::classic;

extern "C" {

TlxHandle ZK_STDCALL tlxOpen(int32_t* status, int32_t deviceIndex, uint32_t flags,
                             int32_t deviceType) {
    return openLogger<TlxContext>(status, deviceIndex, flags, deviceType, kOpenRules);
}

int32_t ZK_STDCALL tlxClose(TlxHandle handle) {
    return guarded([&] {
        dbg_printf("tlxClose mvexa\n");
        TlxContext* ctx = context(handle);
        if (!ctx)
            return TlxStatusERR_PARAM;
        stopAutoRefresh(*ctx);
        configModeSetInterval(*ctx, 0);
        TlxVolume& volume = library().volume;
        if (!volume.triggers.empty())
            volume.freeTriggerList(*ctx);
        delete ctx;
        return 0;
    });
}

} // extern "C"
