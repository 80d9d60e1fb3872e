// Declarations shared by the common code and the per-platform implementations
// of zplat; not part of the public interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zplat/clock.h"
#include "zplat/random.h"

namespace zplat::detail {

// Raw reads on a file handle: false with the last error set on failure; got is 0 at
// the end of the file.
bool rawRead(intptr_t handle, void* buffer, size_t length, size_t& got);
// Moves the file position by delta bytes from where it is.
bool rawSeekCurrent(intptr_t handle, int64_t delta);

uint32_t currentProcessId();

// What follows the program name (by the C runtime's rule for it) and the
// blanks after it.
std::string_view commandLineAfterProgram(std::string_view line);

// The system's ShellExecute, behind the test hook of process.h.
intptr_t systemShellExecute(std::string_view verb, std::string_view file,
                            std::string_view parameters, std::string_view directory,
                            int showCommand);

// The system's trace channel (OutputDebugString, or ZELMAR_TRACE on POSIX).
void systemDebugOutput(const char* text);

UtcTime systemUtcNow();
bool systemRandomBytes(void* buffer, size_t length);
RandomFailure systemKeyContainerRandom(const char* container, void* buffer, size_t length);

int systemMessageBox(void* owner, std::string_view text, std::string_view caption,
                     uint32_t style);

} // namespace zplat::detail
