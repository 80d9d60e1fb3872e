// A fresh temporary folder for source files, removed with everything in it
// afterwards.
#pragma once
#include <string>

#include "zplat/files.h"
#include "zplat/paths.h"

class ScratchFolder {
  public:
    explicit ScratchFolder(const char* prefix) : path_(zplat::makeTempDirectory(prefix)) {}
    ~ScratchFolder() { zplat::removeTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes the file and returns its full path.
    std::string write(const std::string& name, const std::string& text) const {
        std::string full = zplat::joinPath(path_, name);
        zplat::writeFile(full, text);
        return full;
    }

  private:
    std::string path_;
};
