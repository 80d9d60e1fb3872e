#include "zide/HelpFiles.h"

#include "zplat/files.h"
#include "zplat/process.h"

namespace zide {

bool ShowHelpContents(const std::string& helpFile) {
    if (helpFile.empty() || !zplat::fileExists(helpFile))
        return false;
    return zplat::shellExecute("open", helpFile, "", "", kShowNormal) > 32;
}

bool ShowHelpKeyword(const std::string& helpFile, const std::string&) {
    return ShowHelpContents(helpFile);
}

std::string ManualOpenError(intptr_t shellResult) {
    if (shellResult >= 33)
        return std::string();
    switch (shellResult) {
    case 0:
        return "The operating system is out of memory or resources ";
    case 2:
    case 3:
        return "The q Language Manual could not be found. Please verify that your Ostrel SDK is "
               "properly installed. ";
    case 27:
    case 31:
        return "System reports that you do not have an association for PDF files. Please "
               "consider installing a PDF reader.";
    default:
        return "The q Language Manual could not be opened. Please verify that your Ostrel SDK "
               "and PDF reader can be normally accessed. ";
    }
}

} // namespace zide
