#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "zplat/clock.h"
#include "zplat/lasterror.h"
#include "zplat/process.h"

using zplat::Process;
using zplat::ProcessOptions;
using zplat::WaitResult;
using zplat_test::childCommand;
using zplat_test::lines;
using zplat_test::runChild;

namespace {

constexpr uint32_t kLong = 30000;

ProcessOptions captured() {
    ProcessOptions o;
    o.captureOutput = true;
    return o;
}

// Waits, as a poller would, until a file appears.
bool waitForFile(const std::string& path) {
    for (int i = 0; i < 3000; ++i) {
        if (zplat::fileExists(path))
            return true;
        zplat::sleepMilliseconds(10);
    }
    return false;
}

std::string canonicalFolder(std::string path) {
#if defined(_WIN32)
    for (char& c : path) {
        if (c == '/')
            c = '\\';
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
#endif
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

// ---- command lines ----

TEST(CommandLine, SplitsByTheWindowsRuntimeRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"\"C:\\Program Files\\q\\qsc.exe\" -v", {"C:\\Program Files\\q\\qsc.exe", "-v"}},
        {"C:\\dir\\\"x\\\" y", {"C:\\dir\\x\\", "y"}}, // no escapes in the program name
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\b \\x", {"p", "a\\\\b", "\\x"}}, // backslashes alone are literal
        {"p a\\\"b", {"p", "a\"b"}},              // \" is a quote
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},        // \\\" is a backslash and a quote
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},     // \\" halves and closes
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \"a\"\"b\" c", {"p", "a\"b", "c"}}, // "" inside quotes
        {"p \"\" x", {"p", "", "x"}},
        {"p \"unclosed arg", {"p", "unclosed arg"}},
        {"p -dbase=\"ecu@C:\\db\\a b.dbc\"", {"p", "-dbase=ecu@C:\\db\\a b.dbc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zplat::splitCommandLine(c.line), c.args) << "line: " << c.line;
}

TEST(CommandLine, QuotedArgumentsComeBackUnchanged) {
    const std::string args[] = {
        "plain",
        "",
        "a b",
        "tab\there",
        "a\"b",
        "\"",
        "trail\\",
        "a b\\",
        "\\\\server\\share",
        "x\\\"y",
        "\"quoted\"",
        "ends with quote\"",
        "C:\\Program Files\\",
        "-comment=\"hi\"",
    };
    for (const std::string& a : args) {
        std::vector<std::string> expected = {"p", a};
        EXPECT_EQ(zplat::splitCommandLine("p " + zplat::quoteArgument(a)), expected)
            << "argument: " << a << " quoted: " << zplat::quoteArgument(a);
        EXPECT_EQ(zplat::splitCommandLine("p " + zplat::quoteArgumentAlways(a)), expected)
            << "argument: " << a << " quoted: " << zplat::quoteArgumentAlways(a);
    }
    EXPECT_EQ(zplat::quoteArgument("plain\\"), "plain\\"); // nothing to quote
    EXPECT_EQ(zplat::quoteArgumentAlways("plain\\"), "\"plain\\\\\"");
    EXPECT_EQ(zplat::quoteArgument("a b\\"), "\"a b\\\\\"");
}

// ---- child processes ----

TEST(Process, ReadsStandardOutputAndErrorThroughOnePipe) {
    uint32_t code = 1;
    EXPECT_EQ(runChild("out", &code), "out1\nerr1\nout2\n");
    EXPECT_EQ(code, 0u);
}

TEST(Process, ReportsTheExitCode) {
    for (uint32_t expected : {0u, 1u, 42u, 255u}) {
        uint32_t code = 12345;
        runChild("exit " + std::to_string(expected), &code);
        EXPECT_EQ(code, expected);
    }
}

TEST(Process, PassesArgumentsAsTheyWereQuoted) {
    const std::string args[] = {"a b", "", "q\"uote", "back\\slash\\", "\\\"", "x  y", "-o\"dir\""};
    std::string line = "args";
    std::string expected;
    for (const std::string& a : args) {
        line += " " + zplat::quoteArgument(a);
        expected += "[" + a + "]\n";
    }
    EXPECT_EQ(runChild(line), expected);
}

TEST(Process, AProgramSeesItsCommandLineAfterItsName) {
    std::string line = "tail  \"a  b\" c\\\" \"\"";
#if defined(_WIN32)
    EXPECT_EQ(runChild(line), "<" + line + ">\n") << "as written";
#else
    EXPECT_EQ(runChild(line), "<tail \"a  b\" \"c\\\"\" \"\">\n") << "rebuilt from the arguments";
#endif
}

TEST(Process, OnlyA32BitProcessCanRunOn64BitWindows) {
#if defined(_WIN32) && !defined(_WIN64)
    RecordProperty("wow64", zplat::isWow64Process() ? "yes" : "no"); // depends on the system
#else
    EXPECT_FALSE(zplat::isWow64Process());
#endif
}

// How the environment reads a compiler: wait up to 100 ms, look into the
// pipe, read what is there; a bounded number of rounds.
TEST(Process, PollsTheOutputBetweenShortWaits) {
    Process p;
    ASSERT_TRUE(p.start(childCommand("out"), captured()));
    std::string out;
    WaitResult r = WaitResult::Timeout;
    for (int round = 0; round < 600 && r == WaitResult::Timeout; ++round) {
        r = p.wait(100);
        size_t n = 0;
        if (!p.bytesAvailable(&n))
            break;
        if (n > 0) {
            std::string chunk(n, '\0');
            chunk.resize(p.readAvailable(chunk.data(), n));
            out += chunk;
        }
    }
    EXPECT_EQ(r, WaitResult::Signaled);
    // The last bytes can arrive with the end of the process.
    char rest[256];
    size_t got;
    while ((got = p.readAvailable(rest, sizeof rest)) > 0)
        out.append(rest, got);
    EXPECT_EQ(lines(out), "out1\nerr1\nout2\n");
    size_t n = 99;
    bool open = p.bytesAvailable(&n);
    EXPECT_EQ(n, 0u);
#if !defined(_WIN32)
    // Windows reports the broken pipe too; wine's PeekNamedPipe keeps answering 0.
    EXPECT_FALSE(open) << "the child's end is closed and nothing is left";
#endif
    (void)open;
}

TEST(Process, AWaitTimesOutWhileTheChildSleeps) {
    std::string dir = zplat::makeTempDirectory("zplat_proc_");
    std::string flag = zplat::joinPath(dir, "go");
    Process p;
    ASSERT_TRUE(p.start(childCommand("wait-file " + zplat::quoteArgument(flag)), captured()));
    EXPECT_EQ(p.wait(20), WaitResult::Timeout);
    EXPECT_TRUE(p.isRunning());
    uint32_t code = 0;
    EXPECT_TRUE(p.exitCode(&code));
    EXPECT_EQ(code, zplat::kStillActive);
    size_t n = 99;
    EXPECT_TRUE(p.bytesAvailable(&n)) << "open but empty";
    EXPECT_EQ(n, 0u);
    char buffer[16];
    EXPECT_EQ(p.readAvailable(buffer, sizeof buffer), 0u) << "does not block";

    ASSERT_TRUE(zplat::writeFile(flag, "go"));
    EXPECT_EQ(p.wait(kLong), WaitResult::Signaled);
    EXPECT_FALSE(p.isRunning());
    EXPECT_TRUE(p.exitCode(&code));
    EXPECT_EQ(code, 7u);
    zplat::removeTree(dir);
}

TEST(Process, TerminateSetsTheExitCode) {
    std::string dir = zplat::makeTempDirectory("zplat_proc_");
    Process p;
    ASSERT_TRUE(
        p.start(childCommand("wait-file " + zplat::quoteArgument(zplat::joinPath(dir, "never")))));
    ASSERT_TRUE(p.terminate(5));
    EXPECT_EQ(p.wait(kLong), WaitResult::Signaled);
    uint32_t code = 0;
    EXPECT_TRUE(p.exitCode(&code));
    EXPECT_EQ(code, 5u);
    EXPECT_FALSE(p.terminate(6));
    zplat::removeTree(dir);
}

TEST(Process, AChildGoesOnAfterClose) {
    std::string dir = zplat::makeTempDirectory("zplat_proc_");
    std::string flag = zplat::joinPath(dir, "go");
    Process p;
    ASSERT_TRUE(p.start(childCommand("wait-file " + zplat::quoteArgument(flag)), captured()));
    p.close();
    EXPECT_FALSE(p.isRunning());
    EXPECT_FALSE(p.exitCode(nullptr));
    EXPECT_EQ(p.wait(0), WaitResult::Failed);
    ASSERT_TRUE(zplat::writeFile(flag, "go"));
    EXPECT_TRUE(waitForFile(flag + ".done"));
    zplat::removeTree(dir);
}

TEST(Process, RunsInTheGivenFolderWithoutInput) {
    std::string dir = zplat::makeTempDirectory("zplat_proc_");
    std::string report = zplat::joinPath(dir, "cwd.txt");
    ProcessOptions o = captured();
    o.workingDirectory = dir;
    Process p;
    ASSERT_TRUE(p.start(childCommand("cwd-to " + zplat::quoteArgument(report)), o));
    ASSERT_EQ(p.wait(kLong), WaitResult::Signaled);
    std::string seen;
    ASSERT_TRUE(zplat::readFile(report, seen));
    EXPECT_EQ(canonicalFolder(seen), canonicalFolder(dir));

    // A captured child has no standard input, so no key ever waits.
    EXPECT_EQ(runChild("keys"), "0\n");
    zplat::removeTree(dir);
}

TEST(Process, StartFailuresSetTheLastError) {
    std::string dir = zplat::makeTempDirectory("zplat_proc_");
    Process p;
    EXPECT_FALSE(p.start(zplat::quoteArgument(zplat::joinPath(dir, "no such program")) + " x"));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
    EXPECT_FALSE(p.isRunning());

    ProcessOptions o;
    o.workingDirectory = zplat::joinPath(dir, "no such folder");
    EXPECT_FALSE(p.start(childCommand("exit 0"), o));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorDirectory);
    zplat::removeTree(dir);
}

// ---- the shell ----

TEST(ShellExecute, TheHookSeesTheCall) {
    std::vector<std::string> seen;
    zplat::setShellExecuteHook([&](std::string_view line) {
        seen.emplace_back(line);
        return intptr_t{42};
    });
    EXPECT_EQ(zplat::shellExecute("open", "C:\\x\\devconf.exe", "", "C:\\x", 1), 42);
    EXPECT_EQ(zplat::shellExecute("open", "C:\\x\\devconf.exe", "-d \"1\"", "C:\\x", 1), 42);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"C:\\x\\devconf.exe", "C:\\x\\devconf.exe -d \"1\""}));

    zplat::ShellExecuteRequest got;
    std::string verb, directory;
    zplat::setShellExecuteRequestHook([&](const zplat::ShellExecuteRequest& r) {
        verb = r.verb;
        directory = r.directory;
        got.showCommand = r.showCommand;
        return intptr_t{2};
    });
    EXPECT_EQ(zplat::shellExecute("open", "a.exe", "", "C:\\x", 1), 2);
    EXPECT_EQ(verb, "open");
    EXPECT_EQ(directory, "C:\\x");
    EXPECT_EQ(got.showCommand, 1);

    zplat::setShellExecuteHook({});
    std::string dir = zplat::makeTempDirectory("zplat_shell_");
    EXPECT_EQ(zplat::shellExecute("open", zplat::joinPath(dir, "missing.exe"), "", "", 1), 2)
        << "the real one again";
    zplat::removeTree(dir);
}

TEST(ShellExecute, StartsAProgramInItsFolder) {
    std::string dir = zplat::makeTempDirectory("zplat_shell_");
    std::string report = zplat::joinPath(dir, "cwd.txt");
#if defined(_WIN32)
    std::string program = zplat::joinPath(zplat::programDirectory(), "zplat_child.exe");
#else
    std::string program = zplat::joinPath(zplat::programDirectory(), "zplat_child");
#endif
    intptr_t r =
        zplat::shellExecute("open", program, "cwd-to " + zplat::quoteArgument(report), dir, 1);
    EXPECT_GT(r, 32);
    ASSERT_TRUE(waitForFile(report));
    std::string seen;
    ASSERT_TRUE(zplat::readFile(report, seen));
    EXPECT_EQ(canonicalFolder(seen), canonicalFolder(dir));

#if !defined(_WIN32)
    // A file that is no program has no association here.
    std::string document = zplat::joinPath(dir, "notes.txt");
    ASSERT_TRUE(zplat::writeFile(document, "text"));
    EXPECT_EQ(zplat::shellExecute("open", document, "", "", 1), 31);
    EXPECT_EQ(zplat::shellExecute("print", program, "", "", 1), 31);
#endif
    zplat::removeTree(dir);
}

} // namespace
