#include "zide/Global.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "zplat/cformat.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/trace.h"

namespace zide {

namespace {

bool isSep(char c) {
    return zplat::isSeparator(c);
}

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

size_t lastSeparator(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (isSep(path[i - 1]) || (i == 2 && hasDrive(path)))
            return i - 1;
    }
    return std::string_view::npos;
}

bool caseInsensitiveFileNames() {
    return zplat::nativeSeparator() == '\\';
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (isSep(c)) {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

} // namespace

std::string ExtractFilePath(std::string_view path) {
    size_t sep = lastSeparator(path);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

std::string ExtractFileDir(std::string_view path) {
    std::string dir = ExtractFilePath(path);
    if (dir.size() > 1 && isSep(dir.back()) && !(dir.size() == 3 && hasDrive(dir)))
        dir.pop_back();
    return dir;
}

std::string ExtractFileName(std::string_view path) {
    size_t sep = lastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractFileExt(std::string_view path) {
    size_t sep = lastSeparator(path);
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep))
        return std::string();
    return std::string(path.substr(dot));
}

std::string ExtractFileDrive(std::string_view path) {
    return hasDrive(path) ? std::string(path.substr(0, 2)) : std::string();
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
    size_t sep = lastSeparator(path);
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep))
        dot = path.size();
    return std::string(path.substr(0, dot)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (out.empty() || !isSep(out.back()))
        out += zplat::nativeSeparator();
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (!out.empty() && isSep(out.back()) && out.size() > 1)
        out.pop_back();
    return out;
}

bool IsPathRooted(std::string_view path) {
    return (!path.empty() && isSep(path[0])) || hasDrive(path);
}

std::string JoinPath(std::string_view folder, std::string_view part) {
    if (folder.empty() || IsPathRooted(part))
        return std::string(part);
    std::string out(folder);
    if (!isSep(out.back()) && !(out.size() == 2 && hasDrive(out)))
        out += zplat::nativeSeparator();
    out += part;
    return out;
}

std::string ExpandFileName(std::string_view path) {
    if (path.empty())
        return std::string();
    std::string drive;
    std::string rest;
    if (hasDrive(path)) {
        drive = std::string(path.substr(0, 2));
        std::string_view tail = path.substr(2);
        if (tail.empty() || !isSep(tail[0])) {
            // "C:name": relative to the current folder when it is on that drive.
            std::string cwd = zplat::currentDirectory();
            if (SameText(ExtractFileDrive(cwd), drive))
                rest = cwd.substr(2) + zplat::nativeSeparator() + std::string(tail);
            else
                rest = std::string(1, zplat::nativeSeparator()) + std::string(tail);
        } else {
            rest = std::string(tail);
        }
    } else if (isSep(path[0])) {
        std::string cwd = zplat::currentDirectory();
        drive = ExtractFileDrive(cwd);
        rest = std::string(path);
    } else {
        std::string cwd = zplat::currentDirectory();
        drive = ExtractFileDrive(cwd);
        rest = (drive.empty() ? cwd : cwd.substr(2)) + zplat::nativeSeparator() + std::string(path);
    }
    std::vector<std::string> out;
    for (std::string& part : splitComponents(rest)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(std::move(part));
    }
    std::string result = drive;
    result += zplat::nativeSeparator();
    for (size_t i = 0; i < out.size(); ++i) {
        if (i)
            result += zplat::nativeSeparator();
        result += out[i];
    }
    // A trailing separator names a folder and is kept.
    if (isSep(path.back()) && !out.empty())
        result += zplat::nativeSeparator();
    return result;
}

bool SameFileName(std::string_view a, std::string_view b) {
    return caseInsensitiveFileNames() ? SameText(a, b) : a == b;
}

std::string ExtractRelativePath(std::string_view base, std::string_view dest) {
    if (base.empty())
        return std::string(dest);
    std::string basePath = ExtractFilePath(base);
    std::string destPath = ExtractFilePath(dest);
    if (!SameText(ExtractFileDrive(basePath), ExtractFileDrive(destPath)))
        return std::string(dest);
    std::string_view b = basePath, d = destPath;
    if (hasDrive(b))
        b.remove_prefix(2);
    if (hasDrive(d))
        d.remove_prefix(2);
    std::vector<std::string> bp = splitComponents(b), dp = splitComponents(d);
    size_t common = 0;
    while (common < bp.size() && common < dp.size() && SameFileName(bp[common], dp[common]))
        ++common;
    std::string out;
    for (size_t i = common; i < bp.size(); ++i) {
        out += "..";
        out += zplat::nativeSeparator();
    }
    for (size_t i = common; i < dp.size(); ++i) {
        out += dp[i];
        out += zplat::nativeSeparator();
    }
    return out + ExtractFileName(dest);
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool StartsText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

int CompareText(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(lower(a[i]));
        unsigned char cb = static_cast<unsigned char>(lower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

std::string IntToStr(int64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string UIntToStr(uint64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

bool TryStrToInt(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    uint64_t v = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(first, last, v, base);
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    if (base == 16) {
        // Hexadecimal texts name the 32 bits themselves.
        if (v > 0xFFFFFFFFull)
            return false;
        uint32_t bits = static_cast<uint32_t>(v);
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    if (negative ? v > 2147483648ull : v > 2147483647ull)
        return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
    return true;
}

std::string InvalidIntegerMessage(std::string_view text) {
    return Concat({"'", text, "' is not a valid integer value"});
}

std::string InvalidFloatMessage(std::string_view text) {
    return Concat({"'", text, "' is not a valid floating point value"});
}

std::string Concat(std::initializer_list<std::string_view> parts) {
    size_t n = 0;
    for (std::string_view p : parts)
        n += p.size();
    std::string out;
    out.reserve(n);
    for (std::string_view p : parts)
        out.append(p.data(), p.size());
    return out;
}

std::string FloatToStr(double value, char decimalSeparator) {
    std::string s = zplat::cformat("%.15G", value);
    // Exponents as "1E20" and "1E-7": no plus sign, no leading zeros.
    size_t e = s.find('E');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '-' || exp[0] == '+'))
            exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0')
            exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    for (char& c : s) {
        if (c == '.')
            c = decimalSeparator;
    }
    return s;
}

bool TryStrToFloat(std::string_view text, char decimalSeparator, double& value) {
    std::string t = Trim(text);
    if (t.empty())
        return false;
    std::string normal;
    for (char c : t) {
        if (c == decimalSeparator)
            normal += '.';
        else if (c == '.' && decimalSeparator != '.')
            return false;
        else
            normal += c;
    }
    const char* first = normal.data();
    if (*first == '+')
        ++first;
    const char* last = normal.data() + normal.size();
    auto r = std::from_chars(first, last, value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == last;
}

std::string BufferText(const char* buffer, size_t size) {
    size_t n = 0;
    while (n < size && buffer[n] != 0)
        ++n;
    return std::string(buffer, n);
}

void DebugLine(std::string_view text) {
    zplat::debugOutput(std::string(text).c_str());
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

} // namespace zide
