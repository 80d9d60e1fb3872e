#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"
#include "zplat/lasterror.h"
#include "zplat/shm.h"

using zplat::SharedSection;
using zplat_test::runChild;
using zplat_test::uniqueName;

namespace {

using SharedSectionTest = zplat_test::LockDirTest;

constexpr size_t kSize = 7052; // the size of a real user's tables, not a page multiple

bool allZero(const SharedSection& s) {
    auto* p = static_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size(); ++i)
        if (p[i] != 0)
            return false;
    return true;
}

TEST_F(SharedSectionTest, FirstOpenerGetsZeroesLaterOnesShareTheContents) {
    std::string name = uniqueName("share");
    SharedSection first, second;
    bool existed = true;
    ASSERT_TRUE(first.create(name, kSize, &existed)) << zplat::getLastError();
    EXPECT_FALSE(existed);
    EXPECT_EQ(first.size(), kSize);
    EXPECT_TRUE(allZero(first));
    std::memset(first.data(), 0x5A, kSize);

    ASSERT_TRUE(second.create(name, kSize, &existed));
    EXPECT_TRUE(existed);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorAlreadyExists);
    EXPECT_EQ(static_cast<unsigned char*>(second.data())[kSize - 1], 0x5A);
    static_cast<unsigned char*>(second.data())[0] = 1;
    EXPECT_EQ(static_cast<unsigned char*>(first.data())[0], 1);
}

TEST_F(SharedSectionTest, ASectionDoesNotOutliveItsLastUser) {
    std::string name = uniqueName("fresh");
    SharedSection s;
    ASSERT_TRUE(s.create(name, kSize));
    std::memset(s.data(), 0xEE, kSize);
    s.close();
    EXPECT_FALSE(s.isOpen());
    bool existed = true;
    ASSERT_TRUE(s.create(name, kSize, &existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(allZero(s));
}

TEST_F(SharedSectionTest, AProcessThatDiesLeavesNothingBehind) {
    std::string name = uniqueName("died");
    uint32_t code = 0;
    EXPECT_EQ(runChild("section-die " + name + " " + std::to_string(kSize), &code), "filled\n");
    EXPECT_EQ(code, 3u);
    SharedSection s;
    bool existed = true;
    ASSERT_TRUE(s.create(name, kSize, &existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(allZero(s));
}

TEST_F(SharedSectionTest, OtherProcessesSeeTheSameBytes) {
    std::string name = uniqueName("procs");
    SharedSection s;
    ASSERT_TRUE(s.create(name, kSize));
    auto* bytes = static_cast<unsigned char*>(s.data());
    bytes[0] = 41;
    std::string args = "section " + name + " " + std::to_string(kSize);
    EXPECT_EQ(runChild(args), "existed=1 byte=41\n");
    EXPECT_EQ(runChild(args), "existed=1 byte=42\n");
    EXPECT_EQ(bytes[0], 43);
    s.close();
    EXPECT_EQ(runChild(args), "existed=0 byte=0\n");
}

TEST_F(SharedSectionTest, RefusesNoSizeAndMoreThanTheSectionHas) {
    std::string name = uniqueName("sizes");
    SharedSection s, bigger;
    EXPECT_FALSE(s.create(name, 0));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidParameter);
    ASSERT_TRUE(s.create(name, 4096));
    EXPECT_FALSE(bigger.create(name, 3 * 4096));
    EXPECT_FALSE(bigger.isOpen());
    // A smaller view of it is fine.
    ASSERT_TRUE(bigger.create(name, 16));
}

} // namespace
