// Loaded by the dynamic-loading tests.
#include "zplat/api.h"

extern "C" ZK_EXPORT int zplat_testlib_answer() {
    return 42;
}
