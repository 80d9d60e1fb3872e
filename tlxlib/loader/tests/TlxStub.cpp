// A library that a test puts in place of a generation library: it has one of
// the names the loader resolves, and lacks the others.
#include <cstdint>

#include "zplat/api.h"

extern "C" ZK_EXPORT int32_t ZK_STDCALL tlxInitializeLibrary(void) {
    return 0;
}
