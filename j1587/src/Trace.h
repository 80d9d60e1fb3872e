// The library's trace: every line is "J1587BUS: " and the formatted text,
// built in a 1024-byte buffer and handed to the debug output. Tracing is
// always on.
#pragma once
#include "zplat/cformat.h"

namespace j1587 {

void trace(const char* format, ...) ZPLAT_PRINTF_FORMAT(1, 2);

} // namespace j1587
