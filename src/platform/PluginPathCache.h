#pragma once
// Where scripts' native plug-in libraries are found: the plug-in folder inside the data folder, or its
// sub-folder for this machine's architecture when that exists. The full path of each library name asked
// for is kept in a process-wide cache while its file exists, so that the runtime's repeated look-ups of one
// library build its path once. The cache may be used from any thread the runtime loads libraries on.

#include <cstdint>

namespace vireo {

// The folder inside the data folder from which scripts' native libraries are loaded.
inline constexpr char kNativePluginFolderName[] = "Plugins";
// Appended to the plug-in folder's path: the architecture's sub-folder, preferred when it exists.
inline constexpr char kNativePluginArchitectureSuffix[] = "/x86_64";
// The extension a library name is given (the shared-object extension of the system).
inline constexpr char kNativePluginExtension[] = "so";

// Create and destroy the cache (a start-up callback pair runs them; the destroy frees every cached path).
// True once the cache exists.
bool createPluginPathCache();
void destroyPluginPathCache();

// The full path of the plug-in library of that name when that file exists, else name itself. The path
// is the data folder's plug-in folder (its architecture sub-folder when that exists) joined with the name
// and the extension. A path is cached only while its file exists; the text returned stays valid until the
// cache entry is dropped (the next look-up that finds the file gone, or the cache's destruction). Without
// a cache (before its start-up callback or after its clean-up) the name comes back unchanged.
const char* resolvePluginLibraryPath(const char* name);

} // namespace vireo
