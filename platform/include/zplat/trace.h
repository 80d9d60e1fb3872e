// The debug trace (OutputDebugString): libraries hand each finished trace line
// to debugOutput. On Windows it goes to the system debugger channel; on POSIX
// to standard error or a file when ZELMAR_TRACE says so ("stderr" or a path),
// and nowhere otherwise. Tests install a sink that receives every line instead.
#pragma once
#include <functional>

#include "zplat/api.h"

namespace zplat {

ZPLAT_API void debugOutput(const char* text);

using DebugOutputSink = std::function<void(const char* text)>;
// Replaces the output; an empty function restores the system one.
ZPLAT_API void setDebugOutputSink(DebugOutputSink sink);

} // namespace zplat
