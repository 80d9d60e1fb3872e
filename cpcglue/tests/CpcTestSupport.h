// Helpers of cpcglue's tests: a registry file of this test process, the
// registry's driver list and the enumeration switch, machines with and
// without the legacy device, and the request log.
//
// With the default driver list (zcanf with one card, zcany with two) the
// device I/O layer lists zcanf0a, zcanf0b, zcany0a, zcany0b, zcany1a, zcany1b
// as channels 0 to 5; the legacy device lists the hardware's channels in
// description order (zcany0a, zcany0b, zcanf0a, ...). Channel a of every
// device sits on bus 0, channel b on bus 1.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "zsim/machine.h"

namespace cpctest {

struct DriverEntry {
    std::string name;
    uint32_t maxCards = 1;
};
// Replaces the driver list; an empty list leaves no key at all.
void writeDriverList(const std::vector<DriverEntry>& drivers);
// Sets or removes "CpcglueEnumMode".
void setEnumMode(std::optional<uint32_t> value);

// The default hardware, with or without the legacy device, and more devices.
std::string hardware(bool legacyDevice, const std::string& moreDevices = "");

class CpcSimTest : public simtest::SimTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A new hardware description for this test.
    void useHardware(const std::string& text);

    void markLog();
    std::vector<zsim::RequestRecord> loggedSinceMark(const std::string& kind = "ioctl");
    // The I/O control codes logged since the mark, "0x08022000" style.
    std::vector<std::string> codesSinceMark();
    // The input bytes of the last logged request with this code.
    std::string lastInput(uint32_t code);

    // Puts a frame on a bus as another node would.
    void busFrame(uint32_t bus, uint32_t id, std::vector<uint8_t> data, uint32_t flags = 0);

    size_t logMark_ = 0;
};

uint32_t wordAt(const std::string& bytes, size_t offset);
std::string codeText(uint32_t code);

} // namespace cpctest
