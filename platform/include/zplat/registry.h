// The registry: keys with typed values (REG_SZ, REG_DWORD), Windows semantics.
// On POSIX the registry is a case-insensitive store in REGEDIT4 syntax in one
// file (ZELMAR_REGISTRY, default <user config>/zelmar/registry.reg); every read
// re-reads the file and every write re-reads, writes and renames it under a lock,
// so processes see each other's changes.
// Key and value names compare without regard to case and keep the spelling they
// were created with. Operations on a key that was deleted while open fail with
// kErrorKeyDeleted, writes through a key opened for reading with kErrorAccessDenied.
// On POSIX, names holding a line break fail with kErrorInvalidParameter (the
// file format cannot hold them).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zplat/api.h"

namespace zplat {

enum class RegRoot { LocalMachine, CurrentUser, ClassesRoot };

enum : uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
    kRegQword = 11,
};

class ZPLAT_API RegKey {
public:
    RegKey() = default;
    ~RegKey();
    RegKey(RegKey&& other) noexcept;
    RegKey& operator=(RegKey&& other) noexcept;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens an existing key (false, last error kErrorFileNotFound, when missing).
    bool open(RegRoot root, std::string_view path, bool writable = false);
    // Opens a key, creating it and its parents when missing.
    bool create(RegRoot root, std::string_view path);
    bool isOpen() const { return open_; }
    void close();

    // An empty name is the key's default value. Reads fail with kErrorFileNotFound
    // when the value is missing and kErrorInvalidData when its type differs.
    bool readString(std::string_view name, std::string& out) const;
    bool readDword(std::string_view name, uint32_t& out) const;
    // The type of a value (kRegSz, kRegDword, other codes for other types), 0 when missing.
    uint32_t valueType(std::string_view name) const;
    // Any value as the registry stores it: its type and its raw bytes (a REG_SZ with
    // its terminating zero, a REG_DWORD as four little-endian bytes).
    bool readValue(std::string_view name, uint32_t& type, std::string& data) const;
    bool writeString(std::string_view name, std::string_view value);
    bool writeDword(std::string_view name, uint32_t value);
    bool writeValue(std::string_view name, uint32_t type, std::string_view data);
    bool deleteValue(std::string_view name);
    // Subkeys sorted without regard to case; values in the order they were created.
    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;

private:
    RegRoot root_ = RegRoot::CurrentUser;
    std::string path_;
    bool open_ = false;
    bool writable_ = false;
    void* native_ = nullptr;  // HKEY on Windows
};

// Deletes a key with its subkeys; never a root (an empty path fails with kErrorAccessDenied).
ZPLAT_API bool regDeleteKey(RegRoot root, std::string_view path);

}  // namespace zplat
