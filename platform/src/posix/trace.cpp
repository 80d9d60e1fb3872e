#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/internal.h"

namespace zplat::detail {

// The trace target is read at each line, so a test or a user can change it
// while a program runs.
void systemDebugOutput(const char* text) {
    const char* target = std::getenv("ZELMAR_TRACE");
    if (!target || !*target)
        return;
    if (std::strcmp(target, "stderr") == 0) {
        std::fputs(text, stderr);
        return;
    }
    if (FILE* f = std::fopen(target, "ab")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

} // namespace zplat::detail
