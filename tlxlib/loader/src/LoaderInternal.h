// The loader's process-wide state and the way its exports reach the loaded
// generation library's functions.
#pragma once
#include <cstdint>

#include "TlxLibrary.h"
#include "TlxLoader.h"
#include "TlxOs.h"

namespace tlx::loader {

// The index of each export in the list.
enum ListIndex : int {
#define TLX_FN(name, argBytes, result, parameters, arguments) kList_##name,
#include "TlxApi.def.h"
#undef TLX_FN
    kListCount
};

// Slot k of the function table holds list entry k up to slot 28 and entry
// k - 1 from slot 30 on; slot 29 stays empty, and the list's last entry
// (tlxDiskReadMultipleSectors) has no slot.
constexpr int kEmptySlot = 29;
constexpr int slotOf(int listIndex) {
    return listIndex < kEmptySlot ? listIndex : listIndex + 1;
}

struct LoaderState {
    TlxFunctionTable* table = nullptr; // the loaded library, or none
    bool initialised = false;          // by either initialise function
    bool oldApplication = false;       // by tlxInitializeLibrary
    bool newApplication = false;       // by zmtInitializeLibrary
    bool loadFailed = false;           // a library or one of its names was missing
    const char* olderName = "zmatlxlib0600";
    const char* newerName = "zmatlxlib0700";
};
LoaderState& state();

template <typename Fn> Fn slot(int listIndex) {
    return reinterpret_cast<Fn>(state().table->slots[slotOf(listIndex)]);
}

// Passes a call on with the wrapper's inner handle: -1 before an initialise
// function or with no library loaded, -3 for a null handle.
template <typename Call> int32_t forward(TlxHandle handle, Call&& call) {
    return guarded([&] {
        const LoaderState& s = state();
        if (!s.initialised)
            return TlxStatusERR_GENERIC;
        if (!handle)
            return TlxStatusERR_PARAM;
        if (!s.table)
            return TlxStatusERR_GENERIC;
        return call(static_cast<TlxWrapperHandle*>(handle)->inner);
    });
}

} // namespace tlx::loader
