// A fresh folder per test, removed afterwards, and a registry file of its own.
#pragma once
#include <string>

#include "zide/Global.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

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
class TempRegistry {
  public:
    TempRegistry() { zplat::setEnv("ZELMAR_REGISTRY", folder_.file("registry.reg")); }
    ~TempRegistry() { zplat::unsetEnv("ZELMAR_REGISTRY"); }

  private:
    TempFolder folder_;
};
