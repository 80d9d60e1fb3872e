// Shared sections: page-file backed file mappings, zero-filled when created.
#include "zplat/shm.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "zplat/lasterror.h"

namespace zplat {

struct SharedSection::Impl {
    HANDLE mapping;
};

SharedSection::~SharedSection() {
    close();
}

bool SharedSection::create(std::string_view name, size_t size, bool* alreadyExisted) {
    close();
    if (alreadyExisted)
        *alreadyExisted = false;
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string n(name);
    uint64_t size64 = size;
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                  static_cast<DWORD>(size64 >> 32), static_cast<DWORD>(size64),
                                  n.empty() ? nullptr : n.c_str());
    if (!h)
        return false;
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    void* view = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (!view) {
        DWORD err = GetLastError();
        CloseHandle(h);
        SetLastError(err);
        return false;
    }
    impl_ = new Impl{h};
    data_ = view;
    size_ = size;
    if (alreadyExisted)
        *alreadyExisted = existed;
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return true;
}

void SharedSection::close() {
    if (data_)
        UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
    if (impl_) {
        CloseHandle(impl_->mapping);
        delete impl_;
        impl_ = nullptr;
    }
}

} // namespace zplat
