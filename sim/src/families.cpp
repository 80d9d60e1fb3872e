// Every driver family of the simulator, registered in one place.
#include "zsim/driver.h"

namespace zsim {

void registerBuiltinFamilies(DriverRegistry& registry) {
    registerCommonFamily(registry);
    registerLoggerFamily(registry);
    registerLegacyFamily(registry);
    registerParamFamilies(registry);
    registerChannelFamily(registry);
}

} // namespace zsim
