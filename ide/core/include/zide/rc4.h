// The container's stream cipher as the inspector uses it: RC4 keyed from a
// typed key, with a dropped keystream prefix (the compiler's cipher).
#pragma once
#include <string>
#include <string_view>

namespace zide {

// Key bytes from a key text: with keyIsHex pairs of hexadecimal digits from
// the start (an odd last digit stands alone), else the characters; a text of
// more than 256 characters gives its first 256 characters, never read as
// hexadecimal. False, with the conversion message, for a digit that is no
// hexadecimal digit.
bool RC4KeyBytes(std::string_view key, bool keyIsHex, std::string& bytes, std::string* error);

// data deciphered with the key bytes as given, after drop keystream bytes.
// Empty data or an empty key give an empty result.
std::string RC4DecipherBytes(std::string_view data, std::string_view keyBytes, size_t drop);

// RC4KeyBytes, then RC4DecipherBytes; false with the message for a bad key.
bool RC4Decipher(std::string_view data, std::string_view key, size_t drop, bool keyIsHex,
                 std::string& out, std::string* error = nullptr);

} // namespace zide
