#include <gtest/gtest.h>

#include <string>

#include "zplat/ui.h"

namespace {

TEST(MessageBox, HookSeesEveryBoxAndGivesTheAnswer) {
    struct Seen {
        void* owner;
        std::string text, caption;
        uint32_t style;
    } seen{};
    int calls = 0;
    zplat::setMessageBoxHook(
        [&](void* owner, std::string_view text, std::string_view caption, uint32_t style) {
            ++calls;
            seen = {owner, std::string(text), std::string(caption), style};
            return 7;
        });
    int dummy = 0;
    EXPECT_EQ(zplat::messageBox(&dummy, "line one\nline two", "Title", zplat::kMbIconError), 7);
    zplat::setMessageBoxHook({});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.owner, &dummy);
    EXPECT_EQ(seen.text, "line one\nline two");
    EXPECT_EQ(seen.caption, "Title");
    EXPECT_EQ(seen.style, 0x10u);

#if !defined(_WIN32)
    // Without the hook, POSIX prints the box on standard error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(zplat::messageBox(nullptr, "It failed.", "Error", zplat::kMbIconError), zplat::kIdOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: It failed.\n");
    EXPECT_EQ(calls, 1);
#endif
}

TEST(StandardIcon, IsOneSharedHandle) {
    uintptr_t icon = zplat::standardApplicationIcon();
    EXPECT_NE(icon, 0u);
    EXPECT_EQ(zplat::standardApplicationIcon(), icon);
}

} // namespace
