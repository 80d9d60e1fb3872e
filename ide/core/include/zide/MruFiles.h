// The recent-projects list: the last five project files, most recent first,
// shown under "Open &Recent" and kept in the settings.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace zplat {
class RegKey;
}

namespace zide {

constexpr int kMruCount = 5;
extern const char* const kRecentProjectValue; // "qdbg_recentproject"

class TMRUFiles {
  public:
    using TOpenCallback = std::function<void(const std::string& fileName)>;
    // Receives the captions of the menu items each time the menu is rebuilt.
    using TMenuBuilder = std::function<void(const std::vector<std::string>& captions)>;

    TMRUFiles(TMenuBuilder menu, TOpenCallback open)
        : RootMenu(std::move(menu)), OpenCallback(std::move(open)) {}

    // The name first, then the former entries without empty ones and without
    // the name, five at most; an empty name only rebuilds the menu.
    void AddFile(const std::string& Filename);
    // A click on the menu item with this caption.
    void MruClick(const std::string& caption) const;
    // Entry i from "qdbg_recentproject<i>"; a missing or unreadable value is empty.
    void ReadRecentFilesFromRegistry(const zplat::RegKey& Registry);
    // All five entries, empty ones too; failures are ignored.
    void WriteRecentFilesFromRegistry(zplat::RegKey& Registry);

    const std::array<std::string, kMruCount>& FileList() const { return FFileList; }
    // The menu captions: the entries up to the first empty one.
    std::vector<std::string> Captions() const;

  private:
    void RebuildMenu() const;

    TMenuBuilder RootMenu;
    TOpenCallback OpenCallback;
    std::array<std::string, kMruCount> FFileList;
};

} // namespace zide
