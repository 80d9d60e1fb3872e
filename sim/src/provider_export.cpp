// The entry by which zplat finds the simulated drivers when it loads the
// simulator library by name.
#include "zsim/driver.h"

#if defined(_WIN32)
#define ZSIM_ENTRY extern "C" __declspec(dllexport)
#else
#define ZSIM_ENTRY extern "C" __attribute__((visibility("default")))
#endif

ZSIM_ENTRY const zplat::DeviceProvider* zsimDeviceProvider() {
    return zsim::deviceProvider();
}
