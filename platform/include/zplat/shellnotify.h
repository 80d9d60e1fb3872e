// Notifications to the desktop shell.
#pragma once

#include "zplat/api.h"

namespace zplat {

// Tells the shell that file associations changed (SHChangeNotify with the
// association-changed event), so that it picks up new openers at once.
// POSIX has no such shell: nothing happens there.
ZPLAT_API void notifyAssociationsChanged();

} // namespace zplat
