#include "zide/CompilerCommand.h"

#include "zide/Global.h"
#include "zide/ZmProject.h"
#include "zplat/process.h"

namespace zide {

bool IsVersionAtLeast(const std::vector<std::string>& parts, int major, int minor, int build,
                      std::string* error) {
    if (parts.size() != 3)
        return false;
    int32_t v[3];
    for (size_t i = 0; i < 3; ++i) {
        if (!TryStrToInt(parts[i], v[i])) {
            if (error)
                *error = InvalidIntegerMessage(parts[i]);
            return false;
        }
    }
    if (v[0] != major)
        return v[0] > major;
    if (v[1] != minor)
        return v[1] > minor;
    return v[2] >= build;
}

std::vector<std::string> SplitVersionText(std::string_view fileVersion) {
    std::string text(fileVersion);
    const std::string beta = " (BETA)";
    for (size_t p; (p = text.find(beta)) != std::string::npos;)
        text.erase(p, beta.size());
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        parts.push_back(
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

bool CompilerTakesOutputOption(std::string_view fileVersion, std::string* error) {
    return IsVersionAtLeast(SplitVersionText(fileVersion), kOutputOptionMajor, kOutputOptionMinor,
                            kOutputOptionBuild, error);
}

std::string QuoteArgument(std::string_view text) {
    return zplat::quoteArgumentAlways(text);
}

std::string BuildCompilerCommandLine(const TZmProject& project, std::string_view compilerPath,
                                     bool outputOption) {
    std::string cmd = QuoteArgument(compilerPath) + " ";
    if (outputOption)
        cmd += "-o" + QuoteArgument(project.FullOutputPath()) + " ";
    if (project.ProjCmpOptVerbose)
        cmd += "-v ";
    if (project.ProjCmpOptIncSrc)
        cmd += "-addsrc ";
    if (project.ProjCmpOptEncrypt) {
        cmd += "-pkey=2 ";
        if (!project.ProjCmpOptEncKey.empty())
            cmd += "-skey=" + project.ProjCmpOptEncKey + " ";
    }
    if (project.ProjComment.size() > 2)
        cmd += "-comment=" + QuoteArgument(project.ProjComment) + " ";
    for (const std::string& entry : project.ProjDbcFileList.Items()) {
        DbEntry db = SplitDbEntry(entry);
        if (!db.logicName.empty())
            cmd += "-dbase=" + QuoteArgument(db.logicName + "@" + db.path) + " ";
        else
            cmd += "-dbase=" + QuoteArgument(db.path) + " ";
    }
    cmd += QuoteArgument(project.GetCompilerOptionSourceFile());
    return cmd;
}

} // namespace zide
