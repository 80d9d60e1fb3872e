// The exported functions of j1587bus and its load-time entry point. One
// library object per process holds the tables; no exception leaves the library.
#include "j1587bus.h"

#include "Library.h"
#include "OstrelChannels.h"
#include "Trace.h"

namespace {

j1587::OstrelChannels gChannels;
j1587::SystemClock gClock;
j1587::Library* gLibrary = nullptr;

// Runs an API call on the library object; a library that failed to load, or
// an exception inside, counts as a failure of the channel library.
template <class F> int guarded(F&& call) {
    if (!gLibrary)
        return j1587::kErrChannelLibrary;
    try {
        return call(*gLibrary);
    } catch (...) {
        return j1587::kErrChannelLibrary;
    }
}

void attach() {
    try {
        gLibrary = new j1587::Library(gChannels, gClock);
        j1587::trace("J1587BUS Process Attach\n");
    } catch (...) {
        gLibrary = nullptr;
    }
}

void detach(bool processEnding) {
    // When the process ends the object is left to the system.
    if (!processEnding)
        delete gLibrary;
    gLibrary = nullptr;
}

} // namespace

#if defined(_WIN32)
// BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID); the entry point always succeeds.
extern "C" int ZK_STDCALL DllMain(void* module, unsigned long reason, void* reserved) {
    (void)module;
    if (reason == 1) // DLL_PROCESS_ATTACH
        attach();
    else if (reason == 0) // DLL_PROCESS_DETACH; reserved is set when the process ends
        detach(reserved != nullptr);
    return 1;
}
#else
// The shared object's constructor and destructor stand in for the entry point.
__attribute__((constructor)) static void j1587busLoad() {
    attach();
}
__attribute__((destructor)) static void j1587busUnload() {
    detach(false);
}
#endif

extern "C" {

void ZK_STDCALL j1587InitializeLibrary(void) {
    guarded([](j1587::Library& l) {
        l.j1587InitializeLibrary();
        return 0;
    });
}

int ZK_STDCALL j1587OpenChannel(int canChannel, int flags) {
    return guarded([&](j1587::Library& l) { return l.j1587OpenChannel(canChannel, flags); });
}

int ZK_STDCALL j1587Close(int handle) {
    return guarded([&](j1587::Library& l) { return l.j1587Close(handle); });
}

int ZK_STDCALL j1587GetFirmwareVersion(int handle, uint8_t* boot0, uint8_t* boot1, uint8_t* boot2,
                                       uint8_t* app0, uint8_t* app1, uint8_t* app2) {
    return guarded([&](j1587::Library& l) {
        return l.j1587GetFirmwareVersion(handle, boot0, boot1, boot2, app0, app1, app2);
    });
}

int ZK_STDCALL j1587SetBitrate(int handle, uint32_t bitRate) {
    return guarded([&](j1587::Library& l) { return l.j1587SetBitrate(handle, bitRate); });
}

int ZK_STDCALL j1587BusOn(int handle) {
    return guarded([&](j1587::Library& l) { return l.j1587BusOn(handle); });
}

int ZK_STDCALL j1587BusOff(int handle) {
    return guarded([&](j1587::Library& l) { return l.j1587BusOff(handle); });
}

int ZK_STDCALL j1587ReadTimer(int handle) {
    return guarded([&](j1587::Library& l) { return l.j1587ReadTimer(handle); });
}

int ZK_STDCALL j1587WriteMessageWait(int handle, uint8_t* data, uint32_t length, uint32_t priority,
                                     uint32_t timeout) {
    return guarded([&](j1587::Library& l) {
        return l.j1587WriteMessageWait(handle, data, length, priority, timeout);
    });
}

int ZK_STDCALL j1587ReadMessageWait(int handle, uint8_t* data, int* length, uint8_t* info,
                                    uint32_t timeout) {
    return guarded([&](j1587::Library& l) {
        return l.j1587ReadMessageWait(handle, data, length, info, timeout);
    });
}

int ZK_STDCALL j1587WriteSync(int handle, uint8_t* info, uint32_t timeout) {
    return guarded([&](j1587::Library& l) { return l.j1587WriteSync(handle, info, timeout); });
}

int ZK_STDCALL j1587Configure(int handle, uint32_t flags) {
    return guarded([&](j1587::Library& l) { return l.j1587Configure(handle, flags); });
}

int ZK_STDCALL j1587GetCanHandle(int handle, int* canHandle) {
    return guarded([&](j1587::Library& l) { return l.j1587GetCanHandle(handle, canHandle); });
}
}
