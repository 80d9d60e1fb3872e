// The library's trace lines: each line is formatted into a 256-byte buffer
// (longer text is cut) and handed to the platform's debug output.
#pragma once
#include <cstddef>
#include <string_view>

#include "zplat/cformat.h"

namespace rp {

constexpr size_t kTraceLineSize = 256;

void rpTrace(const char* format, ...) ZPLAT_PRINTF_FORMAT(1, 2);
// Writes one line that the caller built (it is cut like every line).
void rpTraceText(std::string_view text);

} // namespace rp
