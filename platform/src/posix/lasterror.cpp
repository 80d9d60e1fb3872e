#include "zplat/lasterror.h"

#include <cerrno>

namespace zplat {

namespace {
thread_local uint32_t tLastError = 0;
}

uint32_t getLastError() { return tLastError; }
void setLastError(uint32_t code) { tLastError = code; }

uint32_t errorFromErrno(int err) {
    switch (err) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EEXIST: return kErrorAlreadyExists;
    case EINVAL: return kErrorInvalidParameter;
    case ENOSPC: return 112;  // ERROR_DISK_FULL
    case EBUSY: return kErrorSharingViolation;
    default: return kErrorGenFailure;
    }
}

}  // namespace zplat
