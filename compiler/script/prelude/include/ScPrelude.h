// The built-in prelude: the q source that every compilation parses first. It
// declares the device's built-in functions with their numbers, the constants
// and struct types that go with them, and the hidden hook-argument variables.
// The text is compiled in from prelude.q at build time.
#pragma once
#include <cstddef>

// The prelude text, NUL-terminated.
extern const char kPreludeText[];
// Its length in characters, without the terminating NUL.
extern const std::size_t kPreludeLength;
