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

// The exit code of a process that has not ended (STILL_ACTIVE).
constexpr uint32_t kStillActive = 259;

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
    // caller, then on the search path). A child whose output is captured gets
    // no standard input. False with the last error set (kErrorFileNotFound,
    // kErrorDirectory for a working folder that does not exist, ...).
    bool start(std::string_view commandLine, const ProcessOptions& options = {});
    // How many bytes the output pipe holds now, without taking them
    // (PeekNamedPipe); false when there is no pipe, or when it is empty and the
    // child's end is closed.
    bool bytesAvailable(size_t* count) const;
    // Reads what the output pipe holds now, without blocking; 0 when it is empty.
    size_t readAvailable(char* buffer, size_t length);
    // Appends everything up to the end of the pipe (the child and every process
    // that inherited its end have closed it) to out; returns the bytes read.
    size_t readAll(std::string& out);
    WaitResult wait(uint32_t timeoutMs = kInfinite);
    // The exit code once the process has ended (kStillActive before). False
    // when no process was started.
    bool exitCode(uint32_t* code) const;
    // Ends the process with the given exit code; false when it has ended already.
    bool terminate(uint32_t exitCode);
    // Closes the handles and the pipe; a running child goes on running.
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
// The same, in quotes also where the argument would need none.
ZPLAT_API std::string quoteArgumentAlways(std::string_view argument);

// ShellExecute: opens a file or starts a program with a verb ("open", or empty
// for the default). Returns a value above 32 on success and an error value
// (2 file not found, 3 path not found, 5 access denied, 31 no association, ...)
// otherwise, as ShellExecute does. The program does not inherit handles and is
// not waited for. POSIX has no file associations: it starts executable files
// only ("open" or the default verb) and answers 31 for anything else.
ZPLAT_API intptr_t shellExecute(std::string_view verb, std::string_view file,
                                std::string_view parameters, std::string_view directory,
                                int showCommand);

// Replaces shellExecute for tests. The hook sees every command line (file, and
// " " + parameters when there are any) and returns the result; an empty function
// restores the real one.
using ProcessStartHook = std::function<intptr_t(std::string_view commandLine)>;
ZPLAT_API void setShellExecuteHook(ProcessStartHook hook);

// The same seam with every argument of the call, for tests that check the verb,
// the working folder or the show command as well.
struct ShellExecuteRequest {
    std::string_view verb;
    std::string_view file;
    std::string_view parameters;
    std::string_view directory;
    int showCommand = 0;
};
using ShellExecuteHook = std::function<intptr_t(const ShellExecuteRequest& request)>;
ZPLAT_API void setShellExecuteRequestHook(ShellExecuteHook hook);

ZPLAT_API uint32_t currentProcessId();

// The running program's command line after its program name and the blanks
// that follow it, for passing on unchanged (what WinMain receives). Windows
// gives the text as the starter wrote it; POSIX rebuilds it from the arguments,
// each quoted as quoteArgument does.
ZPLAT_API std::string commandLineTail();

// Whether this is a 32-bit process on 64-bit Windows (IsWow64Process, looked up
// at run time); false where the system lacks it, and on POSIX.
ZPLAT_API bool isWow64Process();

} // namespace zplat
