// Shared sections on POSIX: a shm_open object per name, mapped shared. The
// section's presence file (machine_objects.h) tells whether another process has
// it open; the first opener truncates it to zero and the last one unlinks it,
// so a section never outlives its last user with stale contents.
#include "zplat/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "posix/machine_objects.h"
#include "zplat/lasterror.h"

namespace zplat {

namespace {

void setErrno() {
    setLastError(errorFromErrno(errno));
}

std::string hex64(uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i) {
        s[static_cast<size_t>(i)] = digits[v & 15];
        v >>= 4;
    }
    return s;
}

} // namespace

struct SharedSection::Impl {
    std::string directory;
    std::string shmName;
    int presenceFd = -1;
};

SharedSection::~SharedSection() {
    close();
}

bool SharedSection::create(std::string_view name, size_t size, bool* alreadyExisted) {
    close();
    if (alreadyExisted)
        *alreadyExisted = false;
    if (size == 0) {
        setLastError(kErrorInvalidParameter);
        return false;
    }
    if (name.empty()) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            setErrno();
            return false;
        }
        data_ = p;
        size_ = size;
        setLastError(kErrorSuccess);
        return true;
    }

    Impl* impl = nullptr;
    std::string presenceFile;
    try {
        std::string dir = detail::lockDirectory();
        if (dir.empty())
            return false;
        std::string file = detail::objectFileName(name);
        if (file.empty())
            return false;
        impl = new Impl;
        impl->directory = dir;
        // The folder's hash keeps sections of separate lock folders apart.
        impl->shmName = "/zelmar-" + hex64(detail::fnv1a64(dir)) + "-" + file;
        presenceFile = file + ".section-open";
    } catch (...) {
        delete impl;
        setLastError(kErrorNotEnoughMemory);
        return false;
    }

    bool existed = false;
    void* mapped = MAP_FAILED;
    int presence = detail::openLockFile(impl->directory, presenceFile);
    if (presence >= 0) {
        detail::CreationGuard guard(impl->directory);
        if (guard.held() && detail::joinPresence(presence, &existed)) {
            int flags = O_RDWR | O_CLOEXEC | (existed ? 0 : O_CREAT);
            int fd = shm_open(impl->shmName.c_str(), flags, 0600);
            if (fd < 0) {
                setErrno();
            } else {
                bool sized;
                if (existed) {
                    struct stat st;
                    sized = fstat(fd, &st) == 0;
                    if (!sized)
                        setErrno();
                    else if (static_cast<uint64_t>(st.st_size) < size) {
                        setLastError(kErrorAccessDenied);
                        sized = false;
                    }
                } else {
                    // Whatever a process that ended without closing left goes.
                    sized = ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
                    if (!sized)
                        setErrno();
                }
                if (sized) {
                    mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                    if (mapped == MAP_FAILED)
                        setErrno();
                }
                ::close(fd);
                if (mapped == MAP_FAILED && !existed)
                    shm_unlink(impl->shmName.c_str());
            }
        }
        if (mapped == MAP_FAILED) {
            ::close(presence);
            presence = -1;
        }
    }
    if (mapped == MAP_FAILED) {
        delete impl;
        return false;
    }
    impl->presenceFd = presence;
    impl_ = impl;
    data_ = mapped;
    size_ = size;
    if (alreadyExisted)
        *alreadyExisted = existed;
    setLastError(existed ? kErrorAlreadyExists : kErrorSuccess);
    return true;
}

void SharedSection::close() {
    if (data_)
        munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    if (!impl_)
        return;
    {
        detail::CreationGuard guard(impl_->directory);
        if (guard.held() && detail::isLastPresence(impl_->presenceFd))
            shm_unlink(impl_->shmName.c_str());
        ::close(impl_->presenceFd);
    }
    delete impl_;
    impl_ = nullptr;
}

} // namespace zplat
