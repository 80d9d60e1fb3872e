// The scan of a project's "#include" directives (quoted form only), which
// feeds the project tree and the saving of included files before a build.
#pragma once
#include <functional>
#include <string>

namespace zide {

class TZmProject;

using ScanMessage = std::function<void(const std::string& text)>;

// Adds every file that file includes, directly or not, to the project's
// include list, each once. Paths resolve against the folder of the project's
// source at every level. A repeated include line of one file reports
// "Duplicate #include statements found.", any other file met again
// "Recursive #include statements found."; a file that cannot be opened ends
// its own scan silently.
void ScanIncludes(const std::string& file, TZmProject& project, const ScanMessage& message);

// Empties the include list, then scans the source when it is a ".q" file.
void RescanProjectIncludes(TZmProject& project, const ScanMessage& message);

} // namespace zide
