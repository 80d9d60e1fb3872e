// C-locale formatting on Windows. Neither C runtime formatter serves alone:
// msvcrt's _vsnprintf_l takes a locale but writes three exponent digits and knows
// no C99 length modifiers; MinGW's C99 formatter takes the decimal point from the
// process locale. So the format is walked here, each conversion is formatted by
// the C99 formatter, and a number's decimal point is put back to a full stop.
#include <stdio.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "zplat/cformat.h"

namespace zplat {

namespace {

class Output {
  public:
    Output(char* buffer, size_t size) : buffer_(buffer), size_(size) {}
    void put(const char* s, size_t n) {
        if (size_ > 0 && count_ < size_ - 1) {
            size_t room = size_ - 1 - count_;
            std::memcpy(buffer_ + count_, s, n < room ? n : room);
        }
        count_ += n;
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void terminate() {
        if (size_ > 0)
            buffer_[count_ < size_ - 1 ? count_ : size_ - 1] = '\0';
    }
    size_t count() const { return count_; }

  private:
    char* buffer_;
    size_t size_;
    size_t count_ = 0;
};

// One conversion with one argument; false when the formatter reports an error.
template <class T> bool formatOne(const std::string& spec, T value, std::string& out) {
    char small[128];
    int n = __mingw_snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return false;
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
        return true;
    }
    out.assign(static_cast<size_t>(n) + 1, '\0');
    __mingw_snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<size_t>(n));
    return true;
}

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
           c == '-' || c == ' ';
}

// In a formatted floating-point number the decimal point is the only text that is
// neither a digit, a letter, a sign nor a blank, whatever the locale made of it.
void restoreDecimalPoint(std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (isNumberChar(s[i]))
            continue;
        size_t j = i;
        while (j < s.size() && !isNumberChar(s[j]))
            ++j;
        s.replace(i, j - i, ".");
        return;
    }
}

enum class Length { None, Char, Short, Long, LongLong, Max, Size, Ptrdiff, LongDouble };

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

int cvsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    Output out(buffer, size);
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            size_t n = next ? static_cast<size_t>(next - p) : std::strlen(p);
            out.put(p, n);
            p += n;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out.put("%", 1);
            ++p;
            continue;
        }
        std::string spec = "%";
        // Flags; digit grouping (') does not exist in the C locale.
        while (*p && std::strchr("-+ #0'", *p)) {
            if (*p != '\'')
                spec += *p;
            ++p;
        }
        if (*p == '*') {
            spec += std::to_string(va_arg(args, int)); // a negative width reads as '-'
            ++p;
        } else {
            while (isDigit(*p))
                spec += *p++;
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                int precision = va_arg(args, int);
                if (precision >= 0)
                    spec += "." + std::to_string(precision);
                ++p;
            } else {
                spec += '.';
                while (isDigit(*p))
                    spec += *p++;
            }
        }
        Length length = Length::None;
        switch (*p) {
        case 'h':
            length = p[1] == 'h' ? Length::Char : Length::Short;
            p += p[1] == 'h' ? 2 : 1;
            break;
        case 'l':
            length = p[1] == 'l' ? Length::LongLong : Length::Long;
            p += p[1] == 'l' ? 2 : 1;
            break;
        case 'j':
            length = Length::Max, ++p;
            break;
        case 'z':
            length = Length::Size, ++p;
            break;
        case 't':
            length = Length::Ptrdiff, ++p;
            break;
        case 'L':
            length = Length::LongDouble, ++p;
            break;
        default:
            break;
        }
        char conv = *p;
        if (!conv) {
            out.put(start, static_cast<size_t>(p - start));
            break;
        }
        ++p;

        std::string piece;
        bool ok = true;
        switch (conv) {
        case 'd':
        case 'i': {
            long long v;
            switch (length) {
            case Length::Char:
                v = static_cast<signed char>(va_arg(args, int));
                break;
            case Length::Short:
                v = static_cast<short>(va_arg(args, int));
                break;
            case Length::Long:
                v = va_arg(args, long);
                break;
            case Length::LongLong:
                v = va_arg(args, long long);
                break;
            case Length::Max:
                v = va_arg(args, intmax_t);
                break;
            case Length::Size:
            case Length::Ptrdiff:
                v = va_arg(args, ptrdiff_t);
                break;
            default:
                v = va_arg(args, int);
                break;
            }
            ok = formatOne(spec + "ll" + conv, v, piece);
            break;
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long v;
            switch (length) {
            case Length::Char:
                v = static_cast<unsigned char>(va_arg(args, unsigned));
                break;
            case Length::Short:
                v = static_cast<unsigned short>(va_arg(args, unsigned));
                break;
            case Length::Long:
                v = va_arg(args, unsigned long);
                break;
            case Length::LongLong:
                v = va_arg(args, unsigned long long);
                break;
            case Length::Max:
                v = va_arg(args, uintmax_t);
                break;
            case Length::Size:
            case Length::Ptrdiff:
                v = va_arg(args, size_t);
                break;
            default:
                v = va_arg(args, unsigned);
                break;
            }
            ok = formatOne(spec + "ll" + conv, v, piece);
            break;
        }
        case 'c':
            if (length == Length::Long) {
                ok = formatOne(spec + "lc", static_cast<wint_t>(va_arg(args, int)), piece);
            } else {
                ok = formatOne(spec + "c", va_arg(args, int), piece);
            }
            break;
        case 's':
            if (length == Length::Long) {
                ok = formatOne(spec + "ls", va_arg(args, const wchar_t*), piece);
            } else {
                ok = formatOne(spec + "s", va_arg(args, const char*), piece);
            }
            break;
        case 'p':
            ok = formatOne(spec + "p", va_arg(args, void*), piece);
            break;
        case 'n': {
            size_t n = out.count();
            switch (length) {
            case Length::Char:
                *va_arg(args, signed char*) = static_cast<signed char>(n);
                break;
            case Length::Short:
                *va_arg(args, short*) = static_cast<short>(n);
                break;
            case Length::Long:
                *va_arg(args, long*) = static_cast<long>(n);
                break;
            case Length::LongLong:
                *va_arg(args, long long*) = static_cast<long long>(n);
                break;
            case Length::Max:
                *va_arg(args, intmax_t*) = static_cast<intmax_t>(n);
                break;
            case Length::Size:
            case Length::Ptrdiff:
                *va_arg(args, ptrdiff_t*) = static_cast<ptrdiff_t>(n);
                break;
            default:
                *va_arg(args, int*) = static_cast<int>(n);
                break;
            }
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == Length::LongDouble) {
                ok = formatOne(spec + "L" + conv, va_arg(args, long double), piece);
            } else {
                ok = formatOne(spec + conv, va_arg(args, double), piece);
            }
            restoreDecimalPoint(piece);
            break;
        default:
            // Not a conversion: the text stays as written and takes no argument.
            piece.assign(start, static_cast<size_t>(p - start));
            break;
        }
        if (!ok) {
            out.terminate();
            return -1;
        }
        out.put(piece);
    }
    out.terminate();
    return out.count() > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(out.count());
}

} // namespace zplat
