// Help files and documents that the environment only opens: the program's
// and the SDK's HTML help, the language manual and the database editor. They
// are started through the shell.
#pragma once
#include <cstdint>
#include <string>

namespace zide {

constexpr int kShowNormal = 1; // SW_SHOWNORMAL

// Opens a help file at its table of contents; false when the shell could
// not open it.
bool ShowHelpContents(const std::string& helpFile);
// Opens a help file for a keyword. The shell opens the file; the keyword
// lookup inside it is the help viewer's.
bool ShowHelpKeyword(const std::string& helpFile, const std::string& keyword);

// The system's text for a shell or system error number.
std::string SystemErrorText(intptr_t code);

// The language manual's message for a shell result (33 and above: success, "").
std::string ManualOpenError(intptr_t shellResult);

} // namespace zide
