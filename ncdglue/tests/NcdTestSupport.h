// Helpers of ncdglue's tests: the simulated machine with its default hardware
// (zcany0: Corvo Duo, zcanf0: Corvo FD Duo, zcany1: Tallix; channel a of each
// on bus 0, channel b on bus 1), the registry's driver list naming the zcanf
// and zcany drivers, the device I/O layer back at its start with a tick the
// test controls, and the request log.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "zsim/machine.h"

namespace ncdtest {

// The channel list the driver list gives: zcanf0a, zcanf0b, zcany0a, zcany0b,
// zcany1a, zcany1b (channel indices 0 to 5; channels a on bus 0).
enum : int { kFdA = 0, kFdB = 1, kDuoA = 2, kDuoB = 3, kLoggerA = 4, kLoggerB = 5 };

// Replaces the driver list: one subkey per entry, with its values.
struct DriverEntry {
    std::string subkey;
    std::string driverName; // empty: no "DriverName" value
    int maxCards = -1;      // -1: no value
    int ignore = -1;
    int timerEligibility = -1;
};
void writeDriverList(const std::vector<DriverEntry>& drivers);
void clearApplConfig();

class NcdSimTest : public simtest::SimTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The tick of the one-second rebuild rule.
    static uint32_t tick;
    void advance(uint32_t ms) { tick += ms; }

    // Requests logged from now on.
    void markLog();
    std::vector<zsim::RequestRecord> loggedSinceMark();
    // The I/O control codes logged since the mark, "0x8000209C" style.
    std::vector<std::string> codesSinceMark(const std::string& kind = "ioctl");

    // Puts a frame on a bus as another sender would.
    void busFrame(uint32_t bus, uint32_t id, std::vector<uint8_t> data, uint32_t flags = 0);

    size_t logMark_ = 0;
};

// A little-endian word of a byte string.
uint32_t wordAt(const std::string& bytes, size_t offset);

} // namespace ncdtest
