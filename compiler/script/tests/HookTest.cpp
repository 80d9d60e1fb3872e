// Hooks as scripts write them: the section records they make, and every way
// a hook or a statement out of place is refused.
#include <bit>

#include "ScTokens.h"
#include "ScriptTestSupport.h"

namespace {

struct RecordCase {
    const char* source;
    int kind;
    const char* name;
    uint32_t identifier;
};

TEST(Hooks, RecordsOfPlainAndKeyHooks) {
    const RecordCase cases[] = {
        {"on start { }", kSectionOnStart, "start", 0},
        {"on stop { }", kSectionOnStop, "stop", 0},
        {"on key 'a' { }", kSectionOnKey, "a", 0x61},
        {"on key \"shift+a\" { }", kSectionOnKey, "shift+a", 0x161},
        {"on key \"ctrl++\" { }", kSectionOnKey, "ctrl++", 0x22B},
        {"on key \"space\" { }", kSectionOnKey, "space", 0x20},
        {"on key * { }", kSectionOnKey, "any key", 0xFFFF},
        {"on key [*] { }", kSectionOnKey, "boxed key", 0xFFFE},
        {"on Timer \"later\" { }", kSectionOnTimer, "later", 0},
        {"on CanMessage <1> 0x123 x { }", kSectionOnCan, "291x", 0x80000123},
        {"on prefilter CanMessage 0x7FF r { }", kSectionOnCanPre, "2047r", 0x600007FF},
        {"on CanMessage (0x100 + 1) XR { }", kSectionOnCan, "257xr", 0xE0000101},
        {"on CanMessageFd <*> 0x1FFFFFFF X { }", kSectionOnCanFd, "536870911x", 0xBFFFFFFF},
        {"on prefilter CanMessageFd 16 { }", kSectionOnCanFdPre, "16", 0x20000010},
        {"on CanMessage * { }", kSectionOnCan, "*", 0x3FFF0000},
        {"on CanMessage [*] { }", kSectionOnCan, "[*]", 0x3FFE0000},
        {"on CanMessage err { }", kSectionOnCan, "err", 0x3FFD0000},
        {"on CanMessage <2> errorframe { }", kSectionOnCan, "errorframe", 0x1FFD0000},
        {"on IoEvent <3> 4 0.5 { }", kSectionOnIoEvent, "io_pin_003", 3},
        {"on IoEvent <-5> 2 { }", kSectionOnIoEvent, "io_pin_-05", 0xFFFFFFFF},
        {"on IoEvent <12> { }", kSectionOnIoEvent, "io_pin_012", 12},
    };
    for (const RecordCase& c : cases) {
        Compiled r = compile(c.source);
        ASSERT_EQ(r.result, 0) << c.source << "\n" << r.messages;
        const ScScriptTrigger& t = r.sections.back();
        EXPECT_EQ(t.kind, c.kind) << c.source;
        EXPECT_EQ(t.name, c.name) << c.source;
        EXPECT_EQ(t.identifier, c.identifier) << c.source;
    }
}

TEST(Hooks, LargestEnvironmentVariable) {
    Compiled r = compile("envvar { char big[4096]; }");
    EXPECT_EQ(r.result, 0) << r.messages;
}

TEST(Hooks, IoEventArguments) {
    struct Case {
        const char* source;
        uint32_t event;
        float value;
    } cases[] = {
        {"on IoEvent <3> 4 0.5 { }", 4, 0.5f},
        {"on IoEvent <3> (2 + 3) (1) { }", 5, 1.0f},
        {"on IoEvent <3> 6 { }", 6, -1.0f},
        {"on IoEvent <3> { }", 0xFFFFFFFF, -1.0f},
    };
    for (const Case& c : cases) {
        Compiled r = compile(c.source);
        ASSERT_EQ(r.result, 0) << c.source << "\n" << r.messages;
        const ScScriptTrigger& t = r.sections.back();
        ASSERT_EQ(t.arguments.size(), 2u);
        EXPECT_EQ(t.arguments[0], c.event) << c.source;
        EXPECT_EQ(t.arguments[1], std::bit_cast<uint32_t>(c.value)) << c.source;
    }
}

struct RefusalCase {
    const char* source;
    const char* messages; // the error lines, without their frame
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, EndTheCompilationWithTheirMessages) {
    const RefusalCase& c = GetParam();
    Compiled r = compile(c.source);
    EXPECT_EQ(r.result, -1) << c.source;
    std::string expected;
    for (std::string_view rest = c.messages; !rest.empty();) {
        size_t end = rest.find('|');
        expected += "Error (script.q, line 1): " + std::string(rest.substr(0, end)) + "\n";
        rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    }
    EXPECT_EQ(r.messages, expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    KeyHooks, Refusals,
    ::testing::Values(
        RefusalCase{"on key \"shift a\" { }",
                    "Key code missing '+'.|Invalid 'on key' hook detected"},
        RefusalCase{"on key \"ctrl+\" { }", "Bad key code.'ctrl+'|Invalid 'on key' hook detected"},
        RefusalCase{"on key \"shift++a\" { }",
                    "Invalid key code 'shift++a'.|Invalid 'on key' hook detected"},
        RefusalCase{"on key \"F1\" { }", "Invalid key code 'F1'.|Invalid 'on key' hook detected"}));

INSTANTIATE_TEST_SUITE_P(
    CanHooks, Refusals,
    ::testing::Values(
        RefusalCase{"on CanMessage 0x800 { }", "CAN identifier [0x800] out of range"},
        RefusalCase{"on CanMessage 0x20000000 x { }", "CAN identifier [0x20000000] out of range"},
        // A negative identifier counts as unsigned: out of range.
        RefusalCase{"on CanMessage (-1) { }", "CAN identifier [0xffffffff] out of range"},
        RefusalCase{"on CanMessageFd 0x10 r { }",
                    "Invalid 'on CanMessageFd' hook: CANFD does not support RTR flag"},
        RefusalCase{"on CanMessage 0x10 xrx { }", "Double 'on CanMessage' flag 'x' detected"},
        RefusalCase{"on CanMessage 0x10 q { }", "Invalid 'on CanMessage' flag 'q' detected"},
        RefusalCase{"on CanMessage 0x10 * { }", "Invalid 'on CanMessage' flag '*' detected"},
        RefusalCase{"on CanMessage * & 0x7F0 { }", "CAN ID mask not allowed for *"},
        RefusalCase{"on CanMessage [*] & (0x7F0) { }", "CAN ID mask not allowed for [*]"},
        RefusalCase{"on CanMessage <8> Msg { }", "CAN channel [8] out of range"},
        RefusalCase{"on CanMessage <-3> * { }", "CAN channel [-3] out of range"},
        RefusalCase{"on CanMessage { }", "Invalid 'on CanMessage' hook detected"},
        RefusalCase{"on CanMessageFd <1> { }", "Invalid 'on CanMessageFd' hook detected"},
        RefusalCase{"on CanMessage Status { }",
                    "'Status' is not a valid CanMessage hook.\n|Invalid 'on CanMessage' hook "
                    "detected"},
        RefusalCase{"on CanMessage [NAME] { }", "Illegal type for 'NAME' in \"on CanMessage\""},
        RefusalCase{"on CanMessageFd er { }",
                    "'er' is not a valid CanMessage hook.\n|Invalid 'on CanMessageFd' hook "
                    "detected"},
        RefusalCase{"on CanMessageFd errorframe { }",
                    "Error frames can only be obtained with on CanMessage hook\n|Invalid 'on "
                    "CanMessageFd' hook detected"}));

INSTANTIATE_TEST_SUITE_P(
    IoEventHooks, Refusals,
    ::testing::Values(
        RefusalCase{"on IoEvent <3> 2 0.5 1 { }",
                    "Only two options are allowed for \"on IoEvent\""},
        RefusalCase{"on IoEvent <3> 1.5 { }", "Illegal float event type in \"on IoEvent\""},
        RefusalCase{"on IoEvent <3> ('a') { }",
                    "Illegal type 5 for (expression) in \"on IoEvent\""},
        RefusalCase{"on IoEvent <3> EVENT { }", "Illegal type for 'EVENT' in \"on IoEvent\""},
        RefusalCase{"on IoEvent <3> 4 { }",
                    "IoEvent <3> zmIO_EVENT_VALUE_ABOVE requires event value.\n|Invalid 'on "
                    "IoEvent' hook detected"},
        RefusalCase{"on IoEvent <3> 3 1.0 { }",
                    "IoEvent <3> zmIO_EVENT_VALUE_CHANGED doesn't support event values.\n|Invalid "
                    "'on IoEvent' hook detected"},
        RefusalCase{"on IoEvent <3> 9 { }",
                    "IoEvent <3> UNKNOWN_EVENT is not supported.\n|Invalid 'on IoEvent' hook "
                    "detected"},
        RefusalCase{"on IoEvent <-1> 6 { }",
                    "IoEvent <io_pin> zmIO_EVENT_RISING_EDGE used with negative io_pin "
                    "number.\n|Invalid 'on IoEvent' hook detected"}));

INSTANTIATE_TEST_SUITE_P(
    GeneralHooks, Refusals,
    ::testing::Values(
        RefusalCase{"on action \"\" { }",
                    "Expected string after a action hook|Invalid 'on action' hook detected"},
        RefusalCase{"on envvar level { }",
                    "EnvVar 'level' not found|Invalid 'on envvar' hook detected"}));

INSTANTIATE_TEST_SUITE_P(
    EnvironmentVariables, Refusals,
    ::testing::Values(
        RefusalCase{"envvar { char big[4097]; }",
                    "EnvVar 'big' is larger than ENVVAR_MAX_SIZE. 4097 > 4096 "},
        RefusalCase{"envvar { int a; float a; }",
                    "EnvVar 'a' already defined with different type."},
        RefusalCase{"envvar { int a; int a; }", "Symbol \"a\" already defined"},
        RefusalCase{"variables { int a; } envvar { int a; }", "Symbol \"a\" already defined"},
        RefusalCase{"variables { int t; } on Timer t { }",
                    "Variable 't' is not of type 'Timer'|Invalid 'on timer' hook detected"},
        RefusalCase{"variables { const int t = 1; } on Timer t { }",
                    "Timer t is not a variable|Invalid 'on timer' hook detected"}));

INSTANTIATE_TEST_SUITE_P(
    Statements, Refusals,
    ::testing::Values(
        RefusalCase{"on start { break; }", "'break' is not allowed outside of loops/switches."},
        RefusalCase{"on start { if (1) break; }",
                    "'break' is not allowed outside of loops/switches."},
        RefusalCase{"on start { continue; }", "'continue' is not allowed outside of loops."},
        RefusalCase{"on start { switch (1) { case 1: continue; } }",
                    "'continue' is not allowed outside of loops."},
        RefusalCase{"on start { return 1; }", "Return with value only allowed in functions."},
        RefusalCase{"on start { switch (1) { case 1: case 2: case 1: ; } }",
                    "multiple 'case' value (1)"},
        RefusalCase{"on start { switch (1) { default: ; case 2: default: ; } }",
                    "'default' must not be defined twice in switch-statement."},
        RefusalCase{"on start { if (1) int y; }", "Useless definition: scope is lost"},
        RefusalCase{"on start { while (1) float f; }", "Useless definition: scope is lost"}));

// The refusals that only a compiler without its prelude can meet: the
// structs that the hooks rely on are missing, or something else has their name.
TEST(Hooks, RefusalsWithoutThePrelude) {
    struct Case {
        const char* other; // a variable of this name stands where a struct is looked for
        int (*hook)(ScParser&);
        const char* message;
    } cases[] = {
        {nullptr, [](ScParser& p) { return p.generalHook("on exception", ""); },
         "XXX Struct ExceptionData not found\n"},
        {"ExceptionData", [](ScParser& p) { return p.generalHook("on exception", ""); },
         "XXX ExceptionData not a struct !!\n"},
        {nullptr, [](ScParser& p) { return p.generalHook("on action", "CMD_LOG_ACTION"); },
         "XXX ActionInfoData not a struct !!\n"},
        {nullptr, [](ScParser& p) { return p.generalHook("on action", "CMD_LOG_TRIG"); },
         "XXX TriggerInfoData not a struct !!\n"},
        {nullptr, [](ScParser& p) { return p.generalHook("on timer", "t"); },
         "XXX Struct Timer not found\n"},
        {"Timer", [](ScParser& p) { return p.generalHook("on timer", "t"); },
         "XXX Timer not a struct !!\n"},
        {"t", [](ScParser& p) { return p.generalHook("on timer", "t"); },
         "Internal timer struct not defined"},
        {nullptr, [](ScParser& p) { return p.canTpHook("tp"); },
         "XXX Struct CanTpMessage not found\n"},
        {"CanTpMessage", [](ScParser& p) { return p.canTpHook("tp"); },
         "XXX CanTpMessage not a struct!\n"},
        {nullptr, [](ScParser& p) { return p.envvarHook(T_INT, "e", 0, 0) < 0 ? -1 : 0; },
         "Internal compiler error: Could not find the definition of 'EnvVar'\n"},
    };
    for (const Case& c : cases) {
        PCode pcode;
        Symtab symtab;
        ScParser parser;
        parser.setPCode(&pcode);
        parser.setSymtab(&symtab);
        if (c.other) {
            auto v = std::make_unique<SymtabEntryVariable>(c.other, 0);
            v->type = kTypeInt;
            symtab.insert(std::move(v));
        }
        MessageCapture capture;
        EXPECT_EQ(c.hook(parser), -1) << c.message;
        EXPECT_EQ(capture.str(), "Error ((null), line 0): " + std::string(c.message) + "\n")
            << c.message;
        parser.setSymtab(nullptr);
    }
}

TEST(Hooks, UnknownHookTextIsRefusedOnStandardOutput) {
    ScParser parser;
    MessageCapture capture;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parser.generalHook("on later", "x"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "unknown hook 'on later', args 'x', r = -1\n");
    EXPECT_EQ(capture.str(), "");
}

TEST(Hooks, TracesAtHookVerbosity) {
    CompileJob job;
    job.source = "envvar { int level; }\non start { }\non Timer \"t\" { }\n";
    job.hookVerbosity = 3;
    Compiled r = compile(job);
    ASSERT_EQ(r.result, 0) << r.messages;
    const ScScriptTrigger* start = r.section(kSectionOnStart, "start");
    ASSERT_NE(start, nullptr);
    EXPECT_NE(r.out.find("Hook: VARIABLES, addr=0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ENVVAR HOOK : type = 280, name = 'level', size = 0\n"
                         "HASH: name = 'level', hash = 48a8e9c9\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Hook: START, addr=" + std::to_string(start->address) + "\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Hook: timer=t\n"), std::string::npos);
}

} // namespace
