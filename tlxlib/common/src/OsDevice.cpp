// Logger devices through the platform's device I/O.
#include "TlxOs.h"
#include "zplat/lasterror.h"

namespace tlx {

namespace {

// Stand-in until the platform's device I/O is available: no device opens.
OsHandle openOnce(const std::string& /*path*/) {
    zplat::setLastError(zplat::kErrorFileNotFound);
    return kInvalidHandle;
}

} // namespace

OsHandle os_open_device(int32_t card) {
    std::string path = os_device_path(card);
    for (int attempt = 0; attempt < 9; ++attempt) {
        OsHandle h = openOnce(path);
        if (os_valid_handle(h))
            return h;
    }
    return kInvalidHandle;
}

bool os_device_io_control(OsHandle device, uint32_t /*code*/, void* /*buffer*/, uint32_t /*size*/) {
    if (!os_valid_handle(device)) {
        zplat::setLastError(zplat::kErrorInvalidHandle);
        return false;
    }
    return false;
}

} // namespace tlx
