#include "zplat/dynlib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace zplat {

std::string libraryFileName(std::string_view name) {
    return "lib" + std::string(name) + ".so";
}

std::string programDirectory() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return dirName(buf);
}

std::string moduleDirectory(const void* addressInModule) {
    Dl_info info;
    if (addressInModule && dladdr(addressInModule, &info) && info.dli_fname) {
        // dladdr gives the main program's path as it was started (possibly
        // relative); resolve it so the folder stays valid after a chdir.
        char resolved[PATH_MAX];
        std::string file = info.dli_fname;
        if (realpath(info.dli_fname, resolved)) file = resolved;
        if (file.find('/') != std::string::npos) return dirName(file);
    }
    return programDirectory();
}

void* loadLibrary(std::string_view name) {
    std::string n(name);
    bool hasSep = n.find('/') != std::string::npos || n.find('\\') != std::string::npos;
    void* h = nullptr;
    if (hasSep) {
        h = dlopen(toNativeSeparators(n).c_str(), RTLD_NOW | RTLD_LOCAL);
    } else {
        std::string file = n.find(".so") != std::string::npos ? n : libraryFileName(n);
        std::string beside = joinPath(programDirectory(), file);
        if (fileExists(beside)) h = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!h) setLastError(kErrorModNotFound);
    return h;
}

void* findSymbol(void* library, std::string_view symbol) {
    if (!library) {
        setLastError(kErrorInvalidHandle);
        return nullptr;
    }
    std::string s(symbol);
    void* p = dlsym(library, s.c_str());
    if (!p) setLastError(kErrorProcNotFound);
    return p;
}

bool freeLibrary(void* library) { return library && dlclose(library) == 0; }

}  // namespace zplat
