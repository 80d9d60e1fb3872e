// The real registry. Registry calls return their status instead of setting the
// thread's last error; every failure here stores that status as the last error.
#include "zplat/registry.h"

#include <windows.h>

#include <algorithm>

#include "zplat/lasterror.h"

namespace zplat {

namespace {

HKEY rootKey(RegRoot root) {
    switch (root) {
    case RegRoot::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RegRoot::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    }
    return HKEY_CURRENT_USER;
}

bool status(LONG rc) {
    if (rc == ERROR_SUCCESS)
        return true;
    SetLastError(static_cast<DWORD>(rc));
    return false;
}

HKEY asKey(void* native) {
    return static_cast<HKEY>(native);
}

// Names compare as the registry compares them: in upper case.
unsigned char upper(char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

bool pathIsRoot(std::string_view path) {
    return std::all_of(path.begin(), path.end(), [](char c) { return c == '\\'; });
}

} // namespace

RegKey::~RegKey() {
    close();
}

RegKey::RegKey(RegKey&& o) noexcept
    : root_(o.root_), path_(std::move(o.path_)), open_(o.open_), writable_(o.writable_),
      native_(o.native_) {
    o.open_ = false;
    o.native_ = nullptr;
}

RegKey& RegKey::operator=(RegKey&& o) noexcept {
    if (this != &o) {
        close();
        root_ = o.root_;
        path_ = std::move(o.path_);
        open_ = o.open_;
        writable_ = o.writable_;
        native_ = o.native_;
        o.open_ = false;
        o.native_ = nullptr;
    }
    return *this;
}

bool RegKey::open(RegRoot root, std::string_view path, bool writable) {
    close();
    std::string p(path);
    HKEY h = nullptr;
    REGSAM access = KEY_READ | (writable ? KEY_WRITE : 0);
    if (!status(RegOpenKeyExA(rootKey(root), p.c_str(), 0, access, &h)))
        return false;
    root_ = root;
    path_ = std::move(p);
    open_ = true;
    writable_ = writable;
    native_ = h;
    return true;
}

bool RegKey::create(RegRoot root, std::string_view path) {
    close();
    std::string p(path);
    HKEY h = nullptr;
    if (!status(RegCreateKeyExA(rootKey(root), p.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_READ | KEY_WRITE, nullptr, &h, nullptr)))
        return false;
    root_ = root;
    path_ = std::move(p);
    open_ = true;
    writable_ = true;
    native_ = h;
    return true;
}

void RegKey::close() {
    if (native_)
        RegCloseKey(asKey(native_));
    native_ = nullptr;
    open_ = false;
    writable_ = false;
}

bool RegKey::readValue(std::string_view name, uint32_t& type, std::string& data) const {
    if (!open_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::string n(name);
    std::string buf(64, '\0');
    for (;;) {
        DWORD t = 0;
        DWORD size = static_cast<DWORD>(buf.size());
        LONG rc = RegQueryValueExA(asKey(native_), n.c_str(), nullptr, &t,
                                   reinterpret_cast<BYTE*>(buf.data()), &size);
        if (rc == ERROR_MORE_DATA) {
            buf.resize(size > buf.size() ? size : buf.size() * 2);
            continue;
        }
        if (!status(rc))
            return false;
        buf.resize(size);
        type = t;
        data = std::move(buf);
        return true;
    }
}

bool RegKey::readString(std::string_view name, std::string& out) const {
    uint32_t type = 0;
    std::string data;
    if (!readValue(name, type, data))
        return false;
    if (type != REG_SZ) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    data.resize(std::min(data.size(), data.find('\0')));
    out = std::move(data);
    return true;
}

bool RegKey::readDword(std::string_view name, uint32_t& out) const {
    uint32_t type = 0;
    std::string data;
    if (!readValue(name, type, data))
        return false;
    if (type != REG_DWORD || data.size() != 4) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    out = 0;
    for (int i = 3; i >= 0; --i)
        out = (out << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
    return true;
}

uint32_t RegKey::valueType(std::string_view name) const {
    if (!open_)
        return 0;
    std::string n(name);
    DWORD t = 0;
    LONG rc = RegQueryValueExA(asKey(native_), n.c_str(), nullptr, &t, nullptr, nullptr);
    return status(rc) ? t : 0;
}

bool RegKey::writeValue(std::string_view name, uint32_t type, std::string_view data) {
    if (!open_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::string n(name);
    return status(RegSetValueExA(asKey(native_), n.c_str(), 0, type,
                                 reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())));
}

bool RegKey::writeString(std::string_view name, std::string_view value) {
    std::string data(value);
    data += '\0';
    return writeValue(name, REG_SZ, data);
}

bool RegKey::writeDword(std::string_view name, uint32_t value) {
    char data[4];
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return writeValue(name, REG_DWORD, std::string_view(data, 4));
}

bool RegKey::deleteValue(std::string_view name) {
    if (!open_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::string n(name);
    return status(RegDeleteValueA(asKey(native_), n.c_str()));
}

std::vector<std::string> RegKey::subKeyNames() const {
    std::vector<std::string> names;
    if (!open_)
        return names;
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyA(asKey(native_), nullptr, nullptr, nullptr, &count, &longest, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    std::string buf(longest + 1, '\0');
    for (DWORD i = 0;; ++i) {
        DWORD len = static_cast<DWORD>(buf.size());
        LONG rc =
            RegEnumKeyExA(asKey(native_), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            buf.resize(buf.size() * 2);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS)
            break;
        names.emplace_back(buf.data(), len);
    }
    // The registry keeps subkeys in this order already; it does not promise to.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return upper(x) < upper(y); });
    });
    return names;
}

std::vector<std::string> RegKey::valueNames() const {
    std::vector<std::string> names;
    if (!open_)
        return names;
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyA(asKey(native_), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &count, &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    std::string buf(longest + 1, '\0');
    for (DWORD i = 0;; ++i) {
        DWORD len = static_cast<DWORD>(buf.size());
        LONG rc =
            RegEnumValueA(asKey(native_), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            buf.resize(buf.size() * 2);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS)
            break;
        names.emplace_back(buf.data(), len);
    }
    return names;
}

bool regDeleteKey(RegRoot root, std::string_view path) {
    // RegDeleteTree with an empty subkey would empty the whole root.
    if (pathIsRoot(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string p(path);
    return status(RegDeleteTreeA(rootKey(root), p.c_str()));
}

} // namespace zplat
