// The persistent state of one simulated device, kept in its folder of the
// state directory (devices/<name>/): state.txt (mode, clock, LEDs, I/O ports,
// script slots, environment variables, the list of device files, channel user
// names), slot<k>.qxe (the container downloaded into slot k), files/ (device
// files), param.bin (parameter memory) and, for loggers, volume.img.
//
// Every function here works on the files directly: callers hold the machine
// lock (Machine::Lock) across a load, change and save, so that processes see
// each other's changes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zsim/api.h"
#include "zsim/hardware.h"

namespace zsim {

class Machine;

enum class SlotStatus { Empty, Loaded, Running };

struct SlotState {
    SlotStatus status = SlotStatus::Empty;
    std::string source; // file name the container came from
    uint32_t bytes = 0; // container size
};

// Types as the channel library reports them.
enum : uint32_t { kEnvvarInt = 1, kEnvvarFloat = 2, kEnvvarBytes = 3 };

struct Envvar {
    std::string name;
    uint32_t type = kEnvvarInt;
    uint32_t size = 4;
    std::vector<uint8_t> value; // size bytes, little-endian for numbers
};

struct ZSIM_API DeviceState {
    uint32_t mode = 0;
    int64_t rtcOffset = 0; // device clock minus host UTC, seconds
    uint32_t leds = 0;
    std::vector<int32_t> ioPorts;
    std::vector<SlotState> slots;
    std::vector<Envvar> envvars;
    std::vector<std::string> files;     // device files, in the order they were made
    std::vector<std::string> userNames; // per channel; empty: the description's

    const Envvar* findEnvvar(std::string_view name) const;
    Envvar* findEnvvar(std::string_view name);
};

ZSIM_API std::string formatDeviceState(const DeviceState& state);
ZSIM_API std::optional<DeviceState> parseDeviceState(std::string_view text, std::string* error);

// Device file names are 8.3 names: 1 to 8 characters, optionally a dot and 1 to
// 3 characters, of letters, digits and _ - $ ~ ! # % & ( ) @; compared without
// regard to case.
ZSIM_API bool validDeviceFileName(std::string_view name);

enum class StoreResult { Ok, NotFound, BadName, Full, NoStore, IoError };

// One device's folder. The lock must be held.
class ZSIM_API DeviceStore {
  public:
    DeviceStore(Machine& machine, size_t device);

    const DeviceDesc& desc() const { return desc_; }
    const std::string& folder() const { return folder_; }
    std::string path(std::string_view file) const;
    std::string slotPath(uint32_t slot) const;

    // The state, as a fresh device has it when the folder holds none yet.
    DeviceState load() const;
    bool save(const DeviceState& state) const;

    // Device files; the state's file list is updated and saved by these.
    StoreResult putFile(std::string_view name, std::string_view bytes);
    StoreResult getFile(std::string_view name, std::string* bytes) const;
    StoreResult removeFile(std::string_view name);
    std::vector<std::string> listFiles() const;

    // Parameter memory (paramBytes long, 0xFF when never written) and the
    // logger volume image (created zero-filled at volumeBytes when missing).
    std::string readParamMemory() const;
    bool writeParamMemory(std::string_view bytes) const;
    std::string volumePath() const;

  private:
    const DeviceDesc& desc_;
    std::string folder_;
};

} // namespace zsim
