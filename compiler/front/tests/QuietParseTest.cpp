// The parser without the -dx trace takes shortcuts of its own through the
// grammar's automaton. Whatever it compiles must come out exactly as from the
// traced parser: the exit code, every message and every byte of the container.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontTestSupport.h"
#include "ScCommandLine.h"
#include "zplat/env.h"

namespace {

struct Outcome {
    int exitCode = 0;
    std::string messages;
    std::string container; // empty when none was written
};

class QuietParse : public ::testing::Test {
  protected:
    void SetUp() override {
        // Containers carry the time of the compilation.
        ASSERT_TRUE(zplat::setEnv("ZELMAR_FIXED_UTC", "2024-05-06 07:08:09"));
        out_ = zplat::joinPath(dir_.path(), "out");
        ASSERT_TRUE(zplat::makeDirectory(out_));
    }
    void TearDown() override { zplat::unsetEnv("ZELMAR_FIXED_UTC"); }

    Outcome compile(const std::string& script, const std::vector<std::string>& options,
                    bool trace) {
        std::vector<std::string> words = {"qsc", "-o" + out_};
        words.insert(words.end(), options.begin(), options.end());
        if (trace)
            words.push_back("-dx");
        words.push_back(script);
        std::vector<const char*> argv;
        for (const std::string& w : words)
            argv.push_back(w.c_str());

        Outcome outcome;
        MessageCapture capture;
        testing::internal::CaptureStderr();
        outcome.exitCode = ScRunCommandLine(static_cast<int>(argv.size()), argv.data());
        std::string traceText = testing::internal::GetCapturedStderr();
        if (!trace) {
            EXPECT_EQ(traceText, "") << script;
        }
        outcome.messages = capture.str();

        std::string base = zplat::baseName(script);
        base = base.substr(0, base.rfind('.')) + ".qxe";
        std::string container = zplat::joinPath(out_, base);
        if (zplat::fileExists(container)) {
            EXPECT_TRUE(zplat::readFile(container, outcome.container));
            zplat::removeFile(container);
        }
        return outcome;
    }

    // Compiles with each parser and compares; the traced outcome.
    Outcome expectSame(const std::string& script, const std::vector<std::string>& options) {
        Outcome quiet = compile(script, options, false);
        Outcome traced = compile(script, options, true);
        EXPECT_EQ(quiet.exitCode, traced.exitCode) << script;
        EXPECT_EQ(quiet.messages, traced.messages) << script;
        EXPECT_TRUE(quiet.container == traced.container)
            << script << ": containers of " << quiet.container.size() << " and "
            << traced.container.size() << " bytes differ";
        return traced;
    }

    TempFolder dir_;
    std::string out_;
};

std::string sample(const char* name) {
    return zplat::joinPath(ZK_COMPILER_SAMPLES_DIR, name);
}

TEST_F(QuietParse, SamplesAndExamplesCompileAlike) {
    struct Case {
        std::string script;
        std::vector<std::string> options;
        int exitCode;
    };
    const std::string inc = "-L" + sample("inc");
    const std::string dbase = "-dbase=body@" + sample("body.dbc");
    const Case cases[] = {
        {zplat::joinPath(ZK_EXAMPLES_DIR, "hello.q"), {"-v", "-v", "-v", "-addsrc"}, 0},
        {zplat::joinPath(ZK_EXAMPLES_DIR, "hello.q"), {"-g", "-devlines"}, 0},
        {sample("empty.q"), {"-addsrc"}, 0},
        {sample("crlf.q"), {"-addsrc", "-v"}, 0},
        {sample("language.q"), {"-addsrc", "-v", "-v"}, -1},
        {sample("hooks.q"), {"-addsrc"}, -1},
        {sample("includes.q"), {"-g", inc, "-addsrc"}, -1},
        {sample("constants.q"), {"-DLIMIT=3", "-DNAME[]=one two", "-addsrc"}, -1},
        {sample("candb.q"), {"-v", dbase, "-addsrc"}, -1},
        {sample("syntax.q"), {}, 2},
        {sample("missing.q"), {}, 2},
        {sample("deep.q"), {}, 2},
        {zplat::joinPath(ZK_PRELUDE_DIR, "prelude.q"), {"-v", "-v"}, -1},
    };
    for (const Case& c : cases) {
        Outcome traced = expectSame(c.script, c.options);
        if (c.exitCode >= 0) {
            EXPECT_EQ(traced.exitCode, c.exitCode) << c.script << "\n" << traced.messages;
        }
        if (traced.exitCode == 0) {
            EXPECT_FALSE(traced.container.empty()) << c.script;
        }
    }
}

TEST_F(QuietParse, SyntaxErrorsAreReportedAlike) {
    // Errors at every level of the expression grammar, after reductions
    // without a lookahead, at the end of the input, from the lexer and the
    // preprocessor in the middle of an expression.
    const char* scripts[] = {
        "on start { int x; x = x + ; }",
        "on start { int x; x = (x * 2 ; }",
        "on start { int x; x = x 2; }",
        "on start { int x; if (x < ) x = 1; }",
        "on start { int x; x = x << >> 1; }",
        "on start { int x; x = !; }",
        "on start { int x; x = x ? 1 : ; }",
        "on start { int x; x = x && || x; }",
        "on start { int x; x = x",
        "on start { int x; x = x + 1 }",
        "on start { int x[4]; x[1 + ] = 2; }",
        "on start { int x; x = (int) ; }",
        "on start { int x; x = x @ 1; }",
        "on start { int x; x = x +\n#define TWO 2\nTWO; x = x + ; }",
        "on start { int x; x = x\n#if 1\n+ 1\n#endif\n; x = ; }",
        "variables { int a = 1 + ; }",
        "variables { const int a = 2 * (3 + ; }",
        "int f(int a, int b) { return a * b + ; }",
        "int f(int a) { return f(a, ); }",
        "int f(int a) { return f(a; }",
        "on start { switch (1 + ) { case 1: break; } }",
        "on start { int i; for (i = 0; i < 3 + ; i++) {} }",
        "on start { float f; f = 1.5 * (float) ; }",
        "on start { int x; x = 1 + 2 * 3 - 4 / 5 % 6 | 7 & 8 ^ 9 == 10 != 11 <= 12 >= 13 < 14 > 15",
        "on start { int x; x == ; }",
        "on start { int x; x++ ++; }",
        "on start { int x; x = x + 1;;; } }",
    };
    for (const char* text : scripts) {
        std::string script = dir_.write("bad.q", text);
        Outcome traced = expectSame(script, {"-v"});
        EXPECT_NE(traced.exitCode, 0) << text << "\n" << traced.messages;
    }
}

TEST_F(QuietParse, LongExpressionsCompileAlike) {
    // Every operator level, nested deep, in declarations, hooks and functions.
    std::string text = "variables {\n  int g[8];\n  const int K = ((1 + 2) * 3 << 1) | 4 & ~5;\n}\n"
                       "int f(int a, int b) {\n  int i;\n";
    for (int i = 0; i < 40; ++i) {
        text += "  a = (a + b * " + std::to_string(i) + " - g[i & 7] / (b | 1)) % 97 ^ (a << 2);\n";
        text += "  if (a > b && !(a == " + std::to_string(i) +
                ") || b <= a) b = -a; else b = b + (a != 0);\n";
    }
    text +=
        "  return (float) a * 1.5 > b;\n}\n"
        "on start {\n  int i;\n  for (i = 0; i < K; i++) g[i % 8] = f(i, -i) + f(g[0], K);\n}\n";
    std::string script = dir_.write("long.q", text);
    Outcome traced = expectSame(script, {"-v", "-v", "-addsrc"});
    EXPECT_EQ(traced.exitCode, 0) << traced.messages;
}

TEST_F(QuietParse, ResultsBuiltOverTheirFirstSymbolCompileAlike) {
    // The rules whose code reads the first symbol and writes the result:
    // named constants and their counts, array sizes from constants, user
    // types, hook options from names, numbers and expressions, literals of
    // every kind, assignments and compound assignments.
    const char* text = "variables {\n"
                       "  const int N = 4;\n"
                       "  const float F = 0.25;\n"
                       "  int a[N];\n"
                       "  int b[N * 2];\n"
                       "  char s[8] = \"abc\";\n"
                       "  Timer t;\n"
                       "  float f = F;\n"
                       "}\n"
                       "on IoEvent <2> N (F) { }\n"
                       "on IoEvent <3> 4 0.5 { }\n"
                       "on IoEvent <N> (N + 1) F { }\n"
                       "on start {\n"
                       "  int i;\n"
                       "  i = N; i += 3; i <<= 1; a[i & 3] = 'x';\n"
                       "  f = 1.5e2 * f + 0x10;\n"
                       "  printf(\"%d %f %s\", i, f, s);\n"
                       "  timerStart(t, N);\n"
                       "}\n";
    std::string script = dir_.write("first.q", text);
    Outcome good = expectSame(script, {"-v", "-v", "-addsrc"});
    EXPECT_EQ(good.exitCode, 0) << good.messages;
    // The same with errors in the options.
    std::string bad = dir_.write("firstbad.q", "variables { int x; }\n"
                                               "on IoEvent <2> x { }\n"
                                               "on IoEvent <2> 1 2 3 { }\n");
    Outcome traced = expectSame(bad, {"-v"});
    EXPECT_NE(traced.exitCode, 0) << traced.messages;
}

} // namespace
