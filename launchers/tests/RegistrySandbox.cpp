#include "RegistrySandbox.h"

#include <gtest/gtest.h>

#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace launchers::test {

namespace {
#if defined(_WIN32)
const char kBase[] = "Software\\ZelmarTest\\Launchers";
const char kInstallFolderPath[] = "Software\\ZelmarTest\\Launchers\\OSTREL32";
const char kCategoryPath[] = "Software\\ZelmarTest\\Launchers\\Extended Properties\\Category 2";
#endif
} // namespace

RegistrySandbox::RegistrySandbox() {
    dir_ = zplat::makeTempDirectory("zlaunch_");
    EXPECT_FALSE(dir_.empty());
#if defined(_WIN32)
    zplat::regDeleteKey(zplat::RegRoot::CurrentUser, kBase);
#else
    file_ = zplat::joinPath(dir_, "registry.reg");
    zplat::setEnv("ZELMAR_REGISTRY", file_);
#endif
}

RegistrySandbox::~RegistrySandbox() {
#if defined(_WIN32)
    zplat::regDeleteKey(zplat::RegRoot::CurrentUser, kBase);
#else
    zplat::unsetEnv("ZELMAR_REGISTRY");
#endif
    zplat::removeTree(dir_);
}

RegLocation RegistrySandbox::installFolderKey() const {
#if defined(_WIN32)
    return {zplat::RegRoot::CurrentUser, kInstallFolderPath};
#else
    return kInstallFolderKey;
#endif
}

RegLocation RegistrySandbox::categoryKey() const {
#if defined(_WIN32)
    return {zplat::RegRoot::CurrentUser, kCategoryPath};
#else
    return kCategoryKey;
#endif
}

void RegistrySandbox::createInstallFolderKey() const {
    zplat::RegKey key;
    RegLocation where = installFolderKey();
    ASSERT_TRUE(key.create(where.root, where.path));
}

void RegistrySandbox::setInstallDir(uint32_t type, std::string_view data) const {
    zplat::RegKey key;
    RegLocation where = installFolderKey();
    ASSERT_TRUE(key.create(where.root, where.path));
    ASSERT_TRUE(key.writeValue(kInstallDirValue, type, data));
}

void RegistrySandbox::setInstallDirString(std::string_view folder) const {
    zplat::RegKey key;
    RegLocation where = installFolderKey();
    ASSERT_TRUE(key.create(where.root, where.path));
    ASSERT_TRUE(key.writeString(kInstallDirValue, folder));
}

} // namespace launchers::test
