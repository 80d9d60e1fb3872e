// Library start-up, the logger context and the one-open-logger claim.
#include "FdInternal.h"

namespace tlx::fd {

FdLibrary& library() {
    static FdLibrary lib;
    return lib;
}

TlxContext::~TlxContext() {
    os_close_handle(device);
    os_close_handle(mutex);
}

namespace {

TlxHandle openLogger(int32_t* status, int32_t index, uint32_t flags, int32_t deviceType) {
    auto ctx = std::make_unique<TlxContext>();
    ctx->deviceType = deviceType;
    dbg_printf("tlxOpen %d flags=0x%x dev=%d\n", index, flags, deviceType);
    int32_t result = 0;
    ctx->mutex = os_create_mutex(kMutexName);
    if (ctx->mutex == kInvalidHandle) {
        result = TlxStatusERR_IN_USE;
    } else if (deviceType == kLoggerType) {
        OsHandle device = os_open_device(index);
        if (!os_valid_handle(device)) {
            os_sleep(100);
            device = os_open_device(index);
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
    dbg_printf("tlxOpen fd -> stat=%d, mc=%p\n", result, static_cast<void*>(ctx.get()));
    if (status)
        *status = result;
    return ctx.release();
}

} // namespace

} // namespace tlx::fd

using namespace tlx;
using namespace tlx::fd;

extern "C" {

int32_t ZK_STDCALL tlxInitializeLibrary(void) {
    return guarded([] {
        dbg_printf("tlxInitializeLibrary()\n");
        return 0;
    });
}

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
        TlxContext* ctx = context(handle);
        if (!ctx)
            return TlxStatusERR_PARAM;
        if (ctx->deviceType == kLoggerType)
            configModeSetInterval(*ctx, 0);
        TlxVolume& volume = library().volume;
        if (!volume.triggers.empty())
            volume.freeTriggerList(*ctx);
        delete ctx;
        return 0;
    });
}

int32_t ZK_STDCALL tlxSetCallbackEx(TlxHandle handle, void* callback) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        library().callbackEx = callback;
        return 0;
    });
}

int32_t ZK_STDCALL tlxSetCallback(TlxHandle handle, void* /*callback*/) {
    return guarded([&] { return handle ? 0 : TlxStatusERR_PARAM; });
}

} // extern "C"
