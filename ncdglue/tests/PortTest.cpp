// The port layer and the ncd* front over it, on the simulated drivers: ports
// over channel masks, init access, application names, timers and clocks,
// transmission, the receive ring with its bus-off suppression, the driver
// configuration and channel status records, the application-channel
// assignments.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "NcdTestSupport.h"
#include "canio/Canio.h"
#include "ncd/NcdFront.h"
#include "vcan/VcanLayer.h"
#include "zplat/registry.h"
#include "zplat/sync.h"

namespace {

using namespace ncd;
using ncdtest::kDuoA;
using ncdtest::kDuoB;
using ncdtest::kFdA;
using ncdtest::kLoggerA;
using ncdtest::NcdSimTest;

// A copy of a packed field, so that no reference binds to it.
template <class T> T u(T value) {
    return value;
}

constexpr uint32_t bit(int i) {
    return 1u << i;
}

class Ports : public NcdSimTest {
  protected:
    void SetUp() override {
        NcdSimTest::SetUp();
        layer_ = std::make_unique<vcan::VcanLayer>();
        front_ = std::make_unique<NcdFront>(*layer_);
        ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
    }
    void TearDown() override {
        for (int p = 0; p < vcan::kMaxPorts; ++p) {
            if (layer_->openPort(p))
                front_->ncdClosePort(p);
        }
        NcdSimTest::TearDown();
    }
    int open(uint32_t access, uint32_t init, const char* app = "ncdtest",
             uint32_t* granted = nullptr, int queue = 256) {
        int port = -1;
        uint32_t g = 0;
        EXPECT_EQ(front_->ncdOpenPort(&port, app, access, init, &g, queue), VSUCCESS);
        if (granted)
            *granted = g;
        return port;
    }
    // The frames the ring holds right now (the level request brings it up to date).
    std::vector<NcdEvent> drain(int port) {
        int level = 0;
        front_->ncdGetReceiveQueueLevel(port, &level);
        std::vector<NcdEvent> events;
        NcdEvent* e = nullptr;
        while (front_->ncdReceive1(port, &e) == VSUCCESS)
            events.push_back(*e);
        return events;
    }
    NcdEvent txMessage(uint32_t id, std::vector<uint8_t> data, uint8_t flags = MSGFLAG_TX) {
        NcdEvent e{};
        e.tag = V_TRANSMIT_MSG;
        e.tagData.msg.id = id;
        e.tagData.msg.flags = flags;
        e.tagData.msg.dlc = static_cast<uint8_t>(data.size());
        if (!data.empty())
            std::memcpy(e.tagData.msg.data, data.data(), data.size());
        return e;
    }
    std::unique_ptr<vcan::VcanLayer> layer_;
    std::unique_ptr<NcdFront> front_;
};

TEST_F(Ports, SixtyFourPortsAndTheFreedSlotIsReusedFirst) {
    std::vector<int> ports;
    for (int i = 0; i < 64; ++i) {
        int port = -1;
        uint32_t g = 0;
        ASSERT_EQ(front_->ncdOpenPort(&port, nullptr, bit(kDuoA), 0, &g, 16), VSUCCESS) << i;
        ASSERT_EQ(port, i);
    }
    int port = -1;
    uint32_t g = 0;
    EXPECT_EQ(front_->ncdOpenPort(&port, nullptr, bit(kDuoA), 0, &g, 16), VERROR);
    ASSERT_EQ(front_->ncdClosePort(5), VSUCCESS);
    EXPECT_EQ(front_->ncdClosePort(5), VERROR);
    EXPECT_EQ(front_->ncdGetState(0), VERR_INVALID_PORT);
    ASSERT_EQ(front_->ncdOpenPort(&port, nullptr, bit(kDuoA), 0, &g, 16), VSUCCESS);
    EXPECT_EQ(port, 5);
}

TEST_F(Ports, TheQueueSizeIsAtLeast16And1024WhenNotGiven) {
    for (auto [asked, sent] : {std::pair{0, 1024u}, std::pair{8, 16u}, std::pair{300, 300u}}) {
        markLog();
        int port = open(bit(kDuoA) | bit(kDuoB), 0, "q", nullptr, asked);
        std::vector<uint32_t> sizes;
        for (const auto& r : loggedSinceMark()) {
            if (r.key == "0x80002070")
                sizes.push_back(ncdtest::wordAt(r.in, 0));
        }
        // Only the ring owner is sized; the other channel joins its queue.
        EXPECT_EQ(sizes, std::vector<uint32_t>{sent}) << asked;
        front_->ncdClosePort(port);
    }
}

TEST_F(Ports, InitAccessHeldByAnotherApplicationIsDroppedFromTheGrantedMask) {
    uint32_t granted = 0;
    int first = open(bit(kDuoA), bit(kDuoA), "first", &granted);
    EXPECT_EQ(granted, bit(kDuoA));
    int second = open(bit(kDuoA) | bit(kDuoB), bit(kDuoA) | bit(kDuoB), "second", &granted);
    EXPECT_EQ(granted, bit(kDuoB));
    // Without init access the bit timing is refused.
    EXPECT_EQ(front_->ncdSetChannelBitrate(second, bit(kDuoA), 250000), VERR_INVALID_ACCESS);
    EXPECT_EQ(front_->ncdSetChannelBitrate(second, bit(kDuoB), 250000), VSUCCESS);
    EXPECT_EQ(front_->ncdSetChannelBitrate(first, bit(kDuoA), 250000), VSUCCESS);
    // A timing the validation refuses sends nothing.
    markLog();
    EXPECT_EQ(front_->ncdSetChannelBitrate(first, bit(kDuoA), 5000), VERR_WRONG_PARAMETER);
    NcdChipParams odd{300000, 1, 13, 2, 1};
    EXPECT_EQ(front_->ncdSetChannelParams(first, bit(kDuoA), &odd), VERR_WRONG_PARAMETER);
    EXPECT_TRUE(codesSinceMark().empty());
}

TEST_F(Ports, ASecondApplicationOfTheSameNameGetsASuffix) {
    std::string name(70, 'A');
    int first = open(bit(kDuoA), 0, name.c_str());
    markLog();
    int second = open(bit(kDuoA), 0, name.c_str());
    std::vector<std::string> names;
    for (const auto& r : loggedSinceMark()) {
        if (r.key == "0x80002094")
            names.push_back(r.in.substr(0, r.in.find('\0')));
    }
    EXPECT_EQ(names, (std::vector<std::string>{std::string(64, 'A'), std::string(54, 'A') + ".1"}));
    front_->ncdClosePort(first);
    front_->ncdClosePort(second);
}

TEST_F(Ports, TheTimerRateGoesToTheDeviceInMilliseconds) {
    int port = open(bit(kDuoA), 0);
    for (auto [rate, sent] : {std::pair{50u, 1u}, std::pair{250u, 2u}, std::pair{0u, 0u}}) {
        markLog();
        EXPECT_EQ(front_->ncdSetTimerRate(port, rate), VSUCCESS);
        auto log = loggedSinceMark();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].key, "0x80002058");
        EXPECT_EQ(ncdtest::wordAt(log[0].in, 0), sent) << rate;
    }
    // A port whose channels have no timer eligibility has no timer channel.
    ncdtest::writeDriverList({{"zcany", "zcany", 2, -1, 0}});
    canio::canio_reset_state();
    vcan::VcanLayer layer;
    NcdFront front(layer);
    front.ncdOpenDriver();
    int p = -1;
    uint32_t g = 0;
    ASSERT_EQ(front.ncdOpenPort(&p, nullptr, bit(0), 0, &g, 16), VSUCCESS);
    EXPECT_EQ(front.ncdSetTimerRate(p, 100), VERROR);
    front.ncdClosePort(p);
}

TEST_F(Ports, MasksSelectOnlyTheChannelsOfThePortAndTheList) {
    int port = open(bit(kDuoA), 0);
    markLog();
    EXPECT_EQ(front_->ncdActivateChannel(port, bit(20) | bit(31)), VSUCCESS);
    EXPECT_EQ(front_->ncdActivateChannel(port, bit(kDuoB)), VSUCCESS);
    EXPECT_TRUE(codesSinceMark().empty());
    EXPECT_EQ(front_->ncdActivateChannel(77, bit(kDuoA)), VERR_INVALID_PORT);
    EXPECT_EQ(front_->ncdResetAcceptance(77, bit(kDuoA), 0), VERR_INVALID_PORT);
}

TEST_F(Ports, FramesTravelBetweenPortsAndThroughTheBus) {
    int a = open(bit(kDuoA) | bit(kDuoB), bit(kDuoA) | bit(kDuoB), "tx");
    int b = open(bit(kFdA), bit(kFdA), "rx");
    ASSERT_EQ(front_->ncdActivateChannel(b, bit(kFdA)), VSUCCESS);
    ASSERT_EQ(front_->ncdActivateChannel(a, bit(kDuoA)), VSUCCESS);

    // An active and an inactive channel: the active one sends, 113 is reported.
    NcdEvent msg = txMessage(0x123, {1, 2, 3});
    EXPECT_EQ(front_->ncdTransmit(a, bit(kDuoA) | bit(kDuoB), &msg), VERR_PORT_IS_OFFLINE);
    std::vector<NcdEvent> got = drain(b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tag, V_RECEIVE_MSG);
    EXPECT_EQ(got[0].chanIndex, kFdA);
    EXPECT_EQ(u(got[0].tagData.msg.id), 0x123u);
    EXPECT_EQ(got[0].tagData.msg.dlc, 3);
    EXPECT_EQ(got[0].tagData.msg.flags, 0);
    EXPECT_EQ(got[0].tagData.msg.data[2], 3);
    // The sender gets its confirmation (channel mode 1, 0 at open).
    got = drain(a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tagData.msg.flags, MSGFLAG_TX);
    EXPECT_EQ(got[0].chanIndex, kDuoA);

    // An extended remote frame from another sender on bus 0.
    busFrame(0, 0x1ABCDE, {}, zsim::kFrameExtended | zsim::kFrameRemote);
    got = drain(b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(u(got[0].tagData.msg.id), 0x801ABCDEu);
    EXPECT_EQ(got[0].tagData.msg.flags, MSGFLAG_REMOTE_FRAME);

    // A channel at another bit rate hears nothing.
    ASSERT_EQ(front_->ncdDeactivateChannel(b, bit(kFdA)), VSUCCESS);
    ASSERT_EQ(front_->ncdSetChannelBitrate(b, bit(kFdA), 250000), VSUCCESS);
    ASSERT_EQ(front_->ncdActivateChannel(b, bit(kFdA)), VSUCCESS);
    drain(b);
    EXPECT_EQ(front_->ncdTransmit(a, bit(kDuoA), &msg), VSUCCESS);
    EXPECT_TRUE(drain(b).empty());
}

TEST_F(Ports, AcceptanceFiltersAndRanges) {
    int a = open(bit(kDuoA), bit(kDuoA), "tx");
    int b = open(bit(kFdA), bit(kFdA), "rx");
    front_->ncdActivateChannel(a, bit(kDuoA));
    front_->ncdActivateChannel(b, bit(kFdA));
    // Standard identifiers 0x100 to 0x10F only; then 0x200 to 0x201 as well.
    NcdAcceptance f{0x100, 0x7F0};
    ASSERT_EQ(front_->ncdSetChannelAcceptance(b, bit(kFdA), &f), VSUCCESS);
    ASSERT_EQ(front_->ncdAddAcceptanceRange(b, bit(kFdA), 0x200, 0x201), VSUCCESS);
    ASSERT_EQ(front_->ncdRemoveAcceptanceRange(b, bit(kFdA), 0x105, 0x105), VSUCCESS);
    EXPECT_EQ(front_->ncdAddAcceptanceRange(b, bit(kFdA), 0x200, 0x900), 101);
    for (uint32_t id : {0x0FFu, 0x100u, 0x105u, 0x10Fu, 0x110u, 0x200u, 0x202u})
        busFrame(0, id, {1});
    std::vector<uint32_t> ids;
    for (const NcdEvent& e : drain(b))
        ids.push_back(uint32_t{e.tagData.msg.id});
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x100, 0x10F, 0x200}));
    ASSERT_EQ(front_->ncdResetAcceptance(b, bit(kFdA), 0), VSUCCESS);
    busFrame(0, 0x0FF, {1});
    EXPECT_EQ(drain(b).size(), 1u);
}

TEST_F(Ports, ADeactivatedChannelsBusOffStateIsDroppedOnce) {
    int port = open(bit(kDuoA) | bit(kDuoB), 0);
    ASSERT_EQ(front_->ncdActivateChannel(port, bit(kDuoA) | bit(kDuoB)), VSUCCESS);
    ASSERT_EQ(front_->ncdDeactivateChannel(port, bit(kDuoB)), VSUCCESS);
    ASSERT_EQ(front_->ncdRequestChipState(port, bit(kDuoA)), VSUCCESS);
    // The driver reports channel b leaving the bus: suppressed; then a's state.
    std::vector<NcdEvent> got = drain(port);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tag, V_CHIP_STATE);
    EXPECT_EQ(got[0].chanIndex, kDuoA);
    EXPECT_EQ(got[0].tagData.chipState.busStatus, CHIPSTAT_ERROR_ACTIVE);
    // A second bus-off of channel b is delivered.
    ASSERT_EQ(front_->ncdActivateChannel(port, bit(kDuoB)), VSUCCESS);
    zsim::Faults f;
    f.busOff.insert({"zcany0", 1});
    ASSERT_TRUE(machine().setFaults(f));
    ASSERT_EQ(front_->ncdRequestChipState(port, bit(kDuoB)), VSUCCESS);
    NcdEvent batch[4];
    int count = 4;
    ASSERT_EQ(front_->ncdReceive(port, 1, 0, &count, batch), VSUCCESS);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(batch[0].tagData.chipState.busStatus, CHIPSTAT_BUSOFF);
    EXPECT_EQ(front_->ncdReceive(port, 1, 0, &count, batch), VERR_QUEUE_IS_EMPTY);
    EXPECT_EQ(count, 0);
}

TEST_F(Ports, ReceiveArgumentsAndPortsWithoutARing) {
    int port = open(bit(kDuoA), 0);
    front_->ncdActivateChannel(port, bit(kDuoA));
    busFrame(0, 0x10, {1});
    busFrame(0, 0x11, {2});
    busFrame(0, 0x12, {3});
    NcdEvent events[2];
    int count = 0;
    EXPECT_EQ(front_->ncdReceive(port, 1, 0, &count, events), VERR_WRONG_PARAMETER);
    count = 2;
    EXPECT_EQ(front_->ncdReceive(port, 1, 0, nullptr, events), VERR_WRONG_PARAMETER);
    EXPECT_EQ(front_->ncdReceive(port, 2, 0, &count, events), VERR_NOT_IMPLEMENTED);
    int level = 0;
    front_->ncdGetReceiveQueueLevel(port, &level);
    EXPECT_EQ(level, 3);
    ASSERT_EQ(front_->ncdReceive(port, 0, 0, &count, events), VSUCCESS);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(u(events[1].tagData.msg.id), 0x11u);
    NcdEvent* e = nullptr;
    ASSERT_EQ(front_->ncdReceive1(port, &e), VSUCCESS);
    EXPECT_EQ(u(e->tagData.msg.id), 0x12u);
    EXPECT_EQ(front_->ncdReceive1(port, &e), VERR_QUEUE_IS_EMPTY);
    EXPECT_EQ(e, nullptr);
    front_->ncdGetReceiveQueueLevel(99, &level);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(front_->ncdReceive1(40, &e), VERROR);
    EXPECT_EQ(front_->ncdReceive(40, 0, 0, &count, events), VERR_NOT_IMPLEMENTED);
    // Without the ring the port layer reads one event at a time from the device.
    busFrame(0, 0x13, {4});
    NcdEvent* read = nullptr;
    ASSERT_EQ(layer_->vcanReceive(port, &read), 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(u(read->tagData.msg.id), 0x13u);
    ASSERT_EQ(layer_->vcanReceive(port, &read), 1);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(layer_->vcanGetState(port), VERR_QUEUE_IS_EMPTY);
}

TEST_F(Ports, TheNotificationEventIsSetWhenTheQueueReachesItsLevel) {
    int port = open(bit(kDuoA), 0);
    zplat::Event event;
    ASSERT_TRUE(event.create(false, false));
    uintptr_t handle = event.handleValue();
    ASSERT_EQ(front_->ncdSetNotification(port, &handle, 2), VSUCCESS);
    front_->ncdActivateChannel(port, bit(kDuoA));
    busFrame(0, 0x10, {1});
    int level = 0;
    front_->ncdGetReceiveQueueLevel(port, &level);
    EXPECT_EQ(event.wait(0), zplat::WaitResult::Timeout);
    busFrame(0, 0x11, {2});
    EXPECT_EQ(event.wait(5000), zplat::WaitResult::Signaled);
}

TEST_F(Ports, TimerEventsArriveOnTheTimerChannel) {
    int port = open(bit(kDuoA), 0);
    zplat::Event event;
    ASSERT_TRUE(event.create(false, false));
    uintptr_t handle = event.handleValue();
    ASSERT_EQ(front_->ncdSetNotification(port, &handle, 1), VSUCCESS);
    ASSERT_EQ(front_->ncdActivateChannel(port, bit(kDuoA)), VSUCCESS);
    ASSERT_EQ(front_->ncdSetTimerRate(port, 100), VSUCCESS); // 1 ms
    ASSERT_EQ(event.wait(5000), zplat::WaitResult::Signaled);
    NcdEvent* e = nullptr;
    ASSERT_EQ(front_->ncdReceive1(port, &e), VSUCCESS);
    EXPECT_EQ(e->tag, V_TIMER);
}

TEST_F(Ports, OneClockResetPerCardAndTheOffsetCopiedToItsOtherChannels) {
    int a = open(bit(kDuoA), 0, "a");
    int b = open(bit(kDuoB) | bit(kLoggerA), 0, "b");
    markLog();
    ASSERT_EQ(front_->ncdResetClock(b), VSUCCESS);
    EXPECT_EQ(codesSinceMark(),
              (std::vector<std::string>{"0x8000203C", "0x80002040", "0x80002044", "0x8000203C"}));
    EXPECT_EQ(front_->ncdResetClock(a + 30), VERR_INVALID_PORT);
}

TEST_F(Ports, StatisticsComeInTwoHalvesWithOneTimeStamp) {
    int a = open(bit(kDuoA), 0, "a");
    front_->ncdActivateChannel(a, bit(kDuoA));
    busFrame(0, 0x10, {1});
    busFrame(0, 0x10, {}, zsim::kFrameRemote);
    busFrame(0, 0x100, {1}, zsim::kFrameExtended);
    drain(a);
    ASSERT_EQ(front_->ncdRequestStatistic(a, bit(kDuoA)), VSUCCESS);
    auto got = drain(a);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].tag, V_STATISTIC_STD);
    EXPECT_EQ(got[1].tag, V_STATISTIC_EXT);
    EXPECT_EQ(u(got[0].timeStamp), u(got[1].timeStamp));
    EXPECT_EQ(u(got[0].tagData.statistic.stdData), 1u);
    EXPECT_EQ(u(got[0].tagData.statistic.stdRem), 1u);
    EXPECT_EQ(u(got[1].tagData.statisticExt.extData), 1u);
}

TEST_F(Ports, DriverConfigurationAndChannelStatusRecords) {
    int count = 0;
    ASSERT_EQ(front_->ncdGetDriverConfig(&count, nullptr), VSUCCESS);
    EXPECT_EQ(count, 6);
    std::vector<uint8_t> buffer(39 + 52 * 2, 0xCC);
    auto* config = reinterpret_cast<NcdDriverConfig*>(buffer.data());
    count = 2;
    ASSERT_EQ(front_->ncdGetDriverConfig(&count, config), VSUCCESS);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(config->driverName, "VCANDRV");
    EXPECT_EQ(buffer[8], 0xCC); // after the terminator: left as it was
    EXPECT_EQ(u(config->driverVersion), 0x0790);
    EXPECT_EQ(config->channelCount, 2);
    EXPECT_EQ(config->channel[1].channelIndex, 1);
    EXPECT_EQ(u(config->channel[1].channelMask), 2u);
    EXPECT_EQ(config->channel[1].hwType, 48);
    EXPECT_EQ(config->channel[1].hwChannel, 1);
    EXPECT_EQ(u(config->channel[0].chipParams.bitRate), 500000u);
    EXPECT_EQ(front_->ncdGetDriverConfig(nullptr, config), VERROR);

    NcdChannelStatus status{};
    status.size = 100;
    ASSERT_EQ(front_->ncdGetChannelStatus(kDuoA, &status), VSUCCESS);
    EXPECT_EQ(status.size, 100u);
    EXPECT_EQ(status.hwType, 40);
    EXPECT_EQ(status.channelIndex, kDuoA);
    EXPECT_EQ(status.serialNumber, 10234u);
    EXPECT_EQ(status.modeFlags, 0x40);
    uint32_t fw = 0, hw = 0, serial = 0;
    ASSERT_EQ(front_->ncdGetChannelVersion(kLoggerA, &fw, &hw, &serial), VSUCCESS);
    EXPECT_EQ(serial, 30561u);
    EXPECT_EQ(front_->ncdGetChannelStatus(6, &status), VERROR);
    EXPECT_EQ(front_->ncdGetState(0), VERR_INVALID_CHAN_INDEX);

    // A device that went away: partly filled, and a failure.
    zsim::Faults f;
    f.missing.insert("zcany1");
    ASSERT_TRUE(machine().setFaults(f));
    std::memset(&status, 0xAB, sizeof status);
    EXPECT_EQ(front_->ncdGetChannelStatus(kLoggerA, &status), VERROR);
    EXPECT_EQ(status.channelIndex, kLoggerA);
    EXPECT_EQ(status.serialNumber, 0u);
    EXPECT_EQ(status.size, 0xABABABABu);
    serial = 7;
    EXPECT_EQ(front_->ncdGetChannelVersion(kLoggerA, &fw, &hw, &serial), VERROR);
    EXPECT_EQ(serial, 0u);
}

TEST_F(Ports, APortOpensWithoutAPermissionMaskAndALookupWithoutChannels) {
    int port = -1;
    ASSERT_EQ(front_->ncdOpenPort(&port, "p", bit(kDuoA), bit(kDuoA), nullptr, 16), VSUCCESS);
    EXPECT_EQ(front_->ncdClosePort(port), VSUCCESS);
    // No channels at all: the lookup reads an empty configuration.
    ncdtest::writeDriverList({});
    canio::canio_reset_state();
    vcan::VcanLayer layer;
    NcdFront front(layer);
    front.ncdOpenDriver();
    EXPECT_EQ(front.ncdGetChannelIndex(-1, -1, -1), -1);
    EXPECT_EQ(front.ncdGetChannelMask(40, 0, 0), 0u);
}

TEST_F(Ports, ChannelLookupTakesNegativeArgumentsAsWildcards) {
    EXPECT_EQ(front_->ncdGetChannelIndex(-1, -1, -1), 0);
    EXPECT_EQ(front_->ncdGetChannelIndex(40, -1, 1), kDuoB);
    EXPECT_EQ(front_->ncdGetChannelIndex(42, 1, -1), kLoggerA);
    EXPECT_EQ(front_->ncdGetChannelIndex(40, 1, 0), -1);
    EXPECT_EQ(front_->ncdGetChannelMask(42, -1, 1), bit(ncdtest::kLoggerB));
    EXPECT_EQ(front_->ncdGetChannelMask(7, -1, -1), 0u);
    // A system of virtual channels only (hardware type 1) has no wildcard match.
    std::string hw = "[machine]\n[device v0]\ndriver = zcany\ncard = 0\nhw_type = 1\nchannels = "
                     "2\nchannel.a.bus = 0\nchannel.b.bus = 1\n";
    std::string error;
    ASSERT_TRUE(machine().setup(hw, true, &error)) << error;
    canio::canio_reset_state();
    EXPECT_EQ(front_->ncdGetChannelIndex(-1, -1, -1), -1);
    EXPECT_EQ(front_->ncdGetChannelIndex(1, -1, -1), 0);
}

TEST_F(Ports, ApplicationAssignmentsLiveInTheRegistry) {
    uint32_t type = 9, index = 9, channel = 9;
    EXPECT_EQ(front_->ncdGetApplConfig("CANoe", 0, &type, &index, &channel), VERROR);
    EXPECT_EQ(type, 9u);
    ASSERT_EQ(front_->ncdSetApplConfig("CANoe", 1, 40, 0, 1), VSUCCESS);
    ASSERT_EQ(front_->ncdGetApplConfig("CANoe", 1, &type, nullptr, &channel), VSUCCESS);
    EXPECT_EQ(type, 40u);
    EXPECT_EQ(channel, 1u);
    zplat::RegKey key;
    ASSERT_TRUE(key.open(zplat::RegRoot::LocalMachine,
                         "SOFTWARE\\VECTOR\\CANDriver 1.0\\Software\\CANoe1"));
    EXPECT_EQ(key.valueNames(), (std::vector<std::string>{"hwChannel", "hwIndex", "hwType"}));
    // Channel masks: the configuration entry of each of the first two channels.
    ASSERT_EQ(front_->ncdSetApplConfig("CANoe", 0, 42, 1, 0), VSUCCESS);
    uint32_t masks[2] = {};
    ASSERT_EQ(layer_->vcanGetApplChannelMasks("CANoe", masks), 1);
    EXPECT_EQ(masks[0], bit(kLoggerA));
    EXPECT_EQ(masks[1], bit(kDuoB));
    // A name whose key would not fit the key buffer is refused.
    std::string longName(100, 'x');
    EXPECT_EQ(front_->ncdSetApplConfig(longName.c_str(), 0, 1, 1, 1), VERROR);
}

TEST_F(Ports, ModuleParametersByCallerVersion) {
    char name[8], date[6];
    std::memset(date, 'z', sizeof date);
    EXPECT_EQ(front_->CANDRVGetModuleParameters(name, sizeof name, date, sizeof date, 210), 0);
    EXPECT_STREQ(date, "Mar 3");
    EXPECT_STREQ(name, "ncdglue");
    EXPECT_EQ(front_->CANDRVGetModuleParameters(nullptr, 0, nullptr, 0, 211), 2);
    EXPECT_EQ(front_->CANDRVGetModuleParameters(nullptr, 0, nullptr, 0, 310), 1);
    EXPECT_EQ(front_->ncdSetDebugLevel(3), 1);
}

} // namespace
