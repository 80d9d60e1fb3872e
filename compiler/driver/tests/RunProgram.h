// Runs a program as a child process and collects its exit code and output.
#pragma once
#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args in the folder cwd; standard output and standard error
// are collected through files in scratch (an existing folder).
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& scratch);
