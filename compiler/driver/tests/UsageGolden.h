// Checks text against the usage golden file; its build line is matched by
// pattern, and its weekday is checked against the calendar.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <string_view>

#include "zplat/files.h"

// The length of the usage text at the start of text, or an assertion failure.
inline ::testing::AssertionResult hasUsageAt(std::string_view text, size_t& length) {
    std::string golden;
    if (!zplat::readFile(ZK_DRIVER_TEST_DATA "/usage.golden", golden)) {
        return ::testing::AssertionFailure() << "cannot read usage.golden";
    }
    static const std::regex build(
        R"(This is version 3\.13\.305 built on (Sun|Mon|Tue|Wed|Thu|Fri|Sat) )"
        R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ([ \d]\d) )"
        R"(\d\d:\d\d:\d\d (\d{4})\.)");
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    size_t at = 0, g = 0;
    int line = 1;
    while (g < golden.size()) {
        size_t gEnd = golden.find('\n', g);
        size_t tEnd = text.find('\n', at);
        if (tEnd == std::string_view::npos) {
            return ::testing::AssertionFailure() << "usage ends early at line " << line;
        }
        std::string want = golden.substr(g, gEnd - g);
        std::string got(text.substr(at, tEnd - at));
        if (want == "@BUILD_LINE@") {
            std::smatch m;
            if (!std::regex_match(got, m, build)) {
                return ::testing::AssertionFailure() << "build line: \"" << got << "\"";
            }
            using namespace std::chrono;
            year_month_day date{year{std::stoi(m[4])},
                                month{static_cast<unsigned>(months.find(m[2]) / 3 + 1)},
                                day{static_cast<unsigned>(std::stoi(m[3]))}};
            unsigned wd = weekday{sys_days{date}}.c_encoding();
            if (m[1] != weekdays[wd]) {
                return ::testing::AssertionFailure() << "wrong weekday: \"" << got << "\"";
            }
        } else if (want != got) {
            return ::testing::AssertionFailure()
                   << "line " << line << ": \"" << got << "\", expected \"" << want << "\"";
        }
        g = gEnd + 1;
        at = tEnd + 1;
        ++line;
    }
    length = at;
    return ::testing::AssertionSuccess();
}

// text is exactly prefix followed by the usage text.
inline ::testing::AssertionResult isMessageAndUsage(std::string_view text,
                                                    std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) {
        return ::testing::AssertionFailure()
               << "does not start with \"" << prefix << "\": \"" << text << "\"";
    }
    size_t length = 0;
    auto r = hasUsageAt(text.substr(prefix.size()), length);
    if (!r)
        return r;
    if (prefix.size() + length != text.size()) {
        return ::testing::AssertionFailure()
               << "text after the usage: \"" << text.substr(prefix.size() + length) << "\"";
    }
    return ::testing::AssertionSuccess();
}
