// Filter sets: states, modes, CAN and J1939 records.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Filters.h"

using namespace rp;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes canRecord(uint8_t type, uint32_t mask, uint32_t header) {
    return {type,           uint8_t(mask >> 24),   uint8_t(mask >> 16),   uint8_t(mask >> 8),
            uint8_t(mask),  uint8_t(header >> 24), uint8_t(header >> 16), uint8_t(header >> 8),
            uint8_t(header)};
}

Bytes j1939Record(uint8_t flags, uint32_t group, uint8_t priority = 0, uint8_t source = 0,
                  uint8_t destination = 0) {
    return {flags,    uint8_t(group), uint8_t(group >> 8), uint8_t(group >> 16),
            priority, source,         destination};
}

bool passCan(const rpChanFilter& f, uint32_t id, int type) {
    return f.pass(&id, type);
}

bool passJ1939(const rpChanFilter& f, uint32_t group, uint8_t priority, uint8_t source,
               uint8_t destination) {
    uint8_t r[6] = {uint8_t(group), uint8_t(group >> 8), uint8_t(group >> 16), priority,
                    source,         destination};
    return f.pass(r, kFrameExtended);
}

TEST(ChanFilter, NewSetsDiscardUntilToldOtherwise) {
    rpCanChanFilter f;
    EXPECT_FALSE(passCan(f, 0x123, kFrameStandard));
    f.passAll();
    EXPECT_TRUE(passCan(f, 0x123, kFrameStandard));
    f.discardAll();
    EXPECT_FALSE(passCan(f, 0x123, kFrameStandard));
}

TEST(ChanFilter, AnEmptyAddFiltersWithAnEmptyList) {
    rpJ1939ChanFilter f;
    f.passAll();
    EXPECT_EQ(f.add(nullptr, 0), 0);
    EXPECT_EQ(f.state, rpChanFilter::kFiltering);
    EXPECT_FALSE(passJ1939(f, 0xFECA, 6, 1, 255));
}

TEST(CanFilter, MatchesIdentifierUnderMaskAndType) {
    rpCanChanFilter f;
    Bytes r = canRecord(0, 0x7FF, 0x123);
    Bytes x = canRecord(1, 0x1FFFF00, 0x18FECA55); // header is kept AND mask
    r.insert(r.end(), x.begin(), x.end());
    ASSERT_EQ(f.add(r.data(), static_cast<int>(r.size())), 0);
    EXPECT_TRUE(passCan(f, 0x123, kFrameStandard));
    EXPECT_FALSE(passCan(f, 0x124, kFrameStandard));
    EXPECT_FALSE(passCan(f, 0x123, kFrameExtended));
    EXPECT_TRUE(passCan(f, 0x00FECA01, kFrameExtended));
    EXPECT_FALSE(passCan(f, 0x00FECB01, kFrameExtended));
}

TEST(CanFilter, AnInvalidRecordDropsTheWholeCommand) {
    rpCanChanFilter f;
    Bytes good = canRecord(0, 0x7FF, 0x100);
    ASSERT_EQ(f.add(good.data(), 9), 0);
    struct Case {
        Bytes records;
    };
    const std::vector<Bytes> refused = {
        canRecord(0, 0x7FF, 0x800),
        canRecord(0, 0x800, 0x7FF),
        canRecord(1, 0x20000000, 0),
        canRecord(2, 0, 0),
        Bytes(8, 0),
    };
    for (const Bytes& bad : refused) {
        Bytes r = canRecord(0, 0x7FF, 0x200);
        r.insert(r.end(), bad.begin(), bad.end());
        EXPECT_EQ(f.add(r.data(), static_cast<int>(r.size())), 144);
    }
    EXPECT_EQ(f.add(good.data(), -9), 144);
    // Only the first filter is in the list.
    EXPECT_TRUE(passCan(f, 0x100, kFrameStandard));
    EXPECT_FALSE(passCan(f, 0x200, kFrameStandard));
}

TEST(J1939Filter, EachFlagTestsOneField) {
    struct Case {
        Bytes record;
        bool passes;
    };
    const Case cases[] = {
        {j1939Record(0, 0x1234), true},
        {j1939Record(1, 0xFECA), true},
        {j1939Record(1, 0xFECB), false},
        {j1939Record(2, 0, 6), true},
        {j1939Record(2, 0, 3), false},
        {j1939Record(4, 0, 0, 0x21), true},
        {j1939Record(4, 0, 0, 0x22), false},
        {j1939Record(8, 0, 0, 0, 0xFF), true},
        {j1939Record(8, 0, 0, 0, 0x00), false},
        {j1939Record(15, 0xFECA, 6, 0x21, 0xFF), true},
        {j1939Record(15, 0xFECA, 6, 0x21, 0xFE), false},
    };
    for (const Case& c : cases) {
        rpJ1939ChanFilter f;
        ASSERT_EQ(f.add(c.record.data(), 7), 0);
        EXPECT_EQ(passJ1939(f, 0xFECA, 6, 0x21, 0xFF), c.passes) << int(c.record[0]);
    }
    rpJ1939ChanFilter f;
    Bytes bad = j1939Record(16, 0);
    EXPECT_EQ(f.add(bad.data(), 7), 144);
    EXPECT_EQ(f.add(bad.data(), 9), 144);
}

TEST(J1939Filter, GroupsCompareSeventeenBits) {
    rpJ1939ChanFilter f;
    Bytes r = j1939Record(1, 0x1FECA);
    ASSERT_EQ(f.add(r.data(), 7), 0);
    EXPECT_TRUE(passJ1939(f, 0x1FECA, 0, 0, 0));
    EXPECT_FALSE(passJ1939(f, 0x0FECA, 0, 0, 0));
}

TEST(ChanFilter, DiscardModeInvertsTheList) {
    rpJ1939ChanFilter f;
    f.setMatchingPasses(false); // command 26 with byte 1
    Bytes r = j1939Record(1, 0xFECA);
    ASSERT_EQ(f.add(r.data(), 7), 0);
    EXPECT_FALSE(passJ1939(f, 0xFECA, 6, 1, 255));
    EXPECT_TRUE(passJ1939(f, 0xFEF1, 6, 1, 255));
    // Changing the mode empties the list but keeps the state.
    f.setMatchingPasses(true);
    EXPECT_EQ(f.state, rpChanFilter::kFiltering);
    EXPECT_FALSE(passJ1939(f, 0xFEF1, 6, 1, 255));
}

TEST(ChanFilter, FiltersAppendAcrossCommands) {
    rpCanChanFilter f;
    Bytes a = canRecord(0, 0x7FF, 0x100);
    Bytes b = canRecord(0, 0x7FF, 0x200);
    ASSERT_EQ(f.add(a.data(), 9), 0);
    ASSERT_EQ(f.add(b.data(), 9), 0);
    EXPECT_TRUE(passCan(f, 0x100, kFrameStandard));
    EXPECT_TRUE(passCan(f, 0x200, kFrameStandard));
}

} // namespace
