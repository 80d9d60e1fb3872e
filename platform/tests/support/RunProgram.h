// Programs the tests start as child processes: run to their end, or kept
// running while their output is read as it comes. What they print is read
// with every CR dropped, so Windows line ends read as line feeds.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zplat/clock.h"
#include "zplat/dynlib.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"
#include "zplat/process.h"

// A program built beside the running test program, named without ".exe".
inline std::string programBesideTests(const std::string& name) {
#if defined(_WIN32)
    return zplat::joinPath(zplat::programDirectory(), name + ".exe");
#else
    return zplat::joinPath(zplat::programDirectory(), name);
#endif
}

// The program and its arguments as one command line, each quoted as needed.
inline std::string commandLineOf(const std::string& program, const std::vector<std::string>& args) {
    std::string line = zplat::quoteArgument(program);
    for (const std::string& a : args) {
        line += ' ';
        line += zplat::quoteArgument(a);
    }
    return line;
}

inline void appendWithoutCr(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c != '\r')
            out += c;
    }
}

// Runs the command line to its end and gives what it printed; the exit code
// goes to *exitCode.
inline std::string runToEnd(const std::string& commandLine, uint32_t* exitCode = nullptr) {
    zplat::Process p;
    zplat::ProcessOptions options;
    options.captureOutput = true;
    EXPECT_TRUE(p.start(commandLine, options)) << commandLine << ": " << zplat::getLastError();
    std::string out;
    p.readAll(out);
    EXPECT_EQ(p.wait(60000), zplat::WaitResult::Signaled);
    uint32_t code = 0;
    EXPECT_TRUE(p.exitCode(&code));
    if (exitCode)
        *exitCode = code;
    std::string text;
    appendWithoutCr(text, out);
    return text;
}

// A started program whose output collects as it is read.
class RunningProgram {
  public:
    bool start(const std::string& commandLine) {
        zplat::ProcessOptions options;
        options.captureOutput = true;
        return process_.start(commandLine, options);
    }
    // Waits until the output holds text (up to timeoutMs); true when it does.
    bool waitFor(const std::string& text, uint32_t timeoutMs = 30000) {
        uint32_t begin = zplat::tickCount();
        for (;;) {
            char buffer[512];
            size_t n = process_.readAvailable(buffer, sizeof buffer);
            appendWithoutCr(output_, std::string_view(buffer, n));
            if (output_.find(text) != std::string::npos)
                return true;
            if (zplat::tickCount() - begin > timeoutMs)
                return false;
            if (n == 0)
                zplat::sleepMilliseconds(1);
        }
    }
    // Waits for the end, the rest of the output read; the exit code.
    uint32_t finish() {
        std::string rest;
        process_.readAll(rest);
        appendWithoutCr(output_, rest);
        EXPECT_EQ(process_.wait(60000), zplat::WaitResult::Signaled);
        uint32_t code = 0;
        EXPECT_TRUE(process_.exitCode(&code));
        return code;
    }
    const std::string& output() const { return output_; }

  private:
    zplat::Process process_;
    std::string output_;
};
