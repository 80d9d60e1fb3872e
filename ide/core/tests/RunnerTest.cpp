#include <gtest/gtest.h>

#include <deque>

#include "zide/CompilerRunner.h"

using namespace zide;

namespace {

// A child whose life is a script: after each wait it may have printed
// something, and it ends after a given number of waits (or never).
class ScriptedChild : public IChildProcess {
  public:
    bool startOk = true;
    int endsAfter = -1; // waits; -1: never
    uint32_t code = 0;
    std::deque<std::string> printed; // what the pipe gains at each wait
    std::string pipe;
    int waits = 0;
    bool closed = false;
    std::string commandLine, folder;

    bool Start(const std::string& c, const std::string& f) override {
        commandLine = c;
        folder = f;
        return startOk;
    }
    zplat::WaitResult Wait(uint32_t ms) override {
        EXPECT_EQ(ms, 100u);
        ++waits;
        if (!printed.empty()) {
            pipe += printed.front();
            printed.pop_front();
        }
        return endsAfter >= 0 && waits >= endsAfter ? zplat::WaitResult::Signaled
                                                    : zplat::WaitResult::Timeout;
    }
    bool BytesAvailable(size_t* n) override {
        *n = pipe.size();
        return true;
    }
    size_t Read(char* b, size_t n) override {
        n = std::min(n, pipe.size());
        pipe.copy(b, n);
        pipe.erase(0, n);
        return n;
    }
    uint32_t ExitCode() override { return endsAfter >= 0 && waits >= endsAfter ? code : 259; }
    void Close() override { closed = true; }
};

} // namespace

TEST(CompilerRunner, CollectsOutputBehindTheCommandLine) {
    ScriptedChild child;
    child.endsAfter = 3;
    child.code = 2;
    child.printed = {"Reading file 'a.q' ... \n", "", "Error (a.q, line 3): x\n"};
    int pumped = 0;
    CompilerRun run = RunCompilerProcess(child, "/w", "\"qsc\" a.q", [&] { ++pumped; });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "\"qsc\" a.q\n\rReading file 'a.q' ... \nError (a.q, line 3): x\n");
    EXPECT_EQ(child.folder, "/w");
    EXPECT_EQ(pumped, 3);
    EXPECT_TRUE(child.closed);
}

TEST(CompilerRunner, AChildThatNeverEndsStopsAfter151WaitsAndKeepsRunning) {
    ScriptedChild child;
    CompilerRun run = RunCompilerProcess(child, "", "qsc");
    EXPECT_EQ(run.waits, 151);
    EXPECT_EQ(child.waits, 151);
    EXPECT_EQ(run.exitCode, 259);
    EXPECT_TRUE(child.closed);
}

TEST(CompilerRunner, AChildThatCannotStartIsReportedWith42) {
    ScriptedChild child;
    child.startOk = false;
    CompilerRun run = RunCompilerProcess(child, "", "\"/no/qsc\" a.q");
    EXPECT_EQ(run.exitCode, kCompileNotRun);
    EXPECT_EQ(run.output, "Unable to create process: \"/no/qsc\" a.q");
    EXPECT_EQ(child.waits, 0);
}

TEST(CompilerRunner, OutputStopsAtAZeroByteAndBeyondOneMebibyte) {
    ScriptedChild child;
    child.endsAfter = 2;
    child.printed = {std::string("ok\0hidden", 9)};
    EXPECT_EQ(RunCompilerProcess(child, "", "c").output, "c\n\rok");

    ScriptedChild big;
    big.endsAfter = 2;
    big.printed = {std::string(kRunnerBufferSize - 1, 'a'), std::string(10, 'b')};
    CompilerRun run = RunCompilerProcess(big, "", "c");
    EXPECT_EQ(run.output.size(), 3 + kRunnerBufferSize);
    EXPECT_EQ(run.output.substr(run.output.size() - 2), "ab");
    EXPECT_TRUE(big.pipe.empty()); // the rest was taken from the pipe and dropped
}
