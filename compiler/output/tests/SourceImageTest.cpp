#include <gtest/gtest.h>

#include "MessageCapture.h"
#include "ScSourceImage.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

using namespace std::string_literals;

class SourceImage : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = zplat::makeTempDirectory("zcsource_"); }
    void TearDown() override { zplat::removeTree(dir_); }
    std::string file(const char* name, const std::string& content) {
        std::string p = zplat::joinPath(dir_, name);
        EXPECT_TRUE(zplat::writeFile(p, content));
        return p;
    }
    std::string dir_;
};

TEST_F(SourceImage, ConstantsThenFilesInListOrderThenFinalNul) {
    std::string a = file("a.q", "int x;\r\n");
    std::string b = file("b.dbc", "VERSION \"\"\n");
    std::string constants = "variables {\n  const int A = 1;\n}\n";
    MessageCapture messages;
    std::string image = ScBuildSourceImage(&constants, {a, b});
    EXPECT_EQ(image, "constants\0"s + constants + '\0' + a + '\0' + "int x;\r\n" + '\0' + b + '\0' +
                         "VERSION \"\"\n" + '\0' + '\0');
    EXPECT_EQ(ScBuildSourceImage(nullptr, {a}), a + '\0' + "int x;\r\n" + '\0' + '\0');
    EXPECT_EQ(ScBuildSourceImage(nullptr, {}), "\0"s);
    EXPECT_EQ(messages.str(), "");

    ScSourceImageBuilder builder;
    ASSERT_TRUE(builder.measure(&constants, {a, b}));
    EXPECT_EQ(builder.measuredLength(), image.size());
}

TEST_F(SourceImage, UnreadableFileGivesNoImageAndAWarning) {
    std::string a = file("a.q", "x");
    std::string missing = zplat::joinPath(dir_, "gone.h");
    MessageCapture messages;
    EXPECT_EQ(ScBuildSourceImage(nullptr, {a, missing}), "");
    EXPECT_EQ(messages.str(),
              "Warning: Could not read '" + missing + "'; the source is not included.\n");
    // A folder is no file either.
    messages.clear();
    EXPECT_EQ(ScBuildSourceImage(nullptr, {dir_}), "");
    EXPECT_NE(messages.str().find("Warning: Could not read"), std::string::npos);
}

TEST_F(SourceImage, FileChangingBetweenMeasureAndCopy) {
    std::string a = file("a.q", "0123456789");
    std::string b = file("b.q", "abcdef");
    ScSourceImageBuilder builder;
    ASSERT_TRUE(builder.measure(nullptr, {a, b}));
    file("a.q", "0123");         // shrank: only what is there, nothing unset
    file("b.q", "abcdefGHIJKL"); // grew: cut to the measured room
    std::string image;
    ASSERT_TRUE(builder.build(image));
    EXPECT_EQ(image, a + '\0' + "0123" + '\0' + b + '\0' + "abcdef" + '\0' + '\0');

    // Gone by the time it is copied.
    ASSERT_TRUE(builder.measure(nullptr, {a}));
    ASSERT_TRUE(zplat::removeFile(a));
    MessageCapture messages;
    EXPECT_FALSE(builder.build(image));
    EXPECT_EQ(image, "");
    EXPECT_NE(messages.str().find(a), std::string::npos);
}

} // namespace
