#include "zide/MruFiles.h"

#include "zide/Global.h"
#include "zplat/registry.h"

namespace zide {

const char* const kRecentProjectValue = "qdbg_recentproject";

void TMRUFiles::AddFile(const std::string& Filename) {
    if (!Filename.empty()) {
        std::array<std::string, kMruCount> list;
        size_t n = 0;
        list[n++] = Filename;
        for (const std::string& f : FFileList) {
            if (n < list.size() && !f.empty() && f != Filename)
                list[n++] = f;
        }
        FFileList = list;
    }
    RebuildMenu();
}

void TMRUFiles::MruClick(const std::string& caption) const {
    if (OpenCallback)
        OpenCallback(caption);
}

std::vector<std::string> TMRUFiles::Captions() const {
    std::vector<std::string> out;
    for (const std::string& f : FFileList) {
        if (f.empty())
            break;
        out.push_back(f);
    }
    return out;
}

void TMRUFiles::RebuildMenu() const {
    if (RootMenu)
        RootMenu(Captions());
}

void TMRUFiles::ReadRecentFilesFromRegistry(const zplat::RegKey& Registry) {
    for (int i = 0; i < kMruCount; ++i) {
        std::string value;
        if (!Registry.readString(kRecentProjectValue + IntToStr(i), value))
            value.clear();
        FFileList[static_cast<size_t>(i)] = value;
    }
    RebuildMenu();
}

void TMRUFiles::WriteRecentFilesFromRegistry(zplat::RegKey& Registry) {
    for (int i = 0; i < kMruCount; ++i)
        Registry.writeString(kRecentProjectValue + IntToStr(i), FFileList[static_cast<size_t>(i)]);
    RebuildMenu();
}

} // namespace zide
