// Helpers of the utility's tests: every test process keeps its simulated
// machine and its named objects in temporary folders of its own (children
// inherit both through the environment), every test starts from the default
// hardware with no device state, and the utility runs either in this process,
// with its console captured, or as the real program.
#pragma once
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "qutil/ProgramState.h"
#include "zsim/devicestate.h"
#include "zsim/machine.h"

namespace qutiltest {

// The default machine: channel 0 is zcany0 a (device 0, four script slots,
// device files, I/O ports, device modes).
constexpr size_t kCorvo = 0;

// A temporary folder of this test process, for host files.
const std::string& workDirectory();
std::string workFile(const std::string& name);

// The console of an in-process run: what it writes, and keys handed to it.
class CapturedConsole {
  public:
    qutil::ConsoleIo io();
    std::string text() const;
    // Waits until the output holds text (up to timeoutMs); true when it does.
    bool waitFor(const std::string& text, uint32_t timeoutMs = 20000) const;
    void pressKey(int key);

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string text_;
    std::deque<int> keys_;
};

class QutilTest : public ::testing::Test {
  protected:
    void SetUp() override;
    zsim::Machine& machine() { return zsim::Machine::current(); }

    // Runs the utility in this process: "qutil" is put before args.
    int run(const std::vector<std::string>& args, CapturedConsole& console);
    int run(const std::vector<std::string>& args, std::string* output);

    zsim::DeviceState deviceState(size_t device = kCorvo);
    void saveDeviceState(const zsim::DeviceState& state, size_t device = kCorvo);
    void defineEnvvar(const std::string& name, uint32_t type, uint32_t size,
                      std::vector<uint8_t> value = {});
    void injectFault(const std::string& key, int64_t status = 0, int32_t count = -1);
    // The channel library's calls of a function, from the request log.
    std::vector<zsim::RequestRecord> calls(const std::string& function);
};

// A compiled-script container as the device takes it, with a small code block.
std::string minimalContainer();

} // namespace qutiltest
