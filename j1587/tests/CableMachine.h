// The simulated machine of the J1587 tests: one machine folder per test
// process, set up once before the first test (a channel library that is
// already loaded keeps the hardware it read), with J1587 cables of several
// kinds on their own buses.
//
// Channels (in the channel library's order):
//   0, 1, 6, 7, 8-39   bus 0, the cable "cable"
//   2                  bus 1, no cable
//   3                  bus 2, "stops": its application does not come up
//   4                  bus 3, "mute": never sends clear to send
//   5                  bus 4, "nostatus": never answers the status command
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zsim/frame.h"
#include "zsim/j1587cable.h"
#include "zsim/machine.h"

namespace cabletest {

using Bytes = std::vector<uint8_t>;

constexpr int kCableChannel = 0;
constexpr int kNoCableChannel = 2;
constexpr int kStoppingCableChannel = 3;
constexpr int kMuteCableChannel = 4;
constexpr int kNoStatusCableChannel = 5;
constexpr int kFirstSpareChannel = 8; // 8 to 39 on bus 0
constexpr int kSpareChannels = 32;

constexpr uint32_t kCableBus = 0;
constexpr uint32_t kNoCableBus = 1;
constexpr uint32_t kMuteBus = 3;

// The temporary folder that holds the machine; removed after the last test.
const std::string& rootDirectory();

zsim::Machine& machine();

// A frame as another node puts it on a bus.
void putFrame(uint32_t bus, uint32_t id, const Bytes& data);

// The frames that went over a bus since head was busHead(bus).
std::vector<zsim::Frame> framesSince(uint32_t bus, uint32_t head);
// The data of a frame.
Bytes dataOf(const zsim::Frame& frame);

// The cable "cable" hears a message on its line.
void hear(const Bytes& bytes, const Bytes& gaps = {}, uint16_t timeOffset = 0);

// Two's complement of the sum: the checksum that makes a message add up to 0.
uint8_t checksum(const Bytes& bytes);

} // namespace cabletest
