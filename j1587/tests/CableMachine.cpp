#include "CableMachine.h"

#include <gtest/gtest.h>

#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace cabletest {

namespace {

std::string gRoot;

std::string hardware() {
    std::string t = "[machine]\n"
                    "driver_version = 5.41.311\n"
                    "\n"
                    "[device virtual0]\n"
                    "product = Virtual CAN\n"
                    "hw_type = 1\n"
                    "channels = 8\n"
                    "channel.a.bus = 0\n"
                    "channel.b.bus = 0\n"
                    "channel.c.bus = 1\n"
                    "channel.d.bus = 2\n"
                    "channel.e.bus = 3\n"
                    "channel.f.bus = 4\n"
                    "channel.g.bus = 0\n"
                    "channel.h.bus = 0\n";
    for (int d = 1; d <= 4; ++d) {
        t += "\n[device virtual" + std::to_string(d) +
             "]\nproduct = Virtual CAN\nhw_type = 1\nchannels = 8\n";
        for (char c = 'a'; c <= 'h'; ++c)
            t += std::string("channel.") + c + ".bus = 0\n";
    }
    t += "\n[peer cable]\ntype = j1587cable\nbus = 0\nbit_rate = 1000000\n"
         "\n[peer stops]\ntype = j1587cable\nbus = 2\nbit_rate = 1000000\napplication = stops\n"
         "\n[peer mute]\ntype = j1587cable\nbus = 3\nbit_rate = 1000000\nsilent = cts\n"
         "\n[peer nostatus]\ntype = j1587cable\nbus = 4\nbit_rate = 1000000\nsilent = 2\n";
    return t;
}

class MachineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        gRoot = zplat::makeTempDirectory("j1587_test_");
        ASSERT_FALSE(gRoot.empty());
        std::string sim = zplat::joinPath(gRoot, "sim");
        std::string locks = zplat::joinPath(gRoot, "locks");
        ASSERT_TRUE(zplat::makeDirectories(locks));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_LOCK_DIR", locks));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_SIM_DIR", sim));
        zsim::Machine::selectDirectory(sim);
        std::string error;
        ASSERT_TRUE(zsim::Machine::current().setup(hardware(), true, &error)) << error;
    }
    void TearDown() override { zplat::removeTree(gRoot); }
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

} // namespace

const std::string& rootDirectory() {
    return gRoot;
}

zsim::Machine& machine() {
    return zsim::Machine::current();
}

void putFrame(uint32_t bus, uint32_t id, const Bytes& data) {
    zsim::Frame f;
    f.id = id;
    f.setData(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_TRUE(machine().writeFrame(bus, f));
}

std::vector<zsim::Frame> framesSince(uint32_t bus, uint32_t head) {
    return machine().recentFrames(bus, machine().busHead(bus) - head);
}

Bytes dataOf(const zsim::Frame& frame) {
    return Bytes(frame.data, frame.data + frame.dlc);
}

void hear(const Bytes& bytes, const Bytes& gaps, uint16_t timeOffset) {
    zsim::j1587cable::HeardMessage m;
    m.bytes = bytes;
    m.gaps = gaps;
    m.timeOffset = timeOffset;
    std::string why;
    ASSERT_TRUE(zsim::j1587cable::hear(machine(), "cable", m, &why)) << why;
}

uint8_t checksum(const Bytes& bytes) {
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    return static_cast<uint8_t>(0x100 - sum);
}

} // namespace cabletest
