// The process-wide state of the utility: the output levels, the log file, the
// listening and stop flags, and the console around them. It is process-wide
// because the console control handler, which the system calls on a thread of
// its own with no context, reaches it too.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "zplat/console.h"
#include "zplat/files.h"

#if defined(__GNUC__)
#define QUTIL_PRINTF_FORMAT(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#else
#define QUTIL_PRINTF_FORMAT(fmt, first)
#endif

namespace qutil {

// Output levels: a message is shown when silent is 0 and its level is at most
// the verbose count.
enum Level : int { kNormal = 0, kVerbose = 1, kVeryVerbose = 2 };

// The console as the utility uses it. The program writes to standard output
// and reads the keys of the console; tests put their own functions here.
struct ConsoleIo {
    std::function<void(std::string_view text)> write;
    std::function<bool()> keyAvailable;
    std::function<int()> readKey;
};

// Standard output (flushed after every text, so that a reader of a pipe sees
// each line as it is made) and zplat's console keys.
ConsoleIo standardConsole();

class ProgramState {
  public:
    static ProgramState& instance();

    // A fresh run: the counts of "-s" and "-v", no log, no listen, no stop.
    void reset(int silent, int verbose);
    void setConsole(ConsoleIo io);

    int silent() const { return silent_; }
    int verbose() const { return verbose_; }
    bool shows(int level) const { return silent_ == 0 && level <= verbose_; }

    // The one output operation: formats into at most 2047 characters and, when
    // the level is shown, writes the text to the log file (when one is open)
    // and to standard output.
    void print(int level, const char* format, ...) QUTIL_PRINTF_FORMAT(3, 4);
    // Straight to standard output, whatever the levels, never to the log.
    void printDirect(const char* format, ...) QUTIL_PRINTF_FORMAT(2, 3);

    // Opens path for appending (created when absent), replacing an open log.
    bool openLog(const std::string& path);
    void closeLog();
    bool logOpen() const;

    bool keyAvailable();
    int readKey();

    std::atomic<bool> listening{false};
    std::atomic<bool> stop{false};

    // What the console control handler does with an event: while a listen
    // runs it reports the event, ends the listen on Ctrl+C, closes the log and
    // takes the event; otherwise the system's default action follows.
    bool onConsoleEvent(zplat::ConsoleEvent event);

  private:
    ProgramState();
    void emit(int level, const char* text);

    int silent_ = 0;
    int verbose_ = 0;
    // The handler runs beside the main thread and closes the log: one lock
    // around the log and every write keeps a line from going to a closed file.
    mutable std::mutex mutex_;
    zplat::File log_;
    ConsoleIo io_;
};

// The handler installed with zplat::setConsoleControlHandler.
bool consoleControlHandler(zplat::ConsoleEvent event);

} // namespace qutil
