/*
 * Connects the bundle and archive code to the disk cache and the shell through callbacks. The
 * cache callbacks that work on a folder keep no state and ask for the current one on every call,
 * so a change of folder counts from the next call. Without a folder they return false or an empty
 * string, or do nothing.
 */
#include "platform/ContentBundleServices.h"

#include "core/objects/ClassRegistry.h"
#include "platform/DiskCache.h"
#include "platform/DiskCacheFiles.h"
#include "platform/SceneActivation.h"
#include "platform/ShellServices.h"
#include "resources/ArchiveCacheDirectory.h"
#include "resources/ContentBundle.h"
#include "resources/ContentBundleLoading.h"
#include "resources/StreamedArchive.h"
#include "scripting/bindings/WebRequestBindings.h"

namespace vireo {

namespace {

// The class test has to come before the cast; for null or another class, paths stays untouched.
bool contentBundlePackagePaths(Object* bundle, StringVector& paths) {
    if (bundle == nullptr || !isDerivedFrom(bundle->getClassId(), ContentBundle::kClassId)) {
        return false;
    }
    return static_cast<ContentBundle*>(bundle)->getPackagePaths(paths);
}

DiskCacheFolder* archiveCacheFolder() {
    return getDiskCache().getCurrentFolder();
}

bool archiveCacheMakeRoom(uint32_t bytes) {
    DiskCacheFolder* folder = archiveCacheFolder();
    if (folder == nullptr) {
        return false;
    }
    // makeRoom runs only when the free space is too small: with a maximum of 1000 and 700 used,
    // 300 bytes pass at once, while 301 call it.
    return folder->getMaximumBytes() - folder->getUsedBytes() >= static_cast<int64_t>(bytes) ||
           folder->makeRoom(bytes);
}

String archiveCacheEnsureFolder() {
    DiskCacheFolder* folder = archiveCacheFolder();
    return folder != nullptr ? folder->pathFor("", true) : String();
}

// Builds the path with the same entryKey and pathFor calls as CachedBundleLoad::readFromCache;
// both must change together, or loads would miss stored entries.
String archiveCacheEntryPath(std::string_view name, int32_t version) {
    DiskCacheFolder* folder = archiveCacheFolder();
    return folder != nullptr ? folder->pathFor(folder->entryKey(name, version).view(), false) : String();
}

void archiveCacheRegisterEntry(std::string_view entryPath, int64_t bytes) {
    if (DiskCacheFolder* folder = archiveCacheFolder()) {
        folder->addEntry(entryPath, bytes);
    }
}

} // namespace

void installArchiveCacheServices() {
    ArchiveCacheServices services;
    services.makeTemporaryFolder = makeTemporaryCachePath;
    services.makeRoom = archiveCacheMakeRoom;
    services.ensureFolder = archiveCacheEnsureFolder;
    services.entryPath = archiveCacheEntryPath;
    services.writeEntryInfo = writeCacheEntryInfoNow;
    services.moveIntoPlace = moveIntoCache;
    services.registerEntry = archiveCacheRegisterEntry;
    setArchiveCacheServices(services);
}

void installContentBundleServices(ShellServices& services) {
    services.updateAllStreamedArchives = updateAllStreamedArchives;
    services.releaseQueuedWebRequests = drainQueuedWebRequestReleases;
    services.getContentBundlePackagePaths = contentBundlePackagePaths;
    setContentBundleUnloader(unloadContentBundle);
    installArchiveCacheServices();
}

} // namespace vireo
