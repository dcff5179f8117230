#pragma once
// The OpenGL driver's own shader cache on disk. Mesa keeps compiled shaders in memory-mapped files below
// the user's cache folder; on a full disk or a folder that cannot be written, a write through such a
// mapping kills the process with SIGBUS at the first shader compile. The shell checks the folder before
// the graphics device starts and, when it cannot take the cache, turns the driver's disk cache off with
// the driver's own switch (an environment variable that Mesa reads when it loads).

#include "core/containers/String.h"

#include <cstdint>

namespace vireo::host {

// Mesa's switch for its disk cache, and the folder variable that moves it.
inline constexpr char kDriverShaderCacheDisableVariable[] = "MESA_SHADER_CACHE_DISABLE";
inline constexpr char kDriverShaderCacheFolderVariable[] = "MESA_SHADER_CACHE_DIR";
// The cache's folder below the user's cache folder when that variable is not set.
inline constexpr char kDriverShaderCacheFolderName[] = "mesa_shader_cache";
// Free space below which the cache's folder counts as full.
inline constexpr uint64_t kDriverShaderCacheMinimumFreeBytes = 16u << 20;

// The folder the driver would keep its cache in ($MESA_SHADER_CACHE_DIR, else the cache folder's
// mesa_shader_cache); empty when there is none.
String getDriverShaderCacheFolder();
// Why the driver could not write its cache into folder (or, while it does not exist yet, into the
// nearest folder above it, where the driver would make it): "is not a folder", "cannot be written:
// <the system's reason>", "has only N bytes free"; empty when it can.
String describeDriverShaderCacheProblem(const String& folder);
// Before the graphics device starts: when the cache's folder cannot take the cache and the user has not
// set the switch, sets it and gives the reason (the folder and its problem, for the log); empty when
// nothing was changed.
String disableDriverShaderCacheWhenUnwritable();

} // namespace vireo::host
