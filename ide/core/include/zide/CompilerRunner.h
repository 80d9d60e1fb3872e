// Runs the compiler as a hidden child process whose standard output and
// standard error share one pipe, collecting what it prints: after every wait
// of up to 100 ms the window handles its messages and the pipe is read, for
// at most 151 waits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "zplat/sync.h"

namespace zide {

// The exit code of a compilation that did not run.
constexpr int kCompileNotRun = 42;
constexpr uint32_t kRunnerWaitMs = 100;
constexpr int kRunnerMaxWaits = 151;
constexpr size_t kRunnerBufferSize = 1024 * 1024;

// The child process as the runner uses it.
class IChildProcess {
  public:
    virtual ~IChildProcess() = default;
    // Hidden, output captured, in workFolder.
    virtual bool Start(const std::string& commandLine, const std::string& workFolder) = 0;
    virtual zplat::WaitResult Wait(uint32_t timeoutMs) = 0;
    // False when the pipe cannot be looked at any more.
    virtual bool BytesAvailable(size_t* count) = 0;
    virtual size_t Read(char* buffer, size_t length) = 0;
    // The exit code (259 while the child still runs).
    virtual uint32_t ExitCode() = 0;
    // Closes the handles; a child still running goes on.
    virtual void Close() = 0;
};

// The system's child process (zplat::Process).
std::unique_ptr<IChildProcess> CreateSystemChildProcess();

struct CompilerRun {
    int exitCode = kCompileNotRun;
    // The build output's new text: the command line, "\n\r" and what the
    // compiler printed (up to its first zero byte), or the start failure.
    std::string output;
    // The runner counted this many waits.
    int waits = 0;
};

// pump lets the window handle its pending messages after every wait.
// Output beyond 1 MiB is read from the pipe and dropped, so that the child
// never stalls on a full pipe.
CompilerRun RunCompilerProcess(IChildProcess& child, const std::string& workFolder,
                               const std::string& commandLine,
                               const std::function<void()>& pump = {});

} // namespace zide
