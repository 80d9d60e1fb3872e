// Records the shell starts and message boxes of the code under test, through
// the platform's test hooks, and answers the starts with a chosen shell result.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ConfigLauncher.h"
#include "zplat/process.h"
#include "zplat/ui.h"

namespace launchers {

// For readable test failures.
inline void PrintTo(const ShellRequest& r, std::ostream* os) {
    *os << "{verb \"" << r.verb << "\", file \"" << r.file << "\", parameters \"" << r.parameters
        << "\", directory \"" << r.directory << "\", show " << r.show << "}";
}

} // namespace launchers

namespace launchers::test {

struct Box {
    void* owner;
    std::string text;
    std::string caption;
    uint32_t style;
};

class LaunchCapture {
  public:
    explicit LaunchCapture(intptr_t shellResult = 42) : shellResult_(shellResult) {
        zplat::setShellExecuteRequestHook([this](const zplat::ShellExecuteRequest& r) {
            starts.push_back({std::string(r.verb), std::string(r.file), std::string(r.parameters),
                              std::string(r.directory), r.showCommand});
            return shellResult_;
        });
        zplat::setMessageBoxHook(
            [this](void* owner, std::string_view text, std::string_view caption, uint32_t style) {
                boxes.push_back({owner, std::string(text), std::string(caption), style});
                return zplat::kIdOk;
            });
    }
    ~LaunchCapture() {
        zplat::setShellExecuteRequestHook({});
        zplat::setMessageBoxHook({});
    }
    LaunchCapture(const LaunchCapture&) = delete;
    LaunchCapture& operator=(const LaunchCapture&) = delete;

    void setShellResult(intptr_t result) { shellResult_ = result; }

    std::vector<ShellRequest> starts;
    std::vector<Box> boxes;

  private:
    intptr_t shellResult_;
};

} // namespace launchers::test
