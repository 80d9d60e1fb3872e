// The simulated cable on its own, driven frame by frame: it answers only what
// its protocol allows, with the statuses of its firmware.
#include <gtest/gtest.h>

#include "CableMachine.h"
#include "zplat/clock.h"
#include "zsim/peer.h"

namespace cabletest {
namespace {

class CablePeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Boot mode, whatever an earlier test left.
        command({17, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_FALSE(zsim::j1587cable::status(machine(), "cable")->applicationRunning);
    }

    // Sends a frame to the cable; the frames that went over the bus after it.
    std::vector<zsim::Frame> send(uint32_t id, const Bytes& data, uint32_t flags = 0) {
        uint32_t head = machine().busHead(kCableBus);
        zsim::Frame f;
        f.id = id;
        f.flags = flags;
        f.setData(data.data(), static_cast<uint32_t>(data.size()));
        EXPECT_TRUE(machine().writeFrame(kCableBus, f));
        auto frames = framesSince(kCableBus, head);
        frames.erase(frames.begin());
        return frames;
    }
    std::vector<zsim::Frame> command(const Bytes& data) { return send(0x7FF, data); }
    // The reply's status and first data byte, or -1 when there is none.
    std::pair<int, int> answer(const Bytes& data) {
        auto frames = command(data);
        if (frames.size() != 1 || frames[0].id != 0x7FE || frames[0].dlc != 8 ||
            frames[0].data[0] != data[0] || frames[0].data[1] != data[1])
            return {-1, -1};
        return {frames[0].data[2], frames[0].data[3]};
    }
    void start() {
        ASSERT_EQ(answer({16, 1, 0, 0, 0, 0, 0, 0}).first, 0);
        ASSERT_EQ(answer({2, 2, 0, 0, 0, 0, 0, 0}), (std::pair<int, int>{0, 0x81}));
    }
    bool clearToSend(const std::vector<zsim::Frame>& frames, uint8_t status = 0) {
        return frames.size() == 1 && frames[0].id == 0x781 &&
               dataOf(frames[0]) == (Bytes{0x30, 1, 1, 0, 0, 0, 0, status});
    }
    size_t lineCount() { return zsim::j1587cable::lineMessages(machine(), "cable").size(); }
};

TEST_F(CablePeerTest, CommandsAndTheirAnswers) {
    auto boot = command({17, 5, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(boot.size(), 1u);
    EXPECT_EQ(boot[0].id, 0x7FDu);
    EXPECT_EQ(dataOf(boot[0]), (Bytes{'L', 'I', 'N', ' ', 'B', 'O', 'O', 'T'}));

    struct Case {
        Bytes command;
        int status;
        int d0;
    } bootMode[] = {
        {{1, 9, 0, 0, 0, 0, 0, 0}, 0, 1},         // boot version 1.4.0
        {{2, 10, 0, 0, 0, 0, 0, 0}, 0, 0x01},     // not running
        {{8, 11, 0x20, 0, 0, 0, 0, 0}, 2, 0},     // configure needs the application
        {{0x51, 12, 16, 2, 1, 3, 0, 0}, 0, 0},    // operation mode 2
        {{0x51, 13, 16, 3, 1, 3, 0, 0}, 5, 0},    // no such mode
        {{0x51, 14, 17, 0x81, 1, 2, 0, 0}, 4, 0}, // p4 is always 3
        {{0x51, 15, 19, 1, 1, 3, 0, 0}, 5, 0},    // no such parameter
        {{0x33, 16, 0, 0, 0, 0, 0, 0}, 1, 0},     // no such command
    };
    for (const Case& c : bootMode)
        EXPECT_EQ(answer(c.command), (std::pair<int, int>{c.status, c.d0})) << int(c.command[0]);
    EXPECT_EQ(zsim::j1587cable::status(machine(), "cable")->operationMode, 2);

    start();
    Case running[] = {
        {{1, 20, 0, 0, 0, 0, 0, 0}, 0, 2},        // application version 2.3.1
        {{8, 21, 0x60, 0, 0, 0, 0, 0}, 0, 0},     // configure
        {{0x51, 22, 17, 0xA1, 1, 3, 0, 0}, 3, 0}, // parameters only in boot mode
        {{16, 23, 0, 0, 0, 0, 0, 0}, 0, 0},       // already running
    };
    for (const Case& c : running)
        EXPECT_EQ(answer(c.command), (std::pair<int, int>{c.status, c.d0})) << int(c.command[0]);
    EXPECT_EQ(zsim::j1587cable::status(machine(), "cable")->configuration, 0x60);

    // A reset answers nothing and forgets the configuration, not the parameters.
    EXPECT_TRUE(command({0, 24, 0, 0, 0, 0, 0, 0}).empty());
    auto st = zsim::j1587cable::status(machine(), "cable");
    EXPECT_FALSE(st->applicationRunning);
    EXPECT_EQ(st->configuration, 0);
    EXPECT_EQ(st->operationMode, 2);
    zplat::sleepMilliseconds(30); // the cable starts again
}

TEST_F(CablePeerTest, OnlyEightByteStandardDataFramesAreCommands) {
    EXPECT_TRUE(command({1, 1, 0, 0, 0, 0, 0}).empty());
    EXPECT_TRUE(send(0x7FF, {1, 1, 0, 0, 0, 0, 0, 0}, zsim::kFrameExtended).empty());
    EXPECT_TRUE(send(0x7FF, {1, 1, 0, 0, 0, 0, 0, 0}, zsim::kFrameRemote).empty());
    EXPECT_TRUE(send(0x7FE, {1, 1, 0, 0, 0, 0, 0, 0}).empty());
    EXPECT_EQ(answer({1, 1, 0, 0, 0, 0, 0, 0}).first, 0);
}

TEST_F(CablePeerTest, SegmentsNeedTheApplicationAndTheirSequence) {
    size_t before = lineCount();
    EXPECT_TRUE(send(0x780, {2, 4, 0x80, 1}).empty()); // boot mode: nothing
    start();
    EXPECT_TRUE(clearToSend(send(0x780, {2, 4, 0x80, 1})));
    EXPECT_EQ(lineCount(), before + 1);

    // Wrong lengths are not taken.
    EXPECT_TRUE(send(0x780, {3, 4, 0x80, 1}).empty());
    EXPECT_TRUE(send(0x780, {7, 4, 1, 2, 3, 4, 5, 6}).empty());
    EXPECT_TRUE(send(0x780, {0x10, 6, 4, 1, 2, 3, 4, 5}).empty());
    EXPECT_TRUE(send(0x780, {0x10, 9, 4, 1, 2, 3, 4}).empty());

    // A segment out of sequence loses the message.
    EXPECT_TRUE(clearToSend(send(0x780, {0x10, 12, 4, 1, 2, 3, 4, 5})));
    EXPECT_TRUE(send(0x780, {0x22, 6, 7, 8, 9, 10, 11, 12}).empty());
    EXPECT_TRUE(send(0x780, {0x21, 6, 7, 8, 9, 10, 11, 12}).empty());
    // And one of the wrong length.
    EXPECT_TRUE(clearToSend(send(0x780, {0x10, 12, 4, 1, 2, 3, 4, 5})));
    EXPECT_TRUE(send(0x780, {0x21, 6, 7, 8}).empty());
    EXPECT_EQ(lineCount(), before + 1);

    // In order: every segment is answered, the last with the report.
    EXPECT_TRUE(clearToSend(send(0x780, {0x10, 13, 4, 1, 2, 3, 4, 5})));
    EXPECT_TRUE(clearToSend(send(0x780, {0x21, 6, 7, 8, 9, 10, 11, 12})));
    EXPECT_TRUE(clearToSend(send(0x780, {0x22, 13})));
    auto line = zsim::j1587cable::lineMessages(machine(), "cable");
    ASSERT_EQ(line.size(), before + 2);
    EXPECT_EQ(line.back().bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(line.back().priority, 4);
    EXPECT_EQ(line.back().bitRate, zsim::j1587cable::status(machine(), "cable")->lineBitRate);

    ASSERT_TRUE(zsim::j1587cable::failLineSends(machine(), "cable", 1));
    EXPECT_TRUE(clearToSend(send(0x780, {1, 4, 9}), 0xFF));
    EXPECT_EQ(lineCount(), before + 2);
}

TEST_F(CablePeerTest, WhatTheCableHearsOnItsLine) {
    zsim::j1587cable::HeardMessage m;
    m.bytes = {0x80, 1, 0x7F};
    std::string why;
    EXPECT_FALSE(zsim::j1587cable::hear(machine(), "cable", m, &why));
    EXPECT_EQ(why, "the cable's application is not running");
    start();
    uint32_t rate = zsim::j1587cable::status(machine(), "cable")->lineBitRate;
    m.bitRate = rate * 2;
    EXPECT_FALSE(zsim::j1587cable::hear(machine(), "cable", m, &why));
    EXPECT_EQ(why, "the cable listens at " + std::to_string(rate) + " bit/s");
    m.bitRate = rate + rate / 100; // within 2 %
    uint32_t head = machine().busHead(kCableBus);
    m.timeOffset = 0x1234;
    ASSERT_TRUE(zsim::j1587cable::hear(machine(), "cable", m, &why)) << why;
    auto frames = framesSince(kCableBus, head);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, 0x770u);
    EXPECT_EQ(dataOf(frames[0]), (Bytes{0x03, 0x80, 1, 0x7F}));
    EXPECT_EQ(frames[1].id, 0x7F8u);
    EXPECT_EQ(dataOf(frames[1]), (Bytes{0x34, 0x12}));

    // Eight bytes or more take a first segment and following ones.
    m.bytes.assign(20, 0x11);
    head = machine().busHead(kCableBus);
    ASSERT_TRUE(zsim::j1587cable::hear(machine(), "cable", m, &why)) << why;
    frames = framesSince(kCableBus, head);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(dataOf(frames[0]), (Bytes{0x50, 20, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
    EXPECT_EQ(dataOf(frames[1]), (Bytes{0x61, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
    EXPECT_EQ(dataOf(frames[2]), (Bytes{0x62, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
    EXPECT_EQ(frames[3].id, 0x7F8u);

    EXPECT_FALSE(zsim::j1587cable::hear(machine(), "nosuch", m, &why));
    EXPECT_FALSE(zsim::j1587cable::hear(machine(), "cable", {}, &why));
}

TEST(CablePeerDescription, KeysAreChecked) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {
        {"boot_version", "1.2.3", true},   {"boot_version", "1.2", false},
        {"app_version", "1.2.256", false}, {"application", "stops", true},
        {"application", "maybe", false},   {"silent", "2, 0x11, cts", true},
        {"silent", "2, x", false},         {"colour", "red", false},
    };
    for (const Case& c : cases) {
        zsim::PeerDesc d;
        d.name = "c";
        d.type = "j1587cable";
        d.params[c.key] = c.value;
        std::string error;
        EXPECT_EQ(zsim::makePeer(d, &error) != nullptr, c.ok) << c.key << " = " << c.value;
    }
}

} // namespace
} // namespace cabletest
