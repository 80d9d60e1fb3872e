#include "zide/CompilerRunner.h"

#include <vector>

#include "zplat/process.h"

namespace zide {

namespace {

class SystemChildProcess : public IChildProcess {
  public:
    bool Start(const std::string& commandLine, const std::string& workFolder) override {
        zplat::ProcessOptions options;
        options.hidden = true;
        options.captureOutput = true;
        options.workingDirectory = workFolder;
        return process_.start(commandLine, options);
    }
    zplat::WaitResult Wait(uint32_t timeoutMs) override { return process_.wait(timeoutMs); }
    bool BytesAvailable(size_t* count) override { return process_.bytesAvailable(count); }
    size_t Read(char* buffer, size_t length) override {
        return process_.readAvailable(buffer, length);
    }
    uint32_t ExitCode() override {
        uint32_t code = zplat::kStillActive;
        if (!process_.exitCode(&code))
            return zplat::kStillActive;
        return code;
    }
    void Close() override { process_.close(); }

  private:
    zplat::Process process_;
};

} // namespace

std::unique_ptr<IChildProcess> CreateSystemChildProcess() {
    return std::make_unique<SystemChildProcess>();
}

CompilerRun RunCompilerProcess(IChildProcess& child, const std::string& workFolder,
                               const std::string& commandLine, const std::function<void()>& pump) {
    CompilerRun run;
    if (!child.Start(commandLine, workFolder)) {
        run.output = "Unable to create process: " + commandLine;
        child.Close();
        return run;
    }
    std::vector<char> buffer(kRunnerBufferSize + 1);
    size_t used = 0;
    // Takes up to count bytes; what does not fit the buffer is dropped.
    auto take = [&](size_t count) {
        char discard[4096];
        while (count > 0) {
            size_t got;
            if (used < kRunnerBufferSize) {
                size_t room = kRunnerBufferSize - used;
                got = child.Read(buffer.data() + used, count < room ? count : room);
                used += got;
            } else {
                got = child.Read(discard, count < sizeof discard ? count : sizeof discard);
            }
            if (got == 0)
                return false;
            count -= got > count ? count : got;
        }
        return true;
    };
    bool ended = false;
    while (!ended && run.waits < kRunnerMaxWaits) {
        ++run.waits;
        ended = child.Wait(kRunnerWaitMs) != zplat::WaitResult::Timeout;
        if (pump)
            pump();
        size_t available = 0;
        if (!child.BytesAvailable(&available))
            break;
        if (available > 0)
            take(available);
    }
    // A child that has ended leaves at most what its pipe holds: take all of it.
    if (ended) {
        size_t available = 0;
        while (child.BytesAvailable(&available) && available > 0 && take(available)) {
        }
    }
    buffer[used] = 0;
    run.output = commandLine + "\n\r" + std::string(buffer.data());
    run.exitCode = static_cast<int>(child.ExitCode());
    child.Close();
    return run;
}

} // namespace zide
