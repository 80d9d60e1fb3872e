// Device I/O on POSIX: there are no kernel drivers of the devices here, so the
// simulated ones serve every call.
#include "zplat/device.h"
#include "common/device_route.h"

namespace zplat {

namespace {
constexpr const char* kSimulatorLibrary = "zsim";

const DeviceProvider* providerOf(DeviceHandle device) {
    const DeviceProvider* p = detail::DeviceRouter::instance().find(device);
    if (!p)
        setLastError(kErrorInvalidHandle);
    return p;
}
} // namespace

DeviceHandle openDevice(std::string_view path, uint32_t access, uint32_t shareMode,
                        uint32_t flags) {
    return detail::simOpen(kSimulatorLibrary, path, access, shareMode, flags);
}

bool deviceIoControl(DeviceHandle device, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* bytesReturned) {
    const DeviceProvider* p = providerOf(device);
    if (!p) {
        if (bytesReturned)
            *bytesReturned = 0;
        return false;
    }
    return detail::simIoControl(p, device, code, in, inSize, out, outSize, bytesReturned);
}

bool readDevice(DeviceHandle device, void* buffer, uint32_t size, uint32_t* bytesRead) {
    const DeviceProvider* p = providerOf(device);
    if (!p) {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return detail::simRead(p, device, buffer, size, bytesRead);
}

bool writeDevice(DeviceHandle device, const void* buffer, uint32_t size, uint32_t* bytesWritten) {
    const DeviceProvider* p = providerOf(device);
    if (!p) {
        if (bytesWritten)
            *bytesWritten = 0;
        return false;
    }
    return detail::simWrite(p, device, buffer, size, bytesWritten);
}

bool closeDevice(DeviceHandle device) {
    const DeviceProvider* p = providerOf(device);
    return p && detail::simClose(p, device);
}

void* deviceMappedAddress(DeviceHandle device, uint64_t answer) {
    const DeviceProvider* p = providerOf(device);
    return p ? detail::simMappedAddress(p, device, answer) : nullptr;
}

bool deviceIoSimulated() {
    return true;
}

void setDeviceProvider(const DeviceProvider* provider) {
    detail::DeviceRouter::instance().install(provider);
}

} // namespace zplat
