// The parts of process.h that are the same on every platform: the shell test
// seam and the process identifier.
#include <mutex>
#include <string>

#include "common/internal.h"
#include "zplat/process.h"

namespace zplat {

namespace {

std::mutex& hookMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

ShellExecuteHook& hook() {
    static ShellExecuteHook* h = new ShellExecuteHook;
    return *h;
}

} // namespace

void setShellExecuteRequestHook(ShellExecuteHook newHook) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hook() = std::move(newHook);
}

void setShellExecuteHook(ProcessStartHook lineHook) {
    if (!lineHook) {
        setShellExecuteRequestHook({});
        return;
    }
    setShellExecuteRequestHook([lineHook = std::move(lineHook)](const ShellExecuteRequest& r) {
        std::string line(r.file);
        if (!r.parameters.empty())
            line.append(" ").append(r.parameters);
        return lineHook(line);
    });
}

intptr_t shellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                      std::string_view directory, int showCommand) {
    ShellExecuteHook current;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        current = hook();
    }
    if (current) {
        ShellExecuteRequest request{verb, file, parameters, directory, showCommand};
        try {
            return current(request);
        } catch (...) {
            return 0; // what ShellExecute answers when it runs out of resources
        }
    }
    return detail::systemShellExecute(verb, file, parameters, directory, showCommand);
}

uint32_t currentProcessId() {
    return detail::currentProcessId();
}

} // namespace zplat
