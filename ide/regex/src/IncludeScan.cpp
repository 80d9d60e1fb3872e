#include "zide/IncludeScan.h"

#include <vector>

#include "zide/Global.h"
#include "zide/Regex.h"
#include "zide/ZmProject.h"
#include "zplat/files.h"

namespace zide {

namespace {

// Every path resolves against the one folder of the source and enters the
// list once, so the recursion ends with the distinct include texts.
void scan(const std::string& file, TZmProject& project, const ScanMessage& message) {
    static const TRegex directive(R"re(^\s*#include\s*"(.*)")re");
    std::string text;
    if (!zplat::readFile(file, text, true))
        return;
    const std::string source = project.GetCompilerOptionSourceFile();
    const std::string folder = ExtractFilePath(source);
    std::vector<std::string> own;
    for (const std::string& line : SplitLines(text)) {
        std::vector<std::string> groups;
        if (!directive.Match(line, &groups) || groups.size() < 2)
            continue;
        std::string path = ExpandFileName(JoinPath(folder, groups[1]));
        if (path != source && project.ProjIncQFileList.IndexOf(path) < 0) {
            project.ProjIncQFileList.Add(path);
            scan(path, project, message);
            own.push_back(path);
            continue;
        }
        bool duplicate = false;
        for (const std::string& p : own) {
            if (p == path)
                duplicate = true;
        }
        if (message)
            message(duplicate ? "Duplicate #include statements found."
                              : "Recursive #include statements found.");
    }
}

} // namespace

void ScanIncludes(const std::string& file, TZmProject& project, const ScanMessage& message) {
    scan(file, project, message);
}

void RescanProjectIncludes(TZmProject& project, const ScanMessage& message) {
    project.ProjIncQFileList.Clear();
    std::string source = project.GetCompilerOptionSourceFile();
    if (!source.empty() && ExtractFileExt(source) == ".q")
        ScanIncludes(source, project, message);
}

} // namespace zide
