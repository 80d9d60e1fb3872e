// XpSetup's registration of the applet under its Control Panel category.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlPanelCategory.h"
#include "RegistrySandbox.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace launchers {
namespace {

using test::RegistrySandbox;

void expectCategoryValue(const RegLocation& where) {
    zplat::RegKey key;
    ASSERT_TRUE(key.open(where.root, where.path));
    uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(key.readValue("%SystemRoot%\\system32\\zelmar.cpl", type, data));
    EXPECT_EQ(type, zplat::kRegDword);
    EXPECT_EQ(data, std::string("\x02\0\0\0", 4));
}

TEST(Category, CreatesTheKeyAndSetsTheNumber) {
    RegistrySandbox registry;
    EXPECT_EQ(registerControlPanelCategory(registry.categoryKey()), 0u);
    expectCategoryValue(registry.categoryKey());
}

TEST(Category, RunTwiceLeavesOneValue) {
    RegistrySandbox registry;
    EXPECT_EQ(registerControlPanelCategory(registry.categoryKey()), 0u);
    EXPECT_EQ(registerControlPanelCategory(registry.categoryKey()), 0u);
    zplat::RegKey key;
    ASSERT_TRUE(key.open(registry.categoryKey().root, registry.categoryKey().path));
    EXPECT_EQ(key.valueNames(), std::vector<std::string>{"%SystemRoot%\\system32\\zelmar.cpl"});
    expectCategoryValue(registry.categoryKey());
}

TEST(Category, KeepsOtherAppletsAndReplacesAnOldEntry) {
    RegistrySandbox registry;
    {
        zplat::RegKey key;
        ASSERT_TRUE(key.create(registry.categoryKey().root, registry.categoryKey().path));
        ASSERT_TRUE(key.writeDword("%SystemRoot%\\system32\\other.cpl", 7));
        ASSERT_TRUE(key.writeString("%SystemRoot%\\system32\\zelmar.cpl", "old"));
    }
    EXPECT_EQ(registerControlPanelCategory(registry.categoryKey()), 0u);
    expectCategoryValue(registry.categoryKey());
    zplat::RegKey key;
    ASSERT_TRUE(key.open(registry.categoryKey().root, registry.categoryKey().path));
    uint32_t other = 0;
    ASSERT_TRUE(key.readDword("%SystemRoot%\\system32\\other.cpl", other));
    EXPECT_EQ(other, 7u);
}

#if !defined(_WIN32)
TEST(Category, FailureReturnsTheRegistryStatusAndChangesNothing) {
    RegistrySandbox registry;
    // The registry file's folder is a plain file: the key can be neither
    // opened nor created.
    std::string blocker = zplat::joinPath(registry.scratch(), "blocker");
    ASSERT_TRUE(zplat::writeFile(blocker, "x"));
    zplat::setEnv("ZELMAR_REGISTRY", zplat::joinPath(blocker, "registry.reg"));
    uint32_t status = registerControlPanelCategory(registry.categoryKey());
    EXPECT_NE(status, 0u);
    std::string content;
    ASSERT_TRUE(zplat::readFile(blocker, content));
    EXPECT_EQ(content, "x");
}
#endif

} // namespace
} // namespace launchers
