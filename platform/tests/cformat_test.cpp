#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "zplat/cformat.h"
#include "zplat/env.h"

namespace {

// Formats covering every conversion the kit uses; the expected texts are C99's.
void expectCFormatting() {
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {zplat::cformat("%f", 1.5), "1.500000"},
        {zplat::cformat("OP_F_LD_CONST %f", -0.25), "OP_F_LD_CONST -0.250000"},
        {zplat::cformat("%10.4f|%-10.2f|", 3.14159, 2.5), "    3.1416|2.50      |"},
        {zplat::cformat("%g %g %g %g", 1e20, 0.0001, 100000.0, 1e6), "1e+20 0.0001 100000 1e+06"},
        {zplat::cformat("%.11lg", 3.14159265358979), "3.1415926536"},
        {zplat::cformat("%.11lg", 123456789012345.0), "1.2345678901e+14"},
        {zplat::cformat("%e|%E|%G", 12345.678, 0.0, 1e-10), "1.234568e+04|0.000000E+00|1E-10"},
        {zplat::cformat("%+.3e % f", 1.0, 2.0), "+1.000e+00  2.000000"},
        {zplat::cformat("%08.3f|%#.0f|%#g", -1.5, 2.0, 1.0), "-001.500|2.|1.00000"},
        {zplat::cformat("%f %f", INFINITY, -INFINITY), "inf -inf"},
        {zplat::cformat("%Lf", 1.25L), "1.250000"},
        {zplat::cformat("%d|%5d|%-5d|%05d|%+d|% d", 42, 42, 42, -42, 7, 7),
         "42|   42|42   |-0042|+7| 7"},
        {zplat::cformat("%x %X %#x %o %#o %u", 255u, 255u, 255u, 8u, 8u, 4294967295u),
         "ff FF 0xff 10 010 4294967295"},
        {zplat::cformat("%lld %llu", -123456789012345LL, 18446744073709551615ULL),
         "-123456789012345 18446744073709551615"},
        {zplat::cformat("%zu %ld %hd %hhd %hu", static_cast<size_t>(7), -70000L,
                        static_cast<short>(-3), static_cast<signed char>(100),
                        static_cast<unsigned short>(65535)),
         "7 -70000 -3 100 65535"},
        {zplat::cformat("%jd %td", static_cast<intmax_t>(-5), static_cast<ptrdiff_t>(9)), "-5 9"},
        {zplat::cformat("%.3d|%.0d|%8.3x", 7, 0, 10u), "007||     00a"},
        {zplat::cformat("%s|%.3s|%5s|%-5s|%c%c", "text", "abcdef", "ab", "ab", 'x', 'y'),
         "text|abc|   ab|ab   |xy"},
        {zplat::cformat("%*d|%-*d|%.*f|%*d", 5, 42, 4, 1, 2, 1.0, -4, 3), "   42|1   |1.00|3   "},
        {zplat::cformat("100%% %s", "done\n"), "100% done\n"},
        {zplat::cformat("%04u-%02u-%02u %02u:%02u:%02u", 2024u, 1u, 2u, 3u, 4u, 5u),
         "2024-01-02 03:04:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(CFormat, FormatsLikeC99) {
    expectCFormatting();
}

TEST(CFormat, BufferSemanticsAreC99) {
    char buf[8];
    EXPECT_EQ(zplat::csnprintf(buf, sizeof buf, "%d", 123456), 6);
    EXPECT_STREQ(buf, "123456");
    // Too long: cut, terminated, and the full length is reported.
    EXPECT_EQ(zplat::csnprintf(buf, 5, "%s-%d", "abc", 12345), 9);
    EXPECT_STREQ(buf, "abc-");
    EXPECT_EQ(zplat::csnprintf(buf, 1, "%s", "abc"), 3);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(zplat::csnprintf(nullptr, 0, "%05d%s", 1, "xyz"), 8);
    // A cut never splits off the terminator, whatever conversion it falls in.
    EXPECT_EQ(zplat::csnprintf(buf, sizeof buf, "%.3f|%10s", 2.0, "z"), 16);
    EXPECT_STREQ(buf, "2.000| ");
}

TEST(CFormat, LongTextArrivesWhole) {
    std::string longArg(3000, 'q');
    std::string out = zplat::cformat("[%s]%600d", longArg.c_str(), 1);
    ASSERT_EQ(out.size(), 3002u + 600u);
    EXPECT_EQ(out.substr(0, 4), "[qqq");
    EXPECT_EQ(out.substr(out.size() - 3), "  1");
}

// The host process may run in any locale; the output must not follow it.
TEST(CFormat, IgnoresTheProcessLocale) {
#if defined(ZPLAT_TEST_LOCPATH)
    zplat::setEnv("LOCPATH", ZPLAT_TEST_LOCPATH);
#endif
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : {"de_DE", "de_DE.UTF-8", "de_DE.utf8", "de_DE.ISO-8859-1",
                             "German_Germany.1252", "German", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    if (!chosen || std::string(probe) == "1.5") {
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    EXPECT_EQ(std::string(probe), "1,5") << chosen;
    expectCFormatting();
    char buf[32];
    zplat::csnprintf(buf, sizeof buf, "%'d %.2f", 1234567, 0.5);
    EXPECT_STREQ(buf, "1234567 0.50");
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
