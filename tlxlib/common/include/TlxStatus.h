// Status codes of the tlx* API and the conversions from the statuses of the
// layers below it (the file-set module and the logger's driver).
#pragma once
#include <cstdint>

namespace tlx {

enum TlxStatus : int32_t {
    TlxStatusOK = 0,
    TlxStatusERR_GENERIC = -1,
    TlxStatusERR_PARAM = -3,
    TlxStatusERR_NOT_OPEN = -8,
    TlxStatusERR_NOLOGMSG = -10,
    TlxStatusERR_END_OF_DATA = -12,
    TlxStatusERR_FILE_ERROR = -23,
    TlxStatusERR_VOLUME = -24,
    TlxStatusERR_SHORT_WRITE = -26,
    TlxStatusERR_LAYOUT = -28,
    TlxStatusERR_NOT_SUPPORTED = -30,
    TlxStatusERR_NO_MEMORY = -31,
    TlxStatusERR_TOO_SMALL = -32,
    TlxStatusERR_DATABASE = -33,
    TlxStatusERR_NOT_FOUND = -34,
    TlxStatusERR_DEVICE_COMM = -37,
    TlxStatusERR_IN_USE = -38,
    TlxStatusERR_MALFORMED = -41,
    TlxStatusERR_WRITE_PROTECTED = -42,
};

// Volume statuses of the file-set module.
enum LioStatus : int32_t {
    LioOK = 0,
    LioCrcMismatch = 2,
    LioOpenFailed = 4,
    LioPastEnd = 8,
    LioIoError = 10,
};

int32_t statusFromLio(int32_t lioStatus);
int32_t statusFromDio(int32_t dioStatus);

} // namespace tlx
