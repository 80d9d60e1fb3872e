// The simulated kernel drivers: device paths, open handles, and the request
// families that answer I/O control requests, reads and writes.
//
// A driver family is a set of requests that some drivers' devices answer (the
// card and transceiver information every device has, the logger commands, the
// channel requests, the parameter memory, the legacy device). Each request is
// registered with its code, its exact buffer sizes and the kinds of path it is
// valid on; the host checks all of that, applies injected faults and writes
// the request log before and after the handler runs, so a handler only
// implements what the device does. Requests nobody registered fail with
// kErrorInvalidFunction (1), wrong sizes with kErrorInvalidParameter (87).
//
// Adding a family: write a register function that adds a DriverFamily to the
// registry, and call it from registerBuiltinFamilies (families.cpp).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zplat/device.h"
#include "zsim/api.h"
#include "zsim/devicestate.h"
#include "zsim/hardware.h"

namespace zsim {

class Machine;

// Windows error numbers the drivers answer with.
enum : uint32_t {
    kWinInvalidFunction = 1,
    kWinFileNotFound = 2,
    kWinTooManyOpenFiles = 4,
    kWinAccessDenied = 5,
    kWinInvalidHandle = 6,
    kWinNotEnoughMemory = 8,
    kWinGenFailure = 31,
    kWinSharingViolation = 32,
    kWinInvalidParameter = 87,
    kWinDeviceNotConnected = 1167,
};

// Kinds of device path, as bits for RequestSpec::paths.
enum : uint32_t {
    kPathInfo = 0x01,            // \\.\<driver><card>.info
    kPathChannelInit = 0x02,     // \\.\<driver><card><letter>.init
    kPathChannelInstance = 0x04, // \\.\<driver><card><letter>.<1..127>
    kPathParam = 0x08,           // \\.\<driver><card>.exclusive, or .prog for drivers ending in r
    kPathLegacy = 0x10,          // \\.\V_CAN
    kPathChannel = kPathChannelInit | kPathChannelInstance,
    kPathCard = kPathInfo | kPathChannel | kPathParam, // every path of a card
};

struct DevicePath {
    uint32_t kind = 0;  // one of the kPath bits
    std::string driver; // lower case
    uint32_t card = 0;
    int channel = -1;      // channel paths: 0 for letter a
    uint32_t instance = 0; // channel instance number; 0 for init access
    std::string text;      // the path in lower case, as the open table keys it
};

// Reads a device path ("\\.\zcany0a.1"); nullopt for anything else. Names are
// matched without regard to case, as Windows does.
ZSIM_API std::optional<DevicePath> parseDevicePath(std::string_view path);

// What a family keeps per open handle (a channel's bus cursor, a mapped ring).
class ZSIM_API HandleData {
  public:
    virtual ~HandleData();
};

// One open device handle of this process.
struct OpenHandle {
    intptr_t value = 0;
    DevicePath path;
    int device = -1; // index in the hardware; -1 for the legacy device
    uint32_t access = 0, share = 0, flags = 0;
    int openEntry = -1;
    std::map<std::string, std::unique_ptr<HandleData>> data; // by family name
    std::map<uint32_t, std::unique_ptr<uint8_t[]>> mappings; // by token
    uint32_t nextToken = 0x10;

    template <typename T> T& dataFor(const std::string& family) {
        auto& slot = data[family];
        if (!slot)
            slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }
};

struct ZSIM_API RequestContext {
    Machine& machine;
    OpenHandle& handle;
    const DeviceDesc* device; // null for the legacy device
    uint32_t code;
    std::string_view in; // a copy of the input, so in and out may overlap
    uint8_t* out;
    uint32_t outSize;
    uint32_t bytesReturned = 0;
    uint32_t error = 0;

    bool fail(uint32_t windowsError) {
        error = windowsError;
        return false;
    }
    // Memory mapped into the caller for the handle's life, zero-filled; the
    // request answers with the token, which zplat::deviceMappedAddress turns
    // into the address.
    uint32_t mapMemory(size_t size, uint8_t** address);
    // Little-endian words of the answer.
    void putWord(uint32_t offset, uint32_t value);
    void putText(uint32_t offset, std::string_view text, uint32_t fieldSize);
    uint32_t inWord(uint32_t offset) const;
    DeviceStore store() const;
};

struct TransferContext {
    Machine& machine;
    OpenHandle& handle;
    const DeviceDesc* device;
    uint8_t* buffer; // read: the caller's buffer; write: a copy of the data
    uint32_t size;
    uint32_t bytes = 0; // transferred
    uint32_t error = 0;

    bool fail(uint32_t windowsError) {
        error = windowsError;
        return false;
    }
};

struct RequestSpec {
    uint32_t code = 0;
    std::string name;
    uint32_t inSize = 0; // exact byte counts
    uint32_t outSize = 0;
    // Replaces the exact sizes where a request's sizes vary.
    std::function<bool(uint32_t inSize, uint32_t outSize)> sizesOk;
    uint32_t paths = kPathCard;
    std::function<bool(RequestContext&)> handler;
    // Blanks secrets (passwords) in the copy of the request that goes to the
    // request log; the handler always sees the request as sent.
    std::function<void(std::string& loggedInput)> redactLog;
};

struct DriverFamily {
    std::string name;
    std::vector<std::string> drivers; // the drivers whose devices answer; empty: all
    bool legacy = false;              // the legacy device answers (and no card does)
    std::vector<RequestSpec> requests;
    // ReadFile and WriteFile on the paths in transferPaths.
    uint32_t transferPaths = 0;
    std::function<bool(TransferContext&)> read;
    std::function<bool(TransferContext&)> write;
    std::function<void(Machine&, OpenHandle&)> onClose;
};

class ZSIM_API DriverRegistry {
  public:
    // The registry with the built-in families.
    static DriverRegistry& instance();

    void add(DriverFamily family);
    // The request for code on a handle's device; null when none.
    const RequestSpec* findRequest(uint32_t code, const OpenHandle& handle) const;
    const DriverFamily* findTransfer(const OpenHandle& handle, bool write) const;
    const std::vector<DriverFamily>& families() const { return families_; }

  private:
    bool serves(const DriverFamily& family, const OpenHandle& handle) const;
    std::vector<DriverFamily> families_;
};

// Adds every family of the simulator to the registry.
ZSIM_API void registerBuiltinFamilies(DriverRegistry& registry);
// The families themselves.
ZSIM_API void registerCommonFamily(DriverRegistry& registry);
// The logger commands, sectors, configuration mode, multi-sector reads and LEDs
// of a logger's channel paths (src/families/logger.cpp).
ZSIM_API void registerLoggerFamily(DriverRegistry& registry);
// The legacy device "\\.\V_CAN" and its ports (src/families/legacy.cpp).
ZSIM_API void registerLegacyFamily(DriverRegistry& registry);
ZSIM_API void registerParamFamilies(DriverRegistry& registry); // param_records.cpp, param_flash.cpp
// The channel requests of the channel devices and the further requests of a
// card's information device (families/channel.cpp).
ZSIM_API void registerChannelFamily(DriverRegistry& registry);

// The record layouts of the common family.
constexpr uint32_t kIoctlCardInfo = 0x8000209Cu;
constexpr uint32_t kIoctlTransceiverInfo = 0x80002810u;
constexpr uint32_t kCardInfoSize = 376;
constexpr uint32_t kTransceiverInfoSize = 128;
ZSIM_API std::string cardInfoRecord(const Hardware& hardware, const DeviceDesc& device);
ZSIM_API std::string transceiverInfoRecord(const DeviceDesc& device);

// The provider that zplat's device I/O calls in this process.
ZSIM_API const zplat::DeviceProvider* deviceProvider();

} // namespace zsim
