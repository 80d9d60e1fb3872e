// Named mutexes and events: the kernel objects themselves.
#include "zplat/sync.h"

#include <windows.h>

#include "zplat/lasterror.h"

namespace zplat {

namespace {

WaitResult waitResult(DWORD r, DWORD count, size_t* which) {
    if (r < WAIT_OBJECT_0 + count) {
        if (which)
            *which = r - WAIT_OBJECT_0;
        return WaitResult::Signaled;
    }
    if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + count) {
        if (which)
            *which = r - WAIT_ABANDONED_0;
        return WaitResult::Abandoned;
    }
    if (r == WAIT_TIMEOUT)
        return WaitResult::Timeout;
    return WaitResult::Failed;
}

} // namespace

// ---- NamedMutex ----

struct NamedMutex::Impl {
    HANDLE handle;
};

NamedMutex::~NamedMutex() {
    close();
}

bool NamedMutex::create(std::string_view name, bool initialOwner, bool* alreadyExisted) {
    close();
    if (alreadyExisted)
        *alreadyExisted = false;
    std::string n(name);
    HANDLE h = CreateMutexA(nullptr, initialOwner ? TRUE : FALSE, n.empty() ? nullptr : n.c_str());
    if (!h)
        return false;
    DWORD err = GetLastError();
    impl_ = new Impl{h};
    if (alreadyExisted)
        *alreadyExisted = err == ERROR_ALREADY_EXISTS;
    SetLastError(err == ERROR_ALREADY_EXISTS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return true;
}

bool NamedMutex::isOpen() const {
    return impl_ != nullptr;
}

WaitResult NamedMutex::lock(uint32_t timeoutMs) {
    if (!impl_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WaitResult::Failed;
    }
    return waitResult(WaitForSingleObject(impl_->handle, timeoutMs), 1, nullptr);
}

bool NamedMutex::unlock() {
    if (!impl_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return ReleaseMutex(impl_->handle) != 0;
}

void NamedMutex::close() {
    if (!impl_)
        return;
    CloseHandle(impl_->handle);
    delete impl_;
    impl_ = nullptr;
}

// ---- Event ----

struct Event::Impl {
    HANDLE handle;
};

struct EventAccess {
    static HANDLE handle(const Event* e) { return e && e->impl_ ? e->impl_->handle : nullptr; }
};

Event::~Event() {
    close();
}

bool Event::create(bool manualReset, bool initialState) {
    close();
    HANDLE h =
        CreateEventA(nullptr, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, nullptr);
    if (!h)
        return false;
    impl_ = new Impl{h};
    return true;
}

bool Event::isOpen() const {
    return impl_ != nullptr;
}

bool Event::set() {
    if (!impl_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return SetEvent(impl_->handle) != 0;
}

bool Event::reset() {
    if (!impl_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return ResetEvent(impl_->handle) != 0;
}

WaitResult Event::wait(uint32_t timeoutMs) {
    if (!impl_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WaitResult::Failed;
    }
    return waitResult(WaitForSingleObject(impl_->handle, timeoutMs), 1, nullptr);
}

void Event::close() {
    if (!impl_)
        return;
    CloseHandle(impl_->handle);
    delete impl_;
    impl_ = nullptr;
}

// Kernel handles fit 32 bits in 64-bit processes too (sign-extended), so the
// value is the handle itself and any module of the process can set it.
uint32_t Event::handleValue() const {
    return impl_ ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(impl_->handle)) : 0;
}

bool Event::setByHandle(uint32_t handleValue) {
    if (handleValue == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(static_cast<int32_t>(handleValue)));
    return SetEvent(h) != 0;
}

bool Event::openHandle(uint32_t handleValue) {
    close();
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(static_cast<int32_t>(handleValue)));
    HANDLE dup = nullptr;
    if (handleValue == 0 || !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0,
                                             FALSE, DUPLICATE_SAME_ACCESS)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    impl_ = new Impl{dup};
    return true;
}

WaitResult Event::waitAny(Event* const* events, size_t count, uint32_t timeoutMs, size_t* which) {
    if (!events || count == 0 || count > kMaxWaitObjects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WaitResult::Failed;
    }
    HANDLE handles[kMaxWaitObjects];
    for (size_t i = 0; i < count; ++i) {
        handles[i] = EventAccess::handle(events[i]);
        if (!handles[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WaitResult::Failed;
        }
    }
    DWORD n = static_cast<DWORD>(count);
    return waitResult(WaitForMultipleObjects(n, handles, FALSE, timeoutMs), n, which);
}

} // namespace zplat
