#include "zplat/lasterror.h"

namespace zplat {

namespace {
thread_local uint32_t tLastError = 0;
}

uint32_t getLastError() { return tLastError; }
void setLastError(uint32_t code) { tLastError = code; }

}  // namespace zplat
