// J1939 connections through the API in the test process: the stack, its
// timer and threads against the test bus.
#include <gtest/gtest.h>

#include <future>

#include "LibraryFixture.h"

using namespace rptest;

namespace {

const Bytes kName = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x80};

class J1939ApiTest : public LibraryTest {
  protected:
    int16_t open(int16_t device = 1) {
        int16_t client = connect(*library_, device, "J1939:Baud=250");
        EXPECT_GE(client, 0);
        generousTimeout(client);
        return client;
    }
    Bytes claimArgs(uint8_t address, uint8_t mode) {
        Bytes a = {address};
        a.insert(a.end(), kName.begin(), kName.end());
        a.push_back(mode);
        return a;
    }
    // The frames the stack wrote on the channel, once there are at least n.
    std::vector<Frame> frames(size_t n) {
        int32_t h = can_.handleOf(0);
        EXPECT_TRUE(eventually([&] { return can_.written(h).size() >= n; }));
        return can_.written(h);
    }
    uint32_t ids(size_t at) { return frames(at + 1)[at].id; }
};

Bytes j1939(uint32_t group, uint8_t source, uint8_t destination, Bytes data, uint8_t priority = 6) {
    Bytes m = {static_cast<uint8_t>(group),
               static_cast<uint8_t>(group >> 8),
               static_cast<uint8_t>(group >> 16),
               priority,
               source,
               destination};
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

TEST_F(J1939ApiTest, LongMessagesNeedAClaimedAddress) {
    int16_t client = open();
    EXPECT_EQ(send(client, j1939(0xFECA, 0x80, 0xFF, Bytes(9, 1))), 157);
    EXPECT_EQ(send(client, j1939(0xFECA, 0x80, 0xFF, Bytes(8, 1))), 0);
    EXPECT_EQ(send(client, Bytes(5, 0)), 141);
    EXPECT_EQ(library_->RP1210_ClientDisconnect(client), 0);
    EXPECT_EQ(library_->channelRecord(0).busyCount.load(), 0);
}

TEST_F(J1939ApiTest, ClaimCommandChecksItsArguments) {
    int16_t client = open();
    Bytes nine = claimArgs(0x80, 0);
    nine.pop_back();
    EXPECT_EQ(command(19, client, nine), 144);
    EXPECT_EQ(command(19, client, claimArgs(0x80, 1)), 143);
    EXPECT_EQ(command(19, client, claimArgs(0xFF, 0)), 144);
    EXPECT_EQ(command(27, client, {5, 0, 0, 0}), 144);
    EXPECT_EQ(command(27, client, {50, 0, 0, 0}), 0);
}

TEST_F(J1939ApiTest, ClaimThenSendAndReceive) {
    int16_t client = open();
    ASSERT_EQ(command(19, client, claimArgs(0x80, 0)), 0);
    auto w = frames(1);
    EXPECT_EQ(w[0].id, 0x18EEFF80u);
    EXPECT_EQ(w[0].data, kName);

    // Single frames: PDU 2 as it is, PDU 1 with the destination in the group.
    ASSERT_EQ(send(client, j1939(0xFECA, 0x80, 0xFF, {1, 2})), 0);
    ASSERT_EQ(send(client, j1939(0xEA00, 0x80, 0x33, {0x00, 0xEE, 0x00}, 3), 0, 1), 0);
    EXPECT_EQ(ids(1), 0x18FECA80u);
    EXPECT_EQ(ids(2), 0x0CEA3380u);

    ASSERT_EQ(command(3, client, {}), 0);
    can_.inject(0, Frame{0x18FECA33, {1, 2, 3}, rp::kMsgExtended, 0x10});
    can_.inject(0, Frame{0x14EF8033, {4}, rp::kMsgExtended, 0x11});
    EXPECT_EQ(read(client), (Bytes{0, 0, 0, 0x10, 0xCA, 0xFE, 0x00, 6, 0x33, 0xFF, 1, 2, 3}));
    EXPECT_EQ(read(client), (Bytes{0, 0, 0, 0x11, 0x00, 0xEF, 0x00, 5, 0x33, 0x80, 4}));
}

TEST_F(J1939ApiTest, TransportBothWays) {
    int16_t client = open();
    ASSERT_EQ(command(19, client, claimArgs(0x80, 0)), 0);
    ASSERT_EQ(command(3, client, {}), 0);
    Bytes data(20);
    for (int i = 0; i < 20; ++i)
        data[i] = static_cast<uint8_t>(i);
    // A blocking send ends when the stack has taken the message.
    ASSERT_EQ(send(client, j1939(0xEF00, 0x80, 0x33, data), 0, 1), 0);
    auto w = frames(2);
    EXPECT_EQ(w[1].id, 0x18EC3380u);
    EXPECT_EQ(w[1].data, (Bytes{16, 20, 0, 3, 255, 0x00, 0xEF, 0x00}));
    can_.inject(0, Frame{0x18EC8033, {17, 3, 1, 255, 255, 0x00, 0xEF, 0x00}, rp::kMsgExtended, 1});
    w = frames(5);
    EXPECT_EQ(w[2].id, 0x18EB3380u);
    EXPECT_EQ(w[4].data, (Bytes{3, 14, 15, 16, 17, 18, 19, 255}));
    can_.inject(0, Frame{0x18EC8033, {19, 20, 0, 3, 255, 0x00, 0xEF, 0x00}, rp::kMsgExtended, 2});

    // A broadcast from the peer arrives as one message.
    can_.inject(0, Frame{0x18ECFF33, {32, 9, 0, 2, 255, 0xCA, 0xFE, 0x00}, rp::kMsgExtended, 3});
    can_.inject(0, Frame{0x18EBFF33, {1, 1, 2, 3, 4, 5, 6, 7}, rp::kMsgExtended, 4});
    can_.inject(0, Frame{0x18EBFF33, {2, 8, 9, 255, 255, 255, 255, 255}, rp::kMsgExtended, 5});
    Bytes m;
    do { // the transport frames themselves are handed over raw as well
        m = read(client);
        ASSERT_GE(m.size(), 10u);
    } while (!(m[4] == 0xCA && m[5] == 0xFE));
    EXPECT_EQ(m, (Bytes{0, 0, 0, 5, 0xCA, 0xFE, 0x00, 6, 0x33, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(J1939ApiTest, ALostClaimEndsWith146) {
    int16_t client = open();
    auto claim =
        std::async(std::launch::async, [&] { return command(19, client, claimArgs(0x80, 0)); });
    frames(1); // our claim went out; a node with a smaller NAME answers
    Bytes smaller = kName;
    smaller[7] = 0x10;
    can_.inject(0, Frame{0x18EEFF80, smaller, rp::kMsgExtended, 1});
    EXPECT_EQ(claim.get(), 146);
    EXPECT_EQ(send(client, j1939(0xFECA, 0x80, 0xFF, Bytes(9, 1))), 157);
}

TEST_F(J1939ApiTest, ReleasingTheAddressStopsLongSends) {
    int16_t client = open();
    ASSERT_EQ(command(19, client, claimArgs(0x80, 0)), 0);
    EXPECT_EQ(send(client, j1939(0xFECA, 0x81, 0xFF, Bytes(9, 1))), 157); // not our address
    EXPECT_EQ(send(client, j1939(0xFECA, 0x80, 0xFF, Bytes(9, 1))), 0);
    EXPECT_EQ(command(31, client, {}), 0);
    EXPECT_EQ(send(client, j1939(0xFECA, 0x80, 0xFF, Bytes(9, 1))), 157);
}

TEST_F(J1939ApiTest, OneDisconnectLeavesTheOtherStacksTimerRunning) {
    int16_t first = open(1);
    int16_t second = open(2);
    ASSERT_EQ(library_->RP1210_ClientDisconnect(first), 0);
    ASSERT_EQ(command(19, second, claimArgs(0x90, 2)), 0);
    EXPECT_TRUE(
        eventually([&] { return send(second, j1939(0xFECA, 0x90, 0xFF, Bytes(9, 1))) == 0; }));
}

TEST_F(J1939ApiTest, AStackForAChannelAnotherProcessUses) {
    int16_t theirs = connect(other(), 1, "CAN:Baud=250");
    ASSERT_EQ(theirs, 0);
    int16_t mine = open(1);
    ASSERT_EQ(mine, 1);
    ASSERT_EQ(command(19, mine, claimArgs(0x80, 0)), 0);
    EXPECT_EQ(library_->shared()->channels[0].openProtocol, 3u);
    EXPECT_EQ(connect(other(), 2, "CAN:Baud=500"), 2);
}

} // namespace
