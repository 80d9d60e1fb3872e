// Console control events on POSIX. The signal handler only writes the signal
// number into a pipe; a thread of its own reads it and runs the handler, as
// Windows runs console handlers on a thread it creates. An event the handler
// does not take gets the signal's default action.
#include "zplat/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "zplat/lasterror.h"

namespace zplat {

namespace {

struct Mapping {
    int signal;
    ConsoleEvent event;
};
constexpr Mapping kSignals[] = {
    {SIGINT, ConsoleEvent::CtrlC},
    {SIGQUIT, ConsoleEvent::CtrlBreak},
    {SIGHUP, ConsoleEvent::Close},
    {SIGTERM, ConsoleEvent::Shutdown},
};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<ConsoleControlHandler> gHandler{nullptr};
int gPipe[2] = {-1, -1};
std::mutex gInstallMutex;
bool gInstalled = false;
struct sigaction gPrevious[kSignalCount];

void onSignal(int sig) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(sig);
    ssize_t ignored = write(gPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

void dispatch() {
    for (;;) {
        unsigned char byte;
        ssize_t n = read(gPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            return;
        int sig = byte;
        for (const Mapping& m : kSignals) {
            if (m.signal != sig)
                continue;
            ConsoleControlHandler h = gHandler.load();
            if (h && h(m.event))
                break;
            // Not handled: what the system does without a handler.
            struct sigaction dfl = {};
            dfl.sa_handler = SIG_DFL;
            sigaction(sig, &dfl, nullptr);
            kill(getpid(), sig);
            break;
        }
    }
}

bool startDispatcher() {
    static bool started = [] {
        if (pipe2(gPipe, O_CLOEXEC) != 0)
            return false;
        try {
            std::thread(dispatch).detach();
        } catch (...) {
            return false;
        }
        return true;
    }();
    return started;
}

// Standard input as the console's keys: one byte read ahead, so that the end of
// the input is not taken for a key.
std::mutex gKeyMutex;
int gPendingKey = -1;
bool gInputEnded = false;

} // namespace

bool setConsoleControlHandler(ConsoleControlHandler handler) {
    std::lock_guard<std::mutex> l(gInstallMutex);
    if (!handler) {
        gHandler.store(nullptr);
        if (gInstalled) {
            for (size_t i = 0; i < kSignalCount; ++i)
                sigaction(kSignals[i].signal, &gPrevious[i], nullptr);
            gInstalled = false;
        }
        return true;
    }
    if (!startDispatcher()) {
        setLastError(kErrorNotEnoughMemory);
        return false;
    }
    gHandler.store(handler);
    if (!gInstalled) {
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kSignalCount; ++i)
            sigaction(kSignals[i].signal, &sa, &gPrevious[i]);
        gInstalled = true;
    }
    return true;
}

bool consoleKeyAvailable() {
    std::lock_guard<std::mutex> l(gKeyMutex);
    if (gPendingKey >= 0)
        return true;
    if (gInputEnded)
        return false;
    struct pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0)
        return false;
    unsigned char byte;
    ssize_t n = read(0, &byte, 1);
    if (n == 1) {
        gPendingKey = byte;
        return true;
    }
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        gInputEnded = true;
    return false;
}

int readConsoleKey() {
    if (!consoleKeyAvailable())
        return -1;
    std::lock_guard<std::mutex> l(gKeyMutex);
    int key = gPendingKey;
    gPendingKey = -1;
    return key;
}

} // namespace zplat
