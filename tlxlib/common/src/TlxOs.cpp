#include "TlxOs.h"

#include <cstdarg>

#include "zplat/clock.h"
#include "zplat/dynlib.h"
#include "zplat/paths.h"
#include "zplat/trace.h"

namespace tlx {

int dbg_printf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = zplat::cvsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        zplat::debugOutput("dbg_printf: vsnprintf encoding error\n");
    } else if (n >= static_cast<int>(sizeof buffer)) {
        zplat::debugOutput("dbg_printf: char buffer overflow\n");
    } else {
        zplat::debugOutput(buffer);
    }
    return n;
}

bool os_split_path(const char* path, SplitPath& out) {
    if (!path)
        return false;
    zplat::PathParts parts = zplat::splitPath(path);
    if (parts.drive.size() > 2 || parts.dir.size() > 255 || parts.fname.size() > 255 ||
        parts.ext.size() > 255) {
        return false;
    }
    out.drive = std::move(parts.drive);
    out.folder = std::move(parts.dir);
    out.name = std::move(parts.fname);
    out.ext = std::move(parts.ext);
    return true;
}

std::string os_make_path(const std::string& drive, const std::string& folder,
                         const std::string& name, const std::string& ext) {
    std::string path = zplat::makePath(drive, folder, name, ext);
    if (path.size() >= 260)
        return std::string();
    return path;
}

const char* os_separator() {
    return "\\";
}

std::string os_device_path(int32_t card) {
    return zplat::cformat("\\\\.\\%s%da.%d", "zcany", card, 1);
}

void os_close_handle(OsHandle handle) {
    if (os_valid_handle(handle))
        delete handle;
}

void os_sleep(uint32_t ms) {
    zplat::sleepMilliseconds(ms);
}

bool os_file_size(const zplat::File* file, uint64_t* size) {
    if (!file || !size || !file->isOpen())
        return false;
    int64_t n = file->size();
    if (n < 0)
        return false;
    *size = static_cast<uint64_t>(n);
    return true;
}

int64_t os_ftell(const zplat::File& file) {
    return file.tell();
}

int os_fseek(zplat::File& file, int64_t offset) {
    return file.seek(offset) ? 0 : -1;
}

bool os_flush(zplat::File& file) {
    return file.flush();
}

bool os_remove(const char* name) {
    return name && zplat::removeFile(name);
}

void* os_load_library(const char* name) {
    return name ? zplat::loadLibrary(name) : nullptr;
}

bool os_free_library(void* module) {
    return zplat::freeLibrary(module);
}

void* os_get_proc_address(void* module, const char* name) {
    return name ? zplat::findSymbol(module, name) : nullptr;
}

} // namespace tlx
