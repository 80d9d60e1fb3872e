// Named mutexes that claim a logger across processes.
#include "TlxOs.h"
#include "zplat/lasterror.h"
#include "zplat/sync.h"

namespace tlx {

namespace {

struct MutexObject : OsObject {
    ~MutexObject() override {
        // Ownership goes back before the handle closes; a handle that never
        // owned the mutex (it existed already) just closes.
        const uint32_t error = zplat::getLastError();
        mutex.unlock();
        mutex.close();
        zplat::setLastError(error);
    }
    zplat::NamedMutex mutex;
};

} // namespace

OsHandle os_create_named_mutex(const char* name, bool* alreadyExisted) {
    if (!name)
        return nullptr;
    auto object = new MutexObject;
    bool existed = false;
    if (!object->mutex.create(name, true, &existed)) {
        delete object;
        return nullptr;
    }
    if (alreadyExisted)
        *alreadyExisted = existed;
    zplat::setLastError(existed ? zplat::kErrorAlreadyExists : zplat::kErrorSuccess);
    return object;
}

OsHandle os_create_mutex(const char* name) {
    bool existed = false;
    OsHandle handle = os_create_named_mutex(name, &existed);
    if (handle && existed) {
        os_close_handle(handle);
        zplat::setLastError(zplat::kErrorAlreadyExists);
        return kInvalidHandle;
    }
    return handle;
}

} // namespace tlx
