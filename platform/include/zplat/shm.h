// Named shared memory sections, seen by every process of the machine that opens
// the same name (CreateFileMapping on Windows, shm_open on POSIX).
#pragma once
#include <cstddef>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

// A section lives while some process has it open: when the last one closes it
// (or ends), the next create makes it anew, zero-filled. On POSIX the names
// share the namespace of the named mutexes (sync.h), so ZELMAR_LOCK_DIR
// separates sections as well.
class ZPLAT_API SharedSection {
  public:
    SharedSection() = default;
    ~SharedSection();
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    // Creates the section zero-filled, or opens it when it exists (then
    // alreadyExisted is true and its contents are what the other processes left).
    // An opened section must be at least size bytes; an empty name gives a
    // section of this process only. False with the last error set.
    bool create(std::string_view name, size_t size, bool* alreadyExisted = nullptr);
    void* data() const { return data_; }
    size_t size() const { return size_; }
    bool isOpen() const { return data_ != nullptr; }
    void close();

  private:
    struct Impl;
    void* data_ = nullptr;
    size_t size_ = 0;
    Impl* impl_ = nullptr;
};

} // namespace zplat
