#include "zide/BuildOutput.h"

#include "zide/Global.h"

namespace zide {

TBuildLineKind ClassifyBuildLine(std::string_view line) {
    if (StartsText("Error", line))
        return TBuildLineKind::Error;
    if (StartsText("Warning", line))
        return TBuildLineKind::Warning;
    return TBuildLineKind::Normal;
}

} // namespace zide
