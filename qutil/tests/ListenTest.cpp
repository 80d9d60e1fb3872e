// Listening to script texts, in this process: the interpreter runs on a
// thread of its own while the test plays the device (texts), the keyboard
// (keys) and the console's event thread (Ctrl+C, Ctrl+Break).
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "QutilTestSupport.h"
#include "ostrel32.h"
#include "qutil/ProgramState.h"
#include "zplat/files.h"

namespace {

using qutiltest::CapturedConsole;
using qutiltest::kCorvo;
using qutiltest::workFile;
using zplat::ConsoleEvent;

const char* const kStarted = "\n--- Start listening for -1 s\n";
const char* const kEnded =
    "\n--- Will stop listening to all script slots.\n--- Stopped listening\n";

std::string failed(const std::string& name, canStatus status) {
    char text[64] = {};
    canGetErrorText(status, text, sizeof text);
    return name + " failed " + std::to_string(status) + " (" + text + ")\n";
}

std::string after(const std::string& text, const std::string& mark) {
    size_t at = text.find(mark);
    return at == std::string::npos ? std::string() : text.substr(at + mark.size());
}

class Listen : public qutiltest::QutilTest {
  protected:
    void TearDown() override {
        if (thread_.joinable()) {
            // A test that failed half-way still ends its listen.
            qutil::ProgramState::instance().stop = true;
            thread_.join();
        }
    }

    void start(std::vector<std::string> args) {
        thread_ = std::thread([this, args] { code_ = run(args, console_); });
    }
    int finish() {
        thread_.join();
        return code_;
    }
    bool event(ConsoleEvent e) { return qutil::ProgramState::instance().onConsoleEvent(e); }
    void text(uint32_t slot, const std::string& t, uint32_t kind = zsim::kTextOutput) {
        machine().postText(kCorvo, slot, kind, t);
    }
    std::string output() const { return console_.text(); }

    CapturedConsole console_;
    std::thread thread_;
    int code_ = -1;
};

TEST_F(Listen, TextsOfTheSlotAndErrorTextsArePrintedVerbatimAndKeysGoToTheScript) {
    std::string path = workFile("s.qxe");
    ASSERT_TRUE(zplat::writeFile(path, qutiltest::minimalContainer()));
    start({"-v", "-slot=1", "-load", path, "-start", "-listen", "-1", "-status"});
    ASSERT_TRUE(console_.waitFor(kStarted)) << output();

    text(0, "other slot\n");
    text(1, "value 100%s %d\n");
    text(255, "bad thing\n", zsim::kTextError);
    ASSERT_TRUE(console_.waitFor("bad thing\n")) << output();
    console_.pressKey('x');
    ASSERT_TRUE(console_.waitFor("\n--- Sending key 120 'x'\n")) << output();
    text(1, "after the key\n");
    ASSERT_TRUE(console_.waitFor("after the key\n")) << output();

    EXPECT_TRUE(event(ConsoleEvent::CtrlC));
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(after(output(), "07: (int) -1\n"), std::string("Will listen to script slot 1.\n") +
                                                     kStarted +
                                                     "value 100%s %d\n"
                                                     "bad thing\n"
                                                     "\n--- Sending key 120 'x'\n"
                                                     "after the key\n"
                                                     "[CTRL+C]\n"
                                                     "\n--- Listen aborted." +
                                                     kEnded + "08: -status\nstatus = 3\n\n");

    auto sends = calls("zmScriptSendEvent");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].args, "slot=1 type=1 number=120 data=0");
    EXPECT_EQ(sends[0].result, "0");
    std::vector<std::string> requests;
    for (const auto& r : calls("zmScriptRequestText"))
        requests.push_back(r.args);
    EXPECT_EQ(requests, (std::vector<std::string>{"target=0x1 mode=2", "target=0x300000FF mode=2",
                                                  "target=0xFF mode=1"}));
}

TEST_F(Listen, ANegativeSlotListensToEverySlot) {
    start({"-slot=-1", "-listen", "-1"});
    ASSERT_TRUE(console_.waitFor(kStarted)) << output();
    text(2, "two\n");
    text(0, "zero\n");
    ASSERT_TRUE(console_.waitFor("zero\n")) << output();
    EXPECT_TRUE(event(ConsoleEvent::CtrlC));
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(
        output().find(std::string("Will listen to all script slots.\n") + kStarted + "two\nzero\n"),
        std::string::npos)
        << output();
    EXPECT_EQ(calls("zmScriptRequestText")[0].args, "target=0xFF mode=2");
}

TEST_F(Listen, CtrlBreakClosesTheLogWhileListeningGoesOnUntilCtrlC) {
    std::string log = workFile("log.txt");
    start({"-logfile", log, "-listen", "-1", "-verify"});
    ASSERT_TRUE(console_.waitFor(kStarted)) << output();
    text(0, "one\n");
    ASSERT_TRUE(console_.waitFor("one\n")) << output();
    EXPECT_TRUE(event(ConsoleEvent::CtrlBreak));
    text(0, "two\n");
    ASSERT_TRUE(console_.waitFor("two\n")) << output();
    EXPECT_TRUE(event(ConsoleEvent::CtrlC));
    EXPECT_EQ(finish(), 0);

    std::string logged;
    ASSERT_TRUE(zplat::readFile(log, logged));
    EXPECT_EQ(logged, "--- Logging to file '" + log +
                          "'\n"
                          "Will listen to script slot 0.\n" +
                          kStarted +
                          "one\n"
                          "\n--- Listen aborted."
                          "\n--- Closed logfile.");
    EXPECT_NE(output().find("one\n\n--- Listen aborted.\n--- Closed logfile.two\n"
                            "\n--- Listen aborted." +
                            std::string(kEnded) + "Current settings:\n"),
              std::string::npos)
        << output();
}

TEST_F(Listen, AfterCtrlCAFurtherListenReturnsAtOnce) {
    start({"-listen", "-1", "-listen", "3600", "-verify"});
    ASSERT_TRUE(console_.waitFor(kStarted)) << output();
    EXPECT_TRUE(event(ConsoleEvent::CtrlC));
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(output().find(std::string(kEnded) +
                            "Will listen to script slot 0.\n"
                            "\n--- Start listening for 3600 s\n" +
                            kEnded + "Current settings:\n"),
              std::string::npos)
        << output();
}

TEST_F(Listen, EventsOutsideAListenAreLeftToTheSystem) {
    qutil::ProgramState& state = qutil::ProgramState::instance();
    state.reset(0, 0);
    for (ConsoleEvent e : {ConsoleEvent::CtrlC, ConsoleEvent::CtrlBreak, ConsoleEvent::Close,
                           ConsoleEvent::Logoff, ConsoleEvent::Shutdown})
        EXPECT_FALSE(event(e)) << static_cast<int>(e);
    EXPECT_FALSE(state.stop);

    // While listening, the five events are taken and only Ctrl+C stops; other
    // event numbers are still the system's.
    CapturedConsole console;
    state.setConsole(console.io());
    state.reset(0, 1);
    state.listening = true;
    EXPECT_FALSE(event(static_cast<ConsoleEvent>(3)));
    for (ConsoleEvent e : {ConsoleEvent::CtrlBreak, ConsoleEvent::Close, ConsoleEvent::Logoff,
                           ConsoleEvent::Shutdown})
        EXPECT_TRUE(event(e)) << static_cast<int>(e);
    EXPECT_FALSE(state.stop);
    EXPECT_TRUE(event(ConsoleEvent::CtrlC));
    EXPECT_TRUE(state.stop);
    state.setConsole({});
    state.reset(0, 0);
    EXPECT_EQ(console.text(), "[CTRL+BREAK]\n\n--- Listen aborted."
                              "[Program closed]\n\n--- Listen aborted."
                              "[User logoff]\n\n--- Listen aborted."
                              "[User shutdown]\n\n--- Listen aborted."
                              "[CTRL+C]\n\n--- Listen aborted.");
}

TEST_F(Listen, VeryVerboseRunsShowEachTextsTimeSlotAndFlagsAndFailedFetches) {
    injectFault("zmScriptGetText", 0, 1);
    start({"-v", "-v", "-slot=-1", "-listen", "-1"});
    ASSERT_TRUE(console_.waitFor("\nstatus=-15, buf=\"\"")) << output();
    text(3, "hello\n");
    text(255, "oops\n", zsim::kTextError);
    ASSERT_TRUE(console_.waitFor("oops\n")) << output();
    EXPECT_TRUE(event(ConsoleEvent::CtrlC));
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(std::regex_search(output(), std::regex("#[0-9]{9}-03-<00>hello\n"))) << output();
    EXPECT_TRUE(std::regex_search(output(), std::regex("#[0-9]{9}-ff-<01>oops\n"))) << output();
}

TEST_F(Listen, AFailedErrorSubscriptionEndsTheCommand) {
    injectFault("zmScriptRequestText", 0, 2);
    std::string out;
    EXPECT_EQ(run({"-listen", "-1", "-verify"}, &out), 2);
    EXPECT_EQ(after(out, "Parsing arguments...\n"),
              "Will listen to script slot 0.\n" +
                  failed("zmScriptRequestText on specific slot.", canERR_DRIVER) +
                  failed("zmScriptRequestText on errors.", canERR_DRIVER) +
                  "Current settings:\n  verbose: 0\n  channel: 0\n  slot: 0\n\n"
                  "========================================================\n"
                  "Error in Ostrel calls (2 times)\n");

    injectFault("zmScriptRequestText", 0, 2);
    EXPECT_EQ(run({"-slot=-1", "-listen", "-1"}, &out), 2);
    EXPECT_NE(out.find("Will listen to all script slots.\n" +
                       failed("zmScriptRequestText ALL", canERR_DRIVER) +
                       failed("zmScriptRequestText on Errors.", canERR_DRIVER) + "\n"),
              std::string::npos)
        << out;
}

} // namespace
