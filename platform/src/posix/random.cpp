#include <sys/random.h>

#include <cerrno>
#include <cstddef>

#include "common/internal.h"
#include "zplat/lasterror.h"
#include "zplat/random.h"

namespace zplat {

bool detail::systemRandomBytes(void* buffer, size_t length) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    while (got < length) {
        ssize_t n = getrandom(out + got, length - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            setLastError(errorFromErrno(errno));
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// POSIX has no key containers: the kernel's random source serves directly.
RandomFailure detail::systemKeyContainerRandom(const char*, void* buffer, size_t length) {
    return systemRandomBytes(buffer, length) ? RandomFailure::None : RandomFailure::Generate;
}

}  // namespace zplat
