// On Windows the thread's last error is the system's own.
#include <windows.h>

#include "zplat/lasterror.h"

namespace zplat {

uint32_t getLastError() {
    return GetLastError();
}
void setLastError(uint32_t code) {
    SetLastError(code);
}

} // namespace zplat
