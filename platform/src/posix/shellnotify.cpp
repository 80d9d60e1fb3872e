#include "zplat/shellnotify.h"

namespace zplat {

void notifyAssociationsChanged() {}

} // namespace zplat
