// The little user interface that windowless programs and libraries need: a
// message box and the system's stock icons. On POSIX, where there is no desktop
// to show a box on, the box is a line on standard error.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

// Message box styles and answers, with the values MessageBox uses.
enum : uint32_t {
    kMbOk = 0x00,
    kMbIconError = 0x10,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
};
enum : int {
    kIdOk = 1,
};

// Shows a modal message box (owner: a window handle, or null for none) and
// returns the button the user chose; 0 when the box could not be shown.
// On POSIX it prints "<caption>: <text>" on standard error and answers kIdOk.
ZPLAT_API int messageBox(void* owner, std::string_view text, std::string_view caption,
                         uint32_t style);

// Replaces the message box for tests: the hook sees every box and gives the
// answer; an empty function restores the real one.
using MessageBoxHook = std::function<int(void* owner, std::string_view text,
                                         std::string_view caption, uint32_t style)>;
ZPLAT_API void setMessageBoxHook(MessageBoxHook hook);

// The handle of the system's standard application icon (IDI_APPLICATION). It is
// shared and never destroyed. POSIX has no icons and gives a fixed stand-in value.
ZPLAT_API uintptr_t standardApplicationIcon();

} // namespace zplat
