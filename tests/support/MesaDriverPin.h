#pragma once
// Mesa unloads its driver when EGL lets go of it, and LeakSanitizer then reports the driver's blocks as
// lost: a test executable that renders on Mesa includes this header in one source, which keeps the driver
// loaded for the whole run.

#include <dlfcn.h>

namespace vireo {

inline const bool g_mesaDriverPinned =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE) != nullptr;

} // namespace vireo
