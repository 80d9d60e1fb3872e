#include "zplat/env.h"

#include <cstdlib>

namespace zplat {

std::optional<std::string> getEnv(std::string_view name) {
    std::string n(name);
    const char* v = getenv(n.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

bool setEnv(std::string_view name, std::string_view value) {
    std::string n(name), v(value);
    return setenv(n.c_str(), v.c_str(), 1) == 0;
}

bool unsetEnv(std::string_view name) {
    std::string n(name);
    return unsetenv(n.c_str()) == 0;
}

namespace {
std::string homeBased(const char* xdgVar, const char* fallback) {
    if (const char* x = getenv(xdgVar); x && *x) return x;
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + fallback;
}
}  // namespace

std::string userConfigDirectory() { return homeBased("XDG_CONFIG_HOME", "/.config"); }
std::string userStateDirectory() { return homeBased("XDG_STATE_HOME", "/.local/state"); }

}  // namespace zplat
