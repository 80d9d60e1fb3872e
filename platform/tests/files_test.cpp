#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace {

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("zplat_test_");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { zplat::removeTree(dir_); }
    std::string path(const char* name) const { return zplat::joinPath(dir_, name); }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string dir_;
};

// Reads a file through File in text mode in pieces of the given size.
std::string readInPieces(const std::string& path, size_t piece) {
    zplat::File f;
    if (!f.open(path, zplat::OpenMode::Read, true))
        return "<open failed>";
    std::string out, buf(piece, '\0');
    for (;;) {
        size_t n = f.read(buf.data(), piece);
        if (n == 0)
            break;
        out.append(buf, 0, n);
    }
    return out;
}

TEST_F(TempDir, TextModeReadsCrLfAsLf) {
    ASSERT_TRUE(zplat::writeFile(path("t.txt"), std::string("a\r\nb\rc\r\n\r\n\xff", 10)));
    std::string text, binary;
    ASSERT_TRUE(zplat::readFile(path("t.txt"), text, true));
    ASSERT_TRUE(zplat::readFile(path("t.txt"), binary, false));
    EXPECT_EQ(text, std::string("a\nb\rc\n\n\xff", 7));
    EXPECT_EQ(binary.size(), 10u);

    // The streaming reader agrees with the whole-file reader, even with a tiny buffer.
    EXPECT_EQ(readInPieces(path("t.txt"), 1), text);
}

TEST_F(TempDir, TextModeJoinsCrLfAcrossReadChunks) {
    // CRs land at the edges of the reader's 4096-byte chunks and of the caller's pieces.
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data += (i % 3 == 0) ? "x\r\n" : (i % 3 == 1 ? "\r\r\n" : "ab\r");
    data += "\r";
    ASSERT_TRUE(zplat::writeFile(path("big.txt"), data));
    std::string whole;
    ASSERT_TRUE(zplat::readFile(path("big.txt"), whole, true));
    for (size_t piece : {1u, 2u, 7u, 4095u, 4096u, 4097u, 100000u}) {
        EXPECT_EQ(readInPieces(path("big.txt"), piece), whole) << "piece " << piece;
    }
}

TEST_F(TempDir, StatusReportsSizeAndKind) {
    ASSERT_TRUE(zplat::writeFile(path("f"), "12345"));
    zplat::FileStatus st;
    ASSERT_TRUE(zplat::fileStatus(path("f"), &st));
    EXPECT_EQ(st.size, 5);
    EXPECT_FALSE(st.isDirectory);
    EXPECT_GT(st.modifiedUnixTime, 1500000000); // after 2017
    ASSERT_TRUE(zplat::fileStatus(dir_, &st));
    EXPECT_TRUE(st.isDirectory);
    EXPECT_TRUE(zplat::isDirectory(dir_));
    EXPECT_FALSE(zplat::isDirectory(path("f")));
}

TEST_F(TempDir, FailuresSetWindowsErrorNumbers) {
    std::string out;
    EXPECT_FALSE(zplat::readFile(path("none"), out));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
    EXPECT_FALSE(zplat::fileExists(path("none")));

    zplat::File f;
    EXPECT_FALSE(f.open(path("none"), zplat::OpenMode::Update));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
    EXPECT_FALSE(f.open(dir_, zplat::OpenMode::Read));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorAccessDenied);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.read(&out, 1), 0u);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidHandle);
}

TEST_F(TempDir, OpenModesCreateTruncateAndAppend) {
    zplat::File f;
    ASSERT_TRUE(f.open(path("m"), zplat::OpenMode::Write));
    ASSERT_TRUE(f.write("hello world"));
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.open(path("m"), zplat::OpenMode::Update));
    ASSERT_TRUE(f.seek(6));
    ASSERT_TRUE(f.write("WORLD"));
    EXPECT_EQ(f.tell(), 11);
    EXPECT_EQ(f.size(), 11);
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.open(path("m"), zplat::OpenMode::Append));
    ASSERT_TRUE(f.write("!"));
    ASSERT_TRUE(f.close());
    std::string out;
    ASSERT_TRUE(zplat::readFile(path("m"), out));
    EXPECT_EQ(out, "hello WORLD!");
    ASSERT_TRUE(f.open(path("m"), zplat::OpenMode::ReadWrite));
    EXPECT_EQ(f.size(), 0);
}

TEST_F(TempDir, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    ASSERT_TRUE(zplat::writeFile(path("f"), "old contents"));
    ASSERT_TRUE(zplat::writeFileAtomic(path("f"), "new"));
    std::string out;
    ASSERT_TRUE(zplat::readFile(path("f"), out));
    EXPECT_EQ(out, "new");
    EXPECT_EQ(entries(), std::set<std::string>{"f"});
}

TEST_F(TempDir, AtomicWriteFailureKeepsTheOldFile) {
    ASSERT_TRUE(zplat::writeFile(path("keep"), "good"));
    // The target is a folder, so the rename cannot replace it.
    ASSERT_TRUE(zplat::makeDirectory(path("dir")));
    EXPECT_FALSE(zplat::writeFileAtomic(path("dir"), "data"));
    EXPECT_NE(zplat::getLastError(), zplat::kErrorSuccess);
    EXPECT_TRUE(zplat::isDirectory(path("dir")));
    EXPECT_FALSE(zplat::writeFileAtomic(path("missing/sub/f"), "data"));
    std::string out;
    ASSERT_TRUE(zplat::readFile(path("keep"), out));
    EXPECT_EQ(out, "good");
    EXPECT_EQ(entries(), (std::set<std::string>{"dir", "keep"}));
}

TEST_F(TempDir, MakeDirectoriesAndRemoveTree) {
    std::string deep = zplat::joinPath(path("a"), zplat::joinPath("b", "c"));
    ASSERT_TRUE(zplat::makeDirectories(deep));
    EXPECT_TRUE(zplat::isDirectory(deep));
    EXPECT_TRUE(zplat::makeDirectories(deep)); // already there
    ASSERT_TRUE(zplat::writeFile(zplat::joinPath(deep, "f"), "x"));
    ASSERT_TRUE(zplat::writeFile(path("f"), "x"));
    EXPECT_FALSE(zplat::makeDirectory(path("f"))); // a file is in the way
    ASSERT_TRUE(zplat::removeTree(path("a")));
    EXPECT_FALSE(zplat::fileExists(path("a")));
    EXPECT_TRUE(zplat::removeTree(path("a"))); // nothing left to remove
}

TEST_F(TempDir, RenameReplacesAnExistingFile) {
    ASSERT_TRUE(zplat::writeFile(path("from"), "new"));
    ASSERT_TRUE(zplat::writeFile(path("to"), "old"));
    ASSERT_TRUE(zplat::renameFile(path("from"), path("to")));
    std::string out;
    ASSERT_TRUE(zplat::readFile(path("to"), out));
    EXPECT_EQ(out, "new");
    EXPECT_FALSE(zplat::fileExists(path("from")));
    EXPECT_FALSE(zplat::removeFile(path("from")));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
}

TEST_F(TempDir, CurrentDirectoryFollowsSetCurrentDirectory) {
    std::string before = zplat::currentDirectory();
    ASSERT_TRUE(zplat::setCurrentDirectory(dir_));
    ASSERT_TRUE(zplat::writeFile("relative", "r"));
    EXPECT_TRUE(zplat::fileExists(path("relative")));
    ASSERT_TRUE(zplat::setCurrentDirectory(before));
    EXPECT_FALSE(zplat::setCurrentDirectory(path("none")));
}

} // namespace
