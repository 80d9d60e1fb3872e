// The exported functions of zm121032 and its load-time entry point. One
// library object per process holds the state; no exception leaves the library.
#include <new>

#include "Library.h"
#include "OstrelChannels.h"
#include "zm121032.h"
#include "zplat/dynlib.h"
#include "zplat/paths.h"

namespace {

rp::OstrelChannels gChannels;
rp::Library* gLibrary = nullptr;
void* gSelf = nullptr; // this library, loaded once more while connections are open

void holdSelf() {
    gSelf = zplat::loadLibrary(
        zplat::joinPath(zplat::moduleDirectory(&gChannels), zplat::libraryFileName("zm121032")));
}

void releaseSelf() {
    if (gSelf)
        zplat::freeLibrary(gSelf);
    gSelf = nullptr;
}

// Runs an API call; an exception inside counts as an allocation failure.
template <class F> int16_t guarded(F&& call, int16_t onException = 133) {
    try {
        return call();
    } catch (...) {
        return onException;
    }
}

bool attach(void* module, unsigned long reason, void* reserved) {
    try {
        gLibrary = new rp::Library(gChannels);
        gLibrary->setModuleHold(holdSelf, releaseSelf);
        gLibrary->entryPoint(module, reason, reserved);
        if (gLibrary->processAttach())
            return true;
    } catch (...) {
    }
    delete gLibrary;
    gLibrary = nullptr;
    return false;
}

void detach(void* module, unsigned long reason, void* reserved, bool processEnding) {
    if (!gLibrary)
        return;
    try {
        gLibrary->entryPoint(module, reason, reserved);
        gLibrary->processDetach(processEnding);
    } catch (...) {
    }
    // When the process ends, its threads are gone without their records being
    // cleaned up: the object is left to the system.
    if (!processEnding)
        delete gLibrary;
    gLibrary = nullptr;
}

} // namespace

#if defined(_WIN32)
// BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
extern "C" int ZK_STDCALL DllMain(void* module, unsigned long reason, void* reserved) {
    switch (reason) {
    case 1: // DLL_PROCESS_ATTACH
        return attach(module, reason, reserved) ? 1 : 0;
    case 0: // DLL_PROCESS_DETACH; reserved is set when the process ends
        detach(module, reason, reserved, reserved != nullptr);
        return 1;
    default: // thread attach and detach
        if (gLibrary) {
            try {
                gLibrary->entryPoint(module, reason, reserved);
            } catch (...) {
            }
        }
        return 1;
    }
}
#else
// The shared object's constructor and destructor stand in for the entry point.
// A refused load cannot fail dlopen here: the library then answers 128.
__attribute__((constructor)) static void zm121032Load() {
    attach(nullptr, 1, nullptr);
}
__attribute__((destructor)) static void zm121032Unload() {
    detach(nullptr, 0, nullptr, false);
}
#endif

extern "C" {

int16_t ZK_STDCALL RP1210_ClientConnect(void* window, int16_t device, const char* protocol,
                                        int32_t txBufferSize, int32_t rxBufferSize,
                                        int16_t appPacketizing) {
    if (!gLibrary)
        return 128;
    return guarded([&] {
        return gLibrary->RP1210_ClientConnect(window, device, protocol, txBufferSize, rxBufferSize,
                                              appPacketizing);
    });
}

int16_t ZK_STDCALL RP1210_ClientDisconnect(int16_t client) {
    if (!gLibrary)
        return 128;
    return guarded([&] { return gLibrary->RP1210_ClientDisconnect(client); }, 132);
}

int16_t ZK_STDCALL RP1210_SendMessage(int16_t client, char* message, int16_t length,
                                      int16_t notifyOnTransmit, int16_t blockOnSend) {
    if (!gLibrary)
        return notifyOnTransmit && blockOnSend ? 155 : 128;
    return guarded([&] {
        return gLibrary->RP1210_SendMessage(client, message, length, notifyOnTransmit, blockOnSend);
    });
}

int16_t ZK_STDCALL RP1210_ReadMessage(int16_t client, char* buffer, int16_t size,
                                      int16_t blockOnRead) {
    if (!gLibrary)
        return -128;
    return guarded([&] { return gLibrary->RP1210_ReadMessage(client, buffer, size, blockOnRead); },
                   -133);
}

int16_t ZK_STDCALL RP1210_SendCommand(int16_t command, int16_t client, char* arguments,
                                      int16_t length) {
    if (!gLibrary)
        return 128;
    return guarded(
        [&] { return gLibrary->RP1210_SendCommand(command, client, arguments, length); });
}

void ZK_STDCALL RP1210_ReadVersion(char* dllMajor, char* dllMinor, char* apiMajor, char* apiMinor) {
    try {
        rp::Library::RP1210_ReadVersion(dllMajor, dllMinor, apiMajor, apiMinor);
    } catch (...) {
    }
}

int16_t ZK_STDCALL RP1210_ReadDetailedVersion(int16_t client, char* apiVersion, char* dllVersion,
                                              char* firmwareVersion) {
    if (!gLibrary)
        return 128;
    return guarded([&] {
        return gLibrary->RP1210_ReadDetailedVersion(client, apiVersion, dllVersion,
                                                    firmwareVersion);
    });
}

int16_t ZK_STDCALL RP1210_GetHardwareStatus(int16_t client, char* buffer, int16_t size,
                                            int16_t blockOnRequest) {
    if (!gLibrary)
        return 128;
    return guarded(
        [&] { return gLibrary->RP1210_GetHardwareStatus(client, buffer, size, blockOnRequest); });
}

int16_t ZK_STDCALL RP1210_GetErrorMsg(int16_t code, char* text) {
    return guarded([&] { return rp::Library::RP1210_GetErrorMsg(code, text); }, 154);
}

int16_t ZK_STDCALL RP1210_GetLastErrorMsg(int16_t code, int32_t* subError, char* text,
                                          int16_t client) {
    if (!gLibrary)
        return 128;
    return guarded([&] { return gLibrary->RP1210_GetLastErrorMsg(code, subError, text, client); });
}
}
