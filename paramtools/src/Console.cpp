#include "paramtools/Console.h"

#include <cstdarg>
#include <cstdio>

#include "zplat/clock.h"

namespace paramtools {

ToolStreams::~ToolStreams() = default;

void ProcessStreams::out(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void ProcessStreams::err(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void ProcessStreams::sleep(uint32_t milliseconds) {
    zplat::sleepMilliseconds(milliseconds);
}

void Console::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    streams_.out(zplat::cvformat(format, args));
    va_end(args);
}

void Console::debug(const char* format, ...) {
    if (!debugOn)
        return;
    va_list args;
    va_start(args, format);
    streams_.out(zplat::cvformat(format, args));
    va_end(args);
}

void Console::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    streams_.err(zplat::cvformat(format, args));
    va_end(args);
}

void Console::hexBytes(const uint8_t* bytes, size_t count, bool lowerCase) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += zplat::cformat(lowerCase ? "%02x " : "%02X ", bytes[i]);
    streams_.out(text);
}

} // namespace paramtools
