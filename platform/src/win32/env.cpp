// The process environment of Win32 (not the C runtime's copy), which child
// processes inherit.
#include <windows.h>

#include "zplat/env.h"
#include "zplat/paths.h"

namespace zplat {

std::optional<std::string> getEnv(std::string_view name) {
    std::string n(name);
    std::string value(256, '\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD len =
            GetEnvironmentVariableA(n.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (len == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::string();
        }
        if (len < value.size()) {
            value.resize(len);
            return value;
        }
        value.resize(len); // len counts the terminator when the buffer is too small
    }
}

bool setEnv(std::string_view name, std::string_view value) {
    std::string n(name), v(value);
    return SetEnvironmentVariableA(n.c_str(), v.c_str()) != 0;
}

bool unsetEnv(std::string_view name) {
    std::string n(name);
    if (SetEnvironmentVariableA(n.c_str(), nullptr))
        return true;
    return GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

namespace {
std::string profileBased(const char* var, const char* fallback) {
    if (auto v = getEnv(var); v && !v->empty())
        return *v;
    if (auto profile = getEnv("USERPROFILE"); profile && !profile->empty())
        return joinPath(*profile, fallback);
    return joinPath("C:\\", fallback);
}
} // namespace

std::string userConfigDirectory() {
    return profileBased("APPDATA", "AppData\\Roaming");
}
std::string userStateDirectory() {
    return profileBased("LOCALAPPDATA", "AppData\\Local");
}

} // namespace zplat
