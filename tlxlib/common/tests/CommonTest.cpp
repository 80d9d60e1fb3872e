#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LioFileSet.h"
#include "TimeConv.h"
#include "TlxDriver.h"
#include "TlxOs.h"
#include "TlxStatus.h"
#include "TriggerList.h"
#include "zplat/trace.h"

using namespace tlx;

TEST(Status, ConversionTables) {
    const int32_t lio[][2] = {{0, 0},    {1, -20},  {2, -21},  {3, -22}, {4, -23}, {5, -24},
                              {6, -25},  {7, -26},  {8, -12},  {9, -27}, {10, -1}, {11, -28},
                              {12, -29}, {13, -30}, {14, -31}, {15, -1}, {-5, -1}};
    for (auto [in, out] : lio)
        EXPECT_EQ(statusFromLio(in), out) << in;
    const int32_t dio[][2] = {{0, 0},    {1, -21},  {2, -22},  {3, -1},   {4, -32},  {5, -20},
                              {6, -33},  {7, -23},  {8, -30},  {9, -1},   {10, -34}, {11, -36},
                              {12, -35}, {13, -24}, {14, -37}, {15, -13}, {16, -31}, {17, -39},
                              {18, -40}, {19, -41}, {20, -1}};
    for (auto [in, out] : dio)
        EXPECT_EQ(statusFromDio(in), out) << in;
}

TEST(Status, CommandReply) {
    TlxCommand c{};
    c.reply = 3;
    EXPECT_EQ(checkCommandReply(c), -1);
    c.lioStatus = 2;
    EXPECT_EQ(checkCommandReply(c), -21);
    c.dioStatus = 14;
    EXPECT_EQ(checkCommandReply(c), -37);
    c.reply = 0;
    EXPECT_EQ(checkCommandReply(c), 0);
    c.reply = 7;
    EXPECT_EQ(checkCommandReply(c), 0);
}

TEST(Crc16, CheckValueAndSectorStamp) {
    const char* digits = "123456789";
    EXPECT_EQ(lioCrc16(reinterpret_cast<const uint8_t*>(digits), 9, 0xFFFF), 0x6F91);
    uint8_t sector[512] = {};
    sector[3] = 0x42;
    lioStampSectorCrc(sector);
    EXPECT_EQ(le16(sector + 510), lioSectorCrc(sector));
    EXPECT_EQ(lioCrc16(sector, 510, 0xFFFF), le16(sector + 510));
}

TEST(TimeConv, CalendarConversions) {
    struct Case {
        uint64_t seconds;
        uint32_t y, mo, d, h, mi, s;
    } cases[] = {
        {0, 1970, 1, 1, 0, 0, 0},
        {951782400, 2000, 2, 29, 0, 0, 0},
        {4107542400ull, 2100, 3, 1, 0, 0, 0},
        {1600000000, 2020, 9, 13, 12, 26, 40},
        {12208988800ull, 2356, 11, 20, 17, 46, 40},
    };
    for (const auto& c : cases) {
        uint32_t y, mo, d, h, mi, s;
        unix_to_calendar(c.seconds, &y, &mo, &d, &h, &mi, &s);
        EXPECT_EQ(std::vector<uint32_t>({y, mo, d, h, mi, s}),
                  std::vector<uint32_t>({c.y, c.mo, c.d, c.h, c.mi, c.s}))
            << c.seconds;
        EXPECT_EQ(calendar_to_unix(c.y, c.mo, c.d, c.h, c.mi, c.s),
                  static_cast<int64_t>(c.seconds));
    }
    EXPECT_EQ(days_of_month(2100, 2), 28u);
    EXPECT_EQ(days_of_month(2000, 2), 29u);
    EXPECT_EQ(days_of_month(2023, 9), 30u);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(time_conv_self_test());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("1970-01-01 00:00:00\n"), std::string::npos);
    EXPECT_NE(out.find("Converted 353198 different times back and forth and all seems ok\n"),
              std::string::npos);
}

TEST(Trace, LinesAreNeverCut) {
    std::vector<std::string> lines;
    zplat::setDebugOutputSink([&](const char* t) { lines.push_back(t); });
    EXPECT_EQ(dbg_printf("value %d\n", 42), 9);
    std::string big(2000, 'x');
    EXPECT_EQ(dbg_printf("%s", big.c_str()), 2000);
    std::string exact(1023, 'y');
    dbg_printf("%s", exact.c_str());
    zplat::setDebugOutputSink(nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "value 42\n");
    EXPECT_EQ(lines[1], "dbg_printf: char buffer overflow\n");
    EXPECT_EQ(lines[2], exact);
}

TEST(OsHelpers, PathsAndHandles) {
    EXPECT_EQ(os_device_path(0), "\\\\.\\zcany0a.1");
    EXPECT_EQ(os_device_path(12), "\\\\.\\zcany12a.1");
    SplitPath p;
    ASSERT_TRUE(os_split_path("C:\\logs\\card\\LOG00000.ZTF", p));
    EXPECT_EQ(p.drive, "C:");
    EXPECT_EQ(p.folder, "\\logs\\card\\");
    EXPECT_EQ(p.name, "LOG00000");
    EXPECT_EQ(p.ext, ".ZTF");
    EXPECT_FALSE(os_split_path((std::string(300, 'a') + ".txt").c_str(), p));
    EXPECT_EQ(os_make_path("", "dir", "name", "ext"), "dir\\name.ext");
    EXPECT_EQ(std::string(os_separator()), "\\");
    OsHandle first = os_create_mutex("tlx-test-mutex");
    ASSERT_TRUE(os_valid_handle(first));
    EXPECT_EQ(os_create_mutex("tlx-test-mutex"), kInvalidHandle);
    os_close_handle(first);
    OsHandle again = os_create_mutex("tlx-test-mutex");
    EXPECT_TRUE(os_valid_handle(again));
    os_close_handle(again);
}

// Sector walking inside one recording.
TEST(TriggerArithmetic, RingSteps) {
    TriggerEntry e;
    e.trackStart = 0;
    e.trackEnd = 100;
    e.triggerSector = 50;
    e.writePointerSector = 60;
    EXPECT_EQ(triggerFirstDataSector(e), 51u);
    EXPECT_EQ(triggerNextDataSector(e, 51), 52u);
    EXPECT_EQ(triggerNextDataSector(e, 99), 8u); // past the ring's end
    // With a pre-trigger block at 40 whose ring has not wrapped.
    e.pretriggerSector = 40;
    EXPECT_EQ(triggerFirstDataSector(e), 41u);
    EXPECT_EQ(triggerNextDataSector(e, 49), 51u);
    EXPECT_TRUE(inPretriggerArea(e, 45));
    EXPECT_FALSE(inPretriggerArea(e, 50));
    EXPECT_FALSE(inPretriggerArea(e, 40));
    // Wrapped pre-trigger ring whose newest sector is 44.
    e.pretriggerWrapped = 1;
    e.latest = 44;
    EXPECT_EQ(triggerFirstDataSector(e), 45u);
    EXPECT_EQ(triggerNextDataSector(e, 49), 41u);
    EXPECT_EQ(triggerNextDataSector(e, 44), 51u);
}

TEST(TriggerArithmetic, ListNumberingAndSectorCounts) {
    TriggerList list;
    auto entry = [](uint32_t trigger, uint32_t pre, uint32_t wp, uint8_t wrapped) {
        TriggerEntry e;
        e.triggerSector = trigger;
        e.pretriggerSector = pre;
        e.trackStart = 0;
        e.trackEnd = 1000;
        e.trackWrapped = wrapped;
        e.writePointerSector = wp;
        return e;
    };
    // Appended newest first: 700 (wrapping recording, ends at the write
    // pointer 20), then 300 with a pre-trigger block at 290.
    list.add(entry(700, 0, 20, 1));
    list.add(entry(300, 290, 20, 1));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.get(0)->triggerSector, 300u);
    EXPECT_EQ(list.get(1)->triggerSector, 700u);
    EXPECT_EQ(list.get(2), nullptr);
    EXPECT_EQ(getEndSector(list, 0), 699u);
    EXPECT_EQ(getNoSectors(list, 0), 699u - 292u + 1u);
    EXPECT_EQ(getEndSector(list, 1), 20u);
    // 701..999 and 8..20.
    EXPECT_EQ(getNoSectors(list, 1), 299u + 13u);
    EXPECT_EQ(getEndSector(list, 5), 0u);
    EXPECT_EQ(list.countOnTrack(0), 2u);
}
