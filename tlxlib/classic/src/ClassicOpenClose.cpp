// Library state, the logger context and the one-open-logger claim of the
// older generation.
#include <memory>

#include "ClassicContext.h"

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

TlxHandle openLogger(int32_t* status, int32_t index, uint32_t flags, int32_t deviceType) {
    auto ctx = std::make_unique<TlxContext>();
    ctx->deviceType = deviceType;
    dbg_printf("tlxOpen %d flags=0x%x dev=%d\n", index, flags, deviceType);
    int32_t result = 0;
    // The handle stays with the context also when another one holds the
    // claim; it closes with the context.
    bool existed = false;
    ctx->mutex = os_create_named_mutex(kMutexName, &existed);
    if (ctx->mutex && existed) {
        result = TlxStatusERR_IN_USE;
    } else if (deviceType == kLoggerType) {
        OsHandle device = os_open_device(index, true);
        if (!os_valid_handle(device)) {
            os_sleep(100);
            device = os_open_device(index, true);
        }
        if (os_valid_handle(device)) {
            ctx->device = device;
        } else {
            result = TlxStatusERR_DEVICE_COMM;
        }
    } else if (deviceType != kFileSetType) {
        result = TlxStatusERR_PARAM;
    }
    if (result != 0)
        ctx.reset();
    dbg_printf("tlxOpen mvexa -> stat=%d, mc=%p\n", result, static_cast<void*>(ctx.get()));
    if (status)
        *status = result;
    return ctx.release();
}

} // namespace

} // namespace tlx::classic

using namespace tlx;
using namespace tlx::classic;

extern "C" {

TlxHandle ZK_STDCALL tlxOpen(int32_t* status, int32_t deviceIndex, uint32_t flags,
                             int32_t deviceType) {
    try {
        return openLogger(status, deviceIndex, flags, deviceType);
    } catch (...) {
        if (status)
            *status = TlxStatusERR_NO_MEMORY;
        return nullptr;
    }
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
