// Named mutexes that claim a logger across processes.
#include <mutex>
#include <set>
#include <string>

#include "TlxOs.h"
#include "zplat/lasterror.h"

namespace tlx {

namespace {

// Stand-in until the platform's named mutexes are available: names are
// claimed within this process only.
std::mutex gNamesLock;
std::set<std::string> gNames;

struct MutexObject : OsObject {
    explicit MutexObject(std::string n) : name(std::move(n)) {}
    ~MutexObject() override {
        std::lock_guard<std::mutex> lock(gNamesLock);
        gNames.erase(name);
    }
    std::string name;
};

} // namespace

OsHandle os_create_mutex(const char* name) {
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(gNamesLock);
    if (!gNames.insert(name).second) {
        zplat::setLastError(zplat::kErrorAlreadyExists);
        return kInvalidHandle;
    }
    return new MutexObject(name);
}

} // namespace tlx
