// The board's pure pieces: events turned into CANPC records, the bit timing
// CANPC_initialize_chip asks for, and the legacy receive ring.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpcglue/CanpcBoard.h"
#include "cpcglue/LegacyRing.h"
#include "ncd/NcdFront.h"

namespace {

using cpcglue::CanpcRecord;
using ncd::NcdEvent;

NcdEvent message(uint32_t id, uint8_t flags, uint8_t dlc, uint8_t chanIndex = 3,
                 uint32_t time = 1500) {
    NcdEvent e{};
    e.tag = ncd::V_RECEIVE_MSG;
    e.chanIndex = chanIndex;
    e.timeStamp = time;
    e.tagData.msg.id = id;
    e.tagData.msg.flags = flags;
    e.tagData.msg.dlc = dlc;
    for (int i = 0; i < 8; ++i)
        e.tagData.msg.data[i] = static_cast<uint8_t>(0xA0 + i);
    return e;
}

CanpcRecord untouched() {
    CanpcRecord r;
    std::memset(&r, 0x5A, sizeof r);
    return r;
}

const uint32_t kCanNumbers[cpcglue::kCanNumberEntries] = {0, 0, 1, 2};

TEST(CanpcConvert, MessageKindsFollowTheRemoteAndTransmitFlags) {
    struct Case {
        uint32_t id;
        uint8_t flags;
        int kind;
        bool data;
    } cases[] = {
        {0x123, 0x00, 1, true},        {0x80000123, 0x00, 9, true},
        {0x123, 0x10, 2, false},       {0x80000123, 0x10, 12, false},
        {0x123, 0x40, 3, true},        {0x80000123, 0x40, 10, true},
        {0x123, 0x50, 8, false},       {0x80000123, 0x50, 11, false},
        {0x123, 0x40 | 0x80, 3, true}, // TXRQ plays no part
    };
    for (const Case& c : cases) {
        CanpcRecord r = untouched();
        NcdEvent e = message(c.id, c.flags, 5);
        EXPECT_EQ(cpcglue::canpcConvertEvent(e, 1000, kCanNumbers, &r), c.kind) << c.kind;
        EXPECT_EQ(r.identifier, 0x123u);
        EXPECT_EQ(r.dataLength, 5u);
        EXPECT_EQ(r.busState, 0u);
        EXPECT_EQ(r.lostCount, 0u);
        EXPECT_EQ(r.canNumber, 2u);
        EXPECT_EQ(r.time, 5000u); // (1500 - 1000) * 10
        EXPECT_EQ(r.data[0], c.data ? 0xA0 : 0x5A) << c.kind;
        EXPECT_EQ(r.reserved8, 0x5A5A5A5Au); // fields not listed stay as they were
        EXPECT_EQ(r.reserved40, 0x5A5A5A5Au);
    }
}

TEST(CanpcConvert, ErrorFramesOverrunsAndLineFlags) {
    CanpcRecord r = untouched();
    NcdEvent e = message(0x80000005, ncd::MSGFLAG_ERROR_FRAME | ncd::MSGFLAG_OVERRUN, 3);
    EXPECT_EQ(cpcglue::canpcConvertEvent(e, 0, kCanNumbers, &r), 15);
    EXPECT_EQ(r.identifier, 0u);
    EXPECT_EQ(r.dataLength, 0u);
    EXPECT_EQ(r.lostCount, 9999u);

    e = message(0x10, ncd::MSGFLAG_NERR | ncd::MSGFLAG_WAKEUP, 0);
    EXPECT_EQ(cpcglue::canpcConvertEvent(e, 0, kCanNumbers, &r), 1);
    EXPECT_EQ(r.busState, 0x300u);
    EXPECT_EQ(r.lostCount, 0u);
}

TEST(CanpcConvert, ChipStatesTimersAndOtherEvents) {
    struct Case {
        uint8_t busStatus;
        uint32_t busState;
    } cases[] = {{0x01 | 0x02, 2}, {0x02 | 0x04, 1}, {0x04, 0}, {0x08, 0}};
    for (const Case& c : cases) {
        CanpcRecord r = untouched();
        NcdEvent e{};
        e.tag = ncd::V_CHIP_STATE;
        e.chanIndex = 2;
        e.timeStamp = 7;
        e.tagData.chipState.busStatus = c.busStatus;
        EXPECT_EQ(cpcglue::canpcConvertEvent(e, 9, kCanNumbers, &r), 5);
        EXPECT_EQ(r.busState, c.busState);
        EXPECT_EQ(r.canNumber, 1u);
        EXPECT_EQ(r.time, 0xFFFFFFECu); // (7 - 9) in 32 bits, times 10
        EXPECT_EQ(r.identifier, 0x5A5A5A5Au);
    }
    NcdEvent timer{};
    timer.tag = ncd::V_TIMER;
    timer.chanIndex = 200; // beyond the CAN-number table
    CanpcRecord r = untouched();
    EXPECT_EQ(cpcglue::canpcConvertEvent(timer, 0, kCanNumbers, &r), 1000);
    EXPECT_EQ(r.canNumber, 0u);
    for (uint8_t tag : {2, 3, 5, 10}) {
        NcdEvent other{};
        other.tag = tag;
        EXPECT_EQ(cpcglue::canpcConvertEvent(other, 0, kCanNumbers, &r), 0) << int(tag);
    }
}

TEST(CanpcChipParams, RangesAndTheBitRate) {
    ncd::NcdChipParams p{};
    ASSERT_TRUE(cpcglue::canpcChipParams(1, 1, 13, 2, 1, &p));
    EXPECT_EQ(p.bitRate, 500000u);
    EXPECT_EQ(p.tseg1, 13);
    EXPECT_EQ(p.tseg2, 2);
    EXPECT_EQ(p.sjw, 1);
    EXPECT_EQ(p.sam, 1);
    ASSERT_TRUE(cpcglue::canpcChipParams(3, 1, 4, 3, 0, &p));
    EXPECT_EQ(p.bitRate, 333333u); // 8,000,000 / 8 / 3, truncated
    EXPECT_TRUE(ncd::ncdValidBitTiming(p));

    struct Bad {
        int presc, sjw, tseg1, tseg2;
    } bad[] = {{1, 1, 17, 2},  {1, 1, 0, 2},  {1, 1, 13, 0}, {1, 1, 13, 9},
               {33, 1, 13, 2}, {0, 1, 13, 2}, {1, 5, 13, 2}, {1, 0, 13, 2}};
    for (const Bad& b : bad)
        EXPECT_FALSE(cpcglue::canpcChipParams(b.presc, b.sjw, b.tseg1, b.tseg2, 1, &p));

    // Every timing inside the ranges is one the ncd front accepts.
    for (int presc = 1; presc <= 32; ++presc)
        for (int tseg1 = 1; tseg1 <= 16; ++tseg1)
            for (int tseg2 = 1; tseg2 <= 8; ++tseg2) {
                ASSERT_TRUE(cpcglue::canpcChipParams(presc, 4, tseg1, tseg2, 1, &p));
                ASSERT_TRUE(ncd::ncdValidBitTiming(p)) << presc << " " << tseg1 << " " << tseg2;
            }
}

TEST(LegacyRing, PopsInOrderAndWrapsAtTheMask) {
    std::vector<uint8_t> memory(8 + 22 * 64);
    auto* ring = reinterpret_cast<cpcglue::NcdLegacyRing*>(memory.data());
    ring->mask = 0x3F;
    ring->readIndex = ring->writeIndex = 62;
    NcdEvent e{};
    std::memset(&e, 0x77, sizeof e);
    EXPECT_EQ(cpcglue::ncdReceiveLegacyRingPop(ring, &e), 10);
    EXPECT_EQ(e.tag, 0x77); // an empty ring leaves the buffer alone
    for (int i = 0; i < 3; ++i)
        memory[8 + 22 * ((62 + i) & 0x3F)] = static_cast<uint8_t>(i + 1);
    ring->writeIndex = 1;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(cpcglue::ncdReceiveLegacyRingPop(ring, &e), 0);
        EXPECT_EQ(e.tag, i + 1);
    }
    EXPECT_EQ(ring->readIndex, 1); // 62, 63, then 0
    EXPECT_EQ(cpcglue::ncdReceiveLegacyRingPop(ring, &e), 10);
}

} // namespace
