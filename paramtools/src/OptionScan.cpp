#include "paramtools/OptionScan.h"

#include <climits>

namespace paramtools {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// A number as %d or %i reads it; the count of characters used, 0 when none.
size_t scanInteger(std::string_view s, int base, int64_t* value) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (base == 0) {
        base = 10;
        if (i < s.size() && s[i] == '0') {
            base = 8;
            if (i + 2 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
                digitValue(s[i + 2]) < 16) {
                base = 16;
                i += 2;
            }
        }
    }
    size_t first = i;
    int64_t v = 0;
    while (i < s.size() && digitValue(s[i]) < base) {
        if (v < (INT64_MAX - 15) / base)
            v = v * base + digitValue(s[i]);
        ++i;
    }
    if (i == first)
        return 0;
    *value = negative ? -v : v;
    return i;
}

bool afterPrefix(std::string_view arg, std::string_view prefix, std::string_view* rest) {
    if (arg.substr(0, prefix.size()) != prefix)
        return false;
    *rest = arg.substr(prefix.size());
    return true;
}

} // namespace

bool matchNumberOption(std::string_view arg, std::string_view prefix, int base, int* value) {
    std::string_view rest;
    int64_t v = 0;
    if (!afterPrefix(arg, prefix, &rest))
        return false;
    size_t used = scanInteger(rest, base, &v);
    if (used == 0 || used != rest.size())
        return false;
    *value = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    return true;
}

bool matchLineOption(std::string_view arg, std::string_view prefix, std::string* text) {
    std::string_view rest;
    if (!afterPrefix(arg, prefix, &rest))
        return false;
    size_t n = 0;
    while (n < rest.size() && n < kTextField - 1 && rest[n] != '\t' && rest[n] != '\n')
        ++n;
    if (n == 0)
        return false;
    text->assign(rest.substr(0, n));
    return true;
}

bool matchWordOption(std::string_view arg, std::string_view prefix, std::string* text) {
    std::string_view rest;
    if (!afterPrefix(arg, prefix, &rest))
        return false;
    size_t i = 0;
    while (i < rest.size() && isBlank(rest[i]))
        ++i;
    size_t n = 0;
    while (i + n < rest.size() && n < kTextField - 1 && !isBlank(rest[i + n]))
        ++n;
    if (n == 0)
        return false;
    text->assign(rest.substr(i, n));
    return true;
}

bool matchUserOption(std::string_view arg, std::string_view prefix, uint16_t* id,
                     std::string* password) {
    std::string_view rest;
    int64_t v = 0;
    if (!afterPrefix(arg, prefix, &rest))
        return false;
    size_t used = scanInteger(rest, 10, &v);
    if (used == 0)
        return false;
    rest.remove_prefix(used);
    if (rest.size() != 7 || rest[0] != '!')
        return false;
    *id = static_cast<uint16_t>(v);
    password->assign(rest.substr(1));
    return true;
}

bool parseUserData(std::string_view text, uint8_t* bytes8) {
    if (text.size() != 16)
        return false;
    for (char c : text) {
        if (digitValue(c) >= 16)
            return false;
    }
    for (size_t i = 0; i < 8; ++i)
        bytes8[i] =
            static_cast<uint8_t>(digitValue(text[2 * i]) << 4 | digitValue(text[2 * i + 1]));
    return true;
}

} // namespace paramtools
