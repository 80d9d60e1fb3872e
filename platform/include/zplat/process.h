// Child processes with Windows semantics: a command line (one string, quoted by
// Windows rules), an optional pipe that takes standard output and standard
// error together, waiting with a time-out, exit codes; and opening a document
// or program through the shell.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zplat/api.h"
#include "zplat/sync.h"

namespace zplat {

struct ProcessOptions {
    bool hidden = true;           // no window, no console window
    bool captureOutput = false;   // standard output and standard error into one pipe
    std::string workingDirectory; // empty: the caller's
};

class ZPLAT_API Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the command line; the program is its first word (found beside the
    // caller, then on the search path). False with the last error set.
    bool start(std::string_view commandLine, const ProcessOptions& options = {});
    // Reads what the output pipe holds now, without blocking; 0 when it is empty.
    size_t readAvailable(char* buffer, size_t length);
    // Reads until the pipe is closed by the child (or length bytes were read).
    size_t readAll(std::string& out);
    WaitResult wait(uint32_t timeoutMs = kInfinite);
    // The exit code once the process has ended (STILL_ACTIVE, 259, before).
    bool exitCode(uint32_t* code) const;
    bool terminate(uint32_t exitCode);
    void close();
    bool isRunning() const;

private:
    struct Impl;
    Impl* impl_ = nullptr;
};

// Splits a command line by the rules of the Windows C runtime (quotes, backslashes).
ZPLAT_API std::vector<std::string> splitCommandLine(std::string_view commandLine);
// Quotes one argument so that splitCommandLine gives it back unchanged.
ZPLAT_API std::string quoteArgument(std::string_view argument);

// ShellExecute: opens a file or starts a program with a verb ("open", or empty
// for the default). Returns a value above 32 on success and an error value
// (2 file not found, 3 path not found, 5 access denied, 31 no association, ...)
// otherwise, as ShellExecute does.
ZPLAT_API intptr_t shellExecute(std::string_view verb, std::string_view file,
                                std::string_view parameters, std::string_view directory,
                                int showCommand);

// Replaces process start and shellExecute for tests: the hook sees every
// command line (for shellExecute: file + " " + parameters) and returns the
// result; an empty function restores the real ones.
using ProcessStartHook = std::function<intptr_t(std::string_view commandLine)>;
ZPLAT_API void setShellExecuteHook(ProcessStartHook hook);

ZPLAT_API uint32_t currentProcessId();

}  // namespace zplat
