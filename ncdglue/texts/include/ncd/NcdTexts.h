// Texts of the ncd* API: the status names and the one-line description of an
// event, and the library's debug trace.
#pragma once
#include <cstdint>

#include "ncd/NcdRecords.h"
#include "zplat/cformat.h"

namespace ncd {

// The name of a status; only its low 16 bits count. "???" for an unnamed one.
const char* ncdGetErrorStringText(uint32_t status);

// The text of an event, in a static buffer that the next call overwrites.
// "NULL" for no event, "UNKNOWN" for a tag without a layout.
const char* ncdGetEventStringText(const NcdEvent* event);

// One debug-output line, formatted into a 1000-character buffer (a longer
// text is cut). A null format does nothing.
void ncdTrace(const char* format, ...) ZPLAT_PRINTF_FORMAT(1, 2);

} // namespace ncd
