// The script parser's traces: printed straight to standard output (not through
// the compiler's message sink), formatted in the C locale.
#pragma once

void ScTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
