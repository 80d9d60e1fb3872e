// Parameter memory as the simulated devices keep it: an area of stored
// records, each {L, type, OEM user id (uint16), data, a filler byte when L is
// odd, CRC-16}, where L counts the whole record up to and including the CRC
// and the CRC (CRC-16/KERMIT) covers bytes 0 to L-3. The next record starts
// at L + (L mod 2); a record never crosses a 256-byte flash page (the length
// byte 0xFE sends a reader to the next page); 0xFF, or 0, ends the list.
// An erased record keeps its length and has its type and OEM id cleared to 0.
//
// Users are records of type 123 stored under the user's own id, with the id
// of the user who created them (0 for the factory's) and the 6-character
// password as data.
//
// Both parameter-memory families (the record devices of zcany, zcanyr and
// zcanf, the flash devices of zcanl and zcanlr) keep this format; tests use
// it to lay out a device's memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zsim/api.h"
#include "zsim/hardware.h"

namespace zsim {

// CRC-16/KERMIT (reflected polynomial 0x8408, initial value 0, no final XOR).
ZSIM_API uint16_t paramCrc16(const uint8_t* bytes, size_t count);

constexpr uint8_t kParamTypeUser = 123;
constexpr uint16_t kChannelNameUser = 199;
constexpr uint16_t kProductionUser = 1;
constexpr size_t kParamPage = 256;

struct ParamEntry {
    size_t offset = 0; // of the record in the area
    uint8_t type = 0;
    uint16_t oem = 0;
    std::string data;
};

class ZSIM_API ParamArea {
  public:
    // An area of the given bytes; records are read up to limit (the whole
    // area when 0).
    explicit ParamArea(std::string bytes, size_t limit = 0);

    const std::string& bytes() const { return bytes_; }
    // The records that are not erased, in stored order.
    std::vector<ParamEntry> records() const;
    std::optional<ParamEntry> find(uint8_t type, uint16_t oem) const;
    // Where the next record goes.
    size_t highWater() const { return end_; }

    // Appends a record with its CRC after the last one; false when it does not
    // fit below the limit (data longer than 249 bytes never fits).
    bool append(uint8_t type, uint16_t oem, std::string_view data);
    // Erases every record of that type and OEM id; how many there were.
    size_t erase(uint8_t type, uint16_t oem);
    // The same records written anew from the start, without erased ones.
    void compact();

    // The stored size of a record with that much data (with filler).
    static size_t storedSize(size_t dataBytes);

  private:
    void scan();
    std::string bytes_;
    size_t limit_;
    size_t end_ = 0;
};

// The user's password, when the area holds that user.
ZSIM_API std::optional<std::string> paramUserPassword(const ParamArea& area, uint16_t user);
// The data of a user record: creator id, then the 6-character password.
ZSIM_API std::string paramUserData(uint16_t creator, std::string_view password);

// The password of the channel-name user (199) that a device of this driver
// has from the factory.
ZSIM_API std::string factoryChannelNamePassword(std::string_view driver);
// A parameter area of areaBytes as a device leaves the factory: the
// channel-name user and its production data under user 1 (serial number,
// manufacturing date, hardware revision and type, EAN, channels, transceiver
// types), the rest 0xFF.
ZSIM_API std::string factoryParamArea(const DeviceDesc& device, size_t areaBytes);

} // namespace zsim
