/*
 * Serves a bundle from the disk cache in two phases that hand over through the request object. The
 * worker phase finds the entry's folder, renews its last-use time, checks the CRC if one was
 * given, opens the listed files as packages and leaves a plain bundle pointer in the request. A
 * failing step returns early with an error text and no bundle. The main-thread phase turns that
 * pointer into an instance id and clears it, so other code should read the id.
 */
#include "platform/CachedBundleLoad.h"

#include "core/containers/StringVector.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "platform/DiskCache.h"
#include "platform/DiskCacheFiles.h"
#include "resources/BackgroundLoader.h"
#include "resources/ContentBundle.h"
#include "resources/Digests.h"
#include "resources/PreloadList.h"
#include "resources/ResourceDatabase.h"
#include "system/FileSystem.h"

#include <atomic>

namespace vireo {

namespace {

// The CRC-32 over the bytes of every listed file, in list order, each read through one buffer until the
// size measured before reading was read or a read gives nothing; a file that cannot be opened adds nothing.
uint32_t cachedBundleFilesCrc(const String& entry, const StringVector& names) {
    uint8_t* buffer = static_cast<uint8_t*>(allocateLabeled(kCachedBundleCrcBufferBytes, 16, kMemLabelDefault,
                                                            kAllocMayFail, __FILE__, __LINE__));
    uint32_t crc = crc32Begin();
    if (buffer == nullptr) {
        return crc32End(crc);
    }
    // One checksum runs on across all files, so the order of the names is part of the result.
    for (const String& name : names) {
        File file;
        if (!file.open(joinPath(entry.view(), name.view()).view(), kFileModeRead, 0)) {
            continue;
        }
        const uint32_t size = file.getSize();
        uint32_t done = 0;
        while (done < size) {
            // The last piece is cut to what remains: with full reads, 150000 bytes go as 65536,
            // 65536 and 18928.
            const uint32_t want =
                size - done < kCachedBundleCrcBufferBytes ? size - done : kCachedBundleCrcBufferBytes;
            const uint32_t got = file.read(done, buffer, want);
            if (got == 0) {
                break;
            }
            crc = crc32Update(crc, buffer, got);
            done += got;
        }
    }
    freeLabeled(buffer, kMemLabelDefault);
    return crc32End(crc);
}

} // namespace

CachedBundleLoad::CachedBundleLoad(const char* requestUrl, int32_t requestVersion, uint32_t crc)
    : url(requestUrl != nullptr ? requestUrl : ""), version(requestVersion), expectedCrc(crc) {}

CachedBundleLoad* startCachedBundleLoad(const char* url, int32_t version, uint32_t expectedCrc) {
    CachedBundleLoad* load = new CachedBundleLoad(url, version, expectedCrc);
    getBackgroundLoader()->enqueue(load);
    return load;
}

// Progress reaches 1 after a failure too, so it says nothing about success.
void CachedBundleLoad::perform() {
    readFromCache();
    setProgress(1.0f);
}

void CachedBundleLoad::readFromCache() {
    DiskCacheFolder* folder = getDiskCache().getCurrentFolder();
    String entry;
    if (folder != nullptr) {
        entry = folder->pathFor(folder->entryKey(url.view(), version).view(), false);
    }
    if (entry.empty() || !isDirectory(entry.view())) {
        errorText = kCachedBundleNoEntryText;
        errorText += url;
        return;
    }
    StringVector names;
    int64_t lastUse = 0;
    if (!readCacheEntryInfo(entry.view(), &lastUse, &names) || names.empty()) {
        errorText = kCachedBundleDamagedText;
        return;
    }
    const int64_t now = getCurrentTime();
    writeCacheEntryInfo(entry.view(), names, now);
    folder->touchEntry(entry.view(), now);
    // An expected CRC of 0 means no check. On a mismatch the whole entry is deleted, so a later
    // load finds no directory unless the entry was stored again.
    if (expectedCrc != 0) {
        const uint32_t computed = cachedBundleFilesCrc(entry, names);
        if (computed != expectedCrc) {
            deleteDirectoryTree(entry.view());
            formatString(errorText, kCachedBundleCrcFormat, expectedCrc, computed);
            return;
        }
    }
    ResourceDatabase* database = getResourceDatabase();
    if (database == nullptr) {
        errorText = kCachedBundleOpenFailedText;
        return;
    }
    // One lock spans the loaded test and the opening of all files; each early return in the loop
    // has to unlock by itself.
    database->lock();
    for (const String& name : names) {
        if (database->isPackageLoaded(name.view())) {
            database->unlock();
            errorText = kCachedBundleAlreadyLoadedText;
            fatalError = true;
            return;
        }
        if (!database->openPackageFromFile(name.view(), joinPath(entry.view(), name.view()).view())) {
            database->unlock();
            errorText = kCachedBundleOpenFailedText;
            return;
        }
    }
    database->unlock();
    const String& first = names[0];
    // The bundle's stored id depends on the first file's object 1: if that is a preload list, the
    // bundle is looked for at 2, otherwise at 1.
    const int32_t kind = database->classIdOfStoredObject(first.view(), 1) == PreloadList::kClassId ? 2 : 1;
    if (database->classIdOfStoredObject(first.view(), kind) == ContentBundle::kClassId) {
        Object* object = resolveInstanceIdFromAnyThread(database->instanceIdFor(first.view(), kind));
        if (object != nullptr && isDerivedFrom(object->getClassId(), ContentBundle::kClassId)) {
            bundle = static_cast<ContentBundle*>(object);
        }
    }
    // Packages without a stored bundle still succeed: an empty one is made here, and integrate
    // registers it.
    if (bundle == nullptr) {
        bundle =
            VIREO_NEW(ContentBundle, kContentBundleMemoryLabel, kContentBundleMemoryLabel, kCreateForLoad);
        bundle->reset();
        bundle->afterReset();
    }
    CacheOrigin* origin = VIREO_NEW(CacheOrigin, kContentBundleMemoryLabel);
    origin->version = version;
    origin->names = names;
    bundle->setCacheOrigin(origin);
}

void CachedBundleLoad::integrate() {
    if (ResourceDatabase* database = getResourceDatabase()) {
        database->integrateAllPending();
    }
    if (bundle != nullptr) {
        // Id 0 marks a bundle that has not been registered yet, such as one made by the worker;
        // one that already has an id skips this.
        if (bundle->getInstanceId() == 0) {
            registerObjectInstance(bundle);
            bundle->awake(2);
        }
        bundleInstanceId.store(bundle->getInstanceId(), std::memory_order_relaxed);
        bundle = nullptr;
    }
    // Reached without a bundle as well, so a failed load completes with bundleInstanceId still 0.
    markDone();
}

} // namespace vireo
