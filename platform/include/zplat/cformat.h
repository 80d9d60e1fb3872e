// printf-style formatting that always uses the "C" locale: a full stop as the
// decimal point and no digit grouping, whatever locale the host process set.
// The libraries run inside host programs, so their output must not follow the
// host's locale. Semantics are those of C99 vsnprintf on every platform: the
// result is the length of the whole text (not counting the terminator), the
// buffer always ends in a terminator when size > 0, and longer text is cut.
// Portable code uses the C99 conversions and length modifiers only (no
// positional arguments, no "I64").
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

#include "zplat/api.h"

#if defined(__GNUC__)
#define ZPLAT_PRINTF_FORMAT(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#else
#define ZPLAT_PRINTF_FORMAT(fmt, first)
#endif

namespace zplat {

ZPLAT_API int cvsnprintf(char* buffer, size_t size, const char* format, va_list args);
ZPLAT_API int csnprintf(char* buffer, size_t size, const char* format, ...)
    ZPLAT_PRINTF_FORMAT(3, 4);
// The whole text, however long.
ZPLAT_API std::string cvformat(const char* format, va_list args);
ZPLAT_API std::string cformat(const char* format, ...) ZPLAT_PRINTF_FORMAT(1, 2);

} // namespace zplat
