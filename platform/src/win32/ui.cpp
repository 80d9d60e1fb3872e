#include <windows.h>

#include <string>

#include "common/internal.h"
#include "zplat/ui.h"

namespace zplat {

namespace detail {
int systemMessageBox(void* owner, std::string_view text, std::string_view caption, uint32_t style) {
    std::string t(text), c(caption);
    return MessageBoxA(static_cast<HWND>(owner), t.c_str(), c.c_str(), style);
}
} // namespace detail

uintptr_t standardApplicationIcon() {
    return reinterpret_cast<uintptr_t>(LoadIconA(nullptr, IDI_APPLICATION));
}

} // namespace zplat
