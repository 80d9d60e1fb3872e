// The readers of command values: what counts as a whole number, and the two
// forms of a byte array.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "qutil/ValueParsers.h"

namespace {

using qutil::ArrayForm;
using qutil::ArrayResult;

TEST(ValueParsers, WholeIntegersReadAsScanfDoesWithNothingAfterTheNumber) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"  12", 12}, // blanks before the number are skipped
        {"\t-3", -3},
        {"007", 7},
        {"2147483647", 2147483647},
        {"4294967295", -1}, // 32 bits, as the conversion stores them
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12 ", std::nullopt}, // anything after the number
        {"1x", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const Case& c : cases) {
        int32_t v = 12345;
        bool ok = qutil::readWholeInt(c.text, &v);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        if (ok && c.value) {
            EXPECT_EQ(v, *c.value) << '"' << c.text << '"';
        }
    }
}

TEST(ValueParsers, WholeFloatsAcceptTheScanfFormsWhateverTheLocale) {
    struct Case {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"2.5", 2.5f},          {"-0.25", -0.25f},      {"+3", 3.0f},
        {"1e3", 1000.0f},       {".5", 0.5f},           {"7.", 7.0f},
        {" 1.5", 1.5f},         {"0x1.8p1", 3.0f},      {"-0x10", -16.0f},
        {"1,5", std::nullopt},  {"1.5f", std::nullopt}, {"", std::nullopt},
        {"--1", std::nullopt},  {"+-1", std::nullopt},  {"e5", std::nullopt},
        {"1.5 ", std::nullopt},
    };
    for (const Case& c : cases) {
        float v = 99;
        bool ok = qutil::readWholeFloat(c.text, &v);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        if (ok && c.value) {
            EXPECT_FLOAT_EQ(v, *c.value) << '"' << c.text << '"';
        }
    }
    float v = 0;
    ASSERT_TRUE(qutil::readWholeFloat("inf", &v));
    EXPECT_TRUE(std::isinf(v));
    ASSERT_TRUE(qutil::readWholeFloat("-INFINITY", &v));
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_TRUE(qutil::readWholeFloat("nan", &v));
    EXPECT_TRUE(std::isnan(v));
    ASSERT_TRUE(qutil::readWholeFloat("1e60", &v)); // beyond a float: infinity, as scanf gives
    EXPECT_TRUE(std::isinf(v));
}

TEST(ValueParsers, BracketedArraysKeepEachElementModulo256) {
    struct Case {
        const char* text;
        ArrayResult result;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"[1,2,300]", ArrayResult::Ok, {1, 2, 44}},
        {"[0]", ArrayResult::Ok, {0}},
        {"[255,256,511]", ArrayResult::Ok, {255, 0, 255}},
        {"[1, 2]", ArrayResult::Ok, {1, 2}}, // a blank before a number is skipped
        {"[1,2]tail", ArrayResult::Ok, {1, 2}},
        {"[1 ,2]", ArrayResult::Malformed, {}}, // a blank is no separator
        {"[1;2]", ArrayResult::Malformed, {}},
        {"[1,2", ArrayResult::Malformed, {}},
        {"[1,", ArrayResult::Malformed, {}},
        {"[]", ArrayResult::Malformed, {}},
        {"[", ArrayResult::Malformed, {}},
        {"[a]", ArrayResult::Malformed, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        ArrayForm form = ArrayForm::Text;
        EXPECT_EQ(qutil::readByteArray(c.text, 1024, &bytes, &form), c.result) << c.text;
        EXPECT_EQ(form, ArrayForm::Numbers) << c.text;
        if (c.result == ArrayResult::Ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

TEST(ValueParsers, OtherArgumentsGiveTheirBytesAndATerminatingZero) {
    std::vector<uint8_t> bytes;
    ArrayForm form = ArrayForm::Numbers;
    ASSERT_EQ(qutil::readByteArray("abc", 1024, &bytes, &form), ArrayResult::Ok);
    EXPECT_EQ(form, ArrayForm::Text);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 'c', 0}));
    ASSERT_EQ(qutil::readByteArray("", 1024, &bytes, &form), ArrayResult::Ok);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0}));
}

TEST(ValueParsers, ArraysLargerThanTheBufferAreRefused) {
    std::vector<uint8_t> bytes;
    ArrayForm form;
    EXPECT_EQ(qutil::readByteArray(std::string(1023, 'x'), 1024, &bytes, &form), ArrayResult::Ok);
    EXPECT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(qutil::readByteArray(std::string(1024, 'x'), 1024, &bytes, &form),
              ArrayResult::TooLong);

    std::string numbers = "[";
    for (int i = 0; i < 1024; ++i)
        numbers += "7,";
    std::string exact = numbers.substr(0, numbers.size() - 1) + "]";
    EXPECT_EQ(qutil::readByteArray(exact, 1024, &bytes, &form), ArrayResult::Ok);
    EXPECT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(qutil::readByteArray(numbers + "7]", 1024, &bytes, &form), ArrayResult::TooLong);
}

} // namespace
