#include "Trace.h"

#include <cstdarg>
#include <cstring>

#include "zplat/trace.h"

namespace j1587 {

void trace(const char* format, ...) {
    static const char kPrefix[] = "J1587BUS: ";
    char line[1024];
    std::memcpy(line, kPrefix, sizeof kPrefix);
    va_list args;
    va_start(args, format);
    zplat::cvsnprintf(line + sizeof kPrefix - 1, sizeof line - (sizeof kPrefix - 1), format, args);
    va_end(args);
    zplat::debugOutput(line);
}

} // namespace j1587
