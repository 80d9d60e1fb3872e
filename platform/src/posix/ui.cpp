// POSIX has no desktop for a message box: the box becomes one line on standard error.
#include <cstdio>
#include <string>

#include "common/internal.h"
#include "zplat/ui.h"

namespace zplat {

namespace detail {
int systemMessageBox(void* /*owner*/, std::string_view text, std::string_view caption,
                     uint32_t /*style*/) {
    std::string line;
    line.append(caption).append(": ").append(text).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return kIdOk;
}
} // namespace detail

uintptr_t standardApplicationIcon() {
    return 32512; // the resource number of the Windows icon, as a stand-in handle
}

} // namespace zplat
