// The compiler's command line, shared by the qsc program and the zmasco
// library: option parsing, output names, usage text and the run of one
// compilation from the argument vector to the container.
#pragma once
#include <string>

#include "ScOptions.h"

// Compilations that fail with their own message, as exit codes.
enum ScExitCode : int {
    kExitSuccess = 0,
    kExitUsage = 1,  // no input file, public-key number outside 0 to 6
    kExitFailed = 2, // bad argument or key, failed compilation or output
    kExitNoMemory = 3,
};

// Runs one whole compilation on an argument vector whose first element (the
// program name) is skipped, starting from default options. Returns the exit code.
int ScRunCommandLine(int argc, const char* const* argv);

// Parses the arguments after argv[0] into options and closes the constants
// text. Returns -1 when the compilation is to go on, else the exit code after
// the messages that explain it.
int ScParseCommandLine(int argc, const char* const* argv, ScOptions& options);

struct ScOutputNames {
    std::string container; // <base>.qxe
    std::string temporary; // <base>.qxe_temp, the code image
};

// The input's drive, folder and base name, the drive and folder replaced by
// those of outputDir when one is given.
ScOutputNames ScDeriveOutputNames(const std::string& inputFile, const std::string& outputDir);

// The usage text, printed as one message.
std::string ScUsageText();
// When this compiler was built, as "Thu Mar 30 20:50:34 2023".
std::string ScBuildTimestamp();
