// Generates large q scripts for the compiler benchmark, each with a C twin:
// the same globals, functions and statements, the hooks written as plain C
// functions, so that a C compiler can be timed on the same program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct GeneratedProgram {
    std::string script; // the q source
    std::string c;      // the C twin
    size_t scriptLines = 0;
    size_t cLines = 0;
    int functions = 0;
    int hooks = 0;
};

// A program of about targetLines lines of q. The same target and seed always
// give the same program, byte for byte.
GeneratedProgram generateProgram(size_t targetLines, uint32_t seed = 20240611u);
