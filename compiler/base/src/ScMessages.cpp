#include "ScMessages.h"

#include <cstdio>

#include "zplat/cformat.h"

namespace {
ScMessageTarget gTarget = ScMessageTarget::Callback;
ScPrintfCallback gCallback = nullptr;
}  // namespace

void ScSetMessageTarget(ScMessageTarget target) { gTarget = target; }
ScMessageTarget ScGetMessageTarget() { return gTarget; }

ScPrintfCallback ScSetPrintfCallback(ScPrintfCallback callback) {
    gCallback = callback;
    return gCallback;
}

ScPrintfCallback ScGetPrintfCallback() { return gCallback; }

int callback_vprintf(const char* format, va_list args) {
    if (!format) return 0;
    if (gTarget == ScMessageTarget::Callback && !gCallback) return 0;
    char buffer[kMessageBufferSize];
    // The library runs inside host programs: numbers never follow their locale.
    int n = zplat::cvsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) return n;
    if (gTarget == ScMessageTarget::Stdout) {
        std::fputs(buffer, stdout);
    } else {
        gCallback(buffer);
    }
    return n;
}

int callback_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = callback_vprintf(format, args);
    va_end(args);
    return n;
}
