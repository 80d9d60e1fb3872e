// Files and file status.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

enum class OpenMode {
    Read,       // existing file, read only
    Write,      // create or truncate, write only
    ReadWrite,  // create or truncate, read and write
    Update,     // existing file, read and write
    Append,     // create if missing, writes go to the end
};

// A file opened in binary mode; text mode (for reading sources) turns CR LF into LF.
class ZPLAT_API File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // False with the last error set when the file cannot be opened.
    bool open(std::string_view path, OpenMode mode, bool textMode = false);
    bool isOpen() const { return handle_ >= 0; }
    // Bytes read; 0 at end of file or on error (then the last error is set).
    size_t read(void* buffer, size_t length);
    // Bytes written; less than length on error.
    size_t write(const void* buffer, size_t length);
    bool write(std::string_view data) { return write(data.data(), data.size()) == data.size(); }
    bool seek(int64_t offset);  // from the start
    int64_t tell() const;
    int64_t size() const;      // -1 on error
    bool flush();
    // Forces written data out to the disk (fsync, FlushFileBuffers).
    bool sync();
    // Closes the file; false when buffered data could not be written.
    bool close();

private:
    bool fillText(void* buffer, size_t length, size_t& got);
    intptr_t handle_ = -1;
    bool text_ = false;
    int pendingCr_ = 0;  // text mode: a CR read at the end of a chunk
};

struct FileStatus {
    int64_t size = 0;
    bool isDirectory = false;
    int64_t modifiedUnixTime = 0;
};

// File-status query (stat); false with the last error set when the path does not exist.
ZPLAT_API bool fileStatus(std::string_view path, FileStatus* status = nullptr);
ZPLAT_API bool fileExists(std::string_view path);
ZPLAT_API bool isDirectory(std::string_view path);

// Reads a whole file; text mode turns CR LF into LF. False with the last error set.
ZPLAT_API bool readFile(std::string_view path, std::string& out, bool textMode = false);
// Writes a whole file directly (create or truncate).
ZPLAT_API bool writeFile(std::string_view path, std::string_view data);
// Writes a whole file under a temporary name in the same folder and renames it
// into place, so a failure never leaves a half-written file under the real name.
ZPLAT_API bool writeFileAtomic(std::string_view path, std::string_view data);

ZPLAT_API bool removeFile(std::string_view path);
// Renames, replacing an existing target.
ZPLAT_API bool renameFile(std::string_view from, std::string_view to);
ZPLAT_API bool makeDirectory(std::string_view path);  // true when it exists afterwards
ZPLAT_API bool makeDirectories(std::string_view path);

ZPLAT_API std::string currentDirectory();
ZPLAT_API bool setCurrentDirectory(std::string_view path);
// A fresh empty folder under the system's temporary folder (for tests and tools).
ZPLAT_API std::string makeTempDirectory(std::string_view prefix);
// Removes a folder with everything in it.
ZPLAT_API bool removeTree(std::string_view path);

}  // namespace zplat
