#include "zplat/paths.h"

namespace zplat {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char nativeSeparator() {
#if defined(_WIN32)
    return '\\';
#else
    return '/';
#endif
}

PathParts splitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    size_t lastSep = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (isSeparator(path[i])) lastSep = i;
    }
    std::string_view file = path;
    if (lastSep != std::string_view::npos) {
        parts.dir = std::string(path.substr(0, lastSep + 1));
        file = path.substr(lastSep + 1);
    }
    size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) {
        parts.fname = std::string(file.substr(0, dot));
        parts.ext = std::string(file.substr(dot));
    } else {
        parts.fname = std::string(file);
    }
    return parts;
}

std::string makePath(std::string_view drive, std::string_view dir, std::string_view fname,
                     std::string_view ext) {
    std::string out;
    if (!drive.empty()) {
        out += drive.substr(0, 1);
        out += ':';
    }
    if (!dir.empty()) {
        out += dir;
        if (!isSeparator(dir.back())) out += '\\';
    }
    out += fname;
    if (!ext.empty()) {
        if (ext.front() != '.') out += '.';
        out += ext;
    }
    return out;
}

std::string joinPath(std::string_view a, std::string_view b) {
    std::string out(a);
    if (!out.empty() && !isSeparator(out.back())) out += nativeSeparator();
    out += b;
    return out;
}

std::string dirName(std::string_view path) {
    PathParts p = splitPath(path);
    std::string out = p.drive + p.dir;
    while (out.size() > 1 && isSeparator(out.back())) out.pop_back();
    return out;
}

std::string baseName(std::string_view path) {
    PathParts p = splitPath(path);
    return p.fname + p.ext;
}

std::string toNativeSeparators(std::string_view path) {
    std::string out(path);
#if !defined(_WIN32)
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
#endif
    return out;
}

}  // namespace zplat
