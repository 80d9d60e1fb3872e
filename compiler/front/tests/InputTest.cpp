#include <gtest/gtest.h>

#include "Input.h"

TEST(InputString, ReadsText) {
    InputString in("ab");
    EXPECT_EQ(in.next(), 'a');
}
