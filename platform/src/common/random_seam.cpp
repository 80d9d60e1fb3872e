#include <mutex>

#include "zplat/random.h"

namespace zplat {

bool systemRandomBytes(void* buffer, size_t length);  // per platform

namespace {
std::mutex gRandomMutex;
std::function<bool(void*, size_t)> gSource;
}  // namespace

bool randomBytes(void* buffer, size_t length) {
    {
        std::lock_guard<std::mutex> lock(gRandomMutex);
        if (gSource) return gSource(buffer, length);
    }
    return systemRandomBytes(buffer, length);
}

void setRandomSource(std::function<bool(void*, size_t)> source) {
    std::lock_guard<std::mutex> lock(gRandomMutex);
    gSource = std::move(source);
}

}  // namespace zplat
