// The newer generation's configuration-mode exports: the interval only
// switches the mode, and there is no automatic refresh.
#include "FdContext.h"

using namespace tlx;
using namespace tlx::fd;

extern "C" {

int32_t ZK_STDCALL tlxConfigModeSetInterval(TlxHandle handle, int32_t interval) {
    return guarded([&] {
        if (!handle)
            return TlxStatusERR_PARAM;
        return library().volume.configModeRequest(*context(handle),
                                                  interval != 0 ? kConfigModeOn : 0);
    });
}

int32_t ZK_STDCALL tlxConfigModeSetAutomatic(TlxHandle handle, int32_t /*on*/) {
    return guarded([&] { return handle ? TlxStatusERR_NOT_SUPPORTED : TlxStatusERR_PARAM; });
}

} // extern "C"
