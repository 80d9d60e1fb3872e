#include "ScTrace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "zplat/cformat.h"

void ScTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = zplat::cvformat(format, args);
    va_end(args);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}
