// A project: one script source, the options of its compilation, its CAN
// databases, the device slot it runs in and its environment variables; kept
// in a ".qprj" INI file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "zide/StringList.h"
#include "zide/ZmEnvvar.h"

namespace zide {

// One database entry "path=logical name" taken apart.
struct DbEntry {
    std::string path;
    std::string logicName;
};
DbEntry SplitDbEntry(std::string_view entry);

class TZmProject {
  public:
    // A new project; with a file name it is loaded from that file (a missing or
    // unreadable file gives the defaults, with the folder taken from the name).
    explicit TZmProject(const std::string& FileName = std::string());

    int32_t ProjFileVersion = 1;
    std::string ProjFilename;
    std::string ProjPath;       // with a trailing separator
    std::string ProjOutputPath; // without a trailing separator
    std::string ProjCmpOptSrcRelFile;
    bool ProjCmpOptVerbose = false;
    bool ProjCmpOptIncSrc = false;
    bool ProjCmpOptEncrypt = false;
    std::string ProjCmpOptEncKey; // kept in memory only
    std::string ProjComment = "Uncommented";
    int32_t ProjHwSlot = 0;
    TSortedStringList ProjDbcFileList; // full path "=" logical name
    TSortedStringList ProjIncQFileList;
    TZmEnvvar ProjEnvVar;

    // Writes the project; a given name becomes its file name. False when the
    // file could not be written; the project then keeps its former name,
    // folder and paths.
    bool Save(const std::string& Filename = std::string());

    // The full path of the source, "" when there is none.
    std::string GetCompilerOptionSourceFile() const;
    // Stores the source relative to the project folder where it can be.
    void SetCompilerOptionSourceFile(const std::string& SourceFileName);
    bool HasSourceFile() const { return !ProjCmpOptSrcRelFile.empty(); }

    // ProjPath + the source's name with the extension ".qxe".
    std::string QxeFilename() const;
    // Where the compiler puts the container: a ".qxe" source is the container
    // itself; with the output option the output folder, else the source's
    // folder, holds it.
    std::string ContainerPath(bool outputOption) const;
    // The output folder as the compiler gets it: full path, no trailing separator.
    std::string FullOutputPath() const;

    // Replaces the entry whose path equals FileName (case-insensitive) or adds one.
    void SetDbFileList(const std::string& FileName, const std::string& LogicName);
    // Removes the entry of that path; false when there is none.
    bool RemoveDbFile(const std::string& FileName);
    int FindDbFile(const std::string& FileName) const;

  private:
    void Load(const std::string& FileName);
};

} // namespace zide
