// What tlxOpen does alike in both generations: a new context of the requested
// device type, the one-open-logger claim, and for a logger its device.
#pragma once
#include <cstdint>
#include <memory>

#include "TlxApi.h"
#include "TlxOs.h"
#include "TlxStatus.h"
#include "TlxVolume.h"

namespace tlx {

struct LoggerOpenRules {
    int32_t loggerType;
    int32_t fileSetType;
    const char* traceName;    // the generation's name in the trace
    bool traceDeviceAttempts; // the device opening traces its failed attempts
    // Takes the one-open-logger claim into ctx.mutex; false when another
    // context holds it.
    bool (*claim)(TlxContextCore& ctx);
};

// Claims and, for a logger, opens the device (once more after 100 ms when the
// first opening fails); the status of tlxOpen.
int32_t openLoggerContext(TlxContextCore& ctx, int32_t index, int32_t deviceType,
                          const LoggerOpenRules& rules);

// The body of tlxOpen on the generation's context type: the new context, or
// null with the status set when it could not be opened.
template <typename Context>
TlxHandle openLogger(int32_t* status, int32_t index, uint32_t flags, int32_t deviceType,
                     const LoggerOpenRules& rules) noexcept {
    try {
        auto ctx = std::make_unique<Context>();
        ctx->deviceType = deviceType;
        dbg_printf("tlxOpen %d flags=0x%x dev=%d\n", index, flags, deviceType);
        const int32_t result = openLoggerContext(*ctx, index, deviceType, rules);
        if (result != 0)
            ctx.reset();
        dbg_printf("tlxOpen %s -> stat=%d, mc=%p\n", rules.traceName, result,
                   static_cast<void*>(ctx.get()));
        if (status)
            *status = result;
        return ctx.release();
    } catch (...) {
        if (status)
            *status = TlxStatusERR_NO_MEMORY;
        return nullptr;
    }
}

} // namespace tlx
