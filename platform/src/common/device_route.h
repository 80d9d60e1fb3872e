// The routing of simulated device I/O, shared by the POSIX and the Windows
// implementation of device.h: the provider in use (installed, or loaded by
// name on first use) and which provider serves each open handle. Included by
// exactly one file per platform.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "zplat/device.h"
#include "zplat/dynlib.h"
#include "zplat/lasterror.h"

namespace zplat::detail {

class DeviceRouter {
  public:
    static DeviceRouter& instance() {
        static DeviceRouter router;
        return router;
    }

    void install(const DeviceProvider* provider) {
        std::lock_guard<std::mutex> lock(mutex_);
        installed_ = provider;
    }
    bool hasInstalled() {
        std::lock_guard<std::mutex> lock(mutex_);
        return installed_ != nullptr;
    }

    // The provider for new handles: the installed one, else the one exported by
    // the library of the given name (loaded once and kept).
    const DeviceProvider* current(const char* libraryName, uint32_t* error) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (installed_)
            return installed_;
        if (!loaded_) {
            if (!library_)
                library_ = loadLibrary(libraryName);
            if (library_) {
                using Entry = const DeviceProvider* (*)();
                auto entry = reinterpret_cast<Entry>(findSymbol(library_, kDeviceProviderSymbol));
                const DeviceProvider* p = entry ? entry() : nullptr;
                if (p && p->version == kDeviceProviderVersion)
                    loaded_ = p;
            }
        }
        if (!loaded_)
            *error = kErrorFileNotFound; // no simulator: no such device
        return loaded_;
    }

    void remember(intptr_t handle, const DeviceProvider* provider) {
        std::lock_guard<std::mutex> lock(mutex_);
        handles_[handle] = provider;
    }
    const DeviceProvider* find(intptr_t handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = handles_.find(handle);
        return it == handles_.end() ? nullptr : it->second;
    }
    void forget(intptr_t handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        handles_.erase(handle);
    }

  private:
    std::mutex mutex_;
    const DeviceProvider* installed_ = nullptr;
    const DeviceProvider* loaded_ = nullptr;
    void* library_ = nullptr;
    std::unordered_map<intptr_t, const DeviceProvider*> handles_;
};

inline bool finish(int ok, uint32_t error) {
    setLastError(ok ? kErrorSuccess : error);
    return ok != 0;
}

inline DeviceHandle simOpen(const char* libraryName, std::string_view path, uint32_t access,
                            uint32_t shareMode, uint32_t flags) {
    uint32_t error = 0;
    DeviceRouter& router = DeviceRouter::instance();
    const DeviceProvider* provider = router.current(libraryName, &error);
    if (!provider) {
        setLastError(error);
        return kInvalidDevice;
    }
    std::string p(path);
    intptr_t h = provider->open(p.c_str(), access, shareMode, flags, &error);
    if (h == kInvalidDevice) {
        setLastError(error ? error : kErrorFileNotFound);
        return kInvalidDevice;
    }
    router.remember(h, provider);
    setLastError(kErrorSuccess);
    return h;
}

inline bool simIoControl(const DeviceProvider* p, DeviceHandle device, uint32_t code,
                         const void* in, uint32_t inSize, void* out, uint32_t outSize,
                         uint32_t* bytesReturned) {
    uint32_t error = 0, returned = 0;
    int ok = p->ioControl(device, code, in, inSize, out, outSize, &returned, &error);
    if (bytesReturned)
        *bytesReturned = returned;
    return finish(ok, error);
}

inline bool simRead(const DeviceProvider* p, DeviceHandle device, void* buffer, uint32_t size,
                    uint32_t* bytesRead) {
    uint32_t error = 0, n = 0;
    int ok = p->read(device, buffer, size, &n, &error);
    if (bytesRead)
        *bytesRead = n;
    return finish(ok, error);
}

inline bool simWrite(const DeviceProvider* p, DeviceHandle device, const void* buffer,
                     uint32_t size, uint32_t* bytesWritten) {
    uint32_t error = 0, n = 0;
    int ok = p->write(device, buffer, size, &n, &error);
    if (bytesWritten)
        *bytesWritten = n;
    return finish(ok, error);
}

inline bool simClose(const DeviceProvider* p, DeviceHandle device) {
    uint32_t error = 0;
    int ok = p->close(device, &error);
    DeviceRouter::instance().forget(device);
    return finish(ok, error);
}

inline void* simMappedAddress(const DeviceProvider* p, DeviceHandle device, uint64_t answer) {
    uint32_t error = 0;
    void* address = p->mappedAddress(device, answer, &error);
    setLastError(address ? kErrorSuccess : error);
    return address;
}

} // namespace zplat::detail
