// The claim and device opening of tlxOpen, shared by both generations.
#include "LoggerOpen.h"

namespace tlx {

int32_t openLoggerContext(TlxContextCore& ctx, int32_t index, int32_t deviceType,
                          const LoggerOpenRules& rules) {
    if (!rules.claim(ctx))
        return TlxStatusERR_IN_USE;
    if (deviceType == rules.loggerType) {
        OsHandle device = os_open_device(index, rules.traceDeviceAttempts);
        if (!os_valid_handle(device)) {
            os_sleep(100);
            device = os_open_device(index, rules.traceDeviceAttempts);
        }
        if (!os_valid_handle(device))
            return TlxStatusERR_DEVICE_COMM;
        ctx.device = device;
        return 0;
    }
    if (deviceType != rules.fileSetType)
        return TlxStatusERR_PARAM;
    return 0;
}

} // namespace tlx
