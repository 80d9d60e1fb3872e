// zmhost: a host program of the zmasco library, for tests. It loads the
// library by name, as the kit's users' programs do, registers a print callback
// that writes each message line to standard output, and runs one compilation
// with its own arguments:
//   zmhost [compiler options] <source file>
// Its output and exit code are meant to equal those of qsc on the same
// arguments.
#include <cstdint>
#include <cstdio>

#include "zplat/api.h"
#include "zplat/dynlib.h"

namespace {

using Callback = void(ZK_STDCALL*)(const char*);
using ScMainFn = int32_t(ZK_STDCALL*)(int32_t, char**);
using RegisterFn = Callback(ZK_STDCALL*)(Callback);

void ZK_STDCALL printLine(const char* text) {
    std::fputs(text, stdout);
}

} // namespace

int main(int argc, char** argv) {
    void* library = zplat::loadLibrary("zmasco");
    if (!library) {
        std::fprintf(stderr, "zmhost: cannot load %s\n", zplat::libraryFileName("zmasco").c_str());
        return 100;
    }
    auto scMain = reinterpret_cast<ScMainFn>(zplat::findSymbol(library, "ScMain"));
    auto registerCallback =
        reinterpret_cast<RegisterFn>(zplat::findSymbol(library, "register_printf_callback"));
    if (!scMain || !registerCallback) {
        std::fprintf(stderr, "zmhost: %s lacks ScMain or register_printf_callback\n",
                     zplat::libraryFileName("zmasco").c_str());
        return 101;
    }
    if (registerCallback(&printLine) != &printLine) {
        std::fprintf(stderr, "zmhost: register_printf_callback did not return the callback\n");
        return 102;
    }
    int32_t rc = scMain(argc, argv);
    std::fflush(stdout);
    registerCallback(nullptr);
    zplat::freeLibrary(library);
    return rc;
}
