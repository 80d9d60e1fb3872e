// The programs as their users run them: each run its own process, the runs
// sharing one simulated machine.
#include <gtest/gtest.h>

#include <vector>

#include "ParamTestSupport.h"
#include "paramtools/FlashProtocol.h"
#include "zsim/paramstore.h"

namespace {

using paramtest::contains;
using paramtest::spawnTool;

class EndToEnd : public paramtest::ParamToolTest {};

TEST_F(EndToEnd, KrovelAWritesUserDataAndNamesThatTheDeviceKeepsWithTheirCrcs) {
    addUser("zcany0", 150, "s3cret");
    auto r = spawnTool("krovel_a", {"-pwd150!s3cret", "-data=CAFEBABE00000001"});
    ASSERT_EQ(r.code, 0) << r.output;
    r = spawnTool("krovel_a", {"-channel=2", "-name=Gearbox bus, rear axle"});
    ASSERT_EQ(r.code, 0) << r.output;
    r = spawnTool("krovel_a", {"-R", "-channel=0", "-name=On the R driver"});
    ASSERT_EQ(r.code, 0) << r.output;

    // The memory holds the records in the stored format, each with a CRC
    // that the listing's own CRC accepts.
    std::string memory = paramMemory("zcany0");
    std::vector<uint8_t> image(memory.begin(), memory.end());
    image.resize(paramtools::kParamImageBytes, 0xFF);
    size_t end = 0;
    int names = 0;
    bool data = false;
    for (const auto& rec : paramtools::walkParameterArea(image, &end)) {
        if (rec.type == 0)
            continue;
        EXPECT_EQ(paramtools::crc16(&image[rec.offset], rec.length - 2), rec.storedCrc);
        names += rec.oem == 199 && (rec.type == 6 || rec.type == 7);
        data = data || (rec.oem == 150 && rec.type == 1);
    }
    EXPECT_EQ(names, 2);
    EXPECT_TRUE(data);
    zsim::ParamArea area(memory);
    EXPECT_EQ(area.find(6, 199)->data + area.find(7, 199)->data,
              std::string("Gearbox bus, rear axle\0\0\0\0\0\0", 28));
    EXPECT_EQ(area.find(1, 150)->data, std::string("\xCA\xFE\xBA\xBE\0\0\0\x01", 8));
    EXPECT_TRUE(zsim::ParamArea(paramMemory("zcanyr0")).find(2, 199));
}

TEST_F(EndToEnd, KrovelBListsAndVerifiesWhatEarlierRunsWrote) {
    addUser("zcanl0", 150, "s3cret");
    auto r =
        spawnTool("krovel_b", {"-pwd150!s3cret", "-adduser151!second", "-data=0011223344556677"});
    ASSERT_EQ(r.code, 0) << r.output;
    r = spawnTool("krovel_b", {"-channel=1", "-name=Trailer"});
    ASSERT_EQ(r.code, 0) << r.output;
    r = spawnTool("krovel_b",
                  {"-verify", "-read", "-superspeedy", "-v", "-channel=1", "-erase_name"});
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* line : {
             "password for\t150\t0x0096 created by 0x0001\n",
             "password for\t151\t0x0097 created by 0x0096\n", "s/n    \t\t1\t40233\n",
             "Unk:\t\t150\t0x0e 01 96 00 00 11 22 33 44 55 66 77 ", "Removed *****************\n",
             "\tERROR", // must not appear
         }) {
        bool expected = std::string(line) != "\tERROR";
        EXPECT_EQ(contains(r.output, line), expected) << line << "\n" << r.output;
    }
    EXPECT_TRUE(contains(r.output, "\terased\n"));
    EXPECT_TRUE(contains(r.output, "\n-- OK --\n"));
    // The name records of channel 1 (types 5 to 7) are erased in the listing.
    EXPECT_FALSE(contains(r.output, "Unk:\t\t199\t0x0e 05 c7"));
}

TEST_F(EndToEnd, ZcanfParamListsTheNamesAnotherRunWrote) {
    auto r = spawnTool("zcanf_param", {"-C0", "-channel=3", "-name=FD bus"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "channel_name: 'FD bus' [ 46 44 20 62 75 73 00 "));
    EXPECT_TRUE(contains(r.output, "set_channel_name (5): 46 44 20 62 75 73 00 "));
    r = spawnTool("zcanf_param", {"-C0", "-list"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "list(  5): 46 44 20 62 75 73 00 00 ")) << r.output;
}

TEST_F(EndToEnd, ErrorPaths) {
    // No device.
    auto r = spawnTool("zcanf_param", {"-list"});
    EXPECT_EQ(r.code, -6);
    EXPECT_TRUE(contains(r.output, "Failed to open zcanf device index -11 exclusive"));

    // The wrong driver: the flash driver knows the session request under
    // another size.
    r = spawnTool("krovel_a", {"-Dzcanl", "-channel=0", "-name=x"});
    EXPECT_EQ(r.code, -3);
    EXPECT_TRUE(contains(r.output, "Error: parameter_programming_ctrl failed subCmd = 2, ok=0x0"))
        << r.output;
    EXPECT_TRUE(contains(r.output, "Setting channel name FAILED!\n")) << r.output;

    // The device is opened exclusively by another program.
    zplat::DeviceHandle busy = paramtools::openDeviceExclusive("\\\\.\\zcanf0.exclusive");
    ASSERT_NE(busy, zplat::kInvalidDevice);
    r = spawnTool("zcanf_param", {"-C0", "-list"});
    zplat::closeDevice(busy);
    EXPECT_EQ(r.code, -6);
    EXPECT_TRUE(contains(r.output, "Failed to open zcanf device index 0 exclusive")) << r.output;

    // A record whose CRC does not match.
    std::string memory = paramMemory("zcanlr0");
    auto user = zsim::ParamArea(memory.substr(0, 0x2000)).find(123, 199);
    ASSERT_TRUE(user);
    memory[user->offset + user->data.size() + 4] ^= 0x40; // the CRC's low byte
    setParamMemory("zcanlr0", memory);
    r = spawnTool("krovel_b", {"-R", "-verify", "-superspeedy", "-channel=0", "-name=x"});
    EXPECT_EQ(r.code, -4);
    EXPECT_TRUE(contains(r.output, "\tERROR, CRC FAILED\n")) << r.output;
    EXPECT_FALSE(contains(r.output, "-- OK --"));
}

} // namespace
