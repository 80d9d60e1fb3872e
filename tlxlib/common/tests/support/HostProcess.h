// Runs the test host application (tlxhost, built beside the tests) to its end
// and gives what it printed, with Windows line ends read as line feeds.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "RunProgram.h"
#include "zplat/process.h"

namespace tlxtest {

inline std::string hostProgram() {
    return programBesideTests("tlxhost");
}

// arguments: the library name and the commands; a program other than the
// one beside the tests can be given (a copy in another folder).
inline std::string runHost(const std::string& arguments, const std::string& program = "",
                           uint32_t* exitCode = nullptr) {
    const std::string exe = program.empty() ? hostProgram() : program;
    return runToEnd(zplat::quoteArgument(exe) + " " + arguments, exitCode);
}

} // namespace tlxtest
