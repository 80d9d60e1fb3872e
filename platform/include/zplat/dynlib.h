// Loading shared libraries by name.
#pragma once
#include <string>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

// name is a library name without folder and suffix ("zmasco") or a path.
// A bare name is looked up beside the running program first, then in the
// system's search path. Returns null with the last error set on failure.
ZPLAT_API void* loadLibrary(std::string_view name);
ZPLAT_API void* findSymbol(void* library, std::string_view symbol);
ZPLAT_API bool freeLibrary(void* library);
// "zmasco" -> "libzmasco.so" on Linux, "zmasco.dll" on Windows.
ZPLAT_API std::string libraryFileName(std::string_view name);
// The folder of the running program.
ZPLAT_API std::string programDirectory();
// The folder of the program or shared library that holds the given address
// (a library finds files installed beside itself).
ZPLAT_API std::string moduleDirectory(const void* addressInModule);

}  // namespace zplat
