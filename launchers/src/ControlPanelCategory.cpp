#include "ControlPanelCategory.h"

#include "zplat/lasterror.h"

namespace launchers {

namespace {
// The status of a failed registry call; never 0, so that a failure cannot read as success.
uint32_t failureStatus() {
    uint32_t status = zplat::getLastError();
    return status != zplat::kErrorSuccess ? status : zplat::kErrorGenFailure;
}
} // namespace

uint32_t registerControlPanelCategory(const RegLocation& where) {
    zplat::RegKey key;
    if (!key.open(where.root, where.path, true) && !key.create(where.root, where.path))
        return failureStatus();
    if (!key.writeDword(kCategoryValueName, kCategoryNumber))
        return failureStatus();
    key.close();
    return zplat::kErrorSuccess;
}

} // namespace launchers
