// The exports of the Control Panel applet devconf_cpl (installed as zelmar.cpl).
#pragma once
#include <cstdint>

#include "zplat/api.h"

// On Windows the export table comes from devconf_cpl.def (plain names, fixed
// ordinals); on Linux these two are the library's only visible symbols.
#if defined(_WIN32)
#define DEVCONF_API
#else
#define DEVCONF_API ZK_EXPORT
#endif

extern "C" {
// The Control Panel's entry point (LONG APIENTRY CPlApplet(HWND, UINT, LPARAM,
// LPARAM)): answers one Control Panel message for the applet's one item.
DEVCONF_API int32_t ZK_STDCALL CPlApplet(void* window, uint32_t message, intptr_t param1,
                                         intptr_t param2);
// Files the applet under its Control Panel category; called by the installer
// through the system's library runner (void CALLBACK f(HWND, HINSTANCE, LPSTR,
// int)), whose arguments it does not use. Returns 0 or a registry status.
DEVCONF_API int32_t ZK_STDCALL XpSetup(void* window, void* instance, char* commandLine,
                                       int showCommand);
}
