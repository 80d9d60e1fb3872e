#include "zplat/dynlib.h"

#include <windows.h>

#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace zplat {

namespace {

std::string moduleFileName(HMODULE module) {
    std::string name(MAX_PATH, '\0');
    for (;;) {
        DWORD n = GetModuleFileNameA(module, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return {};
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

bool hasExtension(std::string_view name) {
    return !splitPath(name).ext.empty();
}

} // namespace

std::string libraryFileName(std::string_view name) {
    return std::string(name) + ".dll";
}

std::string programDirectory() {
    std::string file = moduleFileName(nullptr);
    return file.empty() ? "." : dirName(file);
}

std::string moduleDirectory(const void* addressInModule) {
    HMODULE module = nullptr;
    if (addressInModule && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                              static_cast<LPCSTR>(addressInModule), &module)) {
        std::string file = moduleFileName(module);
        if (!file.empty())
            return dirName(file);
    }
    return programDirectory();
}

void* loadLibrary(std::string_view name) {
    std::string n(name);
    // No "cannot find the disk" boxes while probing; the caller gets an error.
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    HMODULE h = nullptr;
    if (n.find_first_of("\\/") != std::string::npos) {
        for (char& c : n) {
            if (c == '/')
                c = '\\'; // LoadLibrary wants backslashes in paths
        }
        h = LoadLibraryA(n.c_str());
    } else {
        std::string file = hasExtension(n) ? n : libraryFileName(n);
        std::string beside = joinPath(programDirectory(), file);
        if (fileExists(beside))
            h = LoadLibraryA(beside.c_str());
        if (!h)
            h = LoadLibraryA(file.c_str());
    }
    DWORD err = GetLastError();
    SetThreadErrorMode(oldMode, nullptr);
    if (!h)
        SetLastError(err);
    return reinterpret_cast<void*>(h);
}

void* findSymbol(void* library, std::string_view symbol) {
    if (!library) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::string s(symbol);
    FARPROC p = GetProcAddress(static_cast<HMODULE>(library), s.c_str());
    return reinterpret_cast<void*>(p);
}

bool freeLibrary(void* library) {
    return library && FreeLibrary(static_cast<HMODULE>(library)) != 0;
}

} // namespace zplat
