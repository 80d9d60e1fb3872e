// The console of a command-line program: a handler for the control events
// (Ctrl+C, Ctrl+Break, closing the window, logoff, shutdown) and keys waiting
// on the console.
#pragma once
#include <cstdint>

#include "zplat/api.h"

namespace zplat {

// The values are those of the Windows CTRL_*_EVENT numbers. On POSIX, SIGINT
// is CtrlC, SIGQUIT CtrlBreak, SIGHUP Close and SIGTERM Shutdown; Logoff does
// not occur.
enum class ConsoleEvent : uint32_t {
    CtrlC = 0,
    CtrlBreak = 1,
    Close = 2,
    Logoff = 5,
    Shutdown = 6,
};

// Runs on a thread of its own, as the system creates for console events. True:
// the event is handled; false: the system's default action follows (the
// process ends).
using ConsoleControlHandler = bool (*)(ConsoleEvent event);

// Installs the handler (SetConsoleCtrlHandler); null removes it. False when
// the system refuses.
ZPLAT_API bool setConsoleControlHandler(ConsoleControlHandler handler);

// Whether a key waits on the console (_kbhit). On POSIX: whether standard input
// holds a byte (a terminal delivers its keys line by line); false at its end.
ZPLAT_API bool consoleKeyAvailable();
// Takes the waiting key (_getch); -1 when there is none.
ZPLAT_API int readConsoleKey();

} // namespace zplat
