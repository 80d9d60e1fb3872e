// Status codes of the tlx* API and the conversions from the statuses of the
// layers below it (the file-set module and the logger's driver).
#pragma once
#include <cstdint>

namespace tlx {

constexpr int32_t TlxStatusOK = 0;
constexpr int32_t TlxStatusERR_GENERIC = -1;
constexpr int32_t TlxStatusERR_PARAM = -3;
constexpr int32_t TlxStatusERR_NOT_OPEN = -8;
constexpr int32_t TlxStatusERR_NOLOGMSG = -10;
constexpr int32_t TlxStatusERR_END_OF_DATA = -12;
constexpr int32_t TlxStatusERR_FILE_ERROR = -23;
constexpr int32_t TlxStatusERR_VOLUME = -24;
constexpr int32_t TlxStatusERR_SHORT_WRITE = -26;
constexpr int32_t TlxStatusERR_LAYOUT = -28;
constexpr int32_t TlxStatusERR_NOT_SUPPORTED = -30;
constexpr int32_t TlxStatusERR_NO_MEMORY = -31;
constexpr int32_t TlxStatusERR_TOO_SMALL = -32;
constexpr int32_t TlxStatusERR_DATABASE = -33;
constexpr int32_t TlxStatusERR_NOT_FOUND = -34;
constexpr int32_t TlxStatusERR_DEVICE_COMM = -37;
constexpr int32_t TlxStatusERR_IN_USE = -38;
constexpr int32_t TlxStatusERR_MALFORMED = -41;
constexpr int32_t TlxStatusERR_WRITE_PROTECTED = -42;

// Volume statuses of the file-set module.
constexpr int32_t LioOK = 0;
constexpr int32_t LioCrcMismatch = 2;
constexpr int32_t LioOpenFailed = 4;
constexpr int32_t LioPastEnd = 8;
constexpr int32_t LioIoError = 10;

int32_t statusFromLio(int32_t lioStatus);
int32_t statusFromDio(int32_t dioStatus);

} // namespace tlx
