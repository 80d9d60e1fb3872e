#include "qutil/ProgramState.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zplat/cformat.h"

namespace qutil {

namespace {

// A shown message holds at most 2047 characters.
constexpr size_t kMessageBuffer = 2048;

const char* eventText(zplat::ConsoleEvent event) {
    switch (event) {
    case zplat::ConsoleEvent::CtrlC:
        return "[CTRL+C]\n";
    case zplat::ConsoleEvent::CtrlBreak:
        return "[CTRL+BREAK]\n";
    case zplat::ConsoleEvent::Close:
        return "[Program closed]\n";
    case zplat::ConsoleEvent::Logoff:
        return "[User logoff]\n";
    case zplat::ConsoleEvent::Shutdown:
        return "[User shutdown]\n";
    }
    return nullptr;
}

} // namespace

ConsoleIo standardConsole() {
    ConsoleIo io;
    io.write = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    io.keyAvailable = [] { return zplat::consoleKeyAvailable(); };
    io.readKey = [] { return zplat::readConsoleKey(); };
    return io;
}

ProgramState& ProgramState::instance() {
    // Never destroyed: the console handler may run while the process ends.
    static ProgramState* state = new ProgramState;
    return *state;
}

ProgramState::ProgramState() : io_(standardConsole()) {}

void ProgramState::reset(int silent, int verbose) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
    verbose_ = verbose;
    log_.close();
    listening = false;
    stop = false;
}

void ProgramState::setConsole(ConsoleIo io) {
    std::lock_guard<std::mutex> lock(mutex_);
    io_ = std::move(io);
}

void ProgramState::emit(int level, const char* text) {
    if (!shows(level))
        return;
    std::string_view t(text);
    std::lock_guard<std::mutex> lock(mutex_);
    if (log_.isOpen())
        log_.write(t);
    if (io_.write)
        io_.write(t);
}

void ProgramState::print(int level, const char* format, ...) {
    if (!shows(level))
        return;
    char buffer[kMessageBuffer];
    va_list args;
    va_start(args, format);
    zplat::cvsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    emit(level, buffer);
}

void ProgramState::printDirect(const char* format, ...) {
    char buffer[kMessageBuffer];
    va_list args;
    va_start(args, format);
    zplat::cvsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(mutex_);
    if (io_.write)
        io_.write(buffer);
}

bool ProgramState::openLog(const std::string& path) {
    zplat::File file;
    if (!file.open(path, zplat::OpenMode::Append))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    log_.close();
    log_ = std::move(file);
    return true;
}

void ProgramState::closeLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.close();
}

bool ProgramState::logOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.isOpen();
}

bool ProgramState::keyAvailable() {
    std::function<bool()> f;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        f = io_.keyAvailable;
    }
    return f && f();
}

int ProgramState::readKey() {
    std::function<int()> f;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        f = io_.readKey;
    }
    return f ? f() : -1;
}

bool ProgramState::onConsoleEvent(zplat::ConsoleEvent event) {
    const char* text = eventText(event);
    if (!listening || !text)
        return false;
    print(kVerbose, "%s", text);
    print(kNormal, "\n--- Listen aborted.");
    if (logOpen()) {
        print(kNormal, "\n--- Closed logfile.");
        closeLog();
    }
    // Set last, so that the listen ends after these lines and the log is
    // closed before the listen's own closing lines.
    if (event == zplat::ConsoleEvent::CtrlC)
        stop = true;
    return true;
}

bool consoleControlHandler(zplat::ConsoleEvent event) {
    try {
        return ProgramState::instance().onConsoleEvent(event);
    } catch (...) {
        return false;
    }
}

} // namespace qutil
