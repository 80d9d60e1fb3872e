// Export and calling-convention macros shared by the platform layer and the
// deliverables.
#pragma once

#if defined(_WIN32)
#define ZK_STDCALL __stdcall
#define ZK_EXPORT __declspec(dllexport)
#else
#define ZK_STDCALL
#define ZK_EXPORT __attribute__((visibility("default")))
#endif

// zplat is a shared library on Linux (one platform state per process, shared by
// a host program and the libraries it loads) and a static one on Windows.
#if defined(_WIN32)
#define ZPLAT_API
#else
#define ZPLAT_API __attribute__((visibility("default")))
#endif
