// Declarations shared by the common code and the per-platform implementations
// of zplat; not part of the public interface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zplat/clock.h"
#include "zplat/random.h"

namespace zplat::detail {

// Raw reads on a file handle: false with the last error set on failure; got is 0 at
// the end of the file.
bool rawRead(intptr_t handle, void* buffer, size_t length, size_t& got);
// Moves the file position by delta bytes from where it is.
bool rawSeekCurrent(intptr_t handle, int64_t delta);

uint32_t currentProcessId();

// The system's trace channel (OutputDebugString, or ZELMAR_TRACE on POSIX).
void systemDebugOutput(const char* text);

UtcTime systemUtcNow();
bool systemRandomBytes(void* buffer, size_t length);
RandomFailure systemKeyContainerRandom(const char* container, void* buffer, size_t length);

} // namespace zplat::detail
