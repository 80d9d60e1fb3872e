// Readers for the values that follow a command: whole integers and floats as
// the C library's scanf conversions read them (without their dependence on the
// locale), and byte arrays written as "[m1,m2,...,mn]".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qutil {

// True when text reads completely as "%d": blanks, an optional sign and at
// least one digit, with nothing after the digits. Values beyond 32 bits wrap.
bool readWholeInt(std::string_view text, int32_t* value);

// True when text reads completely as "%f": blanks, an optional sign, then a
// decimal or hexadecimal number with optional exponent, "inf", "infinity" or
// "nan", with nothing after it.
bool readWholeFloat(std::string_view text, float* value);

enum class ArrayForm {
    Text,    // the argument's own bytes and a terminating zero
    Numbers, // "[m1,...,mn]", each element kept modulo 256
};

enum class ArrayResult { Ok, Malformed, TooLong };

// Turns the argument of a byte-array value into its bytes: an argument that
// starts with "[" is read element by element (an unsigned decimal number and
// then "," or "]"); any other gives its own bytes followed by a zero. More
// than maxBytes bytes give TooLong.
ArrayResult readByteArray(std::string_view text, size_t maxBytes, std::vector<uint8_t>* bytes,
                          ArrayForm* form);

} // namespace qutil
