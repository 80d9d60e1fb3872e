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
// The most objects one waitAny takes (MAXIMUM_WAIT_OBJECTS).
constexpr size_t kMaxWaitObjects = 64;

enum class WaitResult { Signaled, Timeout, Abandoned, Failed };

// A mutex shared by every process of the machine under one name. On POSIX it
// lives in a lock file (flock) that is never unlinked, so a process that dies
// holding it releases it. The lock files are kept in the folder named by
// ZELMAR_LOCK_DIR, else in $XDG_RUNTIME_DIR/zelmar-locks, else in
// /tmp/zelmar-locks-<uid>: like the objects of one Windows session, the names
// are shared by the processes of one user.
class ZPLAT_API NamedMutex {
  public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates or opens the mutex. alreadyExisted is set as CreateMutex's
    // ERROR_ALREADY_EXISTS would be: true when the mutex is open in this or
    // another process (the last error is then kErrorAlreadyExists, else 0).
    // With initialOwner the calling thread holds the mutex when this call
    // created it; an opened mutex is not taken, as with CreateMutex. An empty
    // name gives a mutex of this process only. False with the last error set.
    bool create(std::string_view name, bool initialOwner, bool* alreadyExisted = nullptr);
    bool isOpen() const;
    // Waits for ownership. Recursive in the owning thread, like a Windows mutex:
    // every successful lock needs its unlock. Abandoned: the previous owner's
    // process ended while holding it; the caller owns the mutex then too.
    WaitResult lock(uint32_t timeoutMs = kInfinite);
    // Gives one level of ownership back; false (kErrorNotOwner) when the calling
    // thread does not own the mutex.
    bool unlock();
    // Closes this handle. Unlock first: on POSIX the last handle of a process
    // releases what the process still holds, on Windows the ownership stays
    // with the thread until it ends.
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
    // Opens the event of this process that has the handle value, as
    // DuplicateHandle would: this Event gets a handle of its own to the same
    // event (a library waits on an event that another module handed it).
    // False with the last error set when there is none.
    bool openHandle(uint32_t handleValue);

    // Waits until one of the events is signalled; *which is its index (the
    // lowest when several are). Only that event is reset when it resets
    // automatically. At most kMaxWaitObjects events.
    static WaitResult waitAny(Event* const* events, size_t count, uint32_t timeoutMs,
                              size_t* which);

  private:
    struct Impl;
    Impl* impl_ = nullptr;
    friend struct EventAccess;
};

} // namespace zplat
