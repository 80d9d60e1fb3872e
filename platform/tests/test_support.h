// Helpers shared by the tests of processes and machine-wide objects.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "RunProgram.h"
#include "zplat/dynlib.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"
#include "zplat/process.h"

namespace zplat_test {

// The child program built beside the tests, quoted for a command line.
inline std::string childCommand(const std::string& arguments) {
    return zplat::quoteArgument(programBesideTests("zplat_child")) + " " + arguments;
}

// Output of a program as text: Windows writes its line ends as CR LF.
inline std::string lines(std::string_view text) {
    std::string out;
    appendWithoutCr(out, text);
    return out;
}

// A name no other test run uses at the same time (Windows has one namespace).
inline std::string uniqueName(const std::string& stem) {
    static std::atomic<int> counter{0};
    return "zplat-test-" + stem + "-" + std::to_string(zplat::currentProcessId()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// Runs a child to its end and gives what it printed; exit code in *code.
inline std::string runChild(const std::string& arguments, uint32_t* code = nullptr) {
    return runToEnd(childCommand(arguments), code);
}

// Gives each test a lock folder of its own (POSIX keeps named objects there);
// children inherit it through the environment.
class LockDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = zplat::getEnv("ZELMAR_LOCK_DIR");
        dir_ = zplat::makeTempDirectory("zplat_locks_");
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(zplat::setEnv("ZELMAR_LOCK_DIR", dir_));
    }
    void TearDown() override {
        if (previous_)
            zplat::setEnv("ZELMAR_LOCK_DIR", *previous_);
        else
            zplat::unsetEnv("ZELMAR_LOCK_DIR");
        zplat::removeTree(dir_);
    }
    std::string dir_;

  private:
    std::optional<std::string> previous_;
};

} // namespace zplat_test
