// Runs the test host application (tlxhost, built beside the tests) to its end
// and gives what it printed, with Windows line ends read as line feeds.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "zplat/dynlib.h"
#include "zplat/paths.h"
#include "zplat/process.h"

namespace tlxtest {

inline std::string hostProgram() {
#if defined(_WIN32)
    return zplat::joinPath(zplat::programDirectory(), "tlxhost.exe");
#else
    return zplat::joinPath(zplat::programDirectory(), "tlxhost");
#endif
}

// arguments: the library name and the commands; a program other than the
// one beside the tests can be given (a copy in another folder).
inline std::string runHost(const std::string& arguments, const std::string& program = "",
                           uint32_t* exitCode = nullptr) {
    zplat::Process p;
    zplat::ProcessOptions options;
    options.captureOutput = true;
    const std::string exe = program.empty() ? hostProgram() : program;
    EXPECT_TRUE(p.start(zplat::quoteArgument(exe) + " " + arguments, options)) << exe;
    std::string out;
    p.readAll(out);
    EXPECT_EQ(p.wait(60000), zplat::WaitResult::Signaled);
    uint32_t code = 0;
    EXPECT_TRUE(p.exitCode(&code));
    if (exitCode)
        *exitCode = code;
    std::string text;
    for (char c : out) {
        if (c != '\r')
            text += c;
    }
    return text;
}

} // namespace tlxtest
