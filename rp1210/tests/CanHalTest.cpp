// The CAN hardware layer under the J1939 stacks.
#include <gtest/gtest.h>

#include "CanHal.h"
#include "FakeChannelLibrary.h"

using namespace rp;
using rptest::FakeChannelLibrary;
using rptest::Frame;

namespace {

TEST(CanHal, MapsChannelLibraryStatuses) {
    const std::pair<int32_t, int32_t> table[] = {{0, 0},     {-1, -1},    {-2, -2},  {-3, -3},
                                                 {-7, -4},   {-8, -5},    {-13, -6}, {-15, -7},
                                                 {-4, -256}, {-99, -256}, {5, -256}};
    for (auto [library, layer] : table)
        EXPECT_EQ(CanHal::mapStatus(library), layer) << library;
}

TEST(CanHal, SetupRefusesBadAndTakenChannels) {
    FakeChannelLibrary lib;
    CanHal hal(lib);
    EXPECT_EQ(hal.canSetup(16, 1, 0x1C), -1);
    EXPECT_EQ(hal.canSetup(-1, 1, 0x1C), -1);
    EXPECT_EQ(lib.handleCount(), 0u);

    ASSERT_EQ(hal.canSetup(0, 1, 0x1C), 0);
    int32_t h = lib.handleOf(0);
    EXPECT_EQ(lib.at(h).btr0, 1);
    EXPECT_EQ(lib.at(h).btr1, 0x1C);
    EXPECT_EQ(lib.at(h).outputMode, 4u);
    EXPECT_EQ(hal.canSetup(0, 1, 0x1C), -1);
    EXPECT_EQ(lib.handleCount(), 1u);
    uint8_t d[2] = {1, 2};
    EXPECT_EQ(hal.write(0, 0x80000123, d, 2), 0); // the first set-up still works
}

TEST(CanHal, AFailingStepLeavesTheChannelClosed) {
    for (const char* call : {"canSetBusParamsC200", "canSetBusOutputControl"}) {
        FakeChannelLibrary lib;
        CanHal hal(lib);
        lib.fail(call, -3);
        EXPECT_EQ(hal.canSetup(0, 1, 0x1C), -3) << call;
        EXPECT_FALSE(hal.isOpen(0));
        EXPECT_FALSE(lib.anyOpen()) << call;
        lib.clearFailures();
        EXPECT_EQ(hal.canSetup(0, 1, 0x1C), 0) << call;
    }
    FakeChannelLibrary lib;
    CanHal hal(lib);
    lib.fail("canOpenChannel", -13);
    EXPECT_EQ(hal.canSetup(0, 1, 0x1C), -6);
    lib.clearFailures();
    lib.fail("canGetChannelData", -3);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(hal.canSetup(1, 1, 0x1C), -3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "canGetChannelData failed, stat=-3: Error -3\n");
}

TEST(CanHal, WriteFoldsIdentifierBitsIntoFlags) {
    FakeChannelLibrary lib;
    CanHal hal(lib);
    ASSERT_EQ(hal.canSetup(0, 1, 0x1C), 0);
    int32_t h = lib.handleOf(0);
    uint8_t d[9] = {};
    EXPECT_EQ(hal.write(0, 0x80000000u | 0x18FECA01, d, 9), -1);
    EXPECT_EQ(lib.count("canWrite"), 0);
    EXPECT_EQ(hal.write(0, 0x80000000u | 0x18FECA01, d, 8), 0);
    EXPECT_EQ(hal.write(0, 0xC0000000u | 0x100, d, 0), 0);
    EXPECT_EQ(hal.write(0, 0x123, d, 1), 0);
    auto w = lib.written(h);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].id, 0x18FECA01u);
    EXPECT_EQ(w[0].flags, 4u);
    EXPECT_EQ(w[1].id, 0x100u);
    EXPECT_EQ(w[1].flags, 5u);
    EXPECT_EQ(w[2].flags, 0u);
    EXPECT_EQ(hal.write(3, 0x123, d, 1), -1); // not set up
}

TEST(CanHal, ReadSkipsAcknowledgementsAndErrorFrames) {
    FakeChannelLibrary lib;
    CanHal hal(lib);
    ASSERT_EQ(hal.canSetup(0, 1, 0x1C), 0);
    int32_t h = lib.handleOf(0);
    lib.queue(h, Frame{0x18FECA01, {1}, 4 | 0x40, 1});
    lib.queue(h, Frame{0x10, {2}, 2 | 0x20, 2});
    lib.queue(h, Frame{0x11, {3}, 2 | 0x80, 3});
    lib.queue(h, Frame{0x18FECA02, {4, 5}, 4 | 1, 4});
    uint32_t id, time;
    uint8_t data[8], length;
    ASSERT_EQ(hal.read(0, &id, data, &length, &time), 0);
    EXPECT_EQ(id, 0xC0000000u | 0x18FECA02);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(data[1], 5);
    EXPECT_EQ(time, 4u);
    EXPECT_EQ(hal.read(0, &id, data, &length, &time), -2);
}

TEST(CanHal, CloseEmptiesTheSlotEvenWhenTheLibraryFails) {
    FakeChannelLibrary lib;
    CanHal hal(lib);
    ASSERT_EQ(hal.canSetup(0, 1, 0x1C), 0);
    lib.fail("canClose", -1);
    EXPECT_EQ(hal.close(0), -256);
    EXPECT_FALSE(hal.isOpen(0));
    EXPECT_EQ(hal.close(0), -1);
    EXPECT_STREQ(hal.errorText(0), "OK");
    lib.fail("canGetErrorText", -1);
    EXPECT_STREQ(hal.errorText(-3), "???");
}

} // namespace
