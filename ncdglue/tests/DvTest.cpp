// The dv* measurement-driver API and its dvext* extension over the port
// layer and the simulated drivers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "NcdTestSupport.h"
#include "dv/DvFront.h"
#include "ncd/NcdFront.h"
#include "vcan/VcanLayer.h"
#include "zsim/frame.h"

namespace {

using namespace dv;
using ncdtest::kDuoA;
using ncdtest::kDuoB;
using ncdtest::NcdSimTest;

uint32_t u32(const uint8_t* p, size_t o) {
    uint32_t v;
    std::memcpy(&v, p + o, 4);
    return v;
}
uint16_t u16(const uint8_t* p, size_t o) {
    uint16_t v;
    std::memcpy(&v, p + o, 2);
    return v;
}
void put32(uint8_t* p, size_t o, uint32_t v) {
    std::memcpy(p + o, &v, 4);
}
void put16(uint8_t* p, size_t o, uint16_t v) {
    std::memcpy(p + o, &v, 2);
}

// A DvChipParams record of form 1000: 500 kbit/s, normal output, both filters open.
std::vector<uint8_t> chipParams(uint32_t form = 1000, uint8_t btr0 = 0x00, uint8_t btr1 = 0x1C) {
    std::vector<uint8_t> r(52, 0);
    put32(r.data(), 0, form);
    r[12] = btr0;
    r[13] = btr1;
    r[14] = 1;
    put32(r.data(), 20, 2); // neither filter closed by the selector
    return r;
}

class Dv : public NcdSimTest {
  protected:
    void SetUp() override {
        NcdSimTest::SetUp();
        layer_ = std::make_unique<vcan::VcanLayer>();
        dv_ = std::make_unique<DvFront>(*layer_);
        ncd::NcdFront front(*layer_);
        // CANoe's channels 1 and 2: the Corvo Duo's two channels.
        ASSERT_EQ(front.ncdSetApplConfig("CANoe", 0, 40, 0, 0), 0);
        ASSERT_EQ(front.ncdSetApplConfig("CANoe", 1, 40, 0, 1), 0);
    }
    void TearDown() override {
        dv_->dvShutDown();
        NcdSimTest::TearDown();
    }
    // Up to the started measurement of CANoe.
    void start() {
        ASSERT_EQ(dv_->dvDriverType(), 17);
        version_.assign(20, 0);
        put32(version_.data(), 8, 2);
        ASSERT_EQ(dv_->dvGetVersion(version_.data()), 1);
        put16(version_.data(), 2, 0); // no timer
        auto a = chipParams(), b = chipParams();
        ASSERT_EQ(dv_->dvMeasureInit(a.data(), b.data(), version_.data()), 1) << dv_->dvError();
        ASSERT_EQ(dv_->dvMeasureStart(), 1) << dv_->dvError();
    }
    // Events waiting now.
    std::vector<std::vector<uint8_t>> events(bool ext = false) {
        layer_->vcanGetReceiveQueueLevel(dv_->port());
        std::vector<std::vector<uint8_t>> out;
        std::vector<uint8_t> e(40);
        while ((ext ? dv_->dvextGetEvent(e.data()) : dv_->dvGetEvent(e.data())) == 1)
            out.push_back(e);
        EXPECT_EQ(dv_->dvError(), kDvNoEvent);
        return out;
    }
    std::unique_ptr<vcan::VcanLayer> layer_;
    std::unique_ptr<DvFront> dv_;
    std::vector<uint8_t> version_;
};

TEST(DvTiming, RegistersAndFiltersFromBothForms) {
    DvTiming t;
    auto r = chipParams(1000);
    ASSERT_TRUE(dvTimingOf(r.data(), &t));
    EXPECT_EQ(t.params.bitRate, 500000u);
    EXPECT_EQ(t.params.sjw, 1);
    EXPECT_EQ(t.params.tseg1, 13);
    EXPECT_EQ(t.params.tseg2, 2);
    EXPECT_EQ(t.params.sam, 1);
    r = chipParams(527);
    put16(r.data(), 20, 0x7F0); // standard mask
    put16(r.data(), 22, 0x100); // standard code
    ASSERT_TRUE(dvTimingOf(r.data(), &t));
    EXPECT_EQ(t.params.sam, 0);
    EXPECT_EQ(t.standard.code, 0x100u);
    EXPECT_EQ(t.standard.mask, 0x7F0u);
    EXPECT_EQ(t.extended.code, 0x80000000u);
    r = chipParams(527, 0x00, 0x9C);
    ASSERT_TRUE(dvTimingOf(r.data(), &t));
    EXPECT_EQ(t.params.sam, 1);
    r = chipParams(1000, 0x00, 0x9C);
    put32(r.data(), 20, 0);
    ASSERT_TRUE(dvTimingOf(r.data(), &t));
    EXPECT_EQ(t.params.sam, 3);
    EXPECT_EQ(t.extended.code, 0xFFFFFFFFu);
    EXPECT_EQ(t.extended.mask, 0xFFFFFFFFu);
    put32(r.data(), 20, 1);
    ASSERT_TRUE(dvTimingOf(r.data(), &t));
    EXPECT_EQ(t.standard.code, 0xFFFFu);
    r = chipParams(528);
    EXPECT_FALSE(dvTimingOf(r.data(), &t));
}

TEST(DvErrors, PortStatusesMapToDvErrorNumbers) {
    const int cases[][2] = {{10, 1},     {11, 2},     {12, 4},     {121, 4},    {101, 251},
                            {112, 113},  {117, 11},   {120, 3016}, {129, 3016}, {201, 3012},
                            {118, 3014}, {255, 3014}, {0, 3014}};
    for (const auto& c : cases)
        EXPECT_EQ(dvErrorOfStatus(static_cast<ncd::VcanStatus>(c[0])), c[1]) << c[0];
}

TEST_F(Dv, NothingBeforeTheDriverType) {
    std::vector<uint8_t> v(20, 0);
    EXPECT_EQ(dv_->dvGetVersion(v.data()), 0);
    EXPECT_EQ(dv_->dvError(), kDvNoDriver);
    std::vector<uint8_t> ext(32, 0);
    EXPECT_EQ(dv_->dvextGetVersion(ext.data()), 0);
    EXPECT_EQ(dv_->dvError(), kDvNoDriver);
}

TEST_F(Dv, TheVersionRecordAndTheApplicationsChannels) {
    ASSERT_EQ(dv_->dvDriverType(), 17);
    std::vector<uint8_t> v(20, 0);
    put32(v.data(), 8, 2);
    ASSERT_EQ(dv_->dvGetVersion(v.data()), 1);
    EXPECT_EQ(u16(v.data(), 0), 844);
    EXPECT_EQ(u16(v.data(), 2), 130);
    EXPECT_EQ(u32(v.data(), 4), 2u);
    EXPECT_EQ(u32(v.data(), 8), 0u);
    EXPECT_EQ(u32(v.data(), 12), 1000u);
    // An application without assignments.
    put32(v.data(), 8, 4);
    EXPECT_EQ(dv_->dvGetVersion(v.data()), 0);
    EXPECT_EQ(dv_->dvError(), kDvNoDriverConfig);
    auto a = chipParams();
    put32(v.data(), 8, 7); // "Default": no assignments either
    ASSERT_EQ(dv_->dvGetVersion(v.data()), 1);
    EXPECT_EQ(dv_->dvMeasureInit(a.data(), a.data(), v.data()), 0);
    EXPECT_EQ(dv_->dvError(), kDvPortFailure);
    EXPECT_EQ(dv_->dvMeasureInit(nullptr, a.data(), v.data()), 0);
    EXPECT_EQ(dv_->dvError(), kDvBadArguments);
}

TEST_F(Dv, AMeasurementReceivesSendsAndCountsOnTwoChannels) {
    start();
    ASSERT_GE(dv_->port(), 0);
    busFrame(0, 0x321, {9, 8, 7});
    auto got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(u32(got[0].data(), 0), 0u);
    EXPECT_EQ(u16(got[0].data(), 8), 1);
    EXPECT_EQ(u32(got[0].data(), 12), 0x321u);
    EXPECT_EQ(got[0][20], 3);
    EXPECT_EQ(got[0][22], 9);

    // A message on the second channel; it comes back as sent (byte 16 = 1).
    std::vector<uint8_t> cmd(40, 0);
    put16(cmd.data(), 8, 2);
    put32(cmd.data(), 12, 0x80000055);
    cmd[20] = 2;
    cmd[21] = 0x33;
    cmd[22] = 0xAA;
    ASSERT_EQ(dv_->dvPutCommand(cmd.data()), 1) << dv_->dvError();
    got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(u16(got[0].data(), 8), 2);
    EXPECT_EQ(u32(got[0].data(), 12), 0x80000055u);
    EXPECT_EQ(got[0][16], 1);
    auto frames = machine().recentFrames(1, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x55u);
    EXPECT_TRUE(frames[0].flags & zsim::kFrameExtended);

    // Statistics: the pair requested at the start set the base; the next is reported.
    busFrame(0, 0x10, {1});
    busFrame(0, 0x11, {1});
    events();
    put32(cmd.data(), 0, 8);
    ASSERT_EQ(dv_->dvPutCommand(cmd.data()), 1);
    got = events();
    bool statistics = false;
    for (const auto& e : got) {
        if (u32(e.data(), 0) == 8) {
            statistics = true;
            EXPECT_EQ(u32(e.data(), 12), 3u); // standard data frames received since the base
        } else {
            EXPECT_EQ(u32(e.data(), 0), 10u); // the chip states
            EXPECT_EQ(u32(e.data(), 12), 104u);
        }
    }
    EXPECT_TRUE(statistics);

    put32(cmd.data(), 0, 5);
    EXPECT_EQ(dv_->dvPutCommand(cmd.data()), 0);
    EXPECT_EQ(dv_->dvError(), kDvCommandNotOffered);
    EXPECT_EQ(dv_->dvMeasureStop(), 1);
    EXPECT_EQ(dv_->dvErrorChip(), -1);
}

TEST_F(Dv, AnOverrunIsReportedOnceAfterTheEventThatCarriedIt) {
    start();
    events();
    // More frames than the queue of 512 holds.
    for (int i = 0; i < 600; ++i)
        busFrame(0, 0x100, {1});
    EXPECT_EQ(events().size(), 512u);
    busFrame(0, 0x101, {2});
    std::vector<uint8_t> e(40);
    layer_->vcanGetReceiveQueueLevel(dv_->port());
    ASSERT_EQ(dv_->dvGetEvent(e.data()), 1);
    EXPECT_EQ(u32(e.data(), 12), 0x101u);
    EXPECT_EQ(dv_->dvGetEvent(e.data()), 0);
    EXPECT_EQ(dv_->dvError(), kDvOverrun);
    busFrame(0, 0x102, {3});
    layer_->vcanGetReceiveQueueLevel(dv_->port());
    ASSERT_EQ(dv_->dvGetEvent(e.data()), 1);
    EXPECT_EQ(u32(e.data(), 12), 0x102u);
}

TEST_F(Dv, TheExtendedInterfaceNumbersItsChannelsFromOne) {
    ASSERT_EQ(dv_->dvDriverType(), 17);
    std::vector<uint8_t> records(2 * kDvextChannelRecordBytes, 0);
    std::vector<uint8_t> v(32, 0);
    put32(v.data(), 0, 0x01 | 0x08 | 0x10);
    put32(v.data(), 8, 2);
    uint8_t* array = records.data();
    std::memcpy(v.data() + kVersionRecords, &array, sizeof array);
    put32(v.data(), kVersionChannelCount, 2);
    ASSERT_EQ(dv_->dvextGetVersion(v.data()), 1) << dv_->dvError();
    EXPECT_EQ(u32(v.data(), 0), 0x02u | 0x04 | 0x10 | 0x08);
    EXPECT_EQ(u16(v.data(), 4), 0x0790);
    EXPECT_EQ(u32(v.data(), kVersionChannelCount), 2u);
    const uint8_t* second = records.data() + kDvextChannelRecordBytes;
    EXPECT_EQ(u32(second, 0), 1000u);
    EXPECT_EQ(u32(second, 80), 17u);
    EXPECT_EQ(u32(second, 68), 10234u);
    EXPECT_EQ(u32(second, 72), 1u); // the transceiver type given for hardware type 40
    EXPECT_EQ(u32(second, 84), 1u);
    // Firmware 4.2.118 read digit by digit.
    EXPECT_EQ(u32(second, 60), 8u * 1 + 1 * 10 + 1 * 100 + 2 * 256 + 0 * 2560 + 4 * 65536);

    // Exactly one of the record bits is refused.
    std::vector<uint8_t> bad = v;
    put32(bad.data(), 0, 0x08);
    EXPECT_EQ(dv_->dvextGetVersion(bad.data()), 0);
    EXPECT_EQ(dv_->dvError(), kDvBadArguments);

    for (int i = 0; i < 2; ++i) {
        uint8_t* r = records.data() + kDvextChannelRecordBytes * static_cast<size_t>(i);
        auto p = chipParams();
        std::memcpy(r, p.data(), 52);
        put32(r, 52, 1);
        put16(r, 56, 1);
    }
    std::vector<uint8_t> version(20, 0);
    ASSERT_EQ(dv_->dvextMeasureInit(records.data(), 2, version.data()), 1) << dv_->dvError();
    EXPECT_EQ(u16(records.data(), 58), 1);
    EXPECT_EQ(u32(second, 52) & 0x02, 0x02u);
    ASSERT_EQ(dv_->dvMeasureStart(), 1);
    events(true);

    // Command 30 on measurement channel 2; the echo names channel 2 and its flags.
    std::vector<uint8_t> cmd(40, 0);
    put32(cmd.data(), 0, 30);
    put16(cmd.data(), 8, 2);
    put32(cmd.data(), 12, 0x77);
    cmd[20] = 1;
    cmd[32] = 0xFF;
    ASSERT_EQ(dv_->dvextPutCommand(cmd.data()), 1) << dv_->dvError();
    busFrame(0, 0x78, {5});
    auto got = events(true);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(u32(got[0].data(), 0), 30u);
    EXPECT_EQ(u16(got[0].data(), 8), 2);
    EXPECT_EQ(got[0][32], ncd::MSGFLAG_TX);
    EXPECT_EQ(u16(got[1].data(), 8), 1);
    auto frames = machine().recentFrames(1, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x77u);
    // Channel numbers outside 1 to 32 do nothing.
    put16(cmd.data(), 8, 33);
    EXPECT_EQ(dv_->dvextPutCommand(cmd.data()), 0);
}

} // namespace

namespace {

// A port layer whose port is a ring the test lays out, for the event
// conversion of events the simulated drivers never send.
class RingLayer : public vcan::VcanLayer {
  public:
    explicit RingLayer(std::vector<uint8_t>& ring) : ring_(ring) {}
    int vcanGetApplChannelMasks(const char*, uint32_t mask[2]) override {
        mask[0] = 1;
        mask[1] = 2;
        return 1;
    }
    int vcanOpenPort(int* port, const char*, uint32_t, uint32_t* initMask, int,
                     void** ring) override {
        *port = 0;
        *initMask = 0;
        *ring = ring_.data();
        return 1;
    }
    int vcanSetChannelAcceptance(int, uint32_t, const ncd::NcdAcceptance*) override { return 1; }
    int vcanClosePort(int) override { return 1; }

  private:
    std::vector<uint8_t>& ring_;
};

TEST(DvEvents, EventsWithoutALayoutAreRefusedOnceAndSkippedOnesLeadToTheNext) {
    constexpr uint32_t slots = 8;
    std::vector<uint8_t> ring(76 + 22 * slots, 0);
    put32(ring.data(), 68, slots);
    auto event = [&](uint32_t slot, uint8_t tag, uint32_t id, uint8_t flags) {
        uint8_t* e = ring.data() + 76 + 22 * slot;
        e[0] = tag;
        e[1] = 0;
        put32(e, 8, id);
        e[12] = flags;
        e[13] = 1;
    };
    event(0, 5, 0, 0);                                                           // no layout
    event(1, 6, 0, 0);                                                           // skipped
    event(2, ncd::V_RECEIVE_MSG, 7, ncd::MSGFLAG_ERROR_FRAME | ncd::MSGFLAG_TX); // skipped
    event(3, ncd::V_RECEIVE_MSG, 0x55, 0);
    event(4, ncd::V_RECEIVE_MSG, 7, ncd::MSGFLAG_ERROR_FRAME);
    put32(ring.data(), 60, 5); // the driver wrote five
    RingLayer layer(ring);
    DvFront dvf(layer);
    std::vector<uint8_t> version(20, 0), params = chipParams();
    ASSERT_EQ(dvf.dvMeasureInit(params.data(), params.data(), version.data()), 1) << dvf.dvError();
    EXPECT_EQ(dvf.dvGetBufferState(), 5);
    std::vector<uint8_t> e(40);
    EXPECT_EQ(dvf.dvGetEvent(e.data()), 0);
    EXPECT_EQ(dvf.dvError(), kDvEventNotOffered);
    ASSERT_EQ(dvf.dvGetEvent(e.data()), 1);
    EXPECT_EQ(u32(e.data(), 0), 0u);
    EXPECT_EQ(u32(e.data(), 12), 0x55u);
    ASSERT_EQ(dvf.dvGetEvent(e.data()), 1);
    EXPECT_EQ(u32(e.data(), 0), 9u); // an error frame
    EXPECT_EQ(u16(e.data(), 10), 0);
    EXPECT_EQ(dvf.dvGetEvent(e.data()), 0);
    EXPECT_EQ(dvf.dvError(), kDvNoEvent);
    EXPECT_EQ(u32(ring.data(), 64), 5u); // every event taken, one at a time
}

} // namespace
