// The replaceable message box; the box itself is per platform.
#include <mutex>

#include "common/internal.h"
#include "zplat/ui.h"

namespace zplat {

namespace {
std::mutex gBoxMutex;
MessageBoxHook gBoxHook;
} // namespace

int messageBox(void* owner, std::string_view text, std::string_view caption, uint32_t style) {
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lock(gBoxMutex);
        hook = gBoxHook;
    }
    // The box is modal: the hook runs outside the lock so that it may show another.
    if (hook)
        return hook(owner, text, caption, style);
    return detail::systemMessageBox(owner, text, caption, style);
}

void setMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> lock(gBoxMutex);
    gBoxHook = std::move(hook);
}

} // namespace zplat
