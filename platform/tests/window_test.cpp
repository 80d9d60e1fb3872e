// Window messages: registered numbers and posting to a message window.
#include <gtest/gtest.h>

#include <thread>

#include "zplat/lasterror.h"
#include "zplat/window.h"

namespace {

TEST(WindowMessages, RegisteredNumbersFollowTheName) {
    uint32_t a = zplat::registerWindowMessage("Zelmar test message A");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(zplat::registerWindowMessage("ZELMAR TEST MESSAGE a"), a);
    EXPECT_NE(zplat::registerWindowMessage("Zelmar test message B"), a);
    EXPECT_EQ(zplat::registerWindowMessage(""), 0u);
}

TEST(WindowMessages, PostedMessagesArriveInOrderFromOtherThreads) {
    zplat::MessageWindow w;
    ASSERT_TRUE(w.create());
    uint32_t id = zplat::registerWindowMessage("Zelmar test message A");
    std::thread poster([&] {
        EXPECT_TRUE(zplat::postMessage(w.handle(), id, 145, 7));
        EXPECT_TRUE(zplat::postMessage(w.handle(), id, 162, -1));
    });
    zplat::WindowMessage m;
    ASSERT_TRUE(w.next(&m, 10000));
    EXPECT_EQ(m.message, id);
    EXPECT_EQ(m.wParam, 145u);
    EXPECT_EQ(m.lParam, 7);
    ASSERT_TRUE(w.next(&m, 10000));
    EXPECT_EQ(m.wParam, 162u);
    EXPECT_EQ(m.lParam, -1);
    poster.join();
    EXPECT_FALSE(w.next(&m, 0));
}

TEST(WindowMessages, PostingToAClosedWindowFails) {
    zplat::MessageWindow w;
    ASSERT_TRUE(w.create());
    zplat::WindowHandle h = w.handle();
    w.close();
    EXPECT_FALSE(zplat::postMessage(h, 0xC000, 0, 0));
    EXPECT_EQ(zplat::getLastError(), 1400u);
}

} // namespace
