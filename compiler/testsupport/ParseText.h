// A parser run over one input, for the tests that link the front end: the
// input is attached for the parse and detached afterwards; the parse result.
#pragma once
#include <string>

#include "Input.h"
#include "Parser.h"

inline int parseText(Parser& parser, const char* text) {
    InputString input(text);
    parser.setInput(&input);
    int result = parser.parse();
    parser.setInput(nullptr);
    return result;
}

inline int parseFileAt(Parser& parser, const std::string& path) {
    InputFile input(path.c_str());
    parser.setInput(&input);
    int result = parser.parse();
    parser.setInput(nullptr);
    return result;
}
