// The thread's last error, with Windows error numbers on every platform.
#pragma once
#include <cstdint>

#include "zplat/api.h"

namespace zplat {

enum : uint32_t {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorBadFormat = 11,
    kErrorInvalidData = 13,
    kErrorGenFailure = 31,
    kErrorSharingViolation = 32,
    kErrorHandleEof = 38,
    kErrorNotSupported = 50,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorBrokenPipe = 109,
    kErrorDiskFull = 112,
    kErrorInsufficientBuffer = 122,
    kErrorModNotFound = 126,
    kErrorProcNotFound = 127,
    kErrorAlreadyExists = 183,
    kErrorBadExeFormat = 193,
    kErrorFilenameExcedRange = 206,
    kErrorMoreData = 234,
    kErrorNoMoreItems = 259,
    kErrorDirectory = 267,  // a working folder that is not a folder
    kErrorNotOwner = 288,  // releasing a mutex the thread does not own
    kErrorKeyDeleted = 1018,  // a registry key deleted while open
    kErrorBadKeyset = 0x80090016u,  // NTE_BAD_KEYSET
};

ZPLAT_API uint32_t getLastError();
ZPLAT_API void setLastError(uint32_t code);

// Maps an errno value to the Windows error number used by getLastError().
ZPLAT_API uint32_t errorFromErrno(int err);

}  // namespace zplat
