// The source file and line that a compiler message names, as in
// "Error (C:\work\prog.q, line 12): ...".
#pragma once
#include <string>
#include <string_view>

namespace zide {

struct MessageLocation {
    std::string file; // as the message gives it
    int line = 0;     // 1-based
};

// False for a line that names no file and line.
bool ParseMessageLocation(std::string_view line, MessageLocation& location);

// The full path of the named file: the message's file joined with the folder
// of the project's source and made a full path.
std::string MessageFilePath(const MessageLocation& location, std::string_view projectSource);

} // namespace zide
