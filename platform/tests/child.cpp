// A child program for the process, mutex and section tests. The first argument
// names what it does; see the cases below.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#endif

#include "zplat/clock.h"
#include "zplat/console.h"
#include "zplat/files.h"
#include "zplat/process.h"
#include "zplat/shm.h"
#include "zplat/sync.h"

namespace {

const char* resultName(zplat::WaitResult r) {
    switch (r) {
    case zplat::WaitResult::Signaled:
        return "signaled";
    case zplat::WaitResult::Timeout:
        return "timeout";
    case zplat::WaitResult::Abandoned:
        return "abandoned";
    default:
        return "failed";
    }
}

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

bool notHandled(zplat::ConsoleEvent) {
    return false;
}

zplat::Event gSeen;
int gLastEvent = -1;
bool gOnOtherThread = false;
std::thread::id gMainThread;

bool record(zplat::ConsoleEvent e) {
    gLastEvent = static_cast<int>(e);
    gOnOtherThread = std::this_thread::get_id() != gMainThread;
    gSeen.set();
    return true;
}

// Sends a console event to this process; false when there is no console.
bool sendToSelf(zplat::ConsoleEvent e) {
#if defined(_WIN32)
    return GenerateConsoleCtrlEvent(static_cast<DWORD>(e), 0) != 0;
#else
    return raise(e == zplat::ConsoleEvent::CtrlC ? SIGINT : SIGQUIT) == 0;
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 100;
    std::string what = argv[1];

    if (what == "out") { // both streams, in an order the merged pipe keeps
        say("out1\n");
        std::fputs("err1\n", stderr);
        std::fflush(stderr);
        say("out2\n");
        return 0;
    }
    if (what == "exit" && argc == 3)
        return std::atoi(argv[2]);
    if (what == "args") {
        for (int i = 2; i < argc; ++i)
            std::printf("[%s]\n", argv[i]);
        return 0;
    }
    if (what == "wait-file" && argc == 3) { // sleeps until the file exists, then says so
        for (int i = 0; i < 6000; ++i) {
            if (zplat::fileExists(argv[2])) {
                zplat::writeFileAtomic(std::string(argv[2]) + ".done", "done");
                return 7;
            }
            zplat::sleepMilliseconds(10);
        }
        return 99;
    }
    if (what == "cwd-to" && argc == 3)
        return zplat::writeFileAtomic(argv[2], zplat::currentDirectory()) ? 0 : 1;
    if (what == "tail") {
        std::printf("<%s>\n", zplat::commandLineTail().c_str());
        return 0;
    }
    if (what == "keys") {
        std::printf("%d\n", zplat::consoleKeyAvailable() ? 1 : 0);
        return 0;
    }

    if (what == "mutex-probe" && argc == 3) {
        zplat::NamedMutex m;
        bool existed = false;
        if (!m.create(argv[2], false, &existed))
            return 101;
        zplat::WaitResult r = m.lock(0);
        std::printf("existed=%d lock=%s\n", existed ? 1 : 0, resultName(r));
        if (r == zplat::WaitResult::Signaled || r == zplat::WaitResult::Abandoned)
            m.unlock();
        return 0;
    }
    if (what == "mutex-lock" && argc == 3) {
        zplat::NamedMutex m;
        if (!m.create(argv[2], false))
            return 101;
        zplat::WaitResult r = m.lock();
        std::printf("lock=%s\n", resultName(r));
        m.unlock();
        return 0;
    }
    if (what == "mutex-hold" && argc == 4) { // keeps it open until the file exists
        zplat::NamedMutex m;
        bool existed = false;
        if (!m.create(argv[2], false, &existed))
            return 101;
        std::printf("existed=%d\n", existed ? 1 : 0);
        std::fflush(stdout);
        for (int i = 0; i < 6000 && !zplat::fileExists(argv[3]); ++i)
            zplat::sleepMilliseconds(10);
        return 0;
    }
    if (what == "mutex-die" && argc == 3) { // ends without releasing or closing
        zplat::NamedMutex m;
        if (!m.create(argv[2], false) || m.lock() != zplat::WaitResult::Signaled)
            return 101;
        say("holding\n");
        std::_Exit(3);
    }

    if (what == "section" && argc == 4) {
        zplat::SharedSection s;
        bool existed = false;
        if (!s.create(argv[2], std::strtoul(argv[3], nullptr, 10), &existed))
            return 101;
        auto* bytes = static_cast<unsigned char*>(s.data());
        std::printf("existed=%d byte=%d\n", existed ? 1 : 0, bytes[0]);
        ++bytes[0];
        return 0;
    }
    if (what == "section-die" && argc == 4) { // fills the section and ends without closing
        zplat::SharedSection s;
        if (!s.create(argv[2], std::strtoul(argv[3], nullptr, 10)))
            return 101;
        std::memset(s.data(), 0x77, s.size());
        say("filled\n");
        std::_Exit(3);
    }

    if (what == "console-handled" && argc == 3) { // tells whether the event came on another thread
        gMainThread = std::this_thread::get_id();
        if (!gSeen.create(false, false) || !zplat::setConsoleControlHandler(record))
            return 101;
        auto e = static_cast<zplat::ConsoleEvent>(std::atoi(argv[2]));
        if (!sendToSelf(e))
            return 102;
        if (gSeen.wait(30000) != zplat::WaitResult::Signaled)
            return 103;
        std::printf("event=%d other-thread=%d\n", gLastEvent, gOnOtherThread ? 1 : 0);
        return zplat::setConsoleControlHandler(nullptr) ? 0 : 104;
    }
    if (what == "console-unhandled") {
        if (!zplat::setConsoleControlHandler(notHandled))
            return 101;
        if (!sendToSelf(zplat::ConsoleEvent::CtrlC))
            return 102;
        for (int i = 0; i < 1000; ++i)
            zplat::sleepMilliseconds(10);
        say("survived\n");
        return 0;
    }
    return 100;
}
