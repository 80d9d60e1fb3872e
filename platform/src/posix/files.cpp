#include "zplat/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace zplat {

namespace {

void setErrno() { setLastError(errorFromErrno(errno)); }

std::string native(std::string_view path) { return toNativeSeparators(path); }

}  // namespace

File::~File() { close(); }

File::File(File&& other) noexcept
    : handle_(other.handle_), text_(other.text_), pendingCr_(other.pendingCr_) {
    other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        text_ = other.text_;
        pendingCr_ = other.pendingCr_;
        other.handle_ = -1;
    }
    return *this;
}

bool File::open(std::string_view path, OpenMode mode, bool textMode) {
    close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenMode::ReadWrite: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::Update: flags |= O_RDWR; break;
    case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    std::string p = native(path);
    int fd = ::open(p.c_str(), flags, 0666);
    if (fd < 0) {
        setErrno();
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        setLastError(kErrorAccessDenied);
        return false;
    }
    handle_ = fd;
    text_ = textMode;
    pendingCr_ = 0;
    return true;
}

size_t File::read(void* buffer, size_t length) {
    if (handle_ < 0) {
        setLastError(kErrorInvalidHandle);
        return 0;
    }
    if (!text_) {
        size_t total = 0;
        auto* out = static_cast<char*>(buffer);
        while (total < length) {
            ssize_t n = ::read(static_cast<int>(handle_), out + total, length - total);
            if (n < 0) {
                if (errno == EINTR) continue;
                setErrno();
                break;
            }
            if (n == 0) break;
            total += static_cast<size_t>(n);
        }
        return total;
    }
    size_t got = 0;
    fillText(buffer, length, got);
    return got;
}

// Text mode: CR LF becomes LF; a lone CR stays.
bool File::fillText(void* buffer, size_t length, size_t& got) {
    auto* out = static_cast<char*>(buffer);
    got = 0;
    char chunk[4096];
    while (got < length) {
        size_t want = length - got;
        if (want > sizeof chunk) want = sizeof chunk;
        ssize_t n = ::read(static_cast<int>(handle_), chunk, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            setErrno();
            return false;
        }
        if (n == 0) {
            if (pendingCr_) {
                out[got++] = '\r';
                pendingCr_ = 0;
            }
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (pendingCr_) {
                pendingCr_ = 0;
                if (c != '\n') {
                    out[got++] = '\r';
                    if (got == length) {
                        // No room for c: step back so that it is read again.
                        lseek(static_cast<int>(handle_), static_cast<off_t>(i - n), SEEK_CUR);
                        return true;
                    }
                }
            }
            if (c == '\r') {
                pendingCr_ = 1;
                continue;
            }
            out[got++] = c;
            if (got == length && i + 1 < n) {
                lseek(static_cast<int>(handle_), static_cast<off_t>(i + 1 - n), SEEK_CUR);
                return true;
            }
        }
    }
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
        ssize_t n = ::write(static_cast<int>(handle_), in + total, length - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            setErrno();
            break;
        }
        total += static_cast<size_t>(n);
    }
    return total;
}

bool File::seek(int64_t offset) {
    if (handle_ < 0) return false;
    pendingCr_ = 0;
    if (lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
        setErrno();
        return false;
    }
    return true;
}

int64_t File::tell() const {
    if (handle_ < 0) return -1;
    return static_cast<int64_t>(lseek(static_cast<int>(handle_), 0, SEEK_CUR));
}

int64_t File::size() const {
    struct stat st;
    if (handle_ < 0 || fstat(static_cast<int>(handle_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool File::flush() {
    if (handle_ < 0) return false;
    return true;  // unbuffered
}

bool File::close() {
    if (handle_ < 0) return true;
    int rc = ::close(static_cast<int>(handle_));
    handle_ = -1;
    if (rc != 0) {
        setErrno();
        return false;
    }
    return true;
}

bool fileStatus(std::string_view path, FileStatus* status) {
    std::string p = native(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
        setErrno();
        return false;
    }
    if (status) {
        status->size = static_cast<int64_t>(st.st_size);
        status->isDirectory = S_ISDIR(st.st_mode);
        status->modifiedUnixTime = static_cast<int64_t>(st.st_mtime);
    }
    return true;
}

bool fileExists(std::string_view path) { return fileStatus(path, nullptr); }

bool isDirectory(std::string_view path) {
    FileStatus st;
    return fileStatus(path, &st) && st.isDirectory;
}

bool readFile(std::string_view path, std::string& out, bool textMode) {
    out.clear();
    File f;
    if (!f.open(path, OpenMode::Read, false)) return false;
    int64_t sz = f.size();
    if (sz > 0) out.reserve(static_cast<size_t>(sz));
    char buf[65536];
    setLastError(kErrorSuccess);
    for (;;) {
        size_t n = f.read(buf, sizeof buf);
        if (n == 0) break;
        out.append(buf, n);
    }
    if (getLastError() != kErrorSuccess) return false;
    if (textMode) {
        size_t w = 0;
        for (size_t r = 0; r < out.size(); ++r) {
            if (out[r] == '\r' && r + 1 < out.size() && out[r + 1] == '\n') continue;
            out[w++] = out[r];
        }
        out.resize(w);
    }
    return true;
}

bool writeFile(std::string_view path, std::string_view data) {
    File f;
    if (!f.open(path, OpenMode::Write)) return false;
    if (!f.write(data)) return false;
    return f.close();
}

bool writeFileAtomic(std::string_view path, std::string_view data) {
    std::string tmp = std::string(path) + ".tmp~";
    if (!writeFile(tmp, data)) {
        removeFile(tmp);
        return false;
    }
    if (!renameFile(tmp, path)) {
        removeFile(tmp);
        return false;
    }
    return true;
}

bool removeFile(std::string_view path) {
    std::string p = native(path);
    if (unlink(p.c_str()) != 0) {
        setErrno();
        return false;
    }
    return true;
}

bool renameFile(std::string_view from, std::string_view to) {
    std::string a = native(from), b = native(to);
    if (rename(a.c_str(), b.c_str()) != 0) {
        setErrno();
        return false;
    }
    return true;
}

bool makeDirectory(std::string_view path) {
    std::string p = native(path);
    if (mkdir(p.c_str(), 0777) == 0) return true;
    if (errno == EEXIST && isDirectory(p)) return true;
    setErrno();
    return false;
}

bool makeDirectories(std::string_view path) {
    std::string p = native(path);
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] == '/') {
            std::string part = p.substr(0, i);
            if (!isDirectory(part) && !makeDirectory(part)) return false;
        }
    }
    return makeDirectory(p);
}

std::string currentDirectory() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return {};
    return buf;
}

bool setCurrentDirectory(std::string_view path) {
    std::string p = native(path);
    if (chdir(p.c_str()) != 0) {
        setErrno();
        return false;
    }
    return true;
}

std::string makeTempDirectory(std::string_view prefix) {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) +
                        "XXXXXX";
    std::string buf = templ;
    if (!mkdtemp(buf.data())) {
        setErrno();
        return {};
    }
    return buf;
}

bool removeTree(std::string_view path) {
    std::string p = native(path);
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        DIR* d = opendir(p.c_str());
        if (!d) return false;
        bool ok = true;
        while (struct dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            ok = removeTree(p + "/" + e->d_name) && ok;
        }
        closedir(d);
        return rmdir(p.c_str()) == 0 && ok;
    }
    return unlink(p.c_str()) == 0;
}

}  // namespace zplat
