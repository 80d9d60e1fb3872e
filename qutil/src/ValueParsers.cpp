#include "qutil/ValueParsers.h"

#include <charconv>
#include <cmath>

namespace qutil {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// scanf's integer conversion from pos: blanks, a sign, digits. The value
// wraps at 32 bits; pos ends after the last digit.
bool scanInteger(std::string_view text, size_t& pos, uint32_t* value) {
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size() || !isDigit(text[pos]))
        return false;
    uint32_t v = 0;
    while (pos < text.size() && isDigit(text[pos]))
        v = v * 10u + static_cast<uint32_t>(text[pos++] - '0');
    *value = negative ? 0u - v : v;
    return true;
}

} // namespace

bool readWholeInt(std::string_view text, int32_t* value) {
    size_t pos = 0;
    uint32_t v = 0;
    if (!scanInteger(text, pos, &v) || pos != text.size())
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool readWholeFloat(std::string_view text, float* value) {
    size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::string_view rest = text.substr(pos);
    // from_chars takes neither a sign (handled above) nor the "0x" of a
    // hexadecimal number.
    std::chars_format format = std::chars_format::general;
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        rest.remove_prefix(2);
        format = std::chars_format::hex;
    }
    if (rest.empty() || rest[0] == '+' || rest[0] == '-')
        return false;
    float v = 0;
    const char* end = rest.data() + rest.size();
    auto [ptr, ec] = std::from_chars(rest.data(), end, v, format);
    if (ptr != end)
        return false;
    if (ec == std::errc::result_out_of_range) {
        // scanf gives infinity for a number too large and zero for one too
        // small; the digits alone tell which.
        bool tiny = false;
        size_t e = rest.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        if (e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-')
            tiny = true;
        v = tiny ? 0.0f : INFINITY;
    } else if (ec != std::errc()) {
        return false;
    }
    *value = negative ? -v : v;
    return true;
}

ArrayResult readByteArray(std::string_view text, size_t maxBytes, std::vector<uint8_t>* bytes,
                          ArrayForm* form) {
    bytes->clear();
    if (text.empty() || text[0] != '[') {
        *form = ArrayForm::Text;
        if (text.size() + 1 > maxBytes)
            return ArrayResult::TooLong;
        bytes->assign(text.begin(), text.end());
        bytes->push_back(0);
        return ArrayResult::Ok;
    }
    *form = ArrayForm::Numbers;
    size_t pos = 1;
    for (;;) {
        uint32_t v = 0;
        if (!scanInteger(text, pos, &v) || pos >= text.size())
            return ArrayResult::Malformed;
        char separator = text[pos++];
        if (separator != ',' && separator != ']')
            return ArrayResult::Malformed;
        if (bytes->size() == maxBytes)
            return ArrayResult::TooLong;
        bytes->push_back(static_cast<uint8_t>(v & 0xFF));
        if (separator == ']')
            return ArrayResult::Ok;
    }
}

} // namespace qutil
