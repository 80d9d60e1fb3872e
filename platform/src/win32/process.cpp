// Child processes: CreateProcess with the pipe's write end inherited as the
// child's standard output and standard error; the shell's ShellExecute.
#include "zplat/process.h"

#include <windows.h>

#include <shellapi.h>

#include <mutex>
#include <string>

#include "common/internal.h"
#include "zplat/lasterror.h"

namespace zplat {

namespace {

// The write end is inheritable only between its creation and CreateProcess;
// a child started meanwhile by another thread must not inherit it, or the pipe
// would stay open until that child ends.
std::mutex& startMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

} // namespace

struct Process::Impl {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    HANDLE readPipe = nullptr;
};

Process::~Process() {
    close();
}

bool Process::start(std::string_view commandLine, const ProcessOptions& options) {
    close();
    Impl* impl;
    std::string line(commandLine); // CreateProcess may write into it
    try {
        impl = new Impl;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::lock_guard<std::mutex> lock(startMutex());
    HANDLE writePipe = nullptr;
    if (options.captureOutput) {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        if (!CreatePipe(&impl->readPipe, &writePipe, &sa, 0)) {
            delete impl;
            return false;
        }
        // Only the child's end is inherited.
        SetHandleInformation(impl->readPipe, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (options.hidden) {
        si.dwFlags |= STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
    }
    if (options.captureOutput) {
        si.dwFlags |= STARTF_USESTDHANDLES;
        si.hStdInput = nullptr;
        si.hStdOutput = writePipe;
        si.hStdError = writePipe;
    }
    DWORD flags = NORMAL_PRIORITY_CLASS | (options.hidden ? CREATE_NO_WINDOW : 0);
    const char* folder =
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    PROCESS_INFORMATION pi = {};
    BOOL ok =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, options.captureOutput ? TRUE : FALSE,
                       flags, nullptr, folder, &si, &pi);
    DWORD err = GetLastError();
    if (writePipe)
        CloseHandle(writePipe);
    if (!ok) {
        if (impl->readPipe)
            CloseHandle(impl->readPipe);
        delete impl;
        SetLastError(err);
        return false;
    }
    impl->process = pi.hProcess;
    impl->thread = pi.hThread;
    impl_ = impl;
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool Process::bytesAvailable(size_t* count) const {
    if (count)
        *count = 0;
    if (!impl_ || !impl_->readPipe) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    DWORD available = 0;
    if (!PeekNamedPipe(impl_->readPipe, nullptr, 0, nullptr, &available, nullptr))
        return false;
    if (count)
        *count = available;
    return true;
}

size_t Process::readAvailable(char* buffer, size_t length) {
    size_t available = 0;
    if (length == 0 || !bytesAvailable(&available) || available == 0)
        return 0;
    DWORD want = static_cast<DWORD>(available < length ? available : length);
    DWORD got = 0;
    if (!ReadFile(impl_->readPipe, buffer, want, &got, nullptr))
        return 0;
    return got;
}

size_t Process::readAll(std::string& out) {
    if (!impl_ || !impl_->readPipe)
        return 0;
    size_t total = 0;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(impl_->readPipe, buffer, sizeof buffer, &got, nullptr) || got == 0)
            break; // ERROR_BROKEN_PIPE: every writer has closed its end
        out.append(buffer, got);
        total += got;
    }
    return total;
}

WaitResult Process::wait(uint32_t timeoutMs) {
    if (!impl_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WaitResult::Failed;
    }
    switch (WaitForSingleObject(impl_->process, timeoutMs)) {
    case WAIT_OBJECT_0:
        return WaitResult::Signaled;
    case WAIT_TIMEOUT:
        return WaitResult::Timeout;
    default:
        return WaitResult::Failed;
    }
}

bool Process::exitCode(uint32_t* code) const {
    if (!impl_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    DWORD c = 0;
    if (!GetExitCodeProcess(impl_->process, &c))
        return false;
    if (code)
        *code = c;
    return true;
}

bool Process::terminate(uint32_t exitCode) {
    if (!impl_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (WaitForSingleObject(impl_->process, 0) == WAIT_OBJECT_0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return TerminateProcess(impl_->process, exitCode) != 0;
}

void Process::close() {
    if (!impl_)
        return;
    if (impl_->readPipe)
        CloseHandle(impl_->readPipe);
    CloseHandle(impl_->thread);
    CloseHandle(impl_->process);
    delete impl_;
    impl_ = nullptr;
}

bool Process::isRunning() const {
    return impl_ && WaitForSingleObject(impl_->process, 0) == WAIT_TIMEOUT;
}

std::string commandLineTail() {
    const char* line = GetCommandLineA();
    return std::string(detail::commandLineAfterProgram(line ? line : ""));
}

bool isWow64Process() {
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleA("kernel32");
    if (!kernel)
        return false;
    auto fn = reinterpret_cast<IsWow64Fn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    BOOL wow = FALSE;
    return fn && fn(GetCurrentProcess(), &wow) && wow;
}

intptr_t detail::systemShellExecute(std::string_view verb, std::string_view file,
                                    std::string_view parameters, std::string_view directory,
                                    int showCommand) {
    std::string v(verb), f(file), p(parameters), d(directory);
    HINSTANCE r = ShellExecuteA(nullptr, v.empty() ? nullptr : v.c_str(), f.c_str(),
                                p.empty() ? nullptr : p.c_str(), d.empty() ? nullptr : d.c_str(),
                                showCommand);
    return reinterpret_cast<intptr_t>(r);
}

} // namespace zplat
