#include "posix/machine_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"

namespace zplat::detail {

namespace {

void setErrno() {
    setLastError(errorFromErrno(errno));
}

// A default folder in a place others can write to (/tmp) must be ours alone, or
// another user could plant or read the lock files.
bool makePrivateDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        setErrno();
        return false;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        setErrno();
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
        setLastError(kErrorAccessDenied);
        return false;
    }
    return true;
}

bool isNameByte(char c, bool first) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    if (c == '-' || c == '_')
        return true;
    return c == '.' && !first;
}

} // namespace

std::string lockDirectory() {
    std::string dir;
    if (auto configured = getEnv("ZELMAR_LOCK_DIR"); configured && !configured->empty()) {
        dir = *configured;
        if (!makeDirectories(dir))
            return {};
    } else if (auto runtime = getEnv("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        dir = *runtime + "/zelmar-locks";
        if (!makePrivateDirectory(dir))
            return {};
    } else {
        dir = "/tmp/zelmar-locks-" + std::to_string(geteuid());
        if (!makePrivateDirectory(dir))
            return {};
    }
    char resolved[PATH_MAX];
    if (!realpath(dir.c_str(), resolved)) {
        setErrno();
        return {};
    }
    return resolved;
}

std::string objectFileName(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (isNameByte(c, i == 0)) {
            out += c;
        } else {
            auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    // Room for the longest suffix the objects add (".section-open").
    if (out.size() > 200) {
        setLastError(kErrorFilenameExcedRange);
        return {};
    }
    return out;
}

int openLockFile(const std::string& directory, const std::string& fileName) {
    std::string path = directory + "/" + fileName;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        setErrno();
    return fd;
}

bool flockRetry(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

CreationGuard::CreationGuard(const std::string& directory) {
    fd_ = openLockFile(directory, ".guard");
    if (fd_ >= 0 && !flockRetry(fd_, LOCK_EX)) {
        setErrno();
        ::close(fd_);
        fd_ = -1;
    }
}

CreationGuard::~CreationGuard() {
    if (fd_ >= 0)
        ::close(fd_); // drops the lock
}

bool joinPresence(int presenceFd, bool* existed) {
    // Under the guard nobody else converts locks, so an exclusive lock that
    // cannot be had means a shared one is held by another open object.
    if (flockRetry(presenceFd, LOCK_EX | LOCK_NB)) {
        *existed = false;
    } else if (errno == EWOULDBLOCK) {
        *existed = true;
    } else {
        setErrno();
        return false;
    }
    if (!flockRetry(presenceFd, LOCK_SH)) {
        setErrno();
        return false;
    }
    return true;
}

bool isLastPresence(int presenceFd) {
    // A conversion that fails drops the old lock (Linux removes it before it
    // looks for conflicts), so the shared lock is taken again either way.
    bool last = flockRetry(presenceFd, LOCK_EX | LOCK_NB);
    flockRetry(presenceFd, LOCK_SH);
    return last;
}

uint64_t fnv1a64(std::string_view text) {
    uint64_t h = 14695981039346656037ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace zplat::detail
