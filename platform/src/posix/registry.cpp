// The registry on POSIX: one REGEDIT4 file shared by every process of the user.
// Readers take no lock: writers replace the file by renaming a complete new one
// into place, so a reader sees either the old or the new file. Writers serialise
// on an flock of a lock file beside it (never unlinked, so every writer locks the
// same inode) and re-read the file under the lock, so no other writer's change
// is lost.
#include "zplat/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "posix/regfile.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace zplat {

namespace {

const char* rootName(RegRoot root) {
    switch (root) {
    case RegRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    }
    return "HKEY_CURRENT_USER";
}

std::string storePath() {
    if (auto p = getEnv("ZELMAR_REGISTRY"); p && !p->empty())
        return *p;
    return joinPath(joinPath(userConfigDirectory(), "zelmar"), "registry.reg");
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A missing file is an empty registry; any other read failure is an error, so
// that a writer never replaces a file it could not read.
bool load(const std::string& path, regfile::Store& store) {
    std::string text;
    if (!readFile(path, text)) {
        uint32_t err = getLastError();
        if (err != kErrorFileNotFound && err != kErrorPathNotFound)
            return false;
        text.clear();
    }
    store = regfile::parse(text);
    return true;
}

// Re-reads the store under the write lock, applies change(store, changed) and,
// when it changed something, writes the store back.
template <class Change> bool modify(Change&& change) {
    static std::mutex processLock;
    std::lock_guard<std::mutex> guard(processLock);

    std::string path = storePath();
    std::string dir = dirName(path);
    if (!dir.empty() && !isDirectory(dir) && !makeDirectories(dir))
        return false;
    std::string lockPath = path + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        setLastError(errorFromErrno(errno));
        return false;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            setLastError(errorFromErrno(errno));
            ::close(fd);
            return false;
        }
    }
    regfile::Store store;
    bool changed = false;
    bool ok = load(path, store) && change(store, changed);
    if (ok && changed)
        ok = writeFileAtomic(path, regfile::serialize(store));
    uint32_t err = getLastError();
    ::close(fd); // releases the lock
    if (!ok)
        setLastError(err);
    return ok;
}

// The named value of a key: false with the last error set when the file cannot
// be read (its error), the key is gone (kErrorKeyDeleted) or the value is missing.
bool lookup(RegRoot root, std::string_view path, std::string_view name, regfile::Store& store,
            const regfile::Entry*& entry) {
    entry = nullptr;
    if (!load(storePath(), store))
        return false;
    std::vector<std::string> parts = regfile::splitKeyPath(path);
    if (!regfile::keyExists(store, rootName(root), parts)) {
        setLastError(kErrorKeyDeleted);
        return false;
    }
    int index = regfile::findSection(store, rootName(root), parts);
    if (index >= 0)
        entry = regfile::findValue(store.sections[static_cast<size_t>(index)], name);
    if (!entry) {
        setLastError(kErrorFileNotFound);
        return false;
    }
    return true;
}

} // namespace

RegKey::~RegKey() {
    close();
}

RegKey::RegKey(RegKey&& o) noexcept
    : root_(o.root_), path_(std::move(o.path_)), open_(o.open_), writable_(o.writable_) {
    o.open_ = false;
}

RegKey& RegKey::operator=(RegKey&& o) noexcept {
    if (this != &o) {
        root_ = o.root_;
        path_ = std::move(o.path_);
        open_ = o.open_;
        writable_ = o.writable_;
        o.open_ = false;
    }
    return *this;
}

bool RegKey::open(RegRoot root, std::string_view path, bool writable) {
    close();
    regfile::Store store;
    if (!load(storePath(), store))
        return false;
    if (!regfile::keyExists(store, rootName(root), regfile::splitKeyPath(path))) {
        setLastError(kErrorFileNotFound);
        return false;
    }
    root_ = root;
    path_ = std::string(path);
    open_ = true;
    writable_ = writable;
    return true;
}

bool RegKey::create(RegRoot root, std::string_view path) {
    close();
    if (hasLineBreak(path)) {
        setLastError(kErrorInvalidParameter);
        return false;
    }
    std::vector<std::string> parts = regfile::splitKeyPath(path);
    bool ok = parts.empty() || modify([&](regfile::Store& store, bool& changed) {
                  regfile::ensureKey(store, rootName(root), parts, changed);
                  return true;
              });
    if (!ok)
        return false;
    root_ = root;
    path_ = std::string(path);
    open_ = true;
    writable_ = true;
    return true;
}

void RegKey::close() {
    open_ = false;
    writable_ = false;
}

bool RegKey::readValue(std::string_view name, uint32_t& type, std::string& data) const {
    if (!open_) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    regfile::Store store;
    const regfile::Entry* e = nullptr;
    if (!lookup(root_, path_, name, store, e))
        return false;
    type = e->type;
    data = e->data;
    return true;
}

bool RegKey::readString(std::string_view name, std::string& out) const {
    uint32_t type = 0;
    std::string data;
    if (!readValue(name, type, data))
        return false;
    if (type != kRegSz) {
        setLastError(kErrorInvalidData);
        return false;
    }
    out = data.substr(0, data.find('\0'));
    return true;
}

bool RegKey::readDword(std::string_view name, uint32_t& out) const {
    uint32_t type = 0;
    std::string data;
    if (!readValue(name, type, data))
        return false;
    if (type != kRegDword || data.size() != 4) {
        setLastError(kErrorInvalidData);
        return false;
    }
    out = 0;
    for (int i = 3; i >= 0; --i)
        out = (out << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
    return true;
}

uint32_t RegKey::valueType(std::string_view name) const {
    uint32_t type = 0;
    std::string data;
    return readValue(name, type, data) ? type : 0;
}

bool RegKey::writeValue(std::string_view name, uint32_t type, std::string_view data) {
    if (!open_) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    if (!writable_) {
        setLastError(kErrorAccessDenied);
        return false;
    }
    if (hasLineBreak(name)) {
        setLastError(kErrorInvalidParameter);
        return false;
    }
    std::vector<std::string> parts = regfile::splitKeyPath(path_);
    return modify([&](regfile::Store& store, bool& changed) {
        if (!regfile::keyExists(store, rootName(root_), parts)) {
            setLastError(kErrorKeyDeleted);
            return false;
        }
        size_t index = regfile::ensureKey(store, rootName(root_), parts, changed);
        if (regfile::setValue(store.sections[index], name, type, data))
            changed = true;
        return true;
    });
}

bool RegKey::writeString(std::string_view name, std::string_view value) {
    std::string data(value);
    data += '\0';
    return writeValue(name, kRegSz, data);
}

bool RegKey::writeDword(std::string_view name, uint32_t value) {
    std::string data;
    for (int i = 0; i < 4; ++i)
        data += static_cast<char>((value >> (8 * i)) & 0xff);
    return writeValue(name, kRegDword, data);
}

bool RegKey::deleteValue(std::string_view name) {
    if (!open_) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    if (!writable_) {
        setLastError(kErrorAccessDenied);
        return false;
    }
    std::vector<std::string> parts = regfile::splitKeyPath(path_);
    return modify([&](regfile::Store& store, bool& changed) {
        if (!regfile::keyExists(store, rootName(root_), parts)) {
            setLastError(kErrorKeyDeleted);
            return false;
        }
        int index = regfile::findSection(store, rootName(root_), parts);
        if (index < 0 || !regfile::removeValue(store.sections[static_cast<size_t>(index)], name)) {
            setLastError(kErrorFileNotFound);
            return false;
        }
        changed = true;
        return true;
    });
}

std::vector<std::string> RegKey::subKeyNames() const {
    regfile::Store store;
    if (!open_ || !load(storePath(), store))
        return {};
    return regfile::subKeyNames(store, rootName(root_), regfile::splitKeyPath(path_));
}

std::vector<std::string> RegKey::valueNames() const {
    regfile::Store store;
    if (!open_ || !load(storePath(), store))
        return {};
    std::vector<std::string> names;
    int index = regfile::findSection(store, rootName(root_), regfile::splitKeyPath(path_));
    if (index < 0)
        return names;
    for (const regfile::Entry& e : store.sections[static_cast<size_t>(index)].entries) {
        if (e.isValue)
            names.push_back(e.name);
    }
    return names;
}

bool regDeleteKey(RegRoot root, std::string_view path) {
    std::vector<std::string> parts = regfile::splitKeyPath(path);
    if (parts.empty()) {
        setLastError(kErrorAccessDenied);
        return false;
    }
    return modify([&](regfile::Store& store, bool& changed) {
        if (!regfile::deleteKey(store, rootName(root), parts)) {
            setLastError(kErrorFileNotFound);
            return false;
        }
        changed = true;
        return true;
    });
}

} // namespace zplat
