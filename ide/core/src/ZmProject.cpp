#include "zide/ZmProject.h"

#include "zide/Global.h"
#include "zide/IniFile.h"
#include "zplat/files.h"

namespace zide {

DbEntry SplitDbEntry(std::string_view entry) {
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos)
        return {std::string(entry), std::string()};
    return {std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1))};
}

TZmProject::TZmProject(const std::string& FileName) : ProjFilename(FileName) {
    if (!FileName.empty())
        Load(FileName);
}

void TZmProject::Load(const std::string& FileName) {
    TIniFile ini(FileName);
    ProjFileVersion = ini.ReadInteger("Project", "Version", 1);
    ProjComment = ini.ReadString("Project", "Comment", "Uncommented");
    ProjCmpOptVerbose = ini.ReadBool("Compiler", "Verbose", false);
    ProjCmpOptEncrypt = ini.ReadBool("Compiler", "Encrypt", false);
    ProjPath = ExtractFilePath(ExpandFileName(FileName));
    ProjCmpOptIncSrc = ini.ReadBool("Compiler", "Includesource", false);
    std::string source = ini.ReadString("Project", "Sourcefile", "");
    ProjCmpOptSrcRelFile.clear();
    if (!source.empty())
        ProjCmpOptSrcRelFile =
            ExtractRelativePath(ProjPath, ExpandFileName(JoinPath(ProjPath, source)));

    ProjDbcFileList.Clear();
    for (std::string entry : SplitDelimited(ini.ReadString("Project", "Databasefiles", ""))) {
        std::string clean;
        for (char c : entry) {
            if (c != '"')
                clean += c;
        }
        if (clean.empty())
            continue;
        DbEntry db = SplitDbEntry(clean);
        std::string full = ExpandFileName(JoinPath(ProjPath, db.path));
        ProjDbcFileList.Add(full + "=" + db.logicName);
    }

    ProjHwSlot = ini.ReadInteger("Project", "Slot", 0);
    ProjEnvVar.LoadEnvvar(ini);
    ProjOutputPath = ini.ReadString("Project", "OutputPath", "");
    if (ProjOutputPath.empty())
        ProjOutputPath = ExcludeTrailingPathDelimiter(ProjPath);
}

bool TZmProject::Save(const std::string& Filename) {
    const std::string oldFilename = ProjFilename;
    const std::string oldPath = ProjPath;
    const std::string oldOutput = ProjOutputPath;
    const std::string oldSource = ProjCmpOptSrcRelFile;
    // The source keeps pointing at the same file when the project moves.
    const std::string sourceFull = GetCompilerOptionSourceFile();

    if (!Filename.empty())
        ProjFilename = Filename;
    TIniFile ini(ProjFilename);
    ini.EraseSection("Project");
    ini.EraseSection("Compiler");
    ini.WriteInteger("Project", "Version", 1);
    ini.WriteString("Project", "Comment", ProjComment);
    ini.WriteBool("Compiler", "Verbose", ProjCmpOptVerbose);
    ini.WriteBool("Compiler", "Encrypt", ProjCmpOptEncrypt);
    ini.WriteBool("Compiler", "Includesource", ProjCmpOptIncSrc);

    ProjPath = ExtractFilePath(ExpandFileName(ProjFilename));
    if (ProjOutputPath.empty())
        ProjOutputPath = ExcludeTrailingPathDelimiter(ProjPath);
    if (!sourceFull.empty())
        ProjCmpOptSrcRelFile = ExtractRelativePath(ProjPath, sourceFull);
    ini.WriteString("Project", "Sourcefile", ProjCmpOptSrcRelFile);

    std::vector<std::string> entries;
    for (const std::string& entry : ProjDbcFileList.Items()) {
        DbEntry db = SplitDbEntry(entry);
        entries.push_back(ExtractRelativePath(ProjPath, db.path) + "=" + db.logicName);
    }
    ini.WriteString("Project", "Databasefiles", JoinDelimited(entries));
    ini.WriteInteger("Project", "Slot", ProjHwSlot);
    ProjEnvVar.SaveEnvvar(ini);
    ini.WriteString("Project", "OutputPath", ProjOutputPath);

    if (ProjFilename.empty() || !ini.UpdateFile()) {
        ProjFilename = oldFilename;
        ProjPath = oldPath;
        ProjOutputPath = oldOutput;
        ProjCmpOptSrcRelFile = oldSource;
        return false;
    }
    return true;
}

std::string TZmProject::GetCompilerOptionSourceFile() const {
    if (ProjCmpOptSrcRelFile.empty())
        return std::string();
    return ExpandFileName(JoinPath(ProjPath, ProjCmpOptSrcRelFile));
}

void TZmProject::SetCompilerOptionSourceFile(const std::string& SourceFileName) {
    if (SourceFileName.empty()) {
        ProjCmpOptSrcRelFile.clear();
        return;
    }
    ProjCmpOptSrcRelFile = ExtractRelativePath(ProjPath, SourceFileName);
}

std::string TZmProject::QxeFilename() const {
    return IncludeTrailingPathDelimiter(ProjPath) +
           ChangeFileExt(ExtractFileName(ProjCmpOptSrcRelFile), ".qxe");
}

std::string TZmProject::FullOutputPath() const {
    std::string folder = ProjOutputPath;
    if (folder.empty() || folder.back() != '\\')
        folder = IncludeTrailingPathDelimiter(folder);
    return ExcludeTrailingPathDelimiter(ExpandFileName(folder));
}

std::string TZmProject::ContainerPath(bool outputOption) const {
    std::string source = GetCompilerOptionSourceFile();
    if (ExtractFileExt(source) == ".qxe")
        return source;
    std::string name = ChangeFileExt(ExtractFileName(source), ".qxe");
    if (outputOption)
        return JoinPath(FullOutputPath(), name);
    return ExtractFilePath(source) + name;
}

int TZmProject::FindDbFile(const std::string& FileName) const {
    for (int i = 0; i < ProjDbcFileList.Count(); ++i) {
        if (SameText(SplitDbEntry(ProjDbcFileList[i]).path, FileName))
            return i;
    }
    return -1;
}

void TZmProject::SetDbFileList(const std::string& FileName, const std::string& LogicName) {
    std::string entry = FileName + "=" + LogicName;
    int i = FindDbFile(FileName);
    if (i >= 0) {
        ProjDbcFileList[i] = entry;
        ProjDbcFileList.Sort();
        return;
    }
    ProjDbcFileList.Add(entry);
}

bool TZmProject::RemoveDbFile(const std::string& FileName) {
    int i = FindDbFile(FileName);
    if (i < 0)
        return false;
    ProjDbcFileList.Delete(i);
    return true;
}

} // namespace zide
