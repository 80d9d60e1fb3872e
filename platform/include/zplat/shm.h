// Named shared memory sections, seen by every process of the machine that opens
// the same name (CreateFileMapping on Windows, shm_open on POSIX).
#pragma once
#include <cstddef>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

class ZPLAT_API SharedSection {
public:
    SharedSection() = default;
    ~SharedSection();
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    // Creates the section zero-filled, or opens it when it exists (then
    // alreadyExisted is true and its contents are what the other processes left).
    bool create(std::string_view name, size_t size, bool* alreadyExisted = nullptr);
    void* data() const { return data_; }
    size_t size() const { return size_; }
    bool isOpen() const { return data_ != nullptr; }
    void close();

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    intptr_t handle_ = -1;
};

}  // namespace zplat
