// Environment variables.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

ZPLAT_API std::optional<std::string> getEnv(std::string_view name);
ZPLAT_API bool setEnv(std::string_view name, std::string_view value);
ZPLAT_API bool unsetEnv(std::string_view name);

// The user's configuration and state folders (XDG rules on POSIX, %APPDATA% and
// %LOCALAPPDATA% on Windows).
ZPLAT_API std::string userConfigDirectory();
ZPLAT_API std::string userStateDirectory();

}  // namespace zplat
