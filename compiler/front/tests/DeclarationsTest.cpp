// The declaration actions: storage, initial code, constants, struct types,
// functions and overloads, seen through the symbol dump, the messages and the
// code.
#include <gtest/gtest.h>

#include "CompileHarness.h"

namespace {

TEST(Prelude, ParsesCompletelyInInternalMode) {
    ScriptCompilation c;
    EXPECT_EQ(c.preludeResult, 0);
    EXPECT_EQ(c.preludeMessages, "");
    EXPECT_EQ(c.parser.internalMode(), 2);
}

} // namespace
