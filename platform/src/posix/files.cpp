#include "zplat/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/internal.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace zplat {

namespace {

void setErrno() { setLastError(errorFromErrno(errno)); }

std::string native(std::string_view path) { return toNativeSeparators(path); }

}  // namespace

namespace detail {

bool rawRead(intptr_t handle, void* buffer, size_t length, size_t& got) {
    got = 0;
    for (;;) {
        ssize_t n = ::read(static_cast<int>(handle), buffer, length);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return true;
        }
        if (errno != EINTR) {
            setErrno();
            return false;
        }
    }
}

bool rawSeekCurrent(intptr_t handle, int64_t delta) {
    if (lseek(static_cast<int>(handle), static_cast<off_t>(delta), SEEK_CUR) < 0) {
        setErrno();
        return false;
    }
    return true;
}

uint32_t currentProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace detail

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

bool File::sync() {
    if (handle_ < 0) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    if (fsync(static_cast<int>(handle_)) != 0) {
        setErrno();
        return false;
    }
    return true;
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
