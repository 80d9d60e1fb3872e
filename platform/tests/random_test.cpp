#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zplat/random.h"

namespace {

class RandomSource : public ::testing::Test {
  protected:
    void TearDown() override { zplat::setRandomSource({}); }
};

TEST_F(RandomSource, FillsExactlyTheRequestedBytes) {
    std::vector<unsigned char> a(80, 0x5a), b(80, 0x5a);
    ASSERT_TRUE(zplat::randomBytes(a.data() + 8, 64));
    ASSERT_TRUE(zplat::randomBytes(b.data() + 8, 64));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(a[i], 0x5a);
        EXPECT_EQ(a[72 + i], 0x5a);
    }
    EXPECT_NE(std::memcmp(a.data() + 8, b.data() + 8, 64), 0);
    EXPECT_TRUE(zplat::randomBytes(a.data(), 0));
}

TEST_F(RandomSource, KeyContainerDrawsBytes) {
    // On Windows this creates the container on first use and opens it afterwards.
    for (int round = 0; round < 2; ++round) {
        std::vector<unsigned char> key(28 + 4, 0xee);
        EXPECT_EQ(zplat::keyContainerRandom("zplat_test_container", key.data(), 28),
                  zplat::RandomFailure::None);
        for (int i = 28; i < 32; ++i)
            EXPECT_EQ(key[i], 0xee);
        EXPECT_NE(std::vector<unsigned char>(key.begin(), key.begin() + 28),
                  std::vector<unsigned char>(28, 0xee));
    }
}

TEST_F(RandomSource, SeamServesBothEntryPoints) {
    zplat::setRandomSource([](void* p, size_t n) {
        std::memset(p, 0xab, n);
        return true;
    });
    unsigned char buf[16] = {};
    ASSERT_TRUE(zplat::randomBytes(buf, sizeof buf));
    EXPECT_EQ(buf[0], 0xab);
    EXPECT_EQ(buf[15], 0xab);
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(zplat::keyContainerRandom("any", buf, sizeof buf), zplat::RandomFailure::None);
    EXPECT_EQ(buf[7], 0xab);

    zplat::setRandomSource([](void*, size_t) { return false; });
    EXPECT_FALSE(zplat::randomBytes(buf, sizeof buf));
    EXPECT_EQ(zplat::keyContainerRandom("any", buf, sizeof buf), zplat::RandomFailure::Generate);

    zplat::setRandomSource({});
    std::memset(buf, 0xab, sizeof buf);
    ASSERT_TRUE(zplat::randomBytes(buf, sizeof buf));
    EXPECT_NE(std::vector<unsigned char>(buf, buf + 16), std::vector<unsigned char>(16, 0xab));
}

} // namespace
