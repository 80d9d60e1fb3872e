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

std::string SystemErrorText(intptr_t code) {
    switch (code) {
    case 0:
        return "The operating system is out of memory or resources";
    case 2:
        return "The system cannot find the file specified";
    case 3:
        return "The system cannot find the path specified";
    case 5:
        return "Access is denied";
    case 8:
        return "Not enough memory resources are available to process this command";
    case 11:
        return "An attempt was made to load a program with an incorrect format";
    case 26:
        return "A sharing violation occurred";
    case 27:
    case 31:
        return "No application is associated with the specified file for this operation";
    case 32:
        return "The process cannot access the file because it is being used by another process";
    default:
        return "System error " + std::to_string(code);
    }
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
