#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "SettingsList.h"
#include "SettingsValue.h"

namespace {

using Make = std::function<SettingsValue()>;

struct ConversionCase {
    const char* label;
    Make make;
    const char* text; // null: absent
    int32_t integer;
    bool boolean;
    double real;
};

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

SettingsValue text(const char* t) {
    return SettingsValue(t);
}

TEST(SettingsValueConversion, EveryKindToEveryType) {
    const ConversionCase cases[] = {
        {"none", [] { return SettingsValue(); }, nullptr, 0, false, 0.0},
        {"list", [] { return SettingsValue(std::make_unique<SettingsList>()); }, nullptr, 0, false,
         0.0},
        {"absent text", [] { return text(nullptr); }, nullptr, 0, false, 0.0},
        {"empty text", [] { return text(""); }, "", 0, false, 0.0},
        {"number text", [] { return text("42abc"); }, "42abc", 42, false, 42.0},
        {"spaced real text", [] { return text(" \t\n-17.5e1x"); }, " \t\n-17.5e1x", -17, false,
         -175.0},
        {"plus sign", [] { return text("+8"); }, "+8", 8, false, 8.0},
        {"hex is not read", [] { return text("0x10"); }, "0x10", 0, false, 0.0},
        {"infinity word is not read", [] { return text("inf"); }, "inf", 0, false, 0.0},
        {"huge integer text", [] { return text("99999999999"); }, "99999999999", kMax, false,
         99999999999.0},
        {"huge negative text", [] { return text("-99999999999"); }, "-99999999999", kMin, false,
         -99999999999.0},
        {"TRUE", [] { return text("TRUE"); }, "TRUE", 0, true, 0.0},
        {"Yes", [] { return text("Yes"); }, "Yes", 0, true, 0.0},
        {"oK", [] { return text("oK"); }, "oK", 0, true, 0.0},
        {"On", [] { return text("On"); }, "On", 0, true, 0.0},
        {"1 is no boolean word", [] { return text("1"); }, "1", 1, false, 1.0},
        {"truth", [] { return text("truth"); }, "truth", 0, false, 0.0},
        {"integer", [] { return SettingsValue(-5); }, "-5", -5, true, -5.0},
        {"zero", [] { return SettingsValue(0); }, "0", 0, false, 0.0},
        {"integer min", [] { return SettingsValue(kMin); }, "-2147483648", kMin, true, kMin},
        {"true", [] { return SettingsValue(true); }, "true", 1, true, 1.0},
        {"false", [] { return SettingsValue(false); }, "false", 0, false, 0.0},
        {"real", [] { return SettingsValue(-2.7); }, "-2.7", -2, true, -2.7},
        {"six digits", [] { return SettingsValue(1234567.0); }, "1.23457e+06", 1234567, true,
         1234567.0},
        {"small real", [] { return SettingsValue(0.0001); }, "0.0001", 0, true, 0.0001},
        {"real zero", [] { return SettingsValue(0.0); }, "0", 0, false, 0.0},
        {"just below the top", [] { return SettingsValue(2147483647.9); }, "2.14748e+09", kMax,
         true, 2147483647.9},
        {"above 32 bits", [] { return SettingsValue(3e9); }, "3e+09", kMax, true, 3e9},
        {"below 32 bits", [] { return SettingsValue(-3e9); }, "-3e+09", kMin, true, -3e9},
        {"far above", [] { return SettingsValue(1e300); }, "1e+300", kMax, true, 1e300},
        {"infinity", [] { return SettingsValue(-kInf); }, "-inf", kMin, true, -kInf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettingsValue v = c.make();
        const char* t = v.asText();
        if (c.text) {
            ASSERT_NE(t, nullptr);
            EXPECT_STREQ(t, c.text);
        } else {
            EXPECT_EQ(t, nullptr);
        }
        EXPECT_EQ(v.asInteger(), c.integer);
        EXPECT_EQ(v.asBoolean(), c.boolean);
        EXPECT_DOUBLE_EQ(v.asReal(), c.real);
    }
}

TEST(SettingsValueConversion, NanIsTrueAndConvertsToZero) {
    SettingsValue v(kNan);
    EXPECT_TRUE(v.asBoolean());
    EXPECT_EQ(v.asInteger(), 0);
    EXPECT_TRUE(std::isnan(v.asReal()));
}

TEST(SettingsValueConversion, BuffersAreSharedPerKind) {
    SettingsValue a(1), b(2), x(0.5), y(0.25);
    const char* ta = a.asText();
    const char* tx = x.asText();
    EXPECT_STREQ(ta, "1");
    EXPECT_STREQ(tx, "0.5");
    // A real conversion leaves the integer text alone, and the other way round.
    y.asText();
    EXPECT_STREQ(ta, "1");
    b.asText();
    EXPECT_STREQ(ta, "2");
    EXPECT_STREQ(tx, "0.25");
}

TEST(SettingsValue, SettersReplaceKindAndPayload) {
    auto list = std::make_unique<SettingsList>();
    list->append(SettingsValue(1), "a");
    SettingsValue v(std::move(list));
    EXPECT_EQ(v.kind(), SettingsValue::kList);
    ASSERT_NE(v.asList(), nullptr);
    EXPECT_EQ(v.asList()->count(), 1);

    v.setText("hello");
    EXPECT_EQ(v.kind(), SettingsValue::kText);
    EXPECT_EQ(v.asList(), nullptr);
    v.setText(v.asText()); // from its own text
    EXPECT_STREQ(v.asText(), "hello");
    v.setText(nullptr);
    EXPECT_EQ(v.kind(), SettingsValue::kText);
    EXPECT_EQ(v.asText(), nullptr);
    v.setReal(1.5);
    EXPECT_EQ(v.kind(), SettingsValue::kReal);
    v.setBoolean(true);
    EXPECT_EQ(v.kind(), SettingsValue::kBoolean);
    v.setInteger(3);
    EXPECT_EQ(v.kind(), SettingsValue::kInteger);
    v.setList(nullptr);
    ASSERT_NE(v.asList(), nullptr);
    EXPECT_EQ(v.asList()->count(), 0);
    v.clear();
    EXPECT_EQ(v.kind(), SettingsValue::kNone);

    SettingsValue moved(std::move(v = SettingsValue("x")));
    EXPECT_STREQ(moved.asText(), "x");
    EXPECT_EQ(v.kind(), SettingsValue::kNone);
}

struct WriteCase {
    const char* label;
    Make make;
    const char* written;
};

TEST(SettingsValueWrite, ScalarForms) {
    const WriteCase cases[] = {
        {"none", [] { return SettingsValue(); }, ""},
        {"absent text", [] { return text(nullptr); }, "\"\""},
        {"quote and equals", [] { return text("a\"=b"); }, "\"a=22=3db\""},
        {"control bytes", [] { return text("\n\t\r\x1f"); }, "\"=0a=09=0d=1f\""},
        {"high bytes", [] { return text("\x7f\x80\xff~ "); }, "\"=7f=80=ff~ \""},
        {"integer", [] { return SettingsValue(-2147483647 - 1); }, "-2147483648"},
        {"booleans", [] { return SettingsValue(false); }, "false"},
        // Reals keep a point or an exponent and every digit they need.
        {"whole real", [] { return SettingsValue(2.0); }, "2.0"},
        {"big whole real", [] { return SettingsValue(123456789.0); }, "123456789.0"},
        {"negative zero", [] { return SettingsValue(-0.0); }, "-0.0"},
        {"tenth", [] { return SettingsValue(0.1); }, "0.1"},
        {"third", [] { return SettingsValue(1.0 / 3); }, "0.3333333333333333"},
        {"large", [] { return SettingsValue(1e300); }, "1e+300"},
        {"tiny", [] { return SettingsValue(5e-324); }, "5e-324"},
        {"infinity", [] { return SettingsValue(kInf); }, "1e999"},
        {"minus infinity", [] { return SettingsValue(-kInf); }, "-1e999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettingsValue v = c.make();
        std::string out = "k=";
        int count = v.write(out, 2);
        EXPECT_EQ(out, std::string("k=") + c.written);
        EXPECT_EQ(count, static_cast<int>(std::strlen(c.written)));
    }
}

TEST(SettingsValueWrite, ListCountIsTheColumnsUsed) {
    auto inner = std::make_unique<SettingsList>();
    inner->append(SettingsValue(2), nullptr);
    auto list = std::make_unique<SettingsList>();
    list->append(SettingsValue(1), nullptr);
    list->append(SettingsValue("a"), "p");
    list->append(SettingsValue(std::move(inner)), "q");
    list->append(SettingsValue(), nullptr);
    SettingsValue v(std::move(list));
    std::string out;
    int count = v.write(out, 5);
    // A none item is written as nothing, followed by its blank.
    EXPECT_EQ(out, "( 1 {p}\"a\" {q}( 2 )  )");
    EXPECT_EQ(count, static_cast<int>(out.size()));
    EXPECT_EQ(v.asList()->current(), nullptr);
}

TEST(SettingsValueWrite, Blanks) {
    std::string out;
    writeBlanks(out, 0);
    writeBlanks(out, -3);
    EXPECT_EQ(out, "");
    writeBlanks(out, 4);
    EXPECT_EQ(out, "    ");
}

TEST(SettingsValuePrint, DebugForm) {
    auto inner = std::make_unique<SettingsList>();
    inner->append(SettingsValue(2), nullptr);
    inner->append(SettingsValue(false), "f");
    auto list = std::make_unique<SettingsList>();
    list->append(SettingsValue("a\"b"), "t");
    list->append(SettingsValue(std::move(inner)), "in");
    list->append(SettingsValue(0.5), nullptr);
    SettingsValue v(std::move(list));

    testing::internal::CaptureStdout();
    v.print();
    SettingsValue(-1.25).print();
    SettingsValue(nullptr).print();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "t=\"a\"b\"\nin=2\nf=false\n\n0.500000\n-1.250000\"\"");
    EXPECT_EQ(v.asList()->current(), nullptr);
}

} // namespace
