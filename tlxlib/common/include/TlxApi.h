// Declarations of the tlx* exports (the list in TlxApi.def.h). A library that
// exports them defines TLX_BUILDING_LIBRARY so the names become visible symbols
// on Linux; on Windows the .def file generated from the same list names them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "TlxTypes.h"
#include "zplat/api.h"

#if defined(_WIN32) || !defined(TLX_BUILDING_LIBRARY)
#define TLX_API_VISIBLE
#else
#define TLX_API_VISIBLE ZK_EXPORT
#endif

extern "C" {
#define TLX_FN(name, argBytes, result, parameters, arguments)                                      \
    TLX_API_VISIBLE result ZK_STDCALL name parameters;
#include "TlxApi.def.h"
#undef TLX_FN
}

// Function-pointer types of the exports, for libraries that load another one
// by name: TlxFn_tlxOpen and so on.
#define TLX_FN(name, argBytes, result, parameters, arguments)                                      \
    typedef result(ZK_STDCALL* TlxFn_##name) parameters;
#include "TlxApi.def.h"
#undef TLX_FN

namespace tlx {

// The stack bytes of a parameter list on 32-bit x86, where pointers and sizes
// take 4 bytes and every argument at least 4: checks the list's @N against the
// parameter types on every target.
template <typename A> constexpr unsigned stdcallArgSize() {
    if constexpr (std::is_pointer_v<A> || std::is_same_v<A, size_t>) {
        return 4;
    } else {
        return static_cast<unsigned>((sizeof(A) + 3) / 4 * 4);
    }
}
template <typename R, typename... Args> constexpr unsigned stdcallArgBytes(R (*)(Args...)) {
    return (0u + ... + stdcallArgSize<Args>());
}

} // namespace tlx
