// Matching of the tools' option arguments, the way the C runtime's sscanf
// matches them against a pattern: numbers may have leading blanks and a
// sign, a pattern matches when the wanted conversions succeed and, where the
// pattern asks for it, nothing follows. Texts are read into 100-character
// fields, so at most 99 characters are taken.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace paramtools {

constexpr size_t kTextField = 100;

// "<prefix>%d%c" (base 10) or "<prefix>%i%c" (base 0: 0x hexadecimal, 0
// octal) matching exactly one conversion: a number that ends the argument.
// Values beyond the int range are clamped.
bool matchNumberOption(std::string_view arg, std::string_view prefix, int base, int* value);

// "<prefix>%[^\t\n]": at least one character, up to a tab or line end.
bool matchLineOption(std::string_view arg, std::string_view prefix, std::string* text);

// "<prefix>%s": the characters after any blanks, up to the next blank.
bool matchWordOption(std::string_view arg, std::string_view prefix, std::string* text);

// "<prefix>%hd!%c%c%c%c%c%c%c" matching seven conversions: a 16-bit number
// (truncated as a short is), "!" and exactly six characters.
bool matchUserOption(std::string_view arg, std::string_view prefix, uint16_t* id,
                     std::string* password);

// Exactly 16 hexadecimal digits of either case, as 8 bytes.
bool parseUserData(std::string_view text, uint8_t* bytes8);

} // namespace paramtools
