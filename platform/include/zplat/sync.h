// Synchronisation objects with Windows semantics: named mutexes that report
// whether they already existed and are released when their owner dies, and
// auto- or manual-reset events.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signaled, Timeout, Abandoned, Failed };

// A mutex shared by every process of the machine under one name. On POSIX it
// lives in a lock file (flock) that is never unlinked, so a process that dies
// holding it releases it.
class ZPLAT_API NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates or opens the mutex. alreadyExisted is set as CreateMutex's
    // ERROR_ALREADY_EXISTS would be. With initialOwner the caller holds it
    // when the call returns true.
    bool create(std::string_view name, bool initialOwner, bool* alreadyExisted = nullptr);
    bool isOpen() const;
    // Waits for ownership. Recursive in the owning thread, like a Windows mutex.
    WaitResult lock(uint32_t timeoutMs = kInfinite);
    bool unlock();
    void close();

private:
    struct Impl;
    Impl* impl_ = nullptr;
};

// An event of one process (CreateEvent without a name).
class ZPLAT_API Event {
public:
    Event() = default;
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool create(bool manualReset, bool initialState);
    bool isOpen() const;
    bool set();
    bool reset();
    WaitResult wait(uint32_t timeoutMs = kInfinite);
    void close();

    // The event's handle value, as a caller puts it into a driver request; a
    // driver (the simulator) finds the event again by it. Handle values are
    // unique in the process and never 0.
    uint32_t handleValue() const;
    // Sets the event that has this handle value; false when there is none.
    static bool setByHandle(uint32_t handleValue);

    // Waits until one of the events is signalled; *which is its index.
    static WaitResult waitAny(Event* const* events, size_t count, uint32_t timeoutMs,
                              size_t* which);

private:
    struct Impl;
    Impl* impl_ = nullptr;
    friend struct EventAccess;
};

}  // namespace zplat
