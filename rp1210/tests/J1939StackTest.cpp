// The J1939 stacks against a test channel library, driven pass by pass and
// tick by tick: frame dispatch, address claim and the transport protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CanHal.h"
#include "FakeChannelLibrary.h"
#include "J1939Stack.h"
#include "zplat/trace.h"

using namespace rp;
using rptest::FakeChannelLibrary;
using rptest::Frame;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t kOwn = 0x21;
constexpr uint8_t kPeer = 0x30;
const uint8_t kName[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x80};

class J1939StackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lib_.channels.resize(16);
        ASSERT_EQ(stacks_.zmInitJ1939Stacks(), 0);
        open();
        zplat::setDebugOutputSink([this](const char* line) { traces_ += line; });
    }
    void TearDown() override { zplat::setDebugOutputSink(nullptr); }

    void open(uint16_t packetizing = 0, const uint32_t* groups = nullptr,
              uint16_t count = kJ1939AllGroups) {
        ASSERT_EQ(
            stacks_.zmOpenJ1939Stack(0, 0, nullptr, groups, count, &stack_, 1, 0x1C, packetizing),
            0);
        handle_ = lib_.handleOf(0);
    }
    void inject(uint32_t id, Bytes data, uint32_t time = 0) {
        lib_.queue(handle_, Frame{id, std::move(data), 4, time});
    }
    void service(int passes = 1) {
        for (int i = 0; i < passes; ++i)
            stacks_.zmServiceJ1939Stack(stack_);
    }
    void tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i)
            stacks_.zmTickJ1939();
    }
    // Frames written since the last call.
    std::vector<Frame> sent() {
        auto w = lib_.written(handle_);
        lib_.clearWritten(handle_);
        return w;
    }
    // Claims kOwn with nobody answering; returns the ticks it took.
    int claim(uint8_t address = kOwn) {
        EXPECT_EQ(stacks_.zmClaimJ1939Address(stack_, address, kName), 0);
        int ticks = 0;
        for (; ticks < 100; ++ticks) {
            service();
            if (stacks_.zmGetJ1939Address(stack_) != 255)
                break;
            tick();
        }
        sent();
        return ticks;
    }
    J1939Msg* received() {
        J1939Msg* m = nullptr;
        return stacks_.zmGetJ1939RxMsgObject(stack_, &m) == 0 ? m : nullptr;
    }
    J1939Msg* transportMessage(uint32_t group, int length) {
        J1939Msg* m = nullptr;
        EXPECT_EQ(stacks_.zmGetJ1939TxMsgObject(stack_, kJ1939Transport, &m), 0);
        m->setGroup(group);
        m->priority = 6;
        m->length = static_cast<uint16_t>(length);
        for (int i = 0; i < length; ++i)
            m->data[i] = static_cast<uint8_t>(i);
        return m;
    }
    int freeTransports() { return stacks_.freeObjects(stack_, kJ1939Transport); }

    FakeChannelLibrary lib_;
    CanHal hal_{lib_};
    J1939Stacks stacks_{hal_};
    int32_t stack_ = -1;
    int32_t handle_ = -1;
    std::string traces_;
};

uint32_t controlId(uint8_t to, uint8_t from) {
    return 0x18EC0000u | uint32_t(to) << 8 | from;
}
uint32_t dataId(uint8_t to, uint8_t from) {
    return 0x18EB0000u | uint32_t(to) << 8 | from;
}

TEST_F(J1939StackTest, ClaimWithoutAnswerTakesTheRandomDelayAndTwentySixTicks) {
    uint32_t seed = kName[0] | uint32_t(kName[1]) << 8 | uint32_t(kName[2] & 0x1F) << 16;
    seed = seed * 0x41C64E6Du + 0x3039u;
    int delay = static_cast<int>((((seed >> 16) & 0xFF) * 15) >> 8);
    ASSERT_GT(delay, 0);

    EXPECT_EQ(stacks_.zmGetJ1939Address(stack_), 254);
    ASSERT_EQ(stacks_.zmClaimJ1939Address(stack_, kOwn, kName), 0);
    int ticks = 0;
    std::vector<Frame> claims;
    for (; ticks < 100; ++ticks) {
        service();
        for (const Frame& f : sent())
            claims.push_back(f);
        if (stacks_.zmGetJ1939Address(stack_) != 255)
            break;
        tick();
    }
    // The delay, one pass to send the claim, then 26 ticks unanswered.
    EXPECT_EQ(ticks, delay + 1 + 26);
    EXPECT_EQ(stacks_.zmGetJ1939Address(stack_), kOwn);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].id, 0x18EEFF21u);
    EXPECT_EQ(claims[0].flags, 4u);
    EXPECT_EQ(claims[0].data, Bytes(kName, kName + 8));
}

TEST_F(J1939StackTest, ASmallerNameTakesTheAddress) {
    claim();
    Bytes smaller(kName, kName + 8);
    smaller[7] = 0x7F;
    inject(0x18EEFF00u | kOwn, smaller);
    service();
    EXPECT_EQ(stacks_.zmGetJ1939Address(stack_), 254);
    EXPECT_TRUE(sent().empty());
    // The other node's claim is also handed to the client.
    J1939Msg* m = received();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->group(), 0xEEFFu);
    EXPECT_EQ(stacks_.zmFreeJ1939RxMsgObject(stack_, m, false), 0);
}

TEST_F(J1939StackTest, LosingWhileClaimingGivesUpAtOnce) {
    ASSERT_EQ(stacks_.zmClaimJ1939Address(stack_, kOwn, kName), 0);
    for (int i = 0; i < 40 && sent().empty(); ++i) {
        service();
        tick();
    }
    Bytes equal(kName, kName + 8); // an equal NAME does not win either
    inject(0x18EEFF00u | kOwn, equal);
    service();
    EXPECT_EQ(stacks_.zmGetJ1939Address(stack_), 254);
}

TEST_F(J1939StackTest, ALargerNameIsAnsweredWithOurClaim) {
    claim();
    Bytes larger(kName, kName + 8);
    larger[7] = 0x81;
    inject(0x18EEFF00u | kOwn, larger);
    service(2);
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x18EEFF21u);
    EXPECT_EQ(stacks_.zmGetJ1939Address(stack_), kOwn);
}

TEST_F(J1939StackTest, ARequestForAddressClaimedIsAnswered) {
    claim();
    inject(0x18EA3355, {0x00, 0xEE, 0x00}); // to another node
    service(2);
    EXPECT_TRUE(sent().empty());
    inject(0x18EAFF55, {0x00, 0xEE, 0x00});
    service(2);
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x18EEFF21u);
    // Both requests reach the client as they came.
    J1939Msg* first = received();
    J1939Msg* second = received();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->group(), 0xEA33u);
    EXPECT_EQ(second->group(), 0xEAFFu);
    EXPECT_EQ(second->source, 0x55);
    EXPECT_EQ(second->length, 3);
}

TEST_F(J1939StackTest, PacketizingHandsTransportFramesOverRaw) {
    stacks_.zmCloseJ1939Stack(stack_);
    open(1);
    claim();
    inject(controlId(kOwn, kPeer), {16, 20, 0, 3, 255, 0xCA, 0xFE, 0x00});
    inject(dataId(kOwn, kPeer), {1, 0, 1, 2, 3, 4, 5, 6});
    service(3);
    EXPECT_TRUE(sent().empty());
    for (uint32_t group : {0xEC21u, 0xEB21u}) {
        J1939Msg* m = received();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kind, kJ1939SingleFrame);
        EXPECT_EQ(m->group(), group);
        EXPECT_EQ(m->length, 8);
        stacks_.zmFreeJ1939RxMsgObject(stack_, m, false);
    }
}

TEST_F(J1939StackTest, ARestrictedGroupListDropsOtherGroups) {
    stacks_.zmCloseJ1939Stack(stack_);
    const uint32_t groups[] = {0xFECA};
    open(0, groups, 1);
    inject(0x18FEF100, {1});
    inject(0x18FECA00, {2});
    inject(0x18EAFF00, {3, 4, 5}); // network management is always accepted
    service(3);
    J1939Msg* a = received();
    J1939Msg* b = received();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->group(), 0xFECAu);
    EXPECT_EQ(b->group(), 0xEAFFu);
    EXPECT_EQ(received(), nullptr);
}

TEST_F(J1939StackTest, BroadcastTransmitPacesItsPackets) {
    claim();
    J1939Msg* m = transportMessage(0xFECA, 9);
    ASSERT_EQ(stacks_.zmSendJ1939Transport(stack_, m, 255), 0);
    service();
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x18ECFF21u);
    EXPECT_EQ(frames[0].data, (Bytes{32, 9, 0, 2, 255, 0xCA, 0xFE, 0x00}));

    tick(5);
    service();
    EXPECT_TRUE(sent().empty());
    tick();
    service();
    frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x18EBFF21u);
    EXPECT_EQ(frames[0].data, (Bytes{1, 0, 1, 2, 3, 4, 5, 6}));
    tick(6);
    service();
    frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, (Bytes{2, 7, 8, 255, 255, 255, 255, 255}));
    EXPECT_EQ(freeTransports(), kJ1939TransportPool);
}

TEST_F(J1939StackTest, TransportChecksTheAddressAndTheObject) {
    J1939Msg* m = transportMessage(0xFECA, 20);
    EXPECT_EQ(stacks_.zmSendJ1939Transport(stack_, m, kPeer), kJ1939NoAddress);
    stacks_.zmClaimJ1939Address(stack_, kOwn, kName);
    EXPECT_EQ(stacks_.zmSendJ1939Transport(stack_, m, kPeer), kJ1939Claiming);
    claim();
    EXPECT_EQ(stacks_.zmSendJ1939Transport(stack_, m, 254), kJ1939BadArgument);
    J1939Msg* single = nullptr;
    ASSERT_EQ(stacks_.zmGetJ1939TxMsgObject(stack_, kJ1939SingleFrame, &single), 0);
    EXPECT_EQ(stacks_.zmSendJ1939Transport(stack_, single, kPeer), kJ1939BadArgument);
    ASSERT_EQ(stacks_.zmSendJ1939Transport(stack_, m, kPeer), 0);
    EXPECT_EQ(stacks_.zmSendJ1939Transport(stack_, m, kPeer), kJ1939BadArgument);
    // A queued transmission goes back only when aborted.
    EXPECT_EQ(stacks_.zmFreeJ1939RxMsgObject(stack_, m, false), kJ1939BadArgument);
    EXPECT_EQ(stacks_.zmFreeJ1939RxMsgObject(stack_, m, true), 0);
    EXPECT_EQ(freeTransports(), kJ1939TransportPool);
    EXPECT_EQ(stacks_.zmFreeJ1939RxMsgObject(stack_, single, false), 0);
}

TEST_F(J1939StackTest, ConnectionModeTransmitFollowsTheReceiversCts) {
    claim();
    ASSERT_EQ(stacks_.zmSendJ1939Transport(stack_, transportMessage(0xEF00, 20), kPeer), 0);
    service();
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, controlId(kPeer, kOwn));
    EXPECT_EQ(frames[0].data, (Bytes{16, 20, 0, 3, 255, 0x00, 0xEF, 0x00}));

    inject(controlId(kOwn, kPeer), {17, 2, 1, 255, 255, 0x00, 0xEF, 0x00});
    service(3); // one data packet a pass while the window is open
    frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, dataId(kPeer, kOwn));
    EXPECT_EQ(frames[0].data, (Bytes{1, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(frames[1].data, (Bytes{2, 7, 8, 9, 10, 11, 12, 13}));
    inject(controlId(kOwn, kPeer), {17, 1, 3, 255, 255, 0x00, 0xEF, 0x00});
    service(2);
    frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, (Bytes{3, 14, 15, 16, 17, 18, 19, 255}));
    EXPECT_EQ(freeTransports(), kJ1939TransportPool - 1);
    inject(controlId(kOwn, kPeer), {19, 20, 0, 3, 255, 0x00, 0xEF, 0x00});
    service();
    EXPECT_EQ(freeTransports(), kJ1939TransportPool);
}

TEST_F(J1939StackTest, ACtsBeyondTheMessageAbortsTheTransfer) {
    claim();
    ASSERT_EQ(stacks_.zmSendJ1939Transport(stack_, transportMessage(0xEF00, 20), kPeer), 0);
    service();
    sent();
    inject(controlId(kOwn, kPeer), {17, 3, 2, 255, 255, 0x00, 0xEF, 0x00});
    service();
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, (Bytes{255, 255, 255, 255, 255, 0x00, 0xEF, 0x00}));
    EXPECT_EQ(freeTransports(), kJ1939TransportPool);
}

TEST_F(J1939StackTest, AHoldingCtsEndsTheTransferAfterFiftySixTicks) {
    claim();
    ASSERT_EQ(stacks_.zmSendJ1939Transport(stack_, transportMessage(0xEF00, 20), kPeer), 0);
    service();
    inject(controlId(kOwn, kPeer), {17, 0, 1, 255, 255, 0x00, 0xEF, 0x00});
    service();
    sent();
    tick(55);
    service();
    EXPECT_EQ(freeTransports(), kJ1939TransportPool - 1);
    tick();
    service();
    EXPECT_EQ(freeTransports(), kJ1939TransportPool);
    EXPECT_TRUE(sent().empty()); // no abort on a time-out
}

TEST_F(J1939StackTest, ConnectionModeReceiveAcknowledgesTheWholeMessage) {
    claim();
    inject(controlId(kOwn, kPeer), {16, 20, 0, 3, 255, 0xCA, 0xFE, 0x00});
    service();
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, controlId(kPeer, kOwn));
    EXPECT_EQ(frames[0].data, (Bytes{17, 3, 1, 255, 255, 0xCA, 0xFE, 0x00}));
    for (uint8_t n = 1; n <= 3; ++n) {
        Bytes d = {n};
        for (int i = 0; i < 7; ++i)
            d.push_back(static_cast<uint8_t>(7 * (n - 1) + i + 100));
        inject(dataId(kOwn, kPeer), d, 1000 + n);
        service();
    }
    frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, (Bytes{19, 20, 0, 3, 255, 0xCA, 0xFE, 0x00}));
    J1939Msg* m = received();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->state, kTpComplete);
    EXPECT_EQ(m->length, 20);
    EXPECT_EQ(m->source, kPeer);
    EXPECT_EQ(m->destination, kOwn);
    EXPECT_EQ(m->time, 1003u);
    EXPECT_EQ(m->data[0], 100);
    EXPECT_EQ(m->data[19], 119);
    EXPECT_EQ(stacks_.zmFreeJ1939RxMsgObject(stack_, m, false), 0);
    EXPECT_EQ(freeTransports(), kJ1939TransportPool);
}

TEST_F(J1939StackTest, ASequenceGapAbortsTheReceive) {
    claim();
    inject(controlId(kOwn, kPeer), {16, 20, 0, 3, 255, 0xCA, 0xFE, 0x00});
    inject(dataId(kOwn, kPeer), {1, 0, 0, 0, 0, 0, 0, 0});
    inject(dataId(kOwn, kPeer), {3, 0, 0, 0, 0, 0, 0, 0});
    service(3);
    auto frames = sent();
    ASSERT_EQ(frames.size(), 2u); // the CTS, then the abort
    EXPECT_EQ(frames[1].id, controlId(kPeer, kOwn));
    EXPECT_EQ(frames[1].data, (Bytes{255, 255, 255, 255, 255, 0xCA, 0xFE, 0x00}));
    J1939Msg* m = received();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->state, kTpAborted);
    EXPECT_EQ(stacks_.zmFreeJ1939RxMsgObject(stack_, m, false), 0);
}

TEST_F(J1939StackTest, ASilentSenderTimesOutTwentySixTicksAfterItsLastPacket) {
    claim();
    inject(controlId(kOwn, kPeer), {16, 20, 0, 3, 255, 0xCA, 0xFE, 0x00});
    inject(dataId(kOwn, kPeer), {1, 0, 0, 0, 0, 0, 0, 0});
    service(2);
    sent();
    tick(25);
    service();
    EXPECT_TRUE(sent().empty());
    tick();
    service();
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data[0], 255);
    EXPECT_NE(traces_.find("ClearIncompleteRxConnectionTP: TP RX timeout"), std::string::npos);
    J1939Msg* m = received();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->state, kTpAborted);
}

TEST_F(J1939StackTest, ANewAnnouncementDiscardsTheFirstBroadcast) {
    inject(0x18ECFF40, {32, 20, 0, 3, 255, 0xCA, 0xFE, 0x00});
    inject(0x18EBFF40, {1, 1, 1, 1, 1, 1, 1, 1});
    inject(0x18ECFF40, {32, 10, 0, 2, 255, 0xCA, 0xFE, 0x00});
    inject(0x18EBFF40, {1, 2, 2, 2, 2, 2, 2, 2});
    inject(0x18EBFF40, {2, 3, 3, 3, 3, 3, 3, 3});
    service(5);
    EXPECT_TRUE(sent().empty());
    J1939Msg* first = received();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->state, kTpAborted);
    J1939Msg* second = received();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->state, kTpComplete);
    EXPECT_EQ(second->length, 10);
    EXPECT_EQ(second->destination, 255);
    EXPECT_EQ(Bytes(second->data, second->data + 10), (Bytes{2, 2, 2, 2, 2, 2, 2, 3, 3, 3}));
}

TEST_F(J1939StackTest, AFullPoolAnswersARequestToSendWithItsOwnAbort) {
    claim();
    std::vector<J1939Msg*> taken;
    for (int i = 0; i < kJ1939TransportPool; ++i)
        taken.push_back(transportMessage(0xFECA, 9));
    inject(0x14EC0000u | kOwn << 8 | kPeer, {16, 20, 0, 3, 255, 0xCA, 0xFE, 0x00});
    service();
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x14EC0000u | kPeer << 8 | kOwn);
    EXPECT_EQ(frames[0].data, (Bytes{255, 255, 255, 255, 255, 0xCA, 0xFE, 0x00}));
    for (J1939Msg* m : taken)
        stacks_.zmFreeJ1939RxMsgObject(stack_, m, false);
}

TEST_F(J1939StackTest, ReleasingTheAddressEndsEveryTransfer) {
    claim();
    inject(controlId(kOwn, kPeer), {16, 20, 0, 3, 255, 0xCA, 0xFE, 0x00});
    service();
    ASSERT_EQ(stacks_.zmSendJ1939Transport(stack_, transportMessage(0xEF00, 20), 0x31), 0);
    ASSERT_EQ(stacks_.zmSendJ1939Transport(stack_, transportMessage(0xFECA, 20), 255), 0);
    sent();
    EXPECT_EQ(freeTransports(), kJ1939TransportPool - 3);
    ASSERT_EQ(stacks_.zmReleaseJ1939Address(stack_), 0);
    auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, controlId(kPeer, kOwn));
    EXPECT_EQ(frames[1].id, controlId(0x31, kOwn));
    EXPECT_NE(traces_.find("TP RX lost SA"), std::string::npos);
    EXPECT_NE(traces_.find("TP TX lost SA"), std::string::npos);
    EXPECT_EQ(stacks_.zmGetJ1939Address(stack_), 254);
    EXPECT_EQ(freeTransports(), kJ1939TransportPool);
}

TEST_F(J1939StackTest, ClosingEmptiesTheStackForItsNextUser) {
    claim();
    inject(0x18FECA55, {1, 2, 3});
    inject(controlId(kOwn, kPeer), {16, 20, 0, 3, 255, 0xCA, 0xFE, 0x00});
    service(2);
    EXPECT_EQ(stacks_.zmCloseJ1939Stack(stack_), 0);
    EXPECT_EQ(stacks_.zmGetJ1939Address(stack_), 254);
    open();
    EXPECT_EQ(received(), nullptr);
    EXPECT_EQ(freeTransports(), kJ1939TransportPool);
    EXPECT_EQ(stacks_.freeObjects(stack_, kJ1939SingleFrame), kJ1939SinglePool);
}

TEST_F(J1939StackTest, SingleFramesCarryPriorityAndSource) {
    J1939Msg* m = nullptr;
    ASSERT_EQ(stacks_.zmGetJ1939TxMsgObject(stack_, kJ1939SingleFrame, &m), 0);
    m->setGroup(0xFECA);
    m->priority = 3;
    m->source = 0x44;
    m->length = 2;
    m->data[0] = 9;
    m->data[1] = 8;
    ASSERT_EQ(stacks_.zmSendJ1939SingleFrame(stack_, m), 0);
    auto frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x0CFECA44u);
    EXPECT_EQ(frames[0].flags, 4u);
    EXPECT_EQ(frames[0].data, (Bytes{9, 8}));
    EXPECT_EQ(stacks_.freeObjects(stack_, kJ1939SingleFrame), kJ1939SinglePool);
}

TEST(J1939Stacks, OpenChecksItsArguments) {
    FakeChannelLibrary lib;
    lib.channels.resize(16);
    CanHal hal(lib);
    J1939Stacks stacks(hal);
    int32_t n = -1;
    EXPECT_EQ(stacks.zmOpenJ1939Stack(0, 0, nullptr, nullptr, kJ1939AllGroups, &n, 1, 0x1C, 0),
              kJ1939NotSetUp);
    ASSERT_EQ(stacks.zmInitJ1939Stacks(), 0);
    EXPECT_EQ(stacks.zmOpenJ1939Stack(0, 253, nullptr, nullptr, kJ1939AllGroups, &n, 1, 0x1C, 0),
              kJ1939BadArgument);
    const uint32_t groups[] = {0xFECA};
    EXPECT_EQ(stacks.zmOpenJ1939Stack(0, 0, nullptr, groups, 0, &n, 1, 0x1C, 0), kJ1939BadArgument);
    EXPECT_EQ(stacks.zmOpenJ1939Stack(0, 0, nullptr, nullptr, 5, &n, 1, 0x1C, 0),
              kJ1939BadArgument);
    EXPECT_EQ(stacks.zmOpenJ1939Stack(0, 0, nullptr, nullptr, kJ1939AllGroups, nullptr, 1, 0x1C, 0),
              kJ1939BadArgument);

    lib.fail("canSetBusOutputControl", -3);
    EXPECT_EQ(stacks.zmOpenJ1939Stack(0, 0, nullptr, nullptr, kJ1939AllGroups, &n, 1, 0x1C, 0), -3);
    EXPECT_FALSE(hal.isOpen(0));
    lib.clearFailures();
    for (int i = 0; i < kJ1939StackCount; ++i) {
        ASSERT_EQ(stacks.zmOpenJ1939Stack(i, 0, nullptr, nullptr, kJ1939AllGroups, &n, 1, 0x1C, 0),
                  0);
        EXPECT_EQ(n, i);
    }
    EXPECT_EQ(stacks.zmOpenJ1939Stack(15, 0, nullptr, nullptr, kJ1939AllGroups, &n, 1, 0x1C, 0),
              kJ1939NoFreeStack);
    // A refused set-up of a channel in use leaves that channel open.
    ASSERT_EQ(stacks.zmCloseJ1939Stack(14), 0);
    EXPECT_EQ(stacks.zmOpenJ1939Stack(3, 0, nullptr, nullptr, kJ1939AllGroups, &n, 1, 0x1C, 0), -1);
    EXPECT_TRUE(hal.isOpen(3));
    EXPECT_EQ(stacks.zmGetJ1939Address(99), 254);
    EXPECT_EQ(stacks.zmCloseJ1939Stack(99), kJ1939BadStack);
}

} // namespace
