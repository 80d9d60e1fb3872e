// The grammar: its tables, syntax errors, the stack limit, internal mode and
// the hook operations it calls.
#include <gtest/gtest.h>

#include "CompileHarness.h"
#include "FrontTestSupport.h"

namespace {

TEST(Grammar, TablesHaveTheLanguageSizes) {
    Parser::GrammarSizes sizes = Parser::grammarSizes();
    EXPECT_EQ(sizes.terminals, 104);
    EXPECT_EQ(sizes.nonterminals, 168);
    EXPECT_EQ(sizes.rules, 392);
    EXPECT_EQ(sizes.states, 644);
}

struct SyntaxCase {
    const char* source;
    const char* message; // the one error line, framed
};

class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, ReportTheOffendingAndExpectedTokens) {
    const SyntaxCase& c = GetParam();
    MessageCapture capture;
    Compilation compilation;
    EXPECT_EQ(compilation.parseString(c.source), 1);
    EXPECT_EQ(capture.str(), std::string(c.message));
}

// Fragments of code name variables and functions: those are declared first.
class CodeSyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(CodeSyntaxErrors, ReportTheOffendingAndExpectedTokens) {
    const SyntaxCase& c = GetParam();
    Compilation compilation;
    compilation.declareTestNames();
    MessageCapture capture;
    EXPECT_EQ(compilation.parseString(c.source), 1);
    EXPECT_EQ(capture.str(), std::string(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, SyntaxErrors,
    ::testing::Values(
        SyntaxCase{"variables { int a b }",
                   "Error ((null), line 1): syntax error, unexpected T_IDENT, expecting ';' or "
                   "','\n"},
        // Globals belong in a variables section.
        SyntaxCase{"int x;",
                   "Error ((null), line 1): syntax error, unexpected ';', expecting '('\n"},
        SyntaxCase{"variables {\n  int class;\n}",
                   "Error ((null), line 2): syntax error, unexpected T_RESERVED, expecting "
                   "T_IDENT\n"},
        SyntaxCase{"variables { const int A = ; }",
                   "Error ((null), line 1): syntax error, unexpected ';'\n"},
        SyntaxCase{"variables { typedef struct { int a; } ; }",
                   "Error ((null), line 1): syntax error, unexpected ';', expecting T_TIMER or "
                   "T_CANTPMESSAGE or T_IOEVENT or T_IDENT\n"},
        SyntaxCase{"variables { int a[; }",
                   "Error ((null), line 1): syntax error, unexpected ';'\n"},
        SyntaxCase{"int f(int) { }",
                   "Error ((null), line 1): syntax error, unexpected ')', expecting T_IDENT\n"},
        SyntaxCase{"variables { int a = 1 }",
                   "Error ((null), line 1): syntax error, unexpected '}', expecting ';' or "
                   "','\n"}));

INSTANTIATE_TEST_SUITE_P(
    Expressions, CodeSyntaxErrors,
    ::testing::Values(
        SyntaxCase{"on start { x = 1 + ; }",
                   "Error ((null), line 1): syntax error, unexpected ';'\n"},
        SyntaxCase{"on start { x = a ? b : c; }",
                   "Error ((null), line 1): syntax error, unexpected $undefined, expecting "
                   "';'\n"},
        SyntaxCase{"on start { x = (1; }",
                   "Error ((null), line 1): syntax error, unexpected ';', expecting ')'\n"},
        SyntaxCase{"on start { x = 1e; }",
                   "Error ((null), line 1): syntax error, unexpected T_ERROR\n"},
        SyntaxCase{"on start { arr[1..2 = 3; }",
                   "Error ((null), line 1): syntax error, unexpected '=', expecting ']'\n"},
        SyntaxCase{"on start { f(1,); }",
                   "Error ((null), line 1): syntax error, unexpected ')'\n"}));

INSTANTIATE_TEST_SUITE_P(
    Statements, CodeSyntaxErrors,
    ::testing::Values(
        SyntaxCase{"on start { if (a) x = 1 else x = 2; }",
                   "Error ((null), line 1): syntax error, unexpected T_ELSE, expecting ';'\n"},
        SyntaxCase{"on start { while a { } }",
                   "Error ((null), line 1): syntax error, unexpected T_IDENT, expecting '('\n"},
        SyntaxCase{"on start { for (i = 0; i < 3) { } }",
                   "Error ((null), line 1): syntax error, unexpected ')', expecting ';'\n"},
        SyntaxCase{"on start { do x++; while (a) }",
                   "Error ((null), line 1): syntax error, unexpected '}', expecting ';'\n"},
        SyntaxCase{"on start { switch (a) { x = 1; } }",
                   "Error ((null), line 1): syntax error, unexpected T_IDENT, expecting T_CASE "
                   "or T_DEFAULT\n"},
        SyntaxCase{"on start { break }",
                   "Error ((null), line 1): syntax error, unexpected '}', expecting ';'\n"},
        // The end of input inside a block: the line is -1 there.
        SyntaxCase{"on start {\n  x = 1;\n",
                   "Error ((null), line -1): syntax error, unexpected $end\n"}));

INSTANTIATE_TEST_SUITE_P(
    Hooks, SyntaxErrors,
    ::testing::Values(
        SyntaxCase{"on key { }", "Error ((null), line 1): syntax error, unexpected '{', expecting "
                                 "T_STRING_CONST or T_CHAR_CONST or '*' or '['\n"},
        // After "on" only the message hooks remain once the filter is left out.
        SyntaxCase{"on timer t { }",
                   "Error ((null), line 1): syntax error, unexpected T_IDENT, expecting "
                   "T_CANMESSAGE or T_CANMESSAGEFD\n"},
        SyntaxCase{"on Timer { }",
                   "Error ((null), line 1): syntax error, unexpected '{', expecting "
                   "T_STRING_CONST or T_IDENT\n"},
        SyntaxCase{"on action x { }",
                   "Error ((null), line 1): syntax error, unexpected T_IDENT, expecting "
                   "T_STRING_CONST\n"},
        SyntaxCase{"on CanMessage 0x100 & { }",
                   "Error ((null), line 1): syntax error, unexpected '{', expecting T_INT_CONST "
                   "or '('\n"},
        SyntaxCase{"on CanMessage <1 { }",
                   "Error ((null), line 1): syntax error, unexpected '{', expecting '>'\n"},
        SyntaxCase{"on IoEvent 3 { }",
                   "Error ((null), line 1): syntax error, unexpected T_INT_CONST, expecting "
                   "T_LT or '<'\n"},
        SyntaxCase{"on stopped { }",
                   "Error ((null), line 1): syntax error, unexpected T_STOPPED, expecting "
                   "T_CANMESSAGE or T_CANMESSAGEFD\n"},
        // init is a name unless written after __internal.
        SyntaxCase{"on init { }",
                   "Error ((null), line 1): syntax error, unexpected T_IDENT, expecting "
                   "T_CANMESSAGE or T_CANMESSAGEFD\n"},
        SyntaxCase{"variables { }\non start }",
                   "Error ((null), line 2): syntax error, unexpected '}', expecting '{'\n"}));

TEST(Grammar, AcceptsWholeScripts) {
    const char* script = R"(// every kind of declaration, statement and hook
variables {
  const int LIMIT = 10, MASK = 0x0F | 1 << 2;
  const float SCALE = 1.5 * -2;
  const char NAME[] = "name";
  typedef struct { int a; byte b[4]; } Pair;
  int counter = 0;
  int table[3] = { 1, 2, 3, };
  char text[LIMIT] = "abc";
  float values[2][1];
  Timer tick;
  Pair pairs[2];
  CanMessage frame;
  auto alias = &table[1];
}
envvar {
  int level;
  char label[16];
}
int twice(int x) { static int kept; return 2 * x; }
void nothing(void);
float average(const float data[], int n, ...);
int ref(Pair p, int& out);
on start {
  int i;
  for (i = 0; i < LIMIT; i++) { counter += i; }
  for (int j = 0, k = 1; j < 3; ++j) ;
  while (counter > 0) counter--;
  do { counter = counter + 1; continue; } while (counter < 3 && !(counter == 2));
  if (counter) if (i) counter = 1; else counter = 2;
  switch (counter) { case 1: break; case LIMIT + 1: counter = 0; default: ; }
  text[0..1] = "xy";
  table = 0;
  pairs[1].a = (int) 2.5 + (float) counter % 3 - ~i ^ MASK >> 1;
  frame.data[0] = sizeof(CanMessage) + sizeof(int) + sizeof(table);
  twice(twice(1));
  printf("%d %s\n", counter, "done");
  { int inner; inner = -counter; }
  return;
}
on stop { }
on key 'a' { }
on key "F1" { }
on key * { }
on key [*] { }
on Timer tick { }
on Timer "other" { }
on envvar level { }
on action "go" { }
on exception { }
on CanMessage <1> 0x123 x & 0x7FF { }
on prefilter CanMessage <*> * { }
on postfilter CanMessageFd [*] { }
on CanMessage Status { }
on CanMessage [NAME] { }
on CanTpMessage "tp" { }
on IoEvent <2> 4 (0.5) { }
on IoEvent <LIMIT> { }
on __internal init { }
)";
    // The names of the prelude (Timer, CanMessage, printf) are needed.
    ScriptCompilation compilation;
    EXPECT_EQ(compilation.compile(script), 0);
    EXPECT_EQ(compilation.messages, "");
}

TEST(Grammar, AcceptsTheExampleScript) {
    ScriptCompilation compilation;
    MessageCapture capture;
    InputFile input(ZK_EXAMPLES_DIR "/hello.q");
    compilation.parser.setInput(&input);
    EXPECT_EQ(compilation.parser.parse(), 0);
    compilation.parser.setInput(nullptr);
    EXPECT_EQ(capture.str(), "");
}

TEST(Grammar, EmptyScriptParses) {
    Compilation compilation;
    EXPECT_EQ(compilation.parseString(""), 0);
    EXPECT_EQ(compilation.parseString("  // nothing\n"), 0);
}

std::string nested(int depth) {
    return "on start { x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + "; }";
}

TEST(Grammar, StackLimitGivesMemoryExhausted) {
    // Each open parenthesis holds one state until its expression closes, so the
    // deepest nesting that fits is fixed by the 200 places.
    int fits = 0;
    for (int depth = 1; depth < 200; ++depth) {
        Compilation compilation;
        compilation.declareTestNames();
        MessageCapture capture;
        int result = compilation.parseString(nested(depth).c_str());
        if (result == 0) {
            fits = depth;
            continue;
        }
        EXPECT_EQ(result, 2);
        EXPECT_EQ(capture.str(), "Error ((null), line 1): memory exhausted\n");
        break;
    }
    EXPECT_EQ(fits, 186);
}

TEST(Grammar, BaseClassRefusesHooks) {
    struct Case {
        const char* source;
        int result;
        const char* messages;
        const char* printed;
    };
    const Case cases[] = {
        {"on start { }", -1, "Error ((null), line 1): Invalid 'on start' hook detected\n",
         "hook_detected: on start\n"},
        {"on Timer t { }", -1, "Error ((null), line 1): Invalid 'on timer' hook detected\n",
         "hook_detected: on timer\n"},
        {"envvar { int e; }", -1, "Error ((null), line 1): Invalid 'envvar' hook detected\n",
         "hook_detected:  envvar\n"},
        // The variables section does not look at the hook's answer.
        {"variables { int a; }", 0, "", "hook_detected:  variables\n"},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        Compilation compilation;
        compilation.parser.acceptGeneral = false;
        testing::internal::CaptureStdout();
        EXPECT_EQ(compilation.parseString(c.source), c.result) << c.source;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.source;
        EXPECT_EQ(capture.str(), c.messages) << c.source;
    }
}

TEST(Grammar, BaseEnvvarHookCountsDeclarations) {
    RecordingParser parser;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parser.Parser::envvarHook(T_INT, "level", 0x100, 0), 0);
    EXPECT_EQ(parser.Parser::envvarHook(T_CHAR, "label", 1, 16), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "EnvVar: name=level, type=280, extern=0, size=0\n"
              "EnvVar: name=label, type=281, extern=1, size=16\n");
}

TEST(Grammar, HooksReachTheirOperations) {
    struct Case {
        const char* source;
        const char* call;
    };
    const Case cases[] = {
        {"variables { }", "general( variables,null)"},
        {"envvar { }", "general( envvar,null)"},
        {"on start { }", "general(on start,)"},
        {"on stop { }", "general(on stop,)"},
        {"on exception { }", "general(on exception,)"},
        {"on __internal init { }", "general(on init,)"},
        {"on envvar level { }", "general(on envvar,level)"},
        {"on Timer tick { }", "general(on timer,tick)"},
        {"on Timer \"t2\" { }", "general(on timer,t2)"},
        {"on action \"go\" { }", "general(on action,go)"},
        {"on key 'a' { }", "key(a,0)"},
        {"on key \"ctrl+a\" { }", "key(ctrl+a,0)"},
        {"on key * { }", "key(any key,42)"},
        {"on key [*] { }", "key(boxed key,42)"},
        {"on CanMessage Status { }", "canName(Status,-1,FFFFFFFF,0)"},
        {"on prefilter CanMessage <2> * { }", "canName(*,2,FFFFFFFF,265)"},
        {"on postfilter CanMessage <*> [*] { }", "canName([*],-2,FFFFFFFF,266)"},
        {"on CanMessage Status & 0x7F0 { }", "canName(Status,-1,7F0,0)"},
        {"on CanMessageFd Frame { }", "canNameFd(Frame,-1,FFFFFFFF,0,1)"},
        {"on CanMessage <1> 0x123 { }", "can(291,CanMessage,1,123,FFFFFFFF,0)"},
        {"on CanMessageFd (0x10) & 0xFF { }", "canFd(16,CanMessageFd,-1,10,FF,0,1)"},
        {"on CanTpMessage \"tp\" { }", "canTp(tp)"},
        {"on IoEvent <3> { }", "io(3,-1,-1,0)"},
        {"on IoEvent <3> 4 { }", "io(3,4,-1,0)"},
        {"on IoEvent <3> 4 0.5 { }", "io(3,4,0.5,1)"},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        Compilation compilation;
        EXPECT_EQ(compilation.parseString(c.source), 0) << c.source;
        EXPECT_EQ(compilation.parser.calls, std::vector<std::string>{c.call}) << c.source;
        EXPECT_EQ(capture.str(), "") << c.source;
    }
}

TEST(Grammar, RefusedHooksEndTheParse) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"on start { }", "Invalid 'on start' hook detected"},
        {"on action \"go\" { }", "Invalid 'on action' hook detected"},
        {"on key * { }", "Invalid 'on key' hook detected"},
        {"on CanMessage Status { }", "Invalid 'on CanMessage' hook detected"},
        {"on CanMessageFd 0x10 { }", "Invalid 'on CanMessageFd' hook detected"},
        {"on CanTpMessage \"tp\" { }", "Invalid 'on CanTpMessage' hook detected"},
        {"on IoEvent <1> { }", "Invalid 'on IoEvent' hook detected"},
        // Without identifier and name there is nothing to hook on.
        {"on CanMessage { }", "Invalid 'on CanMessage' hook detected"},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        Compilation compilation;
        compilation.parser.result = -1;
        if (std::string(c.source) == "on CanMessage { }")
            compilation.parser.result = 0;
        EXPECT_EQ(compilation.parseString(c.source), -1) << c.source;
        EXPECT_EQ(capture.str(), "Error ((null), line 1): " + std::string(c.message) + "\n");
    }
    // A refused envvar section ends the parse with the hook's own result.
    MessageCapture capture;
    Compilation compilation;
    compilation.parser.result = 7;
    EXPECT_EQ(compilation.parseString("envvar { }"), 7);
}

TEST(Grammar, OnlyTheFirstTextOfACompilationIsInternal) {
    const char* prelude = "__pragma_internal;\nint counter;\ncounter = 1;\n";
    MessageCapture capture;
    Compilation compilation;
    EXPECT_EQ(compilation.parser.internalMode(), 0);
    EXPECT_EQ(compilation.parseString(prelude), 0);
    EXPECT_EQ(compilation.parser.internalMode(), 2);
    EXPECT_EQ(compilation.parseString("__pragma_internal;"), -1);
    EXPECT_EQ(capture.str(), "Error ((null), line 1): __pragma_internal no longer allowed.\n");
    EXPECT_EQ(compilation.parser.internalMode(), 2);

    // A user script cannot hold the prelude's top-level items.
    capture.clear();
    Compilation user;
    EXPECT_EQ(user.parseString("int counter;"), 1);

    // An internal text that fails still ends the internal mode.
    Compilation failed;
    EXPECT_EQ(failed.parseString("__pragma_internal; int ;"), 1);
    EXPECT_EQ(failed.parser.internalMode(), 2);
}

TEST(Grammar, ParsesAgainFromTheStart) {
    // Two parses in one parser and in two parsers give the same answers: no
    // state of one parse leaks into the next.
    const char* bad = "on start { x = ; }";
    const char* good = "on start { x = 1; }";
    Compilation first;
    first.declareTestNames();
    MessageCapture capture;
    first.options.parserTrace = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(first.parseString(bad), 1);
    EXPECT_EQ(first.parseString(good), 0);
    std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("Starting parse"), std::string::npos);

    Compilation second;
    second.declareTestNames();
    testing::internal::CaptureStderr();
    EXPECT_EQ(second.parseString(bad), 1);
    EXPECT_EQ(second.parseString(good), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(capture.str(), "Error ((null), line 1): syntax error, unexpected ';'\n"
                             "Error ((null), line 1): syntax error, unexpected ';'\n");
}

TEST(Grammar, TraceUsesTheCompilersWording) {
    Compilation compilation;
    compilation.options.parserTrace = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(compilation.parseString("on start { ; }"), 0);
    std::string trace = testing::internal::GetCapturedStderr();
    const char* pieces[] = {
        "Starting parse\n",
        "Entering state 0\n",
        "Stack now 0\n",
        "Reading a token: Next token is token T_ON ()\n",
        "Shifting token T_ON ()\n",
        "Reducing stack by rule ",
        "   $2 = token T_START ()\n",
        "-> $$ = nterm ",
        "Reading a token: Now at end of input.\n",
        "Shifting token $end ()\n",
        "Cleanup: popping ",
    };
    for (const char* piece : pieces) {
        EXPECT_NE(trace.find(piece), std::string::npos) << piece << "\n" << trace;
    }
}

} // namespace
