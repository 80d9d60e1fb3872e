// The thin layer between the logger libraries and the operating system (all of
// it through zplat): the trace routine, path splitting and joining, device and
// mutex handles, stream helpers and dynamic loading.
#pragma once
#include <cstdint>
#include <string>

#include "zplat/cformat.h"
#include "zplat/files.h"

namespace tlx {

// A kernel object: a logger device or a named mutex. Null means that creation
// failed, kInvalidHandle that there is none (INVALID_HANDLE_VALUE).
struct OsObject {
    virtual ~OsObject() = default;
};
using OsHandle = OsObject*;
inline OsHandle const kInvalidHandle = reinterpret_cast<OsHandle>(static_cast<intptr_t>(-1));
inline bool os_valid_handle(OsHandle h) {
    return h != nullptr && h != kInvalidHandle;
}

// Formats one trace line (at most 1023 characters) and passes it to the debug
// output; a line that does not fit is replaced by an overflow notice, never cut.
int dbg_printf(const char* format, ...) ZPLAT_PRINTF_FORMAT(1, 2);

struct SplitPath {
    std::string drive;  // at most 2 characters
    std::string folder; // with its trailing separator
    std::string name;
    std::string ext; // with its dot
};
// False when a part does not fit its field (255 characters).
bool os_split_path(const char* path, SplitPath& out);
// Joins the non-empty parts; empty when the result would not fit 260 characters.
std::string os_make_path(const std::string& drive, const std::string& folder,
                         const std::string& name, const std::string& ext);
const char* os_separator();

// "\\.\zcany<card>a.1", opened exclusively for reading and writing; up to 9
// attempts in a row. kInvalidHandle when none succeeded.
std::string os_device_path(int32_t card);
OsHandle os_open_device(int32_t card);
// One synchronous request with the same buffer as input and output.
bool os_device_io_control(OsHandle device, uint32_t code, void* buffer, uint32_t size);

// A named mutex owned by the caller; kInvalidHandle when it already existed
// (then nothing is kept open), null when it could not be created.
OsHandle os_create_mutex(const char* name);
void os_close_handle(OsHandle handle);
void os_sleep(uint32_t ms);

// Streams.
bool os_file_size(const zplat::File* file, uint64_t* size);
int64_t os_ftell(const zplat::File& file);
int os_fseek(zplat::File& file, int64_t offset); // from the start; 0 on success
bool os_flush(zplat::File& file);
bool os_remove(const char* name);

// Dynamic loading by plain library name (the platform adds its file suffix).
void* os_load_library(const char* name);
bool os_free_library(void* module);
void* os_get_proc_address(void* module, const char* name);

} // namespace tlx
