#include <windows.h>

#include <atomic>
#include <string>

#include "common/internal.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace zplat {

namespace {

HANDLE asHandle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// Reads and writes go in pieces that a DWORD can count.
constexpr size_t kMaxPiece = 1u << 30;

int64_t unixTime(const FILETIME& ft) {
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // 100 ns units since 1601-01-01.
    return static_cast<int64_t>(t.QuadPart / 10000000ull) - 11644473600ll;
}

} // namespace

namespace detail {

bool rawRead(intptr_t handle, void* buffer, size_t length, size_t& got) {
    got = 0;
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(length < kMaxPiece ? length : kMaxPiece);
    if (!ReadFile(asHandle(handle), buffer, want, &n, nullptr)) {
        DWORD err = GetLastError();
        if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE)
            return true;
        return false;
    }
    got = n;
    return true;
}

bool rawSeekCurrent(intptr_t handle, int64_t delta) {
    LARGE_INTEGER d;
    d.QuadPart = delta;
    return SetFilePointerEx(asHandle(handle), d, nullptr, FILE_CURRENT) != 0;
}

uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

} // namespace detail

bool File::open(std::string_view path, OpenMode mode, bool textMode) {
    close();
    DWORD access = 0, disposition = 0;
    switch (mode) {
    case OpenMode::Read:
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        break;
    case OpenMode::Write:
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    case OpenMode::ReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    case OpenMode::Update:
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = OPEN_EXISTING;
        break;
    case OpenMode::Append:
        // Without FILE_WRITE_DATA every write goes to the end of the file.
        access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
        disposition = OPEN_ALWAYS;
        break;
    }
    std::string p(path);
    // Sharing as on POSIX: others may read, write, rename and delete meanwhile.
    HANDLE h =
        CreateFileA(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_ = reinterpret_cast<intptr_t>(h);
    text_ = textMode;
    pendingCr_ = 0;
    return true;
}

size_t File::write(const void* buffer, size_t length) {
    if (handle_ < 0) {
        setLastError(kErrorInvalidHandle);
        return 0;
    }
    size_t total = 0;
    auto* in = static_cast<const char*>(buffer);
    while (total < length) {
        size_t piece = length - total;
        if (piece > kMaxPiece)
            piece = kMaxPiece;
        DWORD n = 0;
        if (!WriteFile(asHandle(handle_), in + total, static_cast<DWORD>(piece), &n, nullptr))
            break;
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

bool File::seek(int64_t offset) {
    if (handle_ < 0)
        return false;
    pendingCr_ = 0;
    LARGE_INTEGER d;
    d.QuadPart = offset;
    return SetFilePointerEx(asHandle(handle_), d, nullptr, FILE_BEGIN) != 0;
}

int64_t File::tell() const {
    if (handle_ < 0)
        return -1;
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(asHandle(handle_), zero, &pos, FILE_CURRENT))
        return -1;
    return pos.QuadPart;
}

int64_t File::size() const {
    LARGE_INTEGER sz;
    if (handle_ < 0 || !GetFileSizeEx(asHandle(handle_), &sz))
        return -1;
    return sz.QuadPart;
}

bool File::flush() {
    if (handle_ < 0)
        return false;
    return true; // unbuffered
}

bool File::sync() {
    if (handle_ < 0) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    return FlushFileBuffers(asHandle(handle_)) != 0;
}

bool File::close() {
    if (handle_ < 0)
        return true;
    BOOL ok = CloseHandle(asHandle(handle_));
    handle_ = -1;
    return ok != 0;
}

bool fileStatus(std::string_view path, FileStatus* status) {
    std::string p(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(p.c_str(), GetFileExInfoStandard, &data))
        return false;
    if (status) {
        status->size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        status->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        status->modifiedUnixTime = unixTime(data.ftLastWriteTime);
    }
    return true;
}

bool removeFile(std::string_view path) {
    std::string p(path);
    return DeleteFileA(p.c_str()) != 0;
}

bool renameFile(std::string_view from, std::string_view to) {
    std::string a(from), b(to);
    return MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool makeDirectory(std::string_view path) {
    std::string p(path);
    if (CreateDirectoryA(p.c_str(), nullptr))
        return true;
    DWORD err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS && isDirectory(p))
        return true;
    SetLastError(err);
    return false;
}

std::string currentDirectory() {
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    if (n == 0)
        return {};
    std::string out(n, '\0');
    n = GetCurrentDirectoryA(n, out.data());
    out.resize(n);
    return out;
}

bool setCurrentDirectory(std::string_view path) {
    std::string p(path);
    return SetCurrentDirectoryA(p.c_str()) != 0;
}

std::string makeTempDirectory(std::string_view prefix) {
    char base[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n > MAX_PATH)
        return {};
    static std::atomic<uint32_t> counter{0};
    static const char digits[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Not the random source: tests may replace that with a constant one.
        uint32_t v =
            (GetTickCount() ^ (GetCurrentProcessId() << 16)) + counter.fetch_add(1) * 2654435761u;
        unsigned char r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = static_cast<unsigned char>(v >> (8 * i));
        std::string dir = std::string(base) + std::string(prefix);
        for (unsigned char c : r) {
            dir += digits[c >> 4];
            dir += digits[c & 0xf];
        }
        if (CreateDirectoryA(dir.c_str(), nullptr))
            return dir;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

bool removeTree(std::string_view path) {
    std::string p(path);
    DWORD attrs = GetFileAttributesA(p.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
    }
    if (attrs & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(p.c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY))
        return DeleteFileA(p.c_str()) != 0;
    bool ok = true;
    // A junction or symbolic link to a folder is removed, never followed.
    if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAA fd;
        HANDLE find = FindFirstFileA((p + "\\*").c_str(), &fd);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::string name = fd.cFileName;
                if (name == "." || name == "..")
                    continue;
                ok = removeTree(p + "\\" + name) && ok;
            } while (FindNextFileA(find, &fd));
            FindClose(find);
        }
    }
    return RemoveDirectoryA(p.c_str()) != 0 && ok;
}

} // namespace zplat
