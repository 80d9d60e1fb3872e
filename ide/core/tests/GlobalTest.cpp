#include <gtest/gtest.h>

#include "TempFolder.h"
#include "zide/Global.h"
#include "zplat/paths.h"

using namespace zide;

namespace {

std::string N(const std::string& p) {
    return NativePath(p);
}

} // namespace

TEST(PathRules, JoinTakesRootedPartsUnchangedAndPutsOneSeparator) {
    EXPECT_EQ(JoinPath("", "a.q"), "a.q");
    EXPECT_EQ(JoinPath(N("/p/"), "a.q"), N("/p/a.q"));
    EXPECT_EQ(JoinPath(N("/p"), "a.q"), N("/p/a.q"));
    EXPECT_EQ(JoinPath(N("/p/"), N("/q/a.q")), N("/q/a.q"));
    EXPECT_EQ(JoinPath(N("/p"), "C:\\a.q"), "C:\\a.q");
}

TEST(PathRules, ExpandResolvesDotStepsAndKeepsAFolderMark) {
    EXPECT_EQ(ExpandFileName(N("/a/b/../c/./d.q")), N("/a/c/d.q"));
    EXPECT_EQ(ExpandFileName(N("/a/b/")), N("/a/b/"));
    EXPECT_EQ(ExpandFileName(N("/a/../../x")), N("/x"));
    // Both separators are read; the native one is written.
    EXPECT_EQ(ExpandFileName(N("/a") + "\\b/c"), N("/a/b/c"));
}

TEST(PathRules, RelativePathsClimbOutOfTheBaseFolder) {
    struct Case {
        const char *base, *dest, *expected;
    } cases[] = {
        {"/p/", "/p/a.q", "a.q"},          {"/p/", "/p/src/a.q", "src/a.q"},
        {"/p/x/", "/p/y/a.q", "../y/a.q"}, {"/p/x/y/", "/q/a.q", "../../../q/a.q"},
        {"/p/proj.qprj", "/p/a.q", "a.q"}, // a file as base: its folder
        {"/p/", "/P/a.q", nullptr},        // another folder where names keep their case
    };
    for (const Case& c : cases) {
        std::string expected = c.expected                         ? N(c.expected)
                               : zplat::nativeSeparator() == '\\' ? std::string("a.q")
                                                                  : N("../P/a.q");
        EXPECT_EQ(ExtractRelativePath(N(c.base), N(c.dest)), expected) << c.dest;
    }
    EXPECT_EQ(ExtractRelativePath("", N("/p/a.q")), N("/p/a.q"));
    EXPECT_EQ(ExtractRelativePath("C:\\p\\", "D:\\p\\a.q"), "D:\\p\\a.q");
}

TEST(PathRules, PartsOfAName) {
    EXPECT_EQ(ExtractFileExt("a.b/prog"), "");
    EXPECT_EQ(ExtractFileExt("/x/prog.Q"), ".Q");
    EXPECT_EQ(ChangeFileExt("/x.d/prog", ".qxe"), "/x.d/prog.qxe");
    EXPECT_EQ(ChangeFileExt("C:\\w\\prog.q", ".qxe"), "C:\\w\\prog.qxe");
    EXPECT_EQ(ExtractFileName("C:\\w\\prog.q"), "prog.q");
    EXPECT_EQ(ExtractFilePath("C:prog.q"), "C:");
    EXPECT_EQ(ExtractFileDir("/w/prog.q"), "/w");
}

TEST(Numbers, IntegersAsTheNumberEditsTakeThem) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"12", true, 12},
        {"-7", true, -7},
        {" 3", true, 3},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"12x", false, 0},
        {"", false, 0},
        {"3 ", false, 0},
        {"-", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(InvalidIntegerMessage("12x"), "'12x' is not a valid integer value");
}

TEST(Numbers, FloatsFollowTheGivenSeparatorOnly) {
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("1,5", ',', v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(TryStrToFloat("1.5", ',', v));
    EXPECT_TRUE(TryStrToFloat(" 2.25e1 ", '.', v));
    EXPECT_DOUBLE_EQ(v, 22.5);
    EXPECT_FALSE(TryStrToFloat("abc", '.', v));
    EXPECT_EQ(FloatToStr(1.5, ','), "1,5");
    EXPECT_EQ(FloatToStr(-3, '.'), "-3");
    EXPECT_EQ(FloatToStr(1e20, '.'), "1E20");
}
