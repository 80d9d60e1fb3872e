// A logger library loaded by name, as a host application loads it, with every
// tlx* export it has resolved by name; exports it lacks stay null.
#pragma once
#include <string>

#include "TlxApi.h"
#include "zplat/dynlib.h"

namespace tlxtest {

struct LoadedLibrary {
    explicit LoadedLibrary(const std::string& name) : module(zplat::loadLibrary(name)) {
        if (!module)
            return;
#define TLX_FN(name, argBytes, result, parameters, arguments)                                      \
    name = reinterpret_cast<TlxFn_##name>(zplat::findSymbol(module, #name));
#include "TlxApi.def.h"
#undef TLX_FN
    }
    ~LoadedLibrary() {
        if (module)
            zplat::freeLibrary(module);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    void* module;
#define TLX_FN(name, argBytes, result, parameters, arguments) TlxFn_##name name = nullptr;
#include "TlxApi.def.h"
#undef TLX_FN
};

} // namespace tlxtest
