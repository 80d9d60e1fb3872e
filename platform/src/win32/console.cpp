// Console control events and keys: SetConsoleCtrlHandler, _kbhit and _getch.
#include "zplat/console.h"

#include <windows.h>

#include <conio.h>

#include <atomic>
#include <mutex>

namespace zplat {

namespace {

std::atomic<ConsoleControlHandler> gHandler{nullptr};
std::mutex gInstallMutex;
bool gInstalled = false;

BOOL WINAPI onConsoleEvent(DWORD type) {
    ConsoleControlHandler h = gHandler.load();
    if (!h)
        return FALSE;
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        return h(static_cast<ConsoleEvent>(type)) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

} // namespace

bool setConsoleControlHandler(ConsoleControlHandler handler) {
    std::lock_guard<std::mutex> l(gInstallMutex);
    gHandler.store(handler);
    if (handler && !gInstalled) {
        if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
            gHandler.store(nullptr);
            return false;
        }
        gInstalled = true;
    } else if (!handler && gInstalled) {
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        gInstalled = false;
    }
    return true;
}

bool consoleKeyAvailable() {
    return _kbhit() != 0;
}

int readConsoleKey() {
    return _kbhit() ? _getch() : -1;
}

} // namespace zplat
