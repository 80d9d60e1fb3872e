// The exports of ncdglue and its load-time entry point. One port layer, one
// ncd* front and one dv* front per process; no exception leaves the library.
#include "ncdglue.h"

#include <new>

#include "dv/DvFront.h"
#include "ncd/NcdFront.h"
#include "ncd/NcdTexts.h"
#include "vcan/VcanLayer.h"
#include "zplat/sync.h"

namespace {

int gAnchor; // an address inside this library

struct Library {
    vcan::VcanLayer layer;
    ncd::NcdFront ncd{layer, {true, "ncdglue", &gAnchor}};
    dv::DvFront dv{layer};
};

Library& lib() {
    static Library* library = new Library; // lives as long as the process
    return *library;
}

// The event "ncdShare" of the load-time entry point. zplat has events of one
// process only; nothing in the system signals or waits for this one.
zplat::Event* gShare = nullptr;

// Serialises the entry point's work across the processes that load the
// library at the same time.
template <class Work> bool underEntryMutex(Work work) {
    zplat::NamedMutex mutex;
    bool existed = false;
    if (!mutex.create("CANdrv_DLL_Entry", false, &existed))
        return false;
    zplat::WaitResult r = mutex.lock(zplat::kInfinite);
    if (r != zplat::WaitResult::Signaled && r != zplat::WaitResult::Abandoned) {
        mutex.close();
        return false;
    }
    if (existed)
        ncd::ncdTrace("CANdrv_DLL_Entry: another load or unload ran at the same time\n");
    bool ok = work();
    mutex.unlock();
    mutex.close();
    return ok;
}

bool processAttach() {
    try {
        return underEntryMutex([] {
            lib();
            auto* share = new zplat::Event;
            if (!share->create(false, false)) {
                delete share;
                return false;
            }
            gShare = share;
            return true;
        });
    } catch (...) {
        return false;
    }
}

void processDetach() {
    try {
        underEntryMutex([] {
            delete gShare;
            gShare = nullptr;
            return true;
        });
    } catch (...) {
    }
}

template <class F> uint16_t guarded(F&& call) {
    try {
        return call();
    } catch (...) {
        return ncd::VERROR;
    }
}

template <class F> int guardedInt(F&& call, int onException = 0) {
    try {
        return call();
    } catch (...) {
        return onException;
    }
}

} // namespace

#if defined(_WIN32)
// BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
extern "C" int ZK_STDCALL DllMain(void*, unsigned long reason, void*) {
    switch (reason) {
    case 1: // DLL_PROCESS_ATTACH
        return processAttach() ? 1 : 0;
    case 0: // DLL_PROCESS_DETACH
        processDetach();
        return 1;
    case 2: // DLL_THREAD_ATTACH: refused, which the system ignores
        return 0;
    default:
        return 1;
    }
}
#else
// The shared object's constructor and destructor stand in for the entry point.
__attribute__((constructor)) static void ncdglueLoad() {
    processAttach();
}
__attribute__((destructor)) static void ncdglueUnload() {
    processDetach();
}
#endif

extern "C" {

uint16_t ZK_STDCALL ncdOpenDriver() {
    return guarded([] { return lib().ncd.ncdOpenDriver(); });
}
uint16_t ZK_STDCALL ncdCloseDriver() {
    return guarded([] { return lib().ncd.ncdCloseDriver(); });
}
uint16_t ZK_STDCALL ncdGetDriverConfig(int* count, NcdDriverConfig* config) {
    return guarded([&] { return lib().ncd.ncdGetDriverConfig(count, config); });
}
uint16_t ZK_STDCALL ncdSetApplConfig(char* appName, int appChannel, uint32_t hwType,
                                     uint32_t hwIndex, uint32_t hwChannel) {
    return guarded([&] {
        return lib().ncd.ncdSetApplConfig(appName, appChannel, hwType, hwIndex, hwChannel);
    });
}
uint16_t ZK_STDCALL ncdGetApplConfig(char* appName, int appChannel, uint32_t* hwType,
                                     uint32_t* hwIndex, uint32_t* hwChannel) {
    return guarded([&] {
        return lib().ncd.ncdGetApplConfig(appName, appChannel, hwType, hwIndex, hwChannel);
    });
}
int ZK_STDCALL ncdGetChannelIndex(int hwType, int hwIndex, int hwChannel) {
    return guardedInt([&] { return lib().ncd.ncdGetChannelIndex(hwType, hwIndex, hwChannel); }, -1);
}
uint32_t ZK_STDCALL ncdGetChannelMask(int hwType, int hwIndex, int hwChannel) {
    try {
        return lib().ncd.ncdGetChannelMask(hwType, hwIndex, hwChannel);
    } catch (...) {
        return 0;
    }
}
uint16_t ZK_STDCALL ncdGetChannelStatus(int channelIndex, NcdChannelStatus* status) {
    return guarded([&] { return lib().ncd.ncdGetChannelStatus(channelIndex, status); });
}
uint16_t ZK_STDCALL ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion,
                                         uint32_t* hwVersion, uint32_t* serialNumber) {
    return guarded([&] {
        return lib().ncd.ncdGetChannelVersion(channelIndex, firmwareVersion, hwVersion,
                                              serialNumber);
    });
}
uint16_t ZK_STDCALL ncdSetDebugLevel(int level) {
    return guarded([&] { return lib().ncd.ncdSetDebugLevel(level); });
}
const char* ZK_STDCALL ncdGetErrorString(uint32_t status) {
    return ncd::ncdGetErrorStringText(status);
}
const char* ZK_STDCALL ncdGetEventString(NcdEvent* event) {
    return ncd::ncdGetEventStringText(event);
}
int ZK_STDCALL CANDRVGetModuleParameters(char* fileName, int fileNameSize, char* dateText,
                                         int dateTextSize, int callerVersion) {
    return guardedInt([&] {
        return lib().ncd.CANDRVGetModuleParameters(fileName, fileNameSize, dateText, dateTextSize,
                                                   callerVersion);
    });
}

uint16_t ZK_STDCALL ncdOpenPort(int* portHandle, char* appName, uint32_t accessMask,
                                uint32_t initMask, uint32_t* permissionMask, int rxQueueSize) {
    return guarded([&] {
        return lib().ncd.ncdOpenPort(portHandle, appName, accessMask, initMask, permissionMask,
                                     rxQueueSize);
    });
}
uint16_t ZK_STDCALL ncdClosePort(int port) {
    return guarded([&] { return lib().ncd.ncdClosePort(port); });
}
uint16_t ZK_STDCALL ncdGetState(int port) {
    return guarded([&] { return lib().ncd.ncdGetState(port); });
}
uint16_t ZK_STDCALL ncdGetPortInfo(int port, NcdPortInfo* info) {
    return guarded([&] { return lib().ncd.ncdGetPortInfo(port, info); });
}
uint16_t ZK_STDCALL ncdSetNotification(int port, void** event, int queueLevel) {
    return guarded([&] {
        uintptr_t handle = event ? reinterpret_cast<uintptr_t>(*event) : 0;
        return lib().ncd.ncdSetNotification(port, event ? &handle : nullptr, queueLevel);
    });
}
uint16_t ZK_STDCALL ncdSetReceiveMode(int port, uint8_t a, uint8_t b) {
    return guarded([&] { return lib().ncd.ncdSetReceiveMode(port, a, b); });
}
uint16_t ZK_STDCALL ncdSetTimerRate(int port, uint32_t rate) {
    return guarded([&] { return lib().ncd.ncdSetTimerRate(port, rate); });
}
uint16_t ZK_STDCALL ncdResetClock(int port) {
    return guarded([&] { return lib().ncd.ncdResetClock(port); });
}
uint16_t ZK_STDCALL ncdSetChannelMode(int port, uint32_t mask, uint32_t a, uint32_t b) {
    return guarded([&] { return lib().ncd.ncdSetChannelMode(port, mask, a, b); });
}
uint16_t ZK_STDCALL ncdSetChannelOutput(int port, uint32_t mask, int mode) {
    return guarded([&] { return lib().ncd.ncdSetChannelOutput(port, mask, mode); });
}
uint16_t ZK_STDCALL ncdSetChannelTransceiver(int port, uint32_t mask, uint32_t type,
                                             uint32_t lineMode, uint32_t resNet) {
    return guarded(
        [&] { return lib().ncd.ncdSetChannelTransceiver(port, mask, type, lineMode, resNet); });
}
uint16_t ZK_STDCALL ncdSetChannelParams(int port, uint32_t mask, NcdChipParams* params) {
    return guarded([&] { return lib().ncd.ncdSetChannelParams(port, mask, params); });
}
uint16_t ZK_STDCALL ncdSetChannelParamsC200(int port, uint32_t mask, uint8_t btr0, uint8_t btr1) {
    return guarded([&] { return lib().ncd.ncdSetChannelParamsC200(port, mask, btr0, btr1); });
}
uint16_t ZK_STDCALL ncdSetChannelBitrate(int port, uint32_t mask, uint32_t bitRate) {
    return guarded([&] { return lib().ncd.ncdSetChannelBitrate(port, mask, bitRate); });
}
uint16_t ZK_STDCALL ncdSetChannelAcceptance(int port, uint32_t mask, NcdAcceptance* filter) {
    return guarded([&] { return lib().ncd.ncdSetChannelAcceptance(port, mask, filter); });
}
uint16_t ZK_STDCALL ncdAddAcceptanceRange(int port, uint32_t mask, uint32_t first, uint32_t last) {
    return guarded([&] { return lib().ncd.ncdAddAcceptanceRange(port, mask, first, last); });
}
uint16_t ZK_STDCALL ncdRemoveAcceptanceRange(int port, uint32_t mask, uint32_t first,
                                             uint32_t last) {
    return guarded([&] { return lib().ncd.ncdRemoveAcceptanceRange(port, mask, first, last); });
}
uint16_t ZK_STDCALL ncdResetAcceptance(int port, uint32_t mask, uint32_t which) {
    return guarded([&] { return lib().ncd.ncdResetAcceptance(port, mask, which); });
}
uint16_t ZK_STDCALL ncdActivateChannel(int port, uint32_t mask) {
    return guarded([&] { return lib().ncd.ncdActivateChannel(port, mask); });
}
uint16_t ZK_STDCALL ncdDeactivateChannel(int port, uint32_t mask) {
    return guarded([&] { return lib().ncd.ncdDeactivateChannel(port, mask); });
}
uint16_t ZK_STDCALL ncdRequestStatistic(int port, uint32_t mask) {
    return guarded([&] { return lib().ncd.ncdRequestStatistic(port, mask); });
}
uint16_t ZK_STDCALL ncdRequestChipState(int port, uint32_t mask) {
    return guarded([&] { return lib().ncd.ncdRequestChipState(port, mask); });
}
uint16_t ZK_STDCALL ncdFlushTransmitQueue(int port, uint32_t mask) {
    return guarded([&] { return lib().ncd.ncdFlushTransmitQueue(port, mask); });
}
uint16_t ZK_STDCALL ncdFlushReceiveQueue(int port) {
    return guarded([&] { return lib().ncd.ncdFlushReceiveQueue(port); });
}
uint16_t ZK_STDCALL ncdGetReceiveQueueLevel(int port, int* level) {
    return guarded([&] { return lib().ncd.ncdGetReceiveQueueLevel(port, level); });
}
uint16_t ZK_STDCALL ncdTransmit(int port, uint32_t mask, NcdEvent* event) {
    return guarded([&] { return lib().ncd.ncdTransmit(port, mask, event); });
}
uint16_t ZK_STDCALL ncdReceive1(int port, NcdEvent** event) {
    return guarded([&] { return lib().ncd.ncdReceive1(port, event); });
}
uint16_t ZK_STDCALL ncdReceive(int port, int mode, void* waitHandle, int* count, NcdEvent* events) {
    return guarded([&] {
        return lib().ncd.ncdReceive(port, mode, reinterpret_cast<uintptr_t>(waitHandle), count,
                                    events);
    });
}

int ZK_STDCALL dvDriverType() {
    return guardedInt([] { return lib().dv.dvDriverType(); }, -1);
}
int ZK_STDCALL dvDownload(void* unused) {
    return guardedInt([&] { return lib().dv.dvDownload(unused); });
}
int ZK_STDCALL dvBoardInit(void* board) {
    return guardedInt([&] { return lib().dv.dvBoardInit(board); });
}
int ZK_STDCALL dvGetVersion(void* version) {
    return guardedInt([&] { return lib().dv.dvGetVersion(version); });
}
int ZK_STDCALL dvMeasureInit(void* first, void* second, void* version) {
    return guardedInt([&] { return lib().dv.dvMeasureInit(first, second, version); });
}
int ZK_STDCALL dvMeasureStart() {
    return guardedInt([] { return lib().dv.dvMeasureStart(); });
}
int ZK_STDCALL dvMeasureStop() {
    return guardedInt([] { return lib().dv.dvMeasureStop(); });
}
int ZK_STDCALL dvPutCommand(void* command) {
    return guardedInt([&] { return lib().dv.dvPutCommand(command); });
}
int ZK_STDCALL dvGetEvent(void* event) {
    return guardedInt([&] { return lib().dv.dvGetEvent(event); });
}
int ZK_STDCALL dvGetBufferState() {
    return guardedInt([] { return lib().dv.dvGetBufferState(); });
}
int ZK_STDCALL dvBoardStatus() {
    return guardedInt([] { return lib().dv.dvBoardStatus(); });
}
void ZK_STDCALL dvClearFifo() {
    try {
        lib().dv.dvClearFifo();
    } catch (...) {
    }
}
int ZK_STDCALL dvError() {
    return lib().dv.dvError();
}
int ZK_STDCALL dvErrorChip() {
    return lib().dv.dvErrorChip();
}
int ZK_STDCALL dvSetTimeHandler(void* handler) {
    return lib().dv.dvSetTimeHandler(handler);
}
int ZK_STDCALL dvSetMsTimerHandler(void* handler) {
    return lib().dv.dvSetMsTimerHandler(handler);
}
int ZK_STDCALL dvPassEventHandle(void* event) {
    return guardedInt(
        [&] { return lib().dv.dvPassEventHandle(reinterpret_cast<uintptr_t>(event)); });
}
int ZK_STDCALL dvShutDown() {
    return guardedInt([] { return lib().dv.dvShutDown(); });
}
int ZK_STDCALL dvextGetVersion(void* version) {
    return guardedInt([&] { return lib().dv.dvextGetVersion(version); });
}
int ZK_STDCALL dvextMeasureInit(void* records, int nchan, void* version) {
    return guardedInt([&] { return lib().dv.dvextMeasureInit(records, nchan, version); });
}
int ZK_STDCALL dvextPutCommand(void* command) {
    return guardedInt([&] { return lib().dv.dvextPutCommand(command); });
}
int ZK_STDCALL dvextGetEvent(void* event) {
    return guardedInt([&] { return lib().dv.dvextGetEvent(event); });
}

} // extern "C"
