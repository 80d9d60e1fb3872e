// What the error report window shows for a failed channel-library call: the
// error lines, the function with its parameters and the library's text for
// the status, and the help file whose topics it looks up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zide {

class IChannelLibrary;

struct TErrorReport {
    std::vector<std::string> ErrorMsg;
    std::string FuncName;
    std::vector<std::string> Params;
    std::string RetValue;
    std::string HelpLocation;
};

// The library's text for a status, read from a 1024-byte buffer up to its
// first zero byte.
std::string GetOstrelErrorText(IChannelLibrary& library, int32_t status);

extern const char* const kErrorReportCaption;     // "Zelmar VYR: Error"
extern const char* const kErrorReportHelpMissing; // shown when the help file is missing

} // namespace zide
