// The 32-bit loader front of the tlx* API: it loads one generation library by
// name at run time, resolves its exports by name into a function table and
// passes every call on, wrapping the generation library's handles with the
// device type they were opened with.
#pragma once
#include <cstdint>

#include "TlxApi.h"

extern "C" {
// New-application mode: the library is loaded by the first tlxOpen, chosen by
// its device type. 1 when the loader is initialised already, else 0.
TLX_API_VISIBLE int32_t ZK_STDCALL zmtInitializeLibrary(void);
// tlxOpen with the logger named by its driver ("zcany3a": card 3) for the
// types that reach a logger through its driver; card 0 for the others.
TLX_API_VISIBLE TlxHandle ZK_STDCALL tlxOpenDrv(int32_t* status, const char* driverName,
                                                uint32_t flags, int32_t deviceType);
}

typedef int32_t(ZK_STDCALL* TlxFn_zmtInitializeLibrary)(void);
typedef TlxHandle(ZK_STDCALL* TlxFn_tlxOpenDrv)(int32_t* status, const char* driverName,
                                                uint32_t flags, int32_t deviceType);

namespace tlx::loader {

// The generation libraries and their words.
constexpr uint32_t kOlderGeneration = 0x600;
constexpr uint32_t kNewerGeneration = 0x700;

// The function table: the generation word, the module and 55 slots in the
// order of the export list, slot 29 left empty.
constexpr int kSlotCount = 55;
struct TlxFunctionTable {
    uint32_t generation = 0;
    void* module = nullptr;
    void* slots[kSlotCount] = {};
};

// What the loader gives the application: the generation library's handle and
// the device type it was opened with.
struct TlxWrapperHandle {
    TlxHandle inner;
    int32_t deviceType;
};

// Reads a driver name as "zcany%d%c%c" does: the number of fields converted
// (2 for a card number and one letter, as in zcany0a); *card when at least
// one converted. A number too large for an int converts nothing.
int parseDriverName(const char* name, int32_t* card);

} // namespace tlx::loader
