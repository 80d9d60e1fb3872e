// Cryptographic random bytes from the system (kernel random source or CryptoAPI).
#pragma once
#include <cstddef>
#include <functional>

#include "zplat/api.h"

namespace zplat {

ZPLAT_API bool randomBytes(void* buffer, size_t length);
// Replaces the random source (tests); an empty function restores the system one.
ZPLAT_API void setRandomSource(std::function<bool(void*, size_t)> source);

}  // namespace zplat
