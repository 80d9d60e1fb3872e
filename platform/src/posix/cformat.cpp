#include "zplat/cformat.h"

#include <locale.h>

#include <cstdio>

namespace zplat {

namespace {
// Made once and kept for the life of the process; threads switch to it only
// for the length of one call.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}
} // namespace

int cvsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    locale_t c = cLocale();
    locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
    int n = std::vsnprintf(buffer, size, format, args);
    if (c)
        uselocale(previous);
    return n;
}

} // namespace zplat
