// The registry: keys with typed values (REG_SZ, REG_DWORD), Windows semantics.
// On POSIX the registry is a case-insensitive store in REGEDIT4 syntax in one
// file (ZELMAR_REGISTRY, default <user config>/zelmar/registry.reg); every write
// re-reads, writes and renames the file under a lock so other processes see it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zplat/api.h"

namespace zplat {

enum class RegRoot { LocalMachine, CurrentUser, ClassesRoot };

enum : uint32_t { kRegSz = 1, kRegDword = 4 };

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
    bool writeString(std::string_view name, std::string_view value);
    bool writeDword(std::string_view name, uint32_t value);
    bool deleteValue(std::string_view name);
    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;

private:
    RegRoot root_ = RegRoot::CurrentUser;
    std::string path_;
    bool open_ = false;
    bool writable_ = false;
    void* native_ = nullptr;  // HKEY on Windows
};

ZPLAT_API bool regDeleteKey(RegRoot root, std::string_view path);  // with its subkeys

}  // namespace zplat
