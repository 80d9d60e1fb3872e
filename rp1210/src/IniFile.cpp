#include "IniFile.h"

#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace rp {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool bareName(std::string_view path) {
    for (char c : path)
        if (zplat::isSeparator(c) || c == ':')
            return false;
    return true;
}

} // namespace

std::string windowsFolder() {
#if defined(_WIN32)
    if (auto w = zplat::getEnv("WINDIR"); w && !w->empty())
        return *w;
    return "C:\\Windows";
#else
    if (auto w = zplat::getEnv("ZELMAR_WINDIR"); w && !w->empty())
        return *w;
    return zplat::joinPath(zplat::joinPath(zplat::userConfigDirectory(), "zelmar"), "windows");
#endif
}

std::string chooseIniPath() {
    const char* local = "zelmar_ZM121032.ini";
    zplat::File f;
    if (f.open(local, zplat::OpenMode::Read)) {
        f.close();
        std::string full = zplat::joinPath(zplat::currentDirectory(), local);
        if (full.size() < 260) {
            std::string doubled;
            for (char c : full) {
                doubled += c;
                if (c == '\\')
                    doubled += '\\';
            }
            return doubled;
        }
    }
    return "ZM121032.ini";
}

bool IniFile::load(std::string_view path) {
    entries_.clear();
    std::string file = bareName(path) ? zplat::joinPath(windowsFolder(), path) : std::string(path);
    std::string text;
    if (!zplat::readFile(file, text, true))
        return false;
    parse(text);
    return true;
}

void IniFile::parse(std::string_view text) {
    entries_.clear();
    std::string section;
    int ordinal = -1;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = trim(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            section = std::string(trim(line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            ++ordinal;
            continue;
        }
        size_t eq = line.find('=');
        if (ordinal < 0 || eq == std::string_view::npos)
            continue;
        std::string_view value = trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        entries_.push_back(
            {ordinal, section, std::string(trim(line.substr(0, eq))), std::string(value)});
    }
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    // Only the first section of the name is seen, as by the profile functions.
    int first = -1;
    for (const Entry& e : entries_) {
        if (!sameText(e.section, section))
            continue;
        if (first < 0)
            first = e.ordinal;
        if (e.ordinal == first && sameText(e.key, key))
            return e.value.empty() ? std::nullopt : std::optional<std::string>(e.value);
    }
    return std::nullopt;
}

} // namespace rp
