// Records the shell starts and message boxes of the code under test, through
// the platform's test hooks, and answers the starts with a chosen shell result.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zplat/process.h"
#include "zplat/ui.h"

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
        zplat::setShellExecuteHook([this](std::string_view commandLine) {
            starts.emplace_back(commandLine);
            return shellResult_;
        });
        zplat::setMessageBoxHook(
            [this](void* owner, std::string_view text, std::string_view caption, uint32_t style) {
                boxes.push_back({owner, std::string(text), std::string(caption), style});
                return zplat::kIdOk;
            });
    }
    ~LaunchCapture() {
        zplat::setShellExecuteHook({});
        zplat::setMessageBoxHook({});
    }
    LaunchCapture(const LaunchCapture&) = delete;
    LaunchCapture& operator=(const LaunchCapture&) = delete;

    void setShellResult(intptr_t result) { shellResult_ = result; }

    std::vector<std::string> starts; // as the hook sees them: file + " " + parameters
    std::vector<Box> boxes;

  private:
    intptr_t shellResult_;
};

} // namespace launchers::test
