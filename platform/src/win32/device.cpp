// Device I/O on Windows: the kernel drivers through CreateFileA and
// DeviceIoControl, or the simulated drivers when ZELMAR_SIM_DIR is set (so that
// the Windows build runs against the simulator, under wine as well).
#include <windows.h>

#include "common/device_route.h"
#include "zplat/device.h"
#include "zplat/env.h"

namespace zplat {

namespace {
constexpr const char* kSimulatorLibrary = "zsimdrv";

// An installed provider (tests) or a simulator folder selects the simulation.
bool simulatorWanted() {
    if (detail::DeviceRouter::instance().hasInstalled())
        return true;
    auto dir = getEnv("ZELMAR_SIM_DIR");
    return dir && !dir->empty();
}

HANDLE native(DeviceHandle device) {
    return reinterpret_cast<HANDLE>(device);
}
} // namespace

DeviceHandle openDevice(std::string_view path, uint32_t access, uint32_t shareMode,
                        uint32_t flags) {
    if (simulatorWanted())
        return detail::simOpen(kSimulatorLibrary, path, access, shareMode, flags);
    std::string p(path);
    HANDLE h = CreateFileA(p.c_str(), access, shareMode, nullptr, OPEN_EXISTING, flags, nullptr);
    return reinterpret_cast<DeviceHandle>(h);
}

bool deviceIoControl(DeviceHandle device, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* bytesReturned) {
    if (const DeviceProvider* p = detail::DeviceRouter::instance().find(device))
        return detail::simIoControl(p, device, code, in, inSize, out, outSize, bytesReturned);
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(native(device), code, const_cast<void*>(in), inSize, out, outSize,
                              &returned, nullptr);
    if (bytesReturned)
        *bytesReturned = returned;
    return ok != 0;
}

bool readDevice(DeviceHandle device, void* buffer, uint32_t size, uint32_t* bytesRead) {
    if (const DeviceProvider* p = detail::DeviceRouter::instance().find(device))
        return detail::simRead(p, device, buffer, size, bytesRead);
    DWORD n = 0;
    BOOL ok = ReadFile(native(device), buffer, size, &n, nullptr);
    if (bytesRead)
        *bytesRead = n;
    return ok != 0;
}

bool writeDevice(DeviceHandle device, const void* buffer, uint32_t size, uint32_t* bytesWritten) {
    if (const DeviceProvider* p = detail::DeviceRouter::instance().find(device))
        return detail::simWrite(p, device, buffer, size, bytesWritten);
    DWORD n = 0;
    BOOL ok = WriteFile(native(device), buffer, size, &n, nullptr);
    if (bytesWritten)
        *bytesWritten = n;
    return ok != 0;
}

bool closeDevice(DeviceHandle device) {
    if (const DeviceProvider* p = detail::DeviceRouter::instance().find(device))
        return detail::simClose(p, device);
    return CloseHandle(native(device)) != 0;
}

void* deviceMappedAddress(DeviceHandle device, uint64_t answer) {
    if (const DeviceProvider* p = detail::DeviceRouter::instance().find(device))
        return detail::simMappedAddress(p, device, answer);
    // A Windows driver answers with the address itself.
    if (answer == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<void*>(static_cast<uintptr_t>(answer));
}

bool deviceIoSimulated() {
    return simulatorWanted();
}

void setDeviceProvider(const DeviceProvider* provider) {
    detail::DeviceRouter::instance().install(provider);
}

} // namespace zplat
