// The registry the launcher tests work in. On POSIX each test gets a registry
// file of its own and the launchers' real keys; on Windows the tests use the
// real registry, only below HKEY_CURRENT_USER\Software\ZelmarTest\Launchers,
// and remove that key afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ConfigLauncher.h"
#include "ControlPanelCategory.h"
#include "zplat/registry.h"

namespace launchers::test {

class RegistrySandbox {
  public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    RegLocation installFolderKey() const;
    RegLocation categoryKey() const;

    // Sets InstallDir with the given type and raw bytes (creating the key).
    void setInstallDir(uint32_t type, std::string_view data) const;
    // Sets InstallDir as a string value.
    void setInstallDirString(std::string_view folder) const;
    void createInstallFolderKey() const;

    // The POSIX registry file (empty on Windows).
    const std::string& file() const { return file_; }
    // A scratch folder of the test's own.
    const std::string& scratch() const { return dir_; }

  private:
    std::string dir_;
    std::string file_;
};

} // namespace launchers::test
