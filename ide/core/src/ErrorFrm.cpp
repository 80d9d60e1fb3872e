#include "zide/ErrorFrm.h"

#include "zide/ChannelLibrary.h"
#include "zide/Global.h"

namespace zide {

const char* const kErrorReportCaption = "Zelmar VYR: Error";
const char* const kErrorReportHelpMissing =
    "Could not open Zelmar Ostrel SDK help. Check VYR settings";

std::string GetOstrelErrorText(IChannelLibrary& library, int32_t status) {
    char buffer[1024] = {};
    library.canGetErrorText(status, buffer, sizeof buffer);
    return BufferText(buffer, sizeof buffer);
}

} // namespace zide
