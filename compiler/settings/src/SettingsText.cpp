#include "SettingsText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace settings_detail {

namespace {

// Enough for "%f" of the largest double (309 digits, point, six decimals, sign).
constexpr size_t kFixedBufferSize = 400;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool equalsIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

std::string_view skipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return text.substr(i);
}

int32_t parseLeadingInteger(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude, stopping just past the 32-bit range.
    constexpr int64_t kCap = int64_t{1} << 32;
    int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (magnitude < kCap)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double parseLeadingReal(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const size_t integerDigits = i - start;
    size_t fractionStart = i;
    size_t fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        fractionStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        fractionDigits = i - fractionStart;
    }
    if (integerDigits == 0 && fractionDigits == 0)
        return 0.0;

    // The exponent belongs to the number only when a digit follows its sign.
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            for (; j < text.size() && isDigit(text[j]); ++j) {
                if (exponent < 1000000)
                    exponent = exponent * 10 + (text[j] - '0');
            }
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        }
    }

    double value = 0.0;
    auto result =
        std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: tell them apart by the decimal magnitude of
        // the first significant digit.
        int64_t magnitude = 0;
        bool significant = false;
        for (size_t k = start; k < start + integerDigits; ++k) {
            if (text[k] != '0') {
                magnitude = static_cast<int64_t>(start + integerDigits - k) - 1;
                significant = true;
                break;
            }
        }
        for (size_t k = 0; !significant && k < fractionDigits; ++k) {
            if (text[fractionStart + k] != '0') {
                magnitude = -static_cast<int64_t>(k) - 1;
                significant = true;
            }
        }
        value =
            significant && magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int32_t realToInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (!(value < 2147483648.0))
        return std::numeric_limits<int32_t>::max();
    if (!(value > -2147483649.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void appendInteger(std::string& out, int32_t value) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendRealShort(std::string& out, double value) {
    char buffer[kConversionBufferSize];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

void appendRealFixed(std::string& out, double value) {
    char buffer[kFixedBufferSize];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

void appendRealExact(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        // Beyond the double range: reads back as the same infinity.
        out += value < 0 ? "-1e999" : "1e999";
        return;
    }
    char buffer[kConversionBufferSize];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    out += text;
    if (text.find_first_of(".eE") == std::string_view::npos)
        out += ".0";
}

} // namespace settings_detail
