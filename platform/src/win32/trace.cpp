#include <windows.h>

#include "common/internal.h"

namespace zplat::detail {

void systemDebugOutput(const char* text) {
    OutputDebugStringA(text);
}

} // namespace zplat::detail
