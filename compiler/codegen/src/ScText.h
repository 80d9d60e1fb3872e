// Locale-independent text building for listings, dumps and traces, and the
// hand-over of finished text to the message sink.
#pragma once
#include <string>
#include <string_view>

namespace sctext {

// Appends printf-style text. Only conversions whose output does not depend on
// the process locale may be used (%d %u %x %c %s); floating-point values go
// through appendFixed.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends the value as printf's "%f" does in the C locale (six decimals).
void appendFixed(std::string& out, double value);

// Sends text through callback_printf one line at a time, so that no single
// message exceeds the sink's buffer and long dumps are never cut.
void emit(std::string_view text);

} // namespace sctext
