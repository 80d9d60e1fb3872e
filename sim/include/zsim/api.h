// Visibility of the simulator core's interface: libzsim.so on Linux (one
// simulated machine per process, shared by a program and the libraries it
// loads), a static library on Windows.
#pragma once
#include "zplat/api.h"

#if defined(_WIN32)
#define ZSIM_API
#else
#define ZSIM_API __attribute__((visibility("default")))
#endif
