// The command interpreter: opens one channel of the channel library and runs
// the arguments as commands from left to right against it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ostrel32.h"
#include "qutil/ProgramState.h"

namespace qutil {

// Exit code = stop number * 256 + (failure count mod 256); the stop numbers
// tell where a run ended early.
enum StopNumber : int {
    kStopOpenChannel = 392,
    kStopDrvmodeLine = 437,
    kStopDrvmodeResnet = 441,
    kStopLoadLocal = 483,
    kStopLoad = 493,
    kStopCopyTo = 515,
    kStopCopyFrom = 527,
    kStopDelete = 537,
    kStopSendKey = 566,
    kStopListen = 584,
    kStopEvOpen = 647,
    kStopEvSetInt = 672,
    kStopEvSetFloat = 691,
    kStopEvSetArray = 711,
    kStopEvGetArray = 724,
    kStopIoSet = 749,
    kStopSetMode = 785,
    kStopSleep = 813,
    kStopLogfileMissing = 823,
    kStopLogfileOpen = 830,
};

// The byte buffer of the array commands.
constexpr size_t kArrayBytes = 1024;

class CommandInterpreter {
  public:
    // args as the program got them: args[0] is the program name.
    CommandInterpreter(ProgramState& state, std::vector<std::string> args, int32_t channel);

    // Runs every command; the exit code.
    int run();

  private:
    using Stop = std::optional<int>; // a stop number, when the run ends here

    Stop execute(const std::string& arg);
    void listen(int32_t seconds);

    // Value readers: the next argument, echoed at level 1.
    Stop readString(int stopNumber, std::string* value);
    Stop readInt(int stopNumber, int32_t* value);
    Stop readFloat(int stopNumber, float* value);
    Stop readArray(int stopNumber, std::vector<uint8_t>* bytes);

    // Reports a failed call and counts it: check for a status that may be
    // canOK, report for one that is a failure whatever its value.
    void check(canStatus status, const char* name);
    void report(canStatus status, const char* name);
    int stopWith(int number) const { return number * 256 + failures_ % 256; }

    ProgramState& out_;
    std::vector<std::string> args_;
    int32_t channel_;
    size_t position_ = 0;
    canHandle handle_ = -1;
    int32_t slot_ = 0;
    int32_t ioPort_ = 0;
    // No handle before the first -evopen: the calls then get one the library
    // refuses.
    int64_t envvar_ = -1;
    uint32_t timeOrigin_ = 0;
    int failures_ = 0;
};

} // namespace qutil
