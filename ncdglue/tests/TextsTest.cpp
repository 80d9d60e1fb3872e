// Status names, event texts and the bit-timing arithmetic of the ncd* front.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ncd/NcdFront.h"
#include "ncd/NcdTexts.h"
#include "zplat/trace.h"

namespace {

using namespace ncd;

NcdEvent message(uint8_t tag, uint32_t id, uint8_t flags, std::vector<uint8_t> data) {
    NcdEvent e{};
    e.tag = tag;
    e.chanIndex = 2;
    e.transId = 0x5A;
    e.timeStamp = 123456;
    e.tagData.msg.id = id;
    e.tagData.msg.flags = flags;
    e.tagData.msg.dlc = static_cast<uint8_t>(data.size());
    if (!data.empty())
        std::memcpy(e.tagData.msg.data, data.data(), std::min<size_t>(data.size(), 8));
    return e;
}

TEST(StatusNames, OnlyTheLow16BitsCountAndUnnamedValuesGiveQuestionMarks) {
    const struct {
        uint32_t status;
        const char* name;
    } cases[] = {{0, "VSUCCESS"},
                 {0x10000, "VSUCCESS"},
                 {1, "VPENDING"},
                 {10, "VERR_QUEUE_IS_EMPTY"},
                 {113, "VERR_PORT_IS_OFFLINE"},
                 {131, "VERR_NOTIFY_ALREADY_ACTIVE"},
                 {201, "VERR_CANNOT_OPEN_DRIVER"},
                 {255, "VERROR"},
                 {13, "???"},
                 {15, "???"},
                 {167, "???"},
                 {203, "???"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ncdGetErrorStringText(c.status), c.name) << c.status;
}

TEST(EventTexts, EveryTagHasItsForm) {
    NcdEvent rx = message(V_RECEIVE_MSG, 0x123, 0, {0x11, 0x22, 0x33});
    EXPECT_STREQ(ncdGetEventStringText(&rx), "RX_MSG c=2, t=123456, id=0123 l=3, 112233 tid=5A");
    NcdEvent ext = message(V_RECEIVE_MSG, 0x80012345, MSGFLAG_REMOTE_FRAME | MSGFLAG_NERR, {});
    EXPECT_STREQ(ncdGetEventStringText(&ext),
                 "RX_MSG c=2, t=123456, id=80012345 l=0,  REMOTE_FRAME NERR tid=5A");
    // An error frame shows its type, then the flag words in their fixed order.
    NcdEvent error = message(V_RECEIVE_MSG, 0x7, 0x41, {1, 2});
    EXPECT_STREQ(ncdGetEventStringText(&error),
                 "RX_MSG c=2, t=123456, type=0007,  ERROR_FRAME TX tid=5A");
    NcdEvent tx = message(V_TRANSMIT_MSG, 0x7FF, 0, {});
    EXPECT_STREQ(ncdGetEventStringText(&tx), "TX_MSG c=2, t=123456, id=07FF l=0,  tid=5A");
    // At most eight data bytes whatever the length says.
    NcdEvent longer = message(V_TRANSMIT_MSG, 1, MSGFLAG_TX, {1, 2, 3, 4, 5, 6, 7, 8});
    longer.tagData.msg.dlc = 15;
    EXPECT_STREQ(ncdGetEventStringText(&longer),
                 "TX_MSG c=2, t=123456, id=0001 l=15, 0102030405060708 TX tid=5A");

    NcdEvent stat{};
    stat.tag = V_STATISTIC_STD;
    stat.chanIndex = 1;
    stat.timeStamp = 9;
    stat.tagData.statistic = {10, 2, 3, 55};
    EXPECT_STREQ(ncdGetEventStringText(&stat),
                 "STATISTIC c=1, t=9, stdData=10 stdRem=2 err=3 load=55");
    stat.tag = V_STATISTIC_EXT;
    stat.tagData.statisticExt = {7, 8, 9, 0};
    EXPECT_STREQ(ncdGetEventStringText(&stat), "STATISTIC c=1, t=9, extData=7 extRem=8 ovr=9");

    NcdEvent chip{};
    chip.tag = V_CHIP_STATE;
    chip.timeStamp = 4;
    chip.tagData.chipState.busStatus = 0x05;
    chip.tagData.chipState.txErrCnt = 255;
    chip.tagData.chipState.rxErrCnt = 1;
    EXPECT_STREQ(ncdGetEventStringText(&chip),
                 "CHIP_STATE c=0, t=4, busStatus= WARNING BUSOFF, txErrCnt=255, rxErrCnt=1");
    NcdEvent timer{};
    timer.tag = V_TIMER;
    timer.timeStamp = 4000000000u;
    EXPECT_STREQ(ncdGetEventStringText(&timer), "TIMER t=4000000000");

    EXPECT_STREQ(ncdGetEventStringText(nullptr), "NULL");
    for (uint8_t tag : {0, 5, 6, 7, 9, 11, 200}) {
        NcdEvent other{};
        other.tag = tag;
        EXPECT_STREQ(ncdGetEventStringText(&other), "UNKNOWN") << int(tag);
    }
}

TEST(Trace, LinesAreCutAtTheBufferAndANullFormatWritesNothing) {
    std::vector<std::string> lines;
    zplat::setDebugOutputSink([&](const char* text) { lines.emplace_back(text); });
    ncdTrace("%s", std::string(1500, 'x').c_str());
    ncdTrace(nullptr);
    ncdTrace("vcanClosePort ph=%x\n", 3u);
    zplat::setDebugOutputSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(999, 'x'));
    EXPECT_EQ(lines[1], "vcanClosePort ph=3\n");
}

TEST(BitTiming, TheSearchPrefersTheSamplePointNearest65AndTheFirstOnTies) {
    const struct {
        uint32_t rate;
        bool found;
        int tseg1, tseg2;
    } cases[] = {{500000, true, 4, 3},   {1000000, true, 4, 3}, {100000, true, 12, 7},
                 {250000, true, 4, 3},   {5000, true, 12, 7},   {4999, false, 0, 0},
                 {1000001, false, 0, 0}, {333333, true, 3, 2}};
    for (const auto& c : cases) {
        NcdChipParams p{};
        ASSERT_EQ(ncdChooseBitTiming(c.rate, &p), c.found) << c.rate;
        if (!c.found)
            continue;
        EXPECT_EQ(p.bitRate, c.rate);
        EXPECT_EQ(p.tseg1, c.tseg1) << c.rate;
        EXPECT_EQ(p.tseg2, c.tseg2) << c.rate;
        EXPECT_EQ(p.sjw, 1);
        EXPECT_EQ(p.sam, 1);
    }
    // 5000 bit/s needs a prescaler of 80, which the validation refuses.
    NcdChipParams slow{};
    ASSERT_TRUE(ncdChooseBitTiming(5000, &slow));
    EXPECT_FALSE(ncdValidBitTiming(slow));
}

TEST(BitTiming, ValidationNeedsAWholePrescalerOf1To64) {
    const struct {
        NcdChipParams p;
        bool valid;
    } cases[] = {
        {{500000, 1, 13, 2, 1}, true},      // prescaler 1
        {{333333, 1, 4, 3, 1}, true},       // 8 MHz / 8 / 3, truncated
        {{125000, 1, 13, 2, 1}, true},      // prescaler 4
        {{7812, 1, 13, 2, 1}, true},        // prescaler 64
        {{7000, 1, 13, 2, 1}, false},       // no whole prescaler
        {{3906, 1, 13, 2, 1}, false},       // prescaler 128
        {{1000000, 1, 13, 2, 1}, false},    // half a prescaler
        {{0, 1, 13, 2, 1}, false},          // cannot be divided by
        {{0x80000000u, 1, 1, 0, 1}, false}, // the product wraps to 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ncdValidBitTiming(c.p), c.valid) << c.p.bitRate;
}

TEST(BitTiming, RegisterValuesConvertAsAnSja1000WithAn8MHzClock) {
    NcdChipParams p = ncdChipParamsFromC200(0x00, 0x1C);
    EXPECT_EQ(p.bitRate, 500000u);
    EXPECT_EQ(p.sjw, 1);
    EXPECT_EQ(p.tseg1, 13);
    EXPECT_EQ(p.tseg2, 2);
    EXPECT_EQ(p.sam, 1);
    p = ncdChipParamsFromC200(0xC3, 0x9C); // sjw 4, prescaler 4, three samples
    EXPECT_EQ(p.bitRate, 125000u);
    EXPECT_EQ(p.sjw, 4);
    EXPECT_EQ(p.sam, 3);
}

} // namespace
