// The utility's entry: banner, usage, the console handler, the interpreter
// and the summary of a run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "qutil/ProgramState.h"

namespace qutil {

// Prints the usage text at level 0.
void printUsage(ProgramState& state);

// The channel the run uses: the leftmost argument that reads completely as
// "-channel=%d", else 0.
int32_t channelNumber(const std::vector<std::string>& args);

// Runs the program on its arguments (args[0] is the program name) with the
// given console; the exit code.
int runQutil(const std::vector<std::string>& args, ConsoleIo console);

} // namespace qutil
