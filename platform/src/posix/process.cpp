// Child processes on POSIX. The command line is split by the Windows rules, so
// a caller builds one the same way for both platforms. Each child has a thread
// that reaps it (waitpid), so that waiting can time out and a child that runs
// on after close() leaves no zombie.
#include "zplat/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/internal.h"
#include "zplat/dynlib.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace zplat {

namespace {

using Clock = std::chrono::steady_clock;

struct ChildState {
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    uint32_t exitCode = kStillActive;
    bool terminated = false; // terminate() sent the kill
    uint32_t terminateCode = 0;
};

bool isExecutableFile(const std::string& path, bool* exists) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *exists = true;
    return access(path.c_str(), X_OK) == 0;
}

// Finds the program of a command line: a name with a folder as it is, a bare
// name beside the running program, then on the search path. 0 or the error.
uint32_t resolveProgram(const std::string& name, std::string& path) {
    if (name.empty())
        return kErrorFileNotFound;
    bool exists = false;
    if (name.find('/') != std::string::npos) {
        if (isExecutableFile(name, &exists)) {
            path = name;
            return 0;
        }
        if (exists)
            return kErrorAccessDenied;
        std::string folder = dirName(name);
        return folder.empty() || isDirectory(folder) ? kErrorFileNotFound : kErrorPathNotFound;
    }
    std::string beside = programDirectory() + "/" + name;
    if (isExecutableFile(beside, &exists)) {
        path = beside;
        return 0;
    }
    std::string search = getEnv("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    size_t start = 0;
    while (start <= search.size()) {
        size_t end = search.find(':', start);
        if (end == std::string::npos)
            end = search.size();
        std::string folder = search.substr(start, end - start);
        start = end + 1;
        if (folder.empty())
            continue; // the current folder is not searched
        std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate, &exists)) {
            path = candidate;
            return 0;
        }
    }
    return exists ? kErrorAccessDenied : kErrorFileNotFound;
}

uint32_t spawnError(int err) {
    switch (err) {
    case ENOEXEC:
        return kErrorBadExeFormat;
    case E2BIG:
        return kErrorInvalidParameter;
    default:
        return errorFromErrno(err);
    }
}

uint32_t exitCodeOf(int status, const ChildState& s) {
    if (s.terminated && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return s.terminateCode;
    if (WIFEXITED(status))
        return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<uint32_t>(WTERMSIG(status)); // as a shell reports it
    return 255;
}

void reap(pid_t pid, std::shared_ptr<ChildState> state) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    std::lock_guard<std::mutex> l(state->m);
    // Someone else reaped it (ECHILD): it has ended, with a code nobody knows.
    state->exitCode = r == pid ? exitCodeOf(status, *state) : 0xFFFFFFFFu;
    state->ended = true;
    state->cv.notify_all();
}

} // namespace

struct Process::Impl {
    pid_t pid = -1;
    int readFd = -1;
    std::shared_ptr<ChildState> state;
    std::thread reaper;
};

Process::~Process() {
    close();
}

bool Process::start(std::string_view commandLine, const ProcessOptions& options) {
    close();
    try {
        std::vector<std::string> args = splitCommandLine(commandLine);
        if (args.empty()) {
            setLastError(kErrorFileNotFound);
            return false;
        }
        std::string program;
        if (uint32_t err = resolveProgram(args[0], program)) {
            setLastError(err);
            return false;
        }
        if (!options.workingDirectory.empty() && !isDirectory(options.workingDirectory)) {
            setLastError(kErrorDirectory);
            return false;
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int fds[2] = {-1, -1};
        if (options.captureOutput) {
            if (pipe2(fds, O_CLOEXEC) != 0) {
                setLastError(errorFromErrno(errno));
                return false;
            }
            fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (options.captureOutput) {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
            posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        }
        if (!options.workingDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
        // The child starts with no signals blocked, whatever thread starts it.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

        pid_t pid = -1;
        int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0)
            ::close(fds[1]);
        if (err != 0) {
            if (fds[0] >= 0)
                ::close(fds[0]);
            setLastError(spawnError(err));
            return false;
        }

        auto impl = std::make_unique<Impl>();
        impl->pid = pid;
        impl->readFd = fds[0];
        impl->state = std::make_shared<ChildState>();
        try {
            impl->reaper = std::thread(reap, pid, impl->state);
        } catch (...) {
            // Without a reaper the child could not be waited for: end it now.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            if (fds[0] >= 0)
                ::close(fds[0]);
            setLastError(kErrorNotEnoughMemory);
            return false;
        }
        impl_ = impl.release();
        setLastError(kErrorSuccess);
        return true;
    } catch (...) {
        setLastError(kErrorNotEnoughMemory);
        return false;
    }
}

bool Process::bytesAvailable(size_t* count) const {
    if (count)
        *count = 0;
    if (!impl_ || impl_->readFd < 0) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    int n = 0;
    if (ioctl(impl_->readFd, FIONREAD, &n) == 0 && n > 0) {
        if (count)
            *count = static_cast<size_t>(n);
        return true;
    }
    struct pollfd p = {impl_->readFd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
        setLastError(kErrorBrokenPipe);
        return false;
    }
    return true;
}

size_t Process::readAvailable(char* buffer, size_t length) {
    if (!impl_ || impl_->readFd < 0 || length == 0)
        return 0;
    for (;;) {
        ssize_t n = ::read(impl_->readFd, buffer, length);
        if (n > 0)
            return static_cast<size_t>(n);
        if (n < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

size_t Process::readAll(std::string& out) {
    if (!impl_ || impl_->readFd < 0)
        return 0;
    size_t total = 0;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(impl_->readFd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            total += static_cast<size_t>(n);
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        struct pollfd p = {impl_->readFd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR)
            break;
    }
    return total;
}

WaitResult Process::wait(uint32_t timeoutMs) {
    if (!impl_) {
        setLastError(kErrorInvalidHandle);
        return WaitResult::Failed;
    }
    ChildState& s = *impl_->state;
    std::unique_lock<std::mutex> l(s.m);
    auto ended = [&] { return s.ended; };
    if (timeoutMs == kInfinite) {
        s.cv.wait(l, ended);
        return WaitResult::Signaled;
    }
    return s.cv.wait_for(l, std::chrono::milliseconds(timeoutMs), ended) ? WaitResult::Signaled
                                                                         : WaitResult::Timeout;
}

bool Process::exitCode(uint32_t* code) const {
    if (!impl_) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    std::lock_guard<std::mutex> l(impl_->state->m);
    if (code)
        *code = impl_->state->exitCode;
    return true;
}

bool Process::terminate(uint32_t exitCode) {
    if (!impl_) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    ChildState& s = *impl_->state;
    std::lock_guard<std::mutex> l(s.m);
    // The reaper has not collected the child while ended is false, so the
    // process id still names it.
    if (s.ended) {
        setLastError(kErrorAccessDenied);
        return false;
    }
    if (!s.terminated) {
        s.terminated = true;
        s.terminateCode = exitCode;
    }
    if (kill(impl_->pid, SIGKILL) != 0) {
        setLastError(errorFromErrno(errno));
        return false;
    }
    return true;
}

void Process::close() {
    if (!impl_)
        return;
    if (impl_->readFd >= 0)
        ::close(impl_->readFd);
    bool ended;
    {
        std::lock_guard<std::mutex> l(impl_->state->m);
        ended = impl_->state->ended;
    }
    if (impl_->reaper.joinable()) {
        if (ended)
            impl_->reaper.join();
        else
            impl_->reaper.detach(); // reaps the child when it ends
    }
    delete impl_;
    impl_ = nullptr;
}

bool Process::isRunning() const {
    if (!impl_)
        return false;
    std::lock_guard<std::mutex> l(impl_->state->m);
    return !impl_->state->ended;
}

std::string commandLineTail() {
    // The arguments as the kernel keeps them: NUL-terminated, one after another.
    std::string raw;
    if (!readFile("/proc/self/cmdline", raw))
        return {};
    std::string tail;
    size_t start = raw.find('\0');
    while (start != std::string::npos && start + 1 < raw.size()) {
        size_t end = raw.find('\0', start + 1);
        std::string_view arg(raw.data() + start + 1,
                             (end == std::string::npos ? raw.size() : end) - start - 1);
        if (!tail.empty())
            tail += ' ';
        tail += quoteArgument(arg);
        start = end;
    }
    return tail;
}

bool isWow64Process() {
    return false;
}

intptr_t detail::systemShellExecute(std::string_view verb, std::string_view file,
                                    std::string_view parameters, std::string_view directory,
                                    int showCommand) {
    constexpr intptr_t kNoAssociation = 31, kOutOfMemory = 8, kStarted = 42;
    try {
        std::string v(verb);
        for (char& c : v)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (!v.empty() && v != "open")
            return kNoAssociation;
        std::string program;
        uint32_t err = resolveProgram(std::string(file), program);
        if (err == kErrorAccessDenied)
            return kNoAssociation; // a document: no program to open it with
        if (err != 0)
            return static_cast<intptr_t>(err);

        std::string line = quoteArgument(file);
        if (!parameters.empty())
            line.append(" ").append(parameters);
        ProcessOptions options;
        options.hidden = showCommand == 0; // SW_HIDE
        options.workingDirectory = std::string(directory);
        Process p;
        if (!p.start(line, options)) {
            switch (getLastError()) {
            case kErrorFileNotFound:
                return 2;
            case kErrorPathNotFound:
            case kErrorDirectory:
                return 3;
            case kErrorAccessDenied:
                return 5;
            case kErrorNotEnoughMemory:
                return kOutOfMemory;
            case kErrorBadExeFormat:
                return kErrorBadFormat;
            default:
                return kNoAssociation;
            }
        }
        p.close(); // not waited for
        return kStarted;
    } catch (...) {
        return 0;
    }
}

} // namespace zplat
