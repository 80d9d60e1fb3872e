#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "zplat/console.h"

namespace {

// These run in a child: the events reach every process of the console, and one
// left to the system ends its process. A console without the event (wine has
// no Ctrl+Break for a process group) answers 102.
constexpr uint32_t kCannotSend = 102;

TEST(Console, TheHandlerTakesEventsOnAThreadOfItsOwn) {
    int sent = 0;
    for (auto e : {zplat::ConsoleEvent::CtrlC, zplat::ConsoleEvent::CtrlBreak}) {
        int value = static_cast<int>(e);
        uint32_t code = 0;
        std::string out = zplat_test::runChild("console-handled " + std::to_string(value), &code);
        if (code == kCannotSend) {
            RecordProperty("unsent" + std::to_string(value), "no console to send it to");
            continue;
        }
        ++sent;
        EXPECT_EQ(code, 0u) << value;
        EXPECT_EQ(out, "event=" + std::to_string(value) + " other-thread=1\n");
    }
    if (sent == 0)
        GTEST_SKIP() << "no console to send events to";
}

TEST(Console, AnEventTheHandlerLeavesEndsTheProcess) {
    uint32_t code = 0;
    std::string out = zplat_test::runChild("console-unhandled", &code);
    if (code == kCannotSend)
        GTEST_SKIP() << "no console to send events to";
    EXPECT_EQ(out.find("survived"), std::string::npos);
#if !defined(_WIN32)
    EXPECT_EQ(code, 130u) << "ended by SIGINT";
#endif
}

} // namespace
