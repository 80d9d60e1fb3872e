// Helpers of the parameter tools' tests: streams that keep what a tool
// printed (and the pauses it asked for), users laid into a simulated
// device's parameter memory as the factory would have made them, the
// requests a device saw, and the exit codes of spawned tools.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "paramtools/Console.h"
#include "paramtools/Tools.h"
#include "zsim/machine.h"

namespace paramtest {

class CapturedStreams : public paramtools::ToolStreams {
  public:
    void out(std::string_view text) override {
        out_ += text;
        all_ += text;
    }
    void err(std::string_view text) override {
        err_ += text;
        all_ += text;
    }
    void sleep(uint32_t ms) override { sleeps_.push_back(ms); }

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    const std::string& all() const { return all_; }
    const std::vector<uint32_t>& sleeps() const { return sleeps_; }

  private:
    std::string out_, err_, all_;
    std::vector<uint32_t> sleeps_;
};

// What one run of a tool in this process printed and returned.
struct ToolRun {
    int code = 0;
    std::string out, err, all;
    std::vector<uint32_t> sleeps;
};

enum class Tool { KrovelA, KrovelB, ZcanfParam };

ToolRun runTool(Tool tool, const std::vector<std::string>& args);

// A spawned tool: its exit code as the tool returned it, and its output.
struct ProcessRun {
    int code = 0;
    std::string output; // standard output and error together
};
ProcessRun spawnTool(const std::string& program, const std::vector<std::string>& args);

class ParamToolTest : public simtest::SimTest {
  protected:
    // The device I/O of this process goes to this process's machine, which
    // sees a hardware description a test sets up.
    void SetUp() override;
    // Adds an OEM user (made by the factory's user 1) to a device's parameter
    // memory: area 1 of a flash device, the whole memory of a record device.
    void addUser(const std::string& device, uint16_t user, const std::string& password);
    // The device's parameter memory as the simulated driver keeps it.
    std::string paramMemory(const std::string& device);
    void setParamMemory(const std::string& device, const std::string& bytes);
    // The requests logged for a device since the last clear, of one code.
    std::vector<zsim::RequestRecord> requests(const std::string& device, uint32_t code);
    void clearLog() { machine().clearRequestLog(); }
};

bool contains(const std::string& text, const std::string& part);

} // namespace paramtest
