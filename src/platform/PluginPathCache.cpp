#include "platform/PluginPathCache.h"

#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/PathUtilities.h"
#include "core/startup/StartupCallbacks.h"
#include "core/threads/Mutex.h"
#include "platform/ApplicationFolders.h"
#include "system/FileSystem.h"

namespace vireo {

namespace {

// The cache's own label: its nodes and the paths it keeps.
constexpr MemoryLabel kMemLabelPluginPaths = kMemLabelString;

// Key: the data folder's path followed directly by the library name.
using PluginPathMap = TreeMap<String, String*, kMemLabelPluginPaths>;

struct PluginPathCache {
    Mutex mutex;
    PluginPathMap paths;
};

PluginPathCache* g_pluginPathCache = nullptr;

// The cache is made with the engine's other process-wide tables, after the class registry (10), the
// event-callback pool (11) and the name tables (12).
constexpr int32_t kPluginPathCacheStartupOrderKey = 13;

void pluginPathCacheCreateAtStartup() {
    createPluginPathCache();
}

VIREO_REGISTER_STARTUP_CALLBACK(pluginPathCacheCreateAtStartup, destroyPluginPathCache,
                                kPluginPathCacheStartupOrderKey);

// The plug-in folder (its architecture sub-folder when that exists) joined with the name and extension.
String pluginPathCacheBuildPath(const String& dataFolder, const char* name) {
    String candidate = joinPath(dataFolder.view(), kNativePluginFolderName);
    String architecture = candidate;
    architecture += kNativePluginArchitectureSuffix;
    if (isDirectory(architecture.view())) {
        candidate = architecture;
    }
    candidate = joinPath(candidate.view(), name);
    return joinPathParts(candidate.view(), kNativePluginExtension);
}

} // namespace

bool createPluginPathCache() {
    if (g_pluginPathCache == nullptr) {
        g_pluginPathCache = VIREO_NEW(PluginPathCache, kMemLabelPluginPaths);
    }
    return g_pluginPathCache != nullptr;
}

void destroyPluginPathCache() {
    if (g_pluginPathCache == nullptr) {
        return;
    }
    for (auto& entry : g_pluginPathCache->paths) {
        VIREO_DELETE(entry.second, kMemLabelPluginPaths);
    }
    VIREO_DELETE(g_pluginPathCache, kMemLabelPluginPaths);
    g_pluginPathCache = nullptr;
}

const char* resolvePluginLibraryPath(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const String& dataFolder = getDataFolderPath();
    PluginPathCache* cache = g_pluginPathCache;
    if (cache == nullptr) {
        return name;
    }
    String key = dataFolder;
    key += name;
    const String* path = nullptr;
    String tested;
    {
        MutexLock lock(cache->mutex);
        auto found = cache->paths.find(key);
        if (found == cache->paths.end()) {
            String* built =
                VIREO_NEW(String, kMemLabelPluginPaths, pluginPathCacheBuildPath(dataFolder, name));
            found = cache->paths.emplace(key, built).first;
        }
        path = found->second;
        // Tested on a copy: another thread may drop the entry while the file test runs.
        tested = *path;
    }
    // The file test runs outside the lock; the entry stays while its file exists.
    if (isRegularFile(tested.view())) {
        return path->c_str();
    }
    MutexLock lock(cache->mutex);
    auto found = cache->paths.find(key);
    if (found != cache->paths.end()) {
        VIREO_DELETE(found->second, kMemLabelPluginPaths);
        cache->paths.erase(found);
    }
    return name;
}

} // namespace vireo
