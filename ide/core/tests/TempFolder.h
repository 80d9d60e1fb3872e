// A fresh folder per test, removed afterwards, and a registry file of its own.
#pragma once
#include <string>

#include "zide/Global.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/registry.h"

// A test path written with "/" in the system's form: native separators, and
// on Windows on drive C:.
inline std::string NativePath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '/')
            c = zplat::nativeSeparator();
    if (zplat::nativeSeparator() == '\\' && !out.empty() && out[0] == '\\')
        out.insert(0, "C:");
    return out;
}

class TempFolder {
  public:
    TempFolder() : path_(zplat::makeTempDirectory("zide")) {}
    ~TempFolder() { zplat::removeTree(path_); }
    const std::string& path() const { return path_; }
    // path + separator + name (the name may use "/" for subfolders).
    std::string file(const std::string& name) const {
        return zide::ExpandFileName(zplat::joinPath(path_, zplat::toNativeSeparators(name)));
    }
    std::string write(const std::string& name, const std::string& text) const {
        std::string p = file(name);
        zplat::makeDirectories(zplat::dirName(p));
        zplat::writeFile(p, text);
        return p;
    }
    std::string read(const std::string& name) const {
        std::string text;
        zplat::readFile(file(name), text);
        return text;
    }

  private:
    std::string path_;
};

// Points the registry at a file in a temporary folder for the lifetime of the object.
// Where the registry is the system's (Windows), the keys the tests touch are
// deleted before and after.
class TempRegistry {
  public:
    TempRegistry() {
        zplat::setEnv("ZELMAR_REGISTRY", folder_.file("registry.reg"));
        wipe();
    }
    ~TempRegistry() {
        wipe();
        zplat::unsetEnv("ZELMAR_REGISTRY");
    }

  private:
    static void wipe() {
        for (zplat::RegRoot root : {zplat::RegRoot::CurrentUser, zplat::RegRoot::LocalMachine})
            zplat::regDeleteKey(root, "SOFTWARE\\ZELMAR AB");
        for (const char* k : {"Software\\Classes\\.q", "Software\\Classes\\.qprj",
                              "Software\\Classes\\.qxe", "Software\\Classes\\VyrIDE"})
            zplat::regDeleteKey(zplat::RegRoot::CurrentUser, k);
    }

    TempFolder folder_;
};
