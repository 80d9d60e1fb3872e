// Cryptographic random bytes from the system (kernel random source or CryptoAPI).
#pragma once
#include <cstddef>
#include <functional>

#include "zplat/api.h"

namespace zplat {

ZPLAT_API bool randomBytes(void* buffer, size_t length);
// The steps of drawing random bytes from a named key container of the system's
// crypto provider (on Windows: acquire a full-RSA provider context for the
// container, create the container when it does not exist, generate, release).
enum class RandomFailure { None, Acquire, CreateContainer, Generate, Release };
ZPLAT_API RandomFailure keyContainerRandom(const char* container, void* buffer, size_t length);

// Replaces the random source (tests); an empty function restores the system one.
ZPLAT_API void setRandomSource(std::function<bool(void*, size_t)> source);

}  // namespace zplat
