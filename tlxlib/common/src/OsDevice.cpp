// Logger devices through the platform's device I/O.
#include "TlxOs.h"
#include "zplat/device.h"
#include "zplat/lasterror.h"

namespace tlx {

namespace {

struct DeviceObject : OsObject {
    explicit DeviceObject(zplat::DeviceHandle h) : handle(h) {}
    ~DeviceObject() override {
        const uint32_t error = zplat::getLastError();
        zplat::closeDevice(handle);
        zplat::setLastError(error);
    }
    zplat::DeviceHandle handle;
};

// Read and write access, no sharing: one opener of the logger at a time.
OsHandle openOnce(const std::string& path) {
    zplat::DeviceHandle h = zplat::openDevice(path, zplat::kDeviceRead | zplat::kDeviceWrite, 0, 0);
    if (h == zplat::kInvalidDevice)
        return kInvalidHandle;
    return new DeviceObject(h);
}

} // namespace

OsHandle os_open_device(int32_t card, bool traceAttempts) {
    std::string path = os_device_path(card);
    OsHandle h = kInvalidHandle;
    for (int attempt = 0; attempt < 9 && !os_valid_handle(h); ++attempt) {
        h = openOnce(path);
        if (!os_valid_handle(h) && traceAttempts)
            dbg_printf("Open '%s' -> %x\n", path.c_str(), zplat::getLastError());
    }
    if (traceAttempts)
        dbg_printf("Open '%s' -> %x\n", path.c_str(), zplat::getLastError());
    return h;
}

bool os_device_io_control(OsHandle device, uint32_t code, void* buffer, uint32_t size) {
    auto* d = dynamic_cast<DeviceObject*>(os_valid_handle(device) ? device : nullptr);
    if (!d) {
        zplat::setLastError(zplat::kErrorInvalidHandle);
        return false;
    }
    uint32_t returned = 0;
    return zplat::deviceIoControl(d->handle, code, buffer, size, buffer, size, &returned);
}

} // namespace tlx
