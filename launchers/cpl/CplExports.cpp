// The applet's exports and its one panel object, made the current panel
// during static initialisation.
#include "ControlPanel.h"
#include "ControlPanelCategory.h"
#include "devconf_cpl.h"
#include "zplat/lasterror.h"

namespace {
launchers::CMyPanel gPanel;
} // namespace

extern "C" {

int32_t ZK_STDCALL CPlApplet(void* window, uint32_t message, intptr_t param1, intptr_t param2) {
    try {
        return launchers::CPlDispatch(window, message, param1, param2);
    } catch (...) {
        return 0;
    }
}

int32_t ZK_STDCALL XpSetup(void* /*window*/, void* /*instance*/, char* /*commandLine*/,
                           int /*showCommand*/) {
    try {
        return static_cast<int32_t>(launchers::registerControlPanelCategory());
    } catch (...) {
        return static_cast<int32_t>(zplat::kErrorNotEnoughMemory);
    }
}
}
