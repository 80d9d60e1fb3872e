// The colouring of the build output: compiler messages by their first word.
#pragma once
#include <string_view>

namespace zide {

enum class TBuildLineKind {
    Error,   // red, bold
    Warning, // blue, bold
    Normal,  // green
};

// By the start of the line, ignoring case: "Error", then "Warning".
TBuildLineKind ClassifyBuildLine(std::string_view line);

} // namespace zide
