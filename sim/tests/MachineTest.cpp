// The machine's own interface: buses, texts, faults, bus peers and the open
// table, as the drivers and the channel library use them.
#include <gtest/gtest.h>

#include <memory>

#include "SimTestSupport.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zsim/devicestate.h"
#include "zsim/peer.h"

namespace {

using simtest::SimTest;

zsim::Frame frame(uint32_t id, std::initializer_list<uint8_t> data, uint32_t flags = 0) {
    zsim::Frame f;
    f.id = id;
    f.flags = flags;
    std::vector<uint8_t> bytes(data);
    f.setData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return f;
}

class MachineTest : public SimTest {};

TEST_F(MachineTest, EveryReaderOfABusGetsEachFrameWithItsTime) {
    zsim::Machine& m = machine();
    uint32_t a = m.busHead(0), b = m.busHead(0);
    uint64_t before = zsim::Machine::nowUs();
    ASSERT_TRUE(m.writeFrame(0, frame(0x123, {1, 2, 3}, zsim::kFrameExtended)));
    uint64_t after = zsim::Machine::nowUs();
    EXPECT_FALSE(m.writeFrame(2, frame(1, {}))); // the default machine has two buses

    for (uint32_t* cursor : {&a, &b}) {
        zsim::Frame f;
        ASSERT_TRUE(m.readFrame(0, *cursor, &f, nullptr));
        EXPECT_EQ(f.id, 0x123u);
        EXPECT_EQ(f.flags, zsim::kFrameExtended);
        ASSERT_EQ(f.dlc, 3u);
        EXPECT_EQ(f.data[2], 3);
        EXPECT_GE(f.timeUs, before);
        EXPECT_LE(f.timeUs, after);
        EXPECT_FALSE(m.readFrame(0, *cursor, &f, nullptr));
    }
    uint32_t other = m.busHead(1);
    zsim::Frame f;
    EXPECT_FALSE(m.readFrame(1, other, &f, nullptr));
}

TEST_F(MachineTest, AReaderThatFellBehindLearnsHowManyFramesItLost) {
    zsim::Machine& m = machine();
    uint32_t cursor = m.busHead(1);
    const uint32_t total = 1024 + 5;
    for (uint32_t i = 0; i < total; ++i)
        ASSERT_TRUE(m.writeFrame(1, frame(i & 0x7FF, {})));
    zsim::Frame f;
    uint32_t lost = 0;
    ASSERT_TRUE(m.readFrame(1, cursor, &f, &lost));
    EXPECT_EQ(lost, 5u);
    EXPECT_EQ(f.id, 5u);
    ASSERT_TRUE(m.readFrame(1, cursor, &f, &lost));
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(f.id, 6u);
    EXPECT_EQ(m.recentFrames(1, 3).back().id, (total - 1) & 0x7FF);
}

TEST_F(MachineTest, ScriptTextsAreKeptUntilTheRingWraps) {
    zsim::Machine& m = machine();
    size_t dev = deviceIndex("zcany0");
    uint32_t seq = m.textHead(dev);
    m.postText(dev, 2, zsim::kTextError, "first");
    m.postText(dev, 255, zsim::kTextOutput, std::string(2000, 'x'));
    zsim::ScriptText t;
    ASSERT_TRUE(m.readText(dev, seq, &t));
    EXPECT_EQ(t.text, "first");
    EXPECT_EQ(t.slot, 2u);
    EXPECT_EQ(t.kind, zsim::kTextError);
    ASSERT_TRUE(m.readText(dev, t.seq + 1, &t));
    EXPECT_EQ(t.text.size(), 1023u); // cut to what a 1024-byte buffer holds
    EXPECT_FALSE(m.readText(dev, t.seq + 1, &t));

    uint32_t old = m.textHead(dev);
    for (int i = 0; i < 40; ++i)
        m.postText(dev, 0, zsim::kTextOutput, std::to_string(i));
    ASSERT_TRUE(m.readText(dev, old, &t));
    EXPECT_EQ(t.text, "8"); // the oldest of the 32 kept
}

TEST_F(MachineTest, FaultsLastAcrossMachinesAndCountDown) {
    zsim::Machine& m = machine();
    zsim::Faults f;
    f.busOff.emplace("zcany0", 1);
    f.missing.insert("zcanf0");
    f.requests.push_back({"zcany1", "0x8000209C", 5, 2});
    ASSERT_TRUE(m.setFaults(f));

    zsim::Machine other(simtest::machineDirectory());
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_TRUE(other.busOff(deviceIndex("zcany0"), 1));
    EXPECT_FALSE(other.busOff(deviceIndex("zcany0"), 0));
    EXPECT_TRUE(other.deviceMissing(deviceIndex("zcanf0")));
    int64_t status = 0;
    size_t logger = deviceIndex("zcany1");
    EXPECT_FALSE(other.takeRequestFault(logger, "0x80002810", &status));
    EXPECT_TRUE(other.takeRequestFault(logger, "0x8000209c", &status));
    EXPECT_EQ(status, 5);
    EXPECT_TRUE(m.takeRequestFault(logger, "0x8000209C", &status));
    EXPECT_FALSE(other.takeRequestFault(logger, "0x8000209C", &status));
    EXPECT_TRUE(m.faults().requests.empty());
}

TEST_F(MachineTest, OpenPathsFollowTheSharingRules) {
    constexpr uint32_t rw = 0xC0000000u, r = 0x80000000u, all = 3, none = 0, read = 1;
    struct Case {
        uint32_t access1, share1;
        bool exclusive1;
        uint32_t access2, share2;
        bool exclusive2;
        uint32_t error; // of the second open, 0 when it succeeds
    } cases[] = {
        {rw, all, false, rw, all, false, 0},   {rw, none, false, rw, all, false, 32},
        {rw, all, false, rw, none, false, 32}, {r, read, false, r, read, false, 0},
        {r, read, false, rw, read, false, 32}, {rw, all, true, rw, all, true, 5},
        {rw, all, true, rw, all, false, 0},
    };
    zsim::Machine& m = machine();
    for (const Case& c : cases) {
        uint32_t e = 0;
        int first = m.registerOpen("\\\\.\\zcany0a.2", c.access1, c.share1, c.exclusive1, &e);
        ASSERT_GE(first, 0);
        int second = m.registerOpen("\\\\.\\ZCANY0A.2", c.access2, c.share2, c.exclusive2, &e);
        if (c.error) {
            EXPECT_LT(second, 0);
            EXPECT_EQ(e, c.error);
        } else {
            EXPECT_GE(second, 0);
        }
        int elsewhere = m.registerOpen("\\\\.\\zcany0a.3", rw, none, true, &e);
        EXPECT_GE(elsewhere, 0);
        m.unregisterOpen(first);
        m.unregisterOpen(second);
        m.unregisterOpen(elsewhere);
    }
}

TEST_F(MachineTest, DevicesKeepParameterMemoryAndALoggerItsVolume) {
    zsim::Machine& m = machine();
    zsim::Machine::Lock lock(m);
    zsim::DeviceStore classic(m, deviceIndex("zcany0"));
    EXPECT_EQ(classic.readParamMemory(), std::string(2048, '\xFF'));
    std::string memory(2048, '\0');
    memory[7] = 'x';
    ASSERT_TRUE(classic.writeParamMemory(memory));
    EXPECT_FALSE(classic.writeParamMemory("short"));
    EXPECT_EQ(zsim::DeviceStore(m, deviceIndex("zcany0")).readParamMemory(), memory);

    zsim::DeviceStore logger(m, deviceIndex("zcany1"));
    zplat::FileStatus st;
    ASSERT_TRUE(zplat::fileStatus(logger.volumePath(), &st));
    EXPECT_EQ(st.size, 16 * 1024 * 1024);
    EXPECT_FALSE(zplat::fileExists(classic.volumePath()));
}

// A machine of its own folder, with a responder on bus 0.
class PeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("zsim_peer_");
        std::string hw = std::string(zsim::defaultHardwareText()) +
                         "\n[peer cable]\ntype = responder\nbus = 0\nrequest_id = 0x7FF\n"
                         "reply_id = 0x7FE\nmatch_data = 11\nreply_data = 0A0B\n"
                         "\n[peer echo]\ntype = responder\nbus = 0\nbit_rate = 250000\n"
                         "request_id = 0x100\nreply_id = 0x101\n";
        ASSERT_TRUE(zplat::writeFile(zplat::joinPath(dir_, "hardware.txt"), hw));
        machine_ = std::make_unique<zsim::Machine>(dir_);
        ASSERT_TRUE(machine_->ok()) << machine_->error();
    }
    void TearDown() override {
        machine_.reset();
        zplat::removeTree(dir_);
    }
    std::vector<zsim::Frame> framesAfter(uint32_t cursor) {
        std::vector<zsim::Frame> frames;
        zsim::Frame f;
        while (machine_->readFrame(0, cursor, &f, nullptr))
            frames.push_back(f);
        return frames;
    }
    std::string dir_;
    std::unique_ptr<zsim::Machine> machine_;
};

TEST_F(PeerTest, AResponderAnswersTheFramesItMatchesRightAfterThem) {
    uint32_t cursor = machine_->busHead(0);
    zsim::Frame request = frame(0x7FF, {0x11, 0x22});
    request.sender = 42;
    machine_->writeFrame(0, request);
    machine_->writeFrame(0, frame(0x7FF, {0x12}));                       // data does not match
    machine_->writeFrame(0, frame(0x7FF, {0x11}, zsim::kFrameExtended)); // not standard
    auto frames = framesAfter(cursor);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].id, 0x7FFu);
    EXPECT_EQ(frames[1].id, 0x7FEu);
    ASSERT_EQ(frames[1].dlc, 2u);
    EXPECT_EQ(frames[1].data[0], 0x0A);
    EXPECT_EQ(frames[1].data[1], 0x0B);
    EXPECT_NE(frames[1].sender, 42u);
    EXPECT_GE(frames[1].timeUs, frames[0].timeUs);
    size_t size = 0;
    EXPECT_EQ(machine_->peerState(0, &size)[0], 1);
}

TEST_F(PeerTest, APeerWithABitRateHearsOnlyFramesAtThatRate) {
    uint32_t cursor = machine_->busHead(0);
    zsim::Frame slow = frame(0x100, {7});
    slow.bitRate = 250000;
    zsim::Frame fast = frame(0x100, {8});
    fast.bitRate = 500000;
    machine_->writeFrame(0, fast);
    machine_->writeFrame(0, slow);
    auto frames = framesAfter(cursor);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].id, 0x101u);
    EXPECT_EQ(frames[2].data[0], 7); // the request's own data
    EXPECT_EQ(frames[2].bitRate, 250000u);
}

TEST(Peers, UnknownTypesAndBadParametersAreRefused) {
    zsim::registerBuiltinPeers();
    std::string error;
    zsim::PeerDesc desc;
    desc.type = "toaster";
    EXPECT_FALSE(zsim::makePeer(desc, &error));
    EXPECT_EQ(error, "unknown peer type toaster");
    desc.type = "responder";
    desc.params = {{"request_id", "0x800"}, {"reply_id", "1"}};
    EXPECT_FALSE(zsim::makePeer(desc, &error));
    EXPECT_EQ(error, "identifier out of range");
    desc.params = {{"request_id", "1"}};
    EXPECT_FALSE(zsim::makePeer(desc, &error));
    desc.params = {{"request_id", "1"}, {"reply_id", "2"}, {"colour", "red"}};
    EXPECT_FALSE(zsim::makePeer(desc, &error));
    EXPECT_EQ(error, "unknown key colour");
}

} // namespace
