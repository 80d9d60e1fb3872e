#include "zide/MessageLocation.h"

#include "zide/Global.h"
#include "zide/Regex.h"

namespace zide {

bool ParseMessageLocation(std::string_view line, MessageLocation& location) {
    static const TRegex expression(R"(\((.+),\s*line\s*([0-9]+)\s*\):)");
    std::vector<std::string> groups;
    if (!expression.Match(line, &groups) || groups.size() < 3)
        return false;
    int32_t number = 0;
    if (!TryStrToInt(groups[2], number))
        return false;
    location.file = groups[1];
    location.line = number;
    return true;
}

std::string MessageFilePath(const MessageLocation& location, std::string_view projectSource) {
    return ExpandFileName(JoinPath(ExtractFilePath(projectSource), location.file));
}

} // namespace zide
