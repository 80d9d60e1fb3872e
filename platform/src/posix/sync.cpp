// Named mutexes and events on POSIX.
//
// A named mutex is one object per process and name, shared by every NamedMutex
// of the process that opens the name (as handles share a kernel object). Within
// the process a thread owns it through a condition variable; across processes
// the owning process holds an exclusive flock on the name's lock file, which
// also records the owner's process id so that the next owner learns when a
// process ended while holding it (Windows' WAIT_ABANDONED).
//
// Events live in a handle table of the process, so that a handle value put into
// a driver request finds its event again.
#include "zplat/sync.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/internal.h"
#include "posix/machine_objects.h"
#include "zplat/lasterror.h"

namespace zplat {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(uint32_t timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// ---- named mutexes ----

struct MutexObject {
    std::string key; // folder + '\0' + name; empty for a mutex without a name
    int lockFd = -1;
    int presenceFd = -1;

    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner; // no thread when free
    uint32_t recursion = 0;
    bool acquiring = false; // a thread of this process waits for the file lock

    ~MutexObject() {
        if (lockFd >= 0) {
            if (owner != std::thread::id())
                writeOwner(0);
            ::close(lockFd); // drops the ownership lock
        }
        if (presenceFd >= 0)
            ::close(presenceFd);
    }

    // The owner record: the owning process id as ten digits, 0 when released.
    void writeOwner(uint32_t pid) {
        char text[12];
        std::snprintf(text, sizeof text, "%010u\n", pid);
        if (::pwrite(lockFd, text, 11, 0) != 11) {
            // The record only tells later owners about abandonment; a failed
            // write loses nothing else.
        }
    }

    uint32_t readOwner() {
        char text[12] = {};
        ssize_t n = ::pread(lockFd, text, 11, 0);
        if (n <= 0)
            return 0;
        uint32_t pid = 0;
        for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            pid = pid * 10 + static_cast<uint32_t>(text[i] - '0');
        return pid;
    }

    enum class FileLock { Taken, Timeout, Failed };

    FileLock takeFileLock(uint32_t timeoutMs, Clock::time_point deadline) {
        if (timeoutMs == kInfinite)
            return detail::flockRetry(lockFd, LOCK_EX) ? FileLock::Taken : FileLock::Failed;
        // flock has no time-out: poll, starting fine and backing off.
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (detail::flockRetry(lockFd, LOCK_EX | LOCK_NB))
                return FileLock::Taken;
            if (errno != EWOULDBLOCK)
                return FileLock::Failed;
            auto now = Clock::now();
            if (now >= deadline)
                return FileLock::Timeout;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            std::this_thread::sleep_for(std::min(pause, left + std::chrono::milliseconds(1)));
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
    }
};

struct MutexTable {
    std::mutex m;
    std::map<std::string, std::weak_ptr<MutexObject>> objects;
};

// Never destroyed: handles in other libraries' statics may close after exit began.
MutexTable& mutexTable() {
    static MutexTable* table = new MutexTable;
    return *table;
}

// ---- events ----

struct Waiter {
    std::condition_variable cv;
};

struct EventObject {
    bool manualReset = false;
    bool signaled = false;
    uint32_t handle = 0;
    std::vector<Waiter*> waiters;
};

struct EventTable {
    std::mutex m;
    std::unordered_map<uint32_t, std::shared_ptr<EventObject>> byHandle;
    uint32_t next = 0x100;

    uint32_t allocate() {
        for (;;) {
            next += 4;
            if (next != 0 && byHandle.find(next) == byHandle.end())
                return next;
        }
    }
};

EventTable& eventTable() {
    static EventTable* table = new EventTable;
    return *table;
}

void signalEvent(EventObject& e) {
    e.signaled = true;
    for (Waiter* w : e.waiters)
        w->cv.notify_one();
}

void removeWaiter(EventObject& e, Waiter* w) {
    auto& ws = e.waiters;
    for (size_t i = 0; i < ws.size();) {
        if (ws[i] == w) {
            ws[i] = ws.back();
            ws.pop_back();
        } else {
            ++i;
        }
    }
}

// With the table lock held through lock: waits until one of objects is signalled.
WaitResult waitObjects(std::unique_lock<std::mutex>& lock,
                       const std::vector<std::shared_ptr<EventObject>>& objects, uint32_t timeoutMs,
                       size_t* which) {
    const auto deadline = deadlineAfter(timeoutMs == kInfinite ? 0 : timeoutMs);
    Waiter waiter;
    bool registered = false;
    bool lastLook = false;
    WaitResult result = WaitResult::Timeout;
    for (;;) {
        bool found = false;
        for (size_t i = 0; i < objects.size(); ++i) {
            EventObject& e = *objects[i];
            if (e.signaled) {
                if (!e.manualReset)
                    e.signaled = false;
                if (which)
                    *which = i;
                result = WaitResult::Signaled;
                found = true;
                break;
            }
        }
        if (found || timeoutMs == 0 || lastLook)
            break;
        if (!registered) {
            for (auto& e : objects)
                e->waiters.push_back(&waiter);
            registered = true;
        }
        if (timeoutMs == kInfinite)
            waiter.cv.wait(lock);
        else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout)
            lastLook = true;
    }
    if (registered) {
        for (auto& e : objects)
            removeWaiter(*e, &waiter);
    }
    return result;
}

} // namespace

// ---- NamedMutex ----

struct NamedMutex::Impl {
    std::shared_ptr<MutexObject> object;
};

NamedMutex::~NamedMutex() {
    close();
}

bool NamedMutex::create(std::string_view name, bool initialOwner, bool* alreadyExisted) {
    close();
    if (alreadyExisted)
        *alreadyExisted = false;
    if (name.size() > 260) {
        setLastError(kErrorFilenameExcedRange);
        return false;
    }
    try {
        std::shared_ptr<MutexObject> object;
        bool existed = false;
        if (name.empty()) {
            object = std::make_shared<MutexObject>();
        } else {
            std::string dir = detail::lockDirectory();
            if (dir.empty())
                return false;
            std::string file = detail::objectFileName(name);
            if (file.empty())
                return false;
            std::string key = dir + '\0' + std::string(name);

            MutexTable& table = mutexTable();
            std::lock_guard<std::mutex> tableLock(table.m);
            auto it = table.objects.find(key);
            if (it != table.objects.end())
                object = it->second.lock();
            if (object) {
                existed = true;
            } else {
                object = std::make_shared<MutexObject>();
                object->key = key;
                object->lockFd = detail::openLockFile(dir, file + ".mutex");
                if (object->lockFd < 0)
                    return false;
                object->presenceFd = detail::openLockFile(dir, file + ".mutex-open");
                if (object->presenceFd < 0)
                    return false;
                detail::CreationGuard guard(dir);
                if (!guard.held() || !detail::joinPresence(object->presenceFd, &existed))
                    return false;
                if (!existed && initialOwner) {
                    // Nobody has the name open, so nobody owns it: at most a
                    // process that is ending still drops its lock.
                    if (!detail::flockRetry(object->lockFd, LOCK_EX)) {
                        setLastError(errorFromErrno(errno));
                        return false;
                    }
                    object->writeOwner(detail::currentProcessId());
                    object->owner = std::this_thread::get_id();
                    object->recursion = 1;
                }
                table.objects[key] = object;
            }
        }
        if (name.empty() && initialOwner) {
            object->owner = std::this_thread::get_id();
            object->recursion = 1;
        }
        impl_ = new Impl{std::move(object)};
        if (alreadyExisted)
            *alreadyExisted = existed;
        setLastError(existed ? kErrorAlreadyExists : kErrorSuccess);
        return true;
    } catch (...) {
        setLastError(kErrorNotEnoughMemory);
        return false;
    }
}

bool NamedMutex::isOpen() const {
    return impl_ != nullptr;
}

WaitResult NamedMutex::lock(uint32_t timeoutMs) {
    if (!impl_) {
        setLastError(kErrorInvalidHandle);
        return WaitResult::Failed;
    }
    MutexObject& o = *impl_->object;
    const auto me = std::this_thread::get_id();
    const auto deadline = deadlineAfter(timeoutMs == kInfinite ? 0 : timeoutMs);
    std::unique_lock<std::mutex> l(o.m);
    if (o.owner == me) {
        ++o.recursion;
        return WaitResult::Signaled;
    }
    auto free = [&] { return o.owner == std::thread::id() && !o.acquiring; };
    if (timeoutMs == kInfinite)
        o.cv.wait(l, free);
    else if (!o.cv.wait_until(l, deadline, free))
        return WaitResult::Timeout;

    if (o.lockFd < 0) {
        o.owner = me;
        o.recursion = 1;
        return WaitResult::Signaled;
    }
    o.acquiring = true;
    l.unlock();
    auto taken = o.takeFileLock(timeoutMs, deadline);
    int err = errno;
    bool abandoned = false;
    if (taken == MutexObject::FileLock::Taken) {
        abandoned = o.readOwner() != 0;
        o.writeOwner(detail::currentProcessId());
    }
    l.lock();
    o.acquiring = false;
    if (taken != MutexObject::FileLock::Taken) {
        o.cv.notify_all();
        if (taken == MutexObject::FileLock::Failed) {
            setLastError(errorFromErrno(err));
            return WaitResult::Failed;
        }
        return WaitResult::Timeout;
    }
    o.owner = me;
    o.recursion = 1;
    return abandoned ? WaitResult::Abandoned : WaitResult::Signaled;
}

bool NamedMutex::unlock() {
    if (!impl_) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    MutexObject& o = *impl_->object;
    std::lock_guard<std::mutex> l(o.m);
    if (o.owner != std::this_thread::get_id()) {
        setLastError(kErrorNotOwner);
        return false;
    }
    if (--o.recursion == 0) {
        if (o.lockFd >= 0) {
            o.writeOwner(0);
            detail::flockRetry(o.lockFd, LOCK_UN);
        }
        o.owner = std::thread::id();
        o.cv.notify_all();
    }
    return true;
}

void NamedMutex::close() {
    if (!impl_)
        return;
    std::shared_ptr<MutexObject> object = std::move(impl_->object);
    delete impl_;
    impl_ = nullptr;
    if (object->key.empty())
        return;
    // The last handle of the process closes the files while the table is
    // locked, so that a create of the same name in this process never sees
    // the presence lock of an object that is going away.
    MutexTable& table = mutexTable();
    std::lock_guard<std::mutex> tableLock(table.m);
    std::string key = object->key;
    object.reset();
    auto it = table.objects.find(key);
    if (it != table.objects.end() && it->second.expired())
        table.objects.erase(it);
}

// ---- Event ----

struct Event::Impl {
    std::shared_ptr<EventObject> object;
    uint32_t handle; // this handle's value (an opened event has its own)
};

struct EventAccess {
    static std::shared_ptr<EventObject> shared(const Event* e) {
        return e && e->impl_ ? e->impl_->object : nullptr;
    }
};

Event::~Event() {
    close();
}

bool Event::create(bool manualReset, bool initialState) {
    close();
    try {
        auto object = std::make_shared<EventObject>();
        object->manualReset = manualReset;
        object->signaled = initialState;
        EventTable& table = eventTable();
        std::lock_guard<std::mutex> l(table.m);
        object->handle = table.allocate();
        table.byHandle[object->handle] = object;
        uint32_t handle = object->handle;
        impl_ = new Impl{std::move(object), handle};
        return true;
    } catch (...) {
        setLastError(kErrorNotEnoughMemory);
        return false;
    }
}

bool Event::isOpen() const {
    return impl_ != nullptr;
}

bool Event::set() {
    if (!impl_) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    std::lock_guard<std::mutex> l(eventTable().m);
    signalEvent(*impl_->object);
    return true;
}

bool Event::reset() {
    if (!impl_) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    std::lock_guard<std::mutex> l(eventTable().m);
    impl_->object->signaled = false;
    return true;
}

WaitResult Event::wait(uint32_t timeoutMs) {
    Event* self = this;
    return waitAny(&self, 1, timeoutMs, nullptr);
}

void Event::close() {
    if (!impl_)
        return;
    {
        EventTable& table = eventTable();
        std::lock_guard<std::mutex> l(table.m);
        table.byHandle.erase(impl_->handle);
    }
    delete impl_;
    impl_ = nullptr;
}

uint32_t Event::handleValue() const {
    return impl_ ? impl_->handle : 0;
}

bool Event::setByHandle(uint32_t handleValue) {
    EventTable& table = eventTable();
    std::lock_guard<std::mutex> l(table.m);
    auto it = table.byHandle.find(handleValue);
    if (it == table.byHandle.end()) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    signalEvent(*it->second);
    return true;
}

bool Event::openHandle(uint32_t handleValue) {
    close();
    try {
        EventTable& table = eventTable();
        std::lock_guard<std::mutex> l(table.m);
        auto it = table.byHandle.find(handleValue);
        if (it == table.byHandle.end()) {
            setLastError(kErrorInvalidHandle);
            return false;
        }
        std::shared_ptr<EventObject> object = it->second;
        uint32_t handle = table.allocate();
        table.byHandle[handle] = object;
        impl_ = new Impl{std::move(object), handle};
        return true;
    } catch (...) {
        setLastError(kErrorNotEnoughMemory);
        return false;
    }
}

WaitResult Event::waitAny(Event* const* events, size_t count, uint32_t timeoutMs, size_t* which) {
    if (!events || count == 0 || count > kMaxWaitObjects) {
        setLastError(kErrorInvalidParameter);
        return WaitResult::Failed;
    }
    try {
        std::vector<std::shared_ptr<EventObject>> objects;
        objects.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            auto object = EventAccess::shared(events[i]);
            if (!object) {
                setLastError(kErrorInvalidHandle);
                return WaitResult::Failed;
            }
            objects.push_back(std::move(object));
        }
        std::unique_lock<std::mutex> l(eventTable().m);
        return waitObjects(l, objects, timeoutMs, which);
    } catch (...) {
        setLastError(kErrorNotEnoughMemory);
        return WaitResult::Failed;
    }
}

} // namespace zplat
