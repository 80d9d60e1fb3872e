#include <cstdarg>
#include <string>

#include "zplat/cformat.h"

namespace zplat {

int csnprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = cvsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

std::string cvformat(const char* format, va_list args) {
    char small[512];
    va_list again;
    va_copy(again, args);
    int n = cvsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        out.resize(static_cast<size_t>(n) + 1);
        cvsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

std::string cformat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = cvformat(format, args);
    va_end(args);
    return out;
}

} // namespace zplat
