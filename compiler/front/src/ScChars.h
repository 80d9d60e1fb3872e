// Character classes of the lexer and the preprocessor, in the C locale
// whatever the process locale is.
#pragma once

constexpr bool scIsDigit(int c) {
    return c >= '0' && c <= '9';
}
inline bool scIsOctal(int c) {
    return c >= '0' && c <= '7';
}
inline bool scIsHexDigit(int c) {
    return scIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int scHexValue(int c) {
    if (scIsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}
constexpr bool scIsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool scStartsName(int c) {
    return scIsLetter(c) || c == '_';
}
constexpr bool scInName(int c) {
    return scIsLetter(c) || scIsDigit(c) || c == '_';
}
// isspace in the C locale.
inline bool scIsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline const char* scSkipBlanks(const char* p) {
    while (scIsBlank(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}
