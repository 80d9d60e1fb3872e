// Device I/O with Windows semantics: opening a kernel driver's device path
// ("\\.\zcany0a.1", "\\.\zcanl0.info", "\\.\V_CAN"), I/O control requests,
// reads and writes on a device handle, memory a driver maps into the caller,
// and closing. Failures set the thread's last error to a Windows error number
// (kErrorFileNotFound when there is no such device, kErrorSharingViolation,
// kErrorAccessDenied, kErrorInvalidFunction for a request the driver does not
// know, kErrorInvalidParameter for a wrong size, ...).
//
// On Windows the system's CreateFileA, DeviceIoControl, ReadFile and WriteFile
// serve the calls, unless the environment variable ZELMAR_SIM_DIR is set or a
// provider is installed: then the simulated drivers serve them (the library
// "zsimdrv" is loaded by name when none is installed), so that the Windows
// build runs against the simulator, under wine as well. On POSIX the simulated
// drivers always serve them (the library "zsim" is loaded by name on first use
// when none is installed).
#pragma once
#include <cstdint>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

// A device handle; kInvalidDevice (INVALID_HANDLE_VALUE) when an open failed.
using DeviceHandle = intptr_t;
constexpr DeviceHandle kInvalidDevice = -1;

// Access, share and flag bits as CreateFile takes them.
enum : uint32_t {
    kDeviceRead = 0x80000000u,       // GENERIC_READ
    kDeviceWrite = 0x40000000u,      // GENERIC_WRITE
    kDeviceShareRead = 0x1u,         // FILE_SHARE_READ
    kDeviceShareWrite = 0x2u,        // FILE_SHARE_WRITE
    kDeviceOverlapped = 0x40000000u, // FILE_FLAG_OVERLAPPED
};

// Opens an existing device (OPEN_EXISTING, no security attributes).
ZPLAT_API DeviceHandle openDevice(std::string_view path, uint32_t access, uint32_t shareMode,
                                  uint32_t flags = 0);
// One synchronous I/O control request (no OVERLAPPED structure). in and out may
// be the same buffer; either may be null with a size of 0. bytesReturned may be
// null. False with the last error set.
ZPLAT_API bool deviceIoControl(DeviceHandle device, uint32_t code, const void* in, uint32_t inSize,
                               void* out, uint32_t outSize, uint32_t* bytesReturned);
// Synchronous ReadFile and WriteFile on a device handle; the counts may be null.
ZPLAT_API bool readDevice(DeviceHandle device, void* buffer, uint32_t size, uint32_t* bytesRead);
ZPLAT_API bool writeDevice(DeviceHandle device, const void* buffer, uint32_t size,
                           uint32_t* bytesWritten);
ZPLAT_API bool closeDevice(DeviceHandle device);

// The address in this process of memory that a driver mapped for the caller.
// answer is what the driver's mapping request answered: the address itself from
// a Windows driver, a token from the simulated one. Null with the last error
// set when the handle has no such mapping.
ZPLAT_API void* deviceMappedAddress(DeviceHandle device, uint64_t answer);

// True when the simulated drivers serve this process's device I/O.
ZPLAT_API bool deviceIoSimulated();

// The simulated drivers' side: a table of C functions, so that it can live in
// another module than zplat (a DLL with its own runtime on Windows). Each
// function reports a failure through *error (a Windows error number).
struct DeviceProvider {
    uint32_t version; // kDeviceProviderVersion
    intptr_t (*open)(const char* path, uint32_t access, uint32_t shareMode, uint32_t flags,
                     uint32_t* error);
    int (*ioControl)(intptr_t device, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* bytesReturned, uint32_t* error);
    int (*read)(intptr_t device, void* buffer, uint32_t size, uint32_t* bytesRead, uint32_t* error);
    int (*write)(intptr_t device, const void* buffer, uint32_t size, uint32_t* bytesWritten,
                 uint32_t* error);
    int (*close)(intptr_t device, uint32_t* error);
    void* (*mappedAddress)(intptr_t device, uint64_t answer, uint32_t* error);
};
constexpr uint32_t kDeviceProviderVersion = 1;
// The name of the C function (const DeviceProvider* (void)) that a provider
// library exports.
constexpr const char* kDeviceProviderSymbol = "zsimDeviceProvider";

// Installs the provider that serves simulated device I/O in this process (null
// returns to loading it by name). Handles opened before keep their provider.
ZPLAT_API void setDeviceProvider(const DeviceProvider* provider);

} // namespace zplat
