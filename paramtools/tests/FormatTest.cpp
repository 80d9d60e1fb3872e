// What needs no device: the CRC, the walk over stored records, the matching
// of option arguments and the packed firmware version.
#include <gtest/gtest.h>

#include <cstring>

#include "paramtools/FlashProtocol.h"
#include "paramtools/OptionScan.h"
#include "paramtools/ParamRecordProtocol.h"

namespace {

using namespace paramtools;

TEST(Crc16, IsKermitWithNoBytesGivingAllOnes) {
    EXPECT_EQ(crc16(nullptr, 0), 0xFFFF);
    const char* digits = "123456789";
    EXPECT_EQ(crc16(reinterpret_cast<const uint8_t*>(digits), 9), 0x2189);
    const uint8_t one[] = {0x01};
    EXPECT_EQ(crc16(one, 1), 0x1189);
}

std::vector<uint8_t> blankImage() {
    return std::vector<uint8_t>(kParamImageBytes, 0xFF);
}

void putRecord(std::vector<uint8_t>& image, size_t at, uint8_t length, uint8_t type, uint16_t oem,
               uint16_t crc) {
    image[at] = length;
    image[at + 1] = type;
    putLe16(&image[at + 2], oem);
    putLe16(&image[at + length + length % 2 - 2], crc);
}

TEST(ParameterAreaWalk, FindsEachRecordsCrcAndTheNextRecord) {
    std::vector<uint8_t> image = blankImage();
    putRecord(image, 0, 9, 1, 150, 0x1234);   // odd: a filler byte, the CRC at 8
    putRecord(image, 10, 10, 2, 199, 0xBEEF); // even: the CRC at 8 of the record
    image[20] = 0;
    size_t end = 0;
    auto records = walkParameterArea(image, &end);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].offset, 0u);
    EXPECT_EQ(records[0].storedCrc, 0x1234);
    EXPECT_EQ(records[1].offset, 10u);
    EXPECT_EQ(records[1].type, 2);
    EXPECT_EQ(records[1].oem, 199);
    EXPECT_EQ(records[1].storedCrc, 0xBEEF);
    EXPECT_EQ(end, 20u);
}

TEST(ParameterAreaWalk, PageMarksAndTheEndOfTheList) {
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, uint8_t>> lengths; // offset, length byte
        std::vector<size_t> offsets;                     // of the records found
        size_t end;
    } cases[] = {
        {"0xFE moves to the next page",
         {{0, 0xFE}, {256, 12}, {268, 0xFE}, {512, 8}},
         {256, 512},
         520},
        {"0xFE at 300 moves to 512",
         {{0, 0xFE}, {256, 32}, {288, 12}, {300, 0xFE}, {512, 8}},
         {256, 288, 512},
         520},
        {"0xFF ends the list", {{0, 8}, {8, 0xFF}, {16, 8}}, {0}, 8},
        {"0 ends the list", {{0, 8}, {8, 0}, {16, 8}}, {0}, 8},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = blankImage();
        for (auto [at, l] : c.lengths)
            image[at] = l;
        size_t end = 0;
        std::vector<size_t> offsets;
        for (const auto& r : walkParameterArea(image, &end))
            offsets.push_back(r.offset);
        EXPECT_EQ(offsets, c.offsets) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
}

TEST(ParameterAreaWalk, NeverGoesPastTheFirstArea) {
    std::vector<uint8_t> image = blankImage();
    for (size_t page = 0; page < 7936; page += 256)
        image[page] = 0xFE;
    image[7936] = 248;
    image[8184] = 10;
    image[8194] = 8; // in area 2, which is not walked
    size_t end = 0;
    auto records = walkParameterArea(image, &end);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].offset, 8184u);
    EXPECT_EQ(end, 8194u);
}

TEST(ParameterAreaWalk, ACorruptLengthStaysInsideTheImage) {
    std::vector<uint8_t> image = blankImage();
    for (size_t i = 0; i < 8192; ++i)
        image[i] = 1; // every record one byte long, its CRC "at" itself
    size_t end = 0;
    auto records = walkParameterArea(image, &end);
    EXPECT_EQ(records.size(), 4096u);
    EXPECT_EQ(end, 8192u);
}

TEST(OptionScan, NumbersMustEndTheArgument) {
    struct Case {
        const char* arg;
        const char* prefix;
        int base;
        bool matches;
        int value;
    } cases[] = {
        {"-C3", "-C", 10, true, 3},
        {"-C-11", "-C", 10, true, -11},
        {"-C 7", "-C", 10, true, 7},
        {"-C3x", "-C", 10, false, 0},
        {"-C", "-C", 10, false, 0},
        {"-Cx", "-C", 10, false, 0},
        {"-channel=8", "-channel=", 0, true, 8},
        {"-channel=0x10", "-channel=", 0, true, 16},
        {"-channel=010", "-channel=", 0, true, 8},
        {"-channel=0x", "-channel=", 0, false, 0},
        {"-channel=010", "-channel=", 10, true, 10},
        {"-channel=-2", "-channel=", 0, true, -2},
        {"-channel=99999999999", "-channel=", 0, true, 2147483647},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(matchNumberOption(c.arg, c.prefix, c.base, &v), c.matches) << c.arg;
        if (c.matches) {
            EXPECT_EQ(v, c.value) << c.arg;
        }
    }
}

TEST(OptionScan, TextsStopAtTheirDelimiterAndAt99Characters) {
    std::string text;
    EXPECT_TRUE(matchLineOption("-name=Engine \"bus\"", "-name=", &text));
    EXPECT_EQ(text, "Engine \"bus\"");
    EXPECT_TRUE(matchLineOption("-name=left\tright", "-name=", &text));
    EXPECT_EQ(text, "left");
    EXPECT_FALSE(matchLineOption("-name=", "-name=", &text));
    EXPECT_TRUE(matchLineOption("-name=" + std::string(150, 'n'), "-name=", &text));
    EXPECT_EQ(text.size(), 99u);

    EXPECT_TRUE(matchWordOption("-Dzcanf", "-D", &text));
    EXPECT_EQ(text, "zcanf");
    EXPECT_TRUE(matchWordOption("-data=00 11", "-data=", &text));
    EXPECT_EQ(text, "00");
    EXPECT_FALSE(matchWordOption("-D", "-D", &text));
}

TEST(OptionScan, UserOptionsTakeExactlySixPasswordCharacters) {
    uint16_t id = 0;
    std::string pw;
    EXPECT_TRUE(matchUserOption("-pwd150!ab!d f", "-pwd", &id, &pw));
    EXPECT_EQ(id, 150);
    EXPECT_EQ(pw, "ab!d f");
    EXPECT_TRUE(matchUserOption("-adduser-1!abcdef", "-adduser", &id, &pw));
    EXPECT_EQ(id, 0xFFFF);
    EXPECT_FALSE(matchUserOption("-pwd150!abcdefg", "-pwd", &id, &pw));
    EXPECT_FALSE(matchUserOption("-pwd150!abcde", "-pwd", &id, &pw));
    EXPECT_FALSE(matchUserOption("-pwd150:abcdef", "-pwd", &id, &pw));
    EXPECT_FALSE(matchUserOption("-pwd!abcdef", "-pwd", &id, &pw));
}

TEST(OptionScan, UserDataIsSixteenHexadecimalDigitsOfEitherCase) {
    uint8_t b[8] = {};
    EXPECT_TRUE(parseUserData("0123456789abcdEF", b));
    const uint8_t expected[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::memcmp(b, expected, 8), 0);
    for (const char* bad : {"0123456789ABCDE", "0123456789ABCDEF0", "0123456789ABCDEG", ""})
        EXPECT_FALSE(parseUserData(bad, b)) << bad;
}

TEST(FirmwareVersion, PacksMinorAndBuildAsDecimalDigits) {
    uint32_t v = packFirmwareVersion(5, 3, 207);
    EXPECT_EQ(v, 0x503207u);
}

} // namespace
