// The namespace of named objects on POSIX. A folder of lock files stands in for
// the kernel's object directory: every named object has a presence file that
// each process with the object open holds a shared flock on, so that "already
// exists" means "open in some live process", as on Windows. Files are never
// unlinked; a process that ends drops its locks with its descriptors.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zplat::detail {

// The folder of the lock files: ZELMAR_LOCK_DIR, else
// $XDG_RUNTIME_DIR/zelmar-locks, else /tmp/zelmar-locks-<uid>, created on first
// use and given as a canonical path. A default folder must belong to the user
// and be closed to others. Empty with the last error set when it cannot be used.
std::string lockDirectory();

// An object name as a file name: letters, digits, '-', '_' and '.' (except a
// leading one) stay, every other byte becomes %XX. Empty with the last error set
// when the result would be too long for a file name.
std::string objectFileName(std::string_view name);

// Opens (creating) a file of the lock folder, close-on-exec, readable and
// writable by the user only; -1 with the last error set.
int openLockFile(const std::string& directory, const std::string& fileName);

// flock that retries when interrupted; false with errno set.
bool flockRetry(int fd, int operation);

// Serialises the creation and the last close of named objects in one folder:
// an exclusive flock on the folder's ".guard" file while the object lives.
class CreationGuard {
  public:
    explicit CreationGuard(const std::string& directory);
    ~CreationGuard();
    CreationGuard(const CreationGuard&) = delete;
    CreationGuard& operator=(const CreationGuard&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// With the creation guard held: takes a shared lock on the presence file and
// tells whether another holder had it already. False with the last error set.
bool joinPresence(int presenceFd, bool* existed);
// With the creation guard held: whether this descriptor's lock is the only one
// left on the presence file (the lock stays held either way).
bool isLastPresence(int presenceFd);

// 64-bit FNV-1a, for short names derived from a folder path.
uint64_t fnv1a64(std::string_view text);

} // namespace zplat::detail
