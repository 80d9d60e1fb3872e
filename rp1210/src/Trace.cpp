#include "Trace.h"

#include <cstdarg>
#include <cstring>

#include "zplat/trace.h"

namespace rp {

void rpTrace(const char* format, ...) {
    char line[kTraceLineSize];
    va_list args;
    va_start(args, format);
    zplat::cvsnprintf(line, sizeof line, format, args);
    va_end(args);
    zplat::debugOutput(line);
}

void rpTraceText(std::string_view text) {
    char line[kTraceLineSize];
    size_t n = text.size() < sizeof line - 1 ? text.size() : sizeof line - 1;
    std::memcpy(line, text.data(), n);
    line[n] = '\0';
    zplat::debugOutput(line);
}

} // namespace rp
