// Placeholder until the file-backed store lands: every key is missing.
#include "zplat/registry.h"

#include "zplat/lasterror.h"

namespace zplat {

RegKey::~RegKey() { close(); }
RegKey::RegKey(RegKey&& o) noexcept
    : root_(o.root_), path_(std::move(o.path_)), open_(o.open_), writable_(o.writable_) {
    o.open_ = false;
}
RegKey& RegKey::operator=(RegKey&& o) noexcept {
    root_ = o.root_;
    path_ = std::move(o.path_);
    open_ = o.open_;
    writable_ = o.writable_;
    o.open_ = false;
    return *this;
}
bool RegKey::open(RegRoot, std::string_view, bool) {
    setLastError(kErrorFileNotFound);
    return false;
}
bool RegKey::create(RegRoot, std::string_view) {
    setLastError(kErrorAccessDenied);
    return false;
}
void RegKey::close() { open_ = false; }
bool RegKey::readString(std::string_view, std::string&) const { return false; }
bool RegKey::readDword(std::string_view, uint32_t&) const { return false; }
uint32_t RegKey::valueType(std::string_view) const { return 0; }
bool RegKey::writeString(std::string_view, std::string_view) { return false; }
bool RegKey::writeDword(std::string_view, uint32_t) { return false; }
bool RegKey::deleteValue(std::string_view) { return false; }
std::vector<std::string> RegKey::subKeyNames() const { return {}; }
std::vector<std::string> RegKey::valueNames() const { return {}; }
bool regDeleteKey(RegRoot, std::string_view) { return false; }

}  // namespace zplat
