// The compiler's message sink. Every stage prints its messages through
// callback_printf: the console program writes them to standard output, the
// library hands them to the host's registered callback (or drops them).
#pragma once
#include <cstdarg>

#include "zplat/api.h"

typedef void(ZK_STDCALL* ScPrintfCallback)(const char* text);

enum class ScMessageTarget { Callback, Stdout };

// Messages are formatted into 2000 characters; longer text is cut.
constexpr int kMessageBufferSize = 2000;

int callback_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int callback_vprintf(const char* format, va_list args);

// Where callback_printf sends its text; the library default is Callback.
void ScSetMessageTarget(ScMessageTarget target);
ScMessageTarget ScGetMessageTarget();

// Stores the callback (null removes it) and returns the stored pointer.
ScPrintfCallback ScSetPrintfCallback(ScPrintfCallback callback);
ScPrintfCallback ScGetPrintfCallback();
