// Character classes, limits and locale-independent number conversions shared
// by the settings reader, writer and value conversions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace settings_detail {

// Section names, keys and item names keep this many characters when read.
constexpr size_t kNameLimit = 100;
// A number's text holds at most this many characters.
constexpr size_t kNumberLimit = 100;
// Words and quoted texts keep this many bytes when read.
constexpr size_t kTextLimit = 1000;
// Shared conversion buffers of the value conversions.
constexpr size_t kConversionBufferSize = 48;

inline bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\r';
}
inline bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
inline bool isLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isKeyChar(int c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.';
}
// The characters besides letters and digits that a word may hold.
inline bool isWordSpecial(int c) {
    return c == '!' || c == '$' || c == '%' || c == '&' || c == '*' || c == ';' || c == ':' ||
           c == '.' || c == '\\' || c == '/';
}
inline bool isWordChar(int c) {
    return isLetter(c) || isDigit(c) || isWordSpecial(c);
}
inline bool isNumberChar(int c) {
    return isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}
// The value of a hexadecimal digit, or -1.
inline int hexValue(int c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ASCII comparison without regard to case.
bool equalsIgnoringCase(const char* a, const char* b);
// Skips the white space that C's isspace knows in the "C" locale.
std::string_view skipSpace(std::string_view text);

// Decimal value of the leading part: optional sign, then digits up to the
// first other character; no digits give 0; values beyond 32 bits saturate.
int32_t parseLeadingInteger(std::string_view text);
// Decimal floating-point value of the leading part: optional sign, digits
// with an optional point, an optional exponent. No digits give 0.0;
// magnitudes beyond the double range give an infinity, tiny ones 0.0.
double parseLeadingReal(std::string_view text);
// Truncates toward zero, saturating at the 32-bit limits; a NaN gives 0.
int32_t realToInteger(double value);

// "%d", "%g" and "%f" as the "C" locale writes them, appended to out.
void appendInteger(std::string& out, int32_t value);
void appendRealShort(std::string& out, double value);
void appendRealFixed(std::string& out, double value);
// The shortest text that reads back as the same real, always with a point or
// an exponent so that it reads back as a real.
void appendRealExact(std::string& out, double value);

} // namespace settings_detail
