// The exported entry points of the zmasco library. Messages go to the host's
// registered callback (the default target of the message sink).
#include "ScCommandLine.h"
#include "zmasco.h"

extern "C" {

int32_t ZK_STDCALL ScMain(int32_t argc, char** argv) {
    try {
        ScSetMessageTarget(ScMessageTarget::Callback);
        return ScRunCommandLine(argc, argv);
    } catch (...) {
        return kExitFailed;
    }
}

ScPrintfCallback ZK_STDCALL register_printf_callback(ScPrintfCallback callback) {
    return ScSetPrintfCallback(callback);
}

#if defined(_WIN32)
// The library needs nothing at load or unload time. (BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID))
int ZK_STDCALL DllMain(void* /*instance*/, unsigned long /*reason*/, void* /*reserved*/) {
    return 1;
}
#endif
}
