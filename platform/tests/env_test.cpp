#include <gtest/gtest.h>

#include "zplat/env.h"

namespace {

TEST(Env, SetGetUnsetAndEmptyValues) {
    const char* name = "ZPLAT_TEST_VARIABLE";
    ASSERT_TRUE(zplat::unsetEnv(name));
    EXPECT_FALSE(zplat::getEnv(name).has_value());
    ASSERT_TRUE(zplat::setEnv(name, "some value = with signs"));
    EXPECT_EQ(zplat::getEnv(name).value_or("<missing>"), "some value = with signs");
    // An empty value is a value, not a missing variable.
    ASSERT_TRUE(zplat::setEnv(name, ""));
    EXPECT_EQ(zplat::getEnv(name).value_or("<missing>"), "");
    ASSERT_TRUE(zplat::unsetEnv(name));
    EXPECT_FALSE(zplat::getEnv(name).has_value());
}

TEST(Env, LongValuesArriveWhole) {
    std::string value(5000, 'v');
    ASSERT_TRUE(zplat::setEnv("ZPLAT_TEST_LONG", value));
    EXPECT_EQ(zplat::getEnv("ZPLAT_TEST_LONG").value_or(""), value);
    zplat::unsetEnv("ZPLAT_TEST_LONG");
}

TEST(Env, UserFoldersExist) {
    EXPECT_FALSE(zplat::userConfigDirectory().empty());
    EXPECT_FALSE(zplat::userStateDirectory().empty());
}

} // namespace
