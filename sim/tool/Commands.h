// The commands of the control tool zsim.
#pragma once
#include <string>
#include <vector>

namespace zsimtool {

// Runs one command line (without the program name); what it prints goes to
// out and err. Returns the exit code: 0 success, 1 a failed command, 2 bad usage.
int run(const std::vector<std::string>& args, std::string& out, std::string& err);

extern const char* const kUsage;

} // namespace zsimtool
