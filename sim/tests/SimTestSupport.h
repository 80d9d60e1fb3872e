// Helpers of the simulator's tests: every test process gets a machine folder
// and a lock folder of its own (children inherit both through the
// environment), every test starts from a machine with the default hardware
// and no state, and programs built beside the tests can be run.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"
#include "zplat/process.h"
#include "zsim/machine.h"

namespace simtest {

// The machine folder of this test process.
const std::string& machineDirectory();

// Resets the machine before each test.
class SimTest : public ::testing::Test {
  protected:
    void SetUp() override;
    zsim::Machine& machine() { return zsim::Machine::current(); }
    size_t deviceIndex(const std::string& name);
    // Defines an environment variable of a device, as a running script would.
    void defineEnvvar(const std::string& device, const std::string& name, uint32_t type,
                      uint32_t size);
};

// A program built beside the tests ("zsim", "zsim_testclient"), quoted for a command line.
std::string programCommand(const std::string& name, const std::vector<std::string>& args);
// Runs a program to its end: its standard output and error (line ends as LF).
std::string runProgram(const std::string& name, const std::vector<std::string>& args,
                       uint32_t* exitCode = nullptr);

// A running child whose output is read as it comes.
class Child : public RunningProgram {
  public:
    bool start(const std::string& name, const std::vector<std::string>& args) {
        return RunningProgram::start(programCommand(name, args));
    }
    // Waits until the output holds text (up to timeoutMs); true when it does.
    bool waitFor(const std::string& text, uint32_t timeoutMs = 20000) {
        return RunningProgram::waitFor(text, timeoutMs);
    }
};

// A compiled-script container with a code block of codeBytes bytes.
std::string container(size_t codeBytes = 8);

} // namespace simtest
