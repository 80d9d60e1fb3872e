// The exports of the zmasco library: host programs register a callback for the
// compiler's message lines and run one compilation per ScMain call.
#pragma once
#include <cstdint>

#include "ScMessages.h"
#include "zplat/api.h"

// On Windows the export table comes from zmasco.def (plain names only); on
// Linux these two are the library's only visible symbols.
#if defined(_WIN32)
#define ZMASCO_API
#else
#define ZMASCO_API ZK_EXPORT
#endif

extern "C" {
// Runs the compiler on argv[0..argc) (argv[0], the program name, is skipped);
// returns the exit code: 0 success, 1 usage, 2 failure, 3 no memory.
ZMASCO_API int32_t ZK_STDCALL ScMain(int32_t argc, char** argv);
// Stores the callback that receives every compiler message (null removes it)
// and returns the stored pointer. Without one, messages are dropped.
ZMASCO_API ScPrintfCallback ZK_STDCALL register_printf_callback(ScPrintfCallback callback);
}
