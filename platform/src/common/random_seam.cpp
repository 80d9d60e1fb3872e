#include <mutex>

#include "common/internal.h"
#include "zplat/random.h"

namespace zplat {

namespace {
std::mutex gRandomMutex;
std::function<bool(void*, size_t)> gSource;
}  // namespace

bool randomBytes(void* buffer, size_t length) {
    {
        std::lock_guard<std::mutex> lock(gRandomMutex);
        if (gSource) return gSource(buffer, length);
    }
    return detail::systemRandomBytes(buffer, length);
}

RandomFailure keyContainerRandom(const char* container, void* buffer, size_t length) {
    {
        std::lock_guard<std::mutex> lock(gRandomMutex);
        if (gSource) return gSource(buffer, length) ? RandomFailure::None : RandomFailure::Generate;
    }
    return detail::systemKeyContainerRandom(container, buffer, length);
}

void setRandomSource(std::function<bool(void*, size_t)> source) {
    std::lock_guard<std::mutex> lock(gRandomMutex);
    gSource = std::move(source);
}

}  // namespace zplat
