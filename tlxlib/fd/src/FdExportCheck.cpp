// The deliverable's own unit: checks at compile time that the export list's
// stack sizes (the @N of the 32-bit names) match the parameter types, and that
// every export has the declared signature.
#include "TlxApi.h"

#define TLX_FN(name, argBytes, result, parameters, arguments)                                      \
    static_assert(tlx::stdcallArgBytes(static_cast<result(*) parameters>(nullptr)) == argBytes,    \
                  #name ": the list's argument bytes differ from its parameters");                 \
    [[maybe_unused]] static const TlxFn_##name check_##name = &name;
#include "TlxApi.def.h"
#undef TLX_FN
