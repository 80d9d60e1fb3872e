// Filing the applet under a Control Panel category, as XpSetup does for the
// installer.
#pragma once
#include <cstdint>

#include "ConfigLauncher.h"

namespace launchers {

inline constexpr RegLocation kCategoryKey{
    zplat::RegRoot::LocalMachine,
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Extended "
    "Properties\\{305CA226-D286-468e-B848-2B2E8E697B74} 2"};
// The value is the applet file; its number is the category.
inline constexpr char kCategoryValueName[] = "%SystemRoot%\\system32\\zelmar.cpl";
inline constexpr uint32_t kCategoryNumber = 2;

// Opens the key for writing (creating it when it cannot be opened) and sets
// the value. Returns 0 or the registry status of the first step that failed.
uint32_t registerControlPanelCategory(const RegLocation& where = kCategoryKey);

} // namespace launchers
