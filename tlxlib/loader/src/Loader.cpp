// The loader's state, loading and unloading a generation library, and the
// exports with rules of their own: the two initialise functions, open, open by
// driver name and close.
#include <charconv>
#include <cstring>
#include <new>

#include "LoaderInternal.h"
#include "zplat/dynlib.h"
#include "zplat/paths.h"

namespace tlx::loader {

namespace {

// The name of each export in the list.
const char* const kListNames[] = {
#define TLX_FN(name, argBytes, result, parameters, arguments) #name,
#include "TlxApi.def.h"
#undef TLX_FN
};

// Slot k holds list entry k, and k - 1 from slot 30 on; the last list entry,
// tlxDiskReadMultipleSectors, has no slot.
const char* slotName(int slot) {
    if (slot == kEmptySlot)
        return nullptr;
    return kListNames[slot < kEmptySlot ? slot : slot - 1];
}

static_assert(slotOf(kList_tlxLogGetEndTime) == 28 && slotOf(kList_tlxLogReadEventEx) == 30);
static_assert(slotOf(kList_tlxGetDbaseFile) == 45 && slotOf(kList_tlxLogGetEan) == 54);
static_assert(kList_tlxDiskReadMultipleSectors == kListCount - 1 && kListCount == 55);

void* resolveTlxProc(void* module, const char* name) {
    void* p = os_get_proc_address(module, name);
    dbg_printf("%s -> %p\n", name, p);
    if (!p)
        state().loadFailed = true;
    return p;
}

void* loadGenerationLibrary(const char* name) {
#if defined(_WIN32)
    // The plain file name: the system's search order applies.
    return os_load_library(name);
#else
    // The generation libraries lie beside the loader.
    static const int anchor = 0;
    std::string path =
        zplat::joinPath(zplat::moduleDirectory(&anchor), zplat::libraryFileName(name));
    return os_load_library(path.c_str());
#endif
}

void unloadTlxLib(TlxFunctionTable* table) {
    if (!table)
        return;
    os_free_library(table->module);
    std::memset(static_cast<void*>(table), 0, sizeof *table);
    delete table;
}

// Loads a generation library and resolves its names; false (and the loader
// uninitialised) when the library or one of its names is missing.
bool loadTlxLib(uint32_t generation) {
    LoaderState& s = state();
    s.loadFailed = false;
    auto* table = new TlxFunctionTable;
    table->generation = generation;
    const char* name = generation == kOlderGeneration ? s.olderName : s.newerName;
    dbg_printf("loadTlxLib: loading %s\n", name);
    table->module = loadGenerationLibrary(name);
    if (!table->module)
        s.loadFailed = true;
    auto resolve = [&](int slot) {
        table->slots[slot] = resolveTlxProc(table->module, slotName(slot));
    };
    for (int slot = 45; slot <= 52; ++slot)
        resolve(slot);
    for (int slot = 0; slot <= 28; ++slot)
        resolve(slot);
    for (int slot = 30; slot <= 44; ++slot)
        resolve(slot);
    resolve(53);
    resolve(54);
    if (s.loadFailed) {
        unloadTlxLib(table);
        s.table = nullptr;
        s.initialised = s.oldApplication = s.newApplication = false;
        return false;
    }
    s.table = table;
    return true;
}

void unloadCurrent() {
    LoaderState& s = state();
    unloadTlxLib(s.table);
    s.table = nullptr;
}

int32_t callInitialize() {
    return slot<TlxFn_tlxInitializeLibrary>(kList_tlxInitializeLibrary)();
}

TlxHandle openInner(int32_t* status, int32_t index, uint32_t flags, int32_t type) {
    return slot<TlxFn_tlxOpen>(kList_tlxOpen)(status, index, flags, type);
}

TlxHandle openLogger(int32_t* status, int32_t index, uint32_t flags, int32_t type) {
    LoaderState& s = state();
    *status = TlxStatusERR_GENERIC;
    if (!s.initialised)
        return nullptr;
    TlxHandle inner = nullptr;
    if (s.oldApplication) {
        dbg_printf("tlxOpen: called by old app\n");
        if (s.table)
            inner = openInner(status, index, flags, type);
    } else if (s.table) {
        inner = openInner(status, index, flags, type);
    } else {
        uint32_t generation;
        if (type == tlx_VEXA || type == tlx_VDISK) {
            dbg_printf("tlxOpen: tlx_VEXA/tlx_VDISK\n");
            generation = kOlderGeneration;
        } else if (type == tlx_TLX5 || type == tlx_DISK5) {
            dbg_printf("tlxOpen: tlx_TLX5/tlx_DISK5\n");
            generation = kNewerGeneration;
        } else {
            *status = TlxStatusERR_PARAM;
            return nullptr;
        }
        if (!loadTlxLib(generation))
            return nullptr;
        callInitialize();
        dbg_printf(generation == kOlderGeneration ? "tlxOpen: DLL 0600\n" : "tlxOpen: DLL 0700\n");
        inner = openInner(status, index, flags, type);
        if (*status != 0) {
            dbg_printf("tlxOpen: open failed (%d), unloading the library\n", *status);
            unloadCurrent();
            inner = nullptr;
        }
    }
    if (!inner)
        return nullptr;
    auto* wrapper = new (std::nothrow) TlxWrapperHandle{inner, type};
    if (!wrapper) {
        // No handle to give: the generation's context is not kept either.
        slot<TlxFn_tlxClose>(kList_tlxClose)(inner);
        *status = TlxStatusERR_NO_MEMORY;
    }
    return wrapper;
}

} // namespace

LoaderState& state() {
    static LoaderState s;
    return s;
}

int parseDriverName(const char* name, int32_t* card) {
    if (!name || std::strncmp(name, "zcany", 5) != 0)
        return 0;
    const char* p = name + 5;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    int64_t value = 0;
    auto [next, error] = std::from_chars(p, p + std::strlen(p), value);
    if (error != std::errc() || value > (negative ? 2147483648LL : 2147483647LL))
        return 0;
    *card = static_cast<int32_t>(negative ? -value : value);
    if (*next == '\0')
        return 1;
    return next[1] == '\0' ? 2 : 3;
}

} // namespace tlx::loader

using namespace tlx;
using namespace tlx::loader;

extern "C" {

int32_t ZK_STDCALL tlxInitializeLibrary(void) {
    return guarded([] {
        LoaderState& s = state();
        if (s.initialised)
            return 1;
        if (!loadTlxLib(kOlderGeneration) && !loadTlxLib(kNewerGeneration))
            return 0;
        int32_t result = callInitialize();
        s.initialised = s.oldApplication = true;
        s.newApplication = false;
        return result;
    });
}

int32_t ZK_STDCALL zmtInitializeLibrary(void) {
    LoaderState& s = state();
    if (s.initialised)
        return 1;
    s.initialised = s.newApplication = true;
    s.oldApplication = false;
    return 0;
}

TlxHandle ZK_STDCALL tlxOpen(int32_t* status, int32_t deviceIndex, uint32_t flags,
                             int32_t deviceType) {
    // The generation library's status decides whether it stays loaded, so one
    // is kept also for a caller that passes none.
    int32_t local = 0;
    int32_t* out = status ? status : &local;
    try {
        return openLogger(out, deviceIndex, flags, deviceType);
    } catch (...) {
        *out = TlxStatusERR_NO_MEMORY;
        return nullptr;
    }
}

TlxHandle ZK_STDCALL tlxOpenDrv(int32_t* status, const char* driverName, uint32_t flags,
                                int32_t deviceType) {
    if (deviceType == tlx_VEXA || deviceType == tlx_TLX5) {
        int32_t card = 0;
        if (parseDriverName(driverName, &card) != 2) {
            if (status)
                *status = TlxStatusERR_PARAM;
            dbg_printf(deviceType == tlx_VEXA
                           ? "tlxOpenDrv ERROR: driver name didn't match tlx_VEXA\n"
                           : "tlxOpenDrv ERROR: driver name didn't match tlx_TLX5\n");
            return nullptr;
        }
        dbg_printf("tlxOpenDrv: drvName = %s -> ", driverName);
        if (!state().initialised)
            return nullptr;
        if (status)
            *status = 0;
        dbg_printf("tlxOpenDrv: tlxnumber = %d\n", card);
        return tlxOpen(status, card, flags, deviceType);
    }
    dbg_printf("Warning: Opening device 0 by default. \n");
    return tlxOpen(status, 0, flags, deviceType);
}

int32_t ZK_STDCALL tlxClose(TlxHandle handle) {
    return guarded([&] {
        dbg_printf("tlxClose wrap\n");
        LoaderState& s = state();
        if (!s.initialised)
            return TlxStatusERR_GENERIC;
        if (!handle)
            return TlxStatusERR_PARAM;
        if (!s.table)
            return TlxStatusERR_GENERIC;
        auto* wrapper = static_cast<TlxWrapperHandle*>(handle);
        int32_t result = slot<TlxFn_tlxClose>(kList_tlxClose)(wrapper->inner);
        unloadCurrent();
        delete wrapper;
        return result;
    });
}

} // extern "C"
