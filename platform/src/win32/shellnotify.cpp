#include "zplat/shellnotify.h"

#include <windows.h>

#include <shlobj.h>

namespace zplat {

void notifyAssociationsChanged() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

} // namespace zplat
