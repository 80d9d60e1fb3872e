// The command line with which the environment runs the compiler for a
// project, and the version gate of its output-folder option.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zide {

class TZmProject;

// The first compiler version that takes the output-folder option.
constexpr int kOutputOptionMajor = 8;
constexpr int kOutputOptionMinor = 29;
constexpr int kOutputOptionBuild = 884;

// True when parts holds exactly three numbers at or above major.minor.build.
// A part that is no number (looked at only when there are three) makes the
// result false with the conversion message in *error.
bool IsVersionAtLeast(const std::vector<std::string>& parts, int major, int minor, int build,
                      std::string* error = nullptr);
// The version text without " (BETA)", split at ".".
std::vector<std::string> SplitVersionText(std::string_view fileVersion);
// Whether a compiler with this file version takes the output option.
bool CompilerTakesOutputOption(std::string_view fileVersion, std::string* error = nullptr);

// One argument in double quotes, escaped as the C runtime reads a command
// line back (inner quotes and the backslashes before them), so that no text
// from a project can split into further arguments.
std::string QuoteArgument(std::string_view text);

// The whole command line: the quoted compiler path, the output folder with
// outputOption, "-v ", "-addsrc ", "-pkey=2 " and "-skey=", the comment when it
// has more than two characters, every database and the quoted source path.
std::string BuildCompilerCommandLine(const TZmProject& project, std::string_view compilerPath,
                                     bool outputOption);

} // namespace zide
