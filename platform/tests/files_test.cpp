#include <gtest/gtest.h>

#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace {

class TempDir : public ::testing::Test {
protected:
    void SetUp() override { dir_ = zplat::makeTempDirectory("zplat_test_"); }
    void TearDown() override { zplat::removeTree(dir_); }
    std::string path(const char* name) const { return zplat::joinPath(dir_, name); }
    std::string dir_;
};

TEST_F(TempDir, TextModeReadsCrLfAsLf) {
    ASSERT_TRUE(zplat::writeFile(path("t.txt"), std::string("a\r\nb\rc\r\n\r\n\xff", 10)));
    std::string text, binary;
    ASSERT_TRUE(zplat::readFile(path("t.txt"), text, true));
    ASSERT_TRUE(zplat::readFile(path("t.txt"), binary, false));
    EXPECT_EQ(text, std::string("a\nb\rc\n\n\xff", 7));
    EXPECT_EQ(binary.size(), 10u);

    // The streaming reader agrees with the whole-file reader, even with a tiny buffer.
    zplat::File f;
    ASSERT_TRUE(f.open(path("t.txt"), zplat::OpenMode::Read, true));
    std::string streamed;
    char c;
    while (f.read(&c, 1) == 1) streamed += c;
    EXPECT_EQ(streamed, text);
}

TEST_F(TempDir, MissingFileSetsLastError) {
    std::string out;
    EXPECT_FALSE(zplat::readFile(path("none"), out));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
    EXPECT_FALSE(zplat::fileExists(path("none")));
}

TEST_F(TempDir, AtomicWriteReplacesWholeFile) {
    ASSERT_TRUE(zplat::writeFile(path("f"), "old contents"));
    ASSERT_TRUE(zplat::writeFileAtomic(path("f"), "new"));
    std::string out;
    ASSERT_TRUE(zplat::readFile(path("f"), out));
    EXPECT_EQ(out, "new");
    EXPECT_FALSE(zplat::fileExists(path("f.tmp~")));
}

}  // namespace
