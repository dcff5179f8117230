/*
 * Fetches a content bundle from the disk cache or, failing that, over the network, as a state
 * machine that the caller polls. The constructor starts a cached load or a download, and update
 * moves between the two: a failed load leads to a download, and a download stored in the cache
 * leads back to a load. webRequest and cachedLoad are the current stage, each released by this
 * object, and update looks at the request first. Errors are kept as text, and getBundle hands out
 * the result of whichever stage supplied it.
 */
#include "platform/CachedBundleDownload.h"

#include "core/log/Log.h"
#include "core/objects/ObjectReference.h"
#include "core/threads/Thread.h"
#include "platform/CachedBundleLoad.h"
#include "platform/DiskCache.h"
#include "platform/SceneActivation.h"
#include "resources/BackgroundLoader.h"
#include "resources/ContentBundle.h"
#include "resources/StreamedArchive.h"

namespace vireo {

namespace {

bool cachedBundleDiskCacheReady() {
    return getDiskCache().getCurrentFolder() != nullptr;
}

void cachedBundleSleep() {
    sleepSeconds(kCachedBundleDownloadPollSeconds);
}

} // namespace

// Tries the cache first; a plain download that stores nothing starts when the cache has no folder
// or the cached load cannot be started.
CachedBundleDownload::CachedBundleDownload(const char* requestUrl, int32_t requestVersion,
                                           uint32_t requestCrc)
    : version(requestVersion), crc(requestCrc), url(requestUrl != nullptr ? requestUrl : "") {
    if (cachedBundleDiskCacheReady()) {
        cachedLoad = startCachedBundleLoad(url.c_str(), version, crc);
    }
    if (cachedLoad == nullptr) {
        startDownload(false);
    }
}

CachedBundleDownload::~CachedBundleDownload() {
    releaseCachedLoad();
    releaseWebRequest();
}

void CachedBundleDownload::releaseWebRequest() {
    if (webRequest != nullptr) {
        webRequest->release();
        webRequest = nullptr;
    }
}

void CachedBundleDownload::releaseCachedLoad() {
    if (cachedLoad != nullptr) {
        cachedLoad->release();
        cachedLoad = nullptr;
    }
}

// Replaces a running request, if there is one, and gives the new one the last priority set, so
// that a restart does not lose it.
void CachedBundleDownload::startDownload(bool storeInCache) {
    releaseWebRequest();
    logPrintf("Downloading the content bundle '%s'\n", url.c_str());
    webRequest = createWebRequest(url.c_str(), nullptr, -1, nullptr, storeInCache, version, crc);
    webRequest->setPriority(priority);
}

// Returns true when there is nothing more to wait for. The call that meets an error returns false
// and sets finished, and the next one returns true, so a caller polling for the result must also
// look at getErrorText.
bool CachedBundleDownload::update() {
    if (finished) {
        return true;
    }
    if (webRequest != nullptr) {
        if (!webRequest->isDone()) {
            return false;
        }
        webRequest->waitForCompletion();
        StreamedArchive* archive = webRequest->getArchive();
        // A cache name on the archive means that the download went into the disk cache and has to
        // be loaded from there; without one, the bundle is taken from the request.
        const bool stored = archive != nullptr && !archive->getCacheName().empty();
        const char* error = webRequest->getErrorText();
        if (!stored) {
            if (error != nullptr) {
                // The text comes from the request, so it has to be kept before releaseWebRequest.
                errorText = error;
                hasError = true;
                finished = true;
                releaseWebRequest();
                return false;
            }
            // The bundle comes with the request itself, mounted from its download.
            return true;
        }
        if (error == nullptr) {
            logPrintf("The content bundle '%s' was stored in the disk cache\n", url.c_str());
            // Remembered so that, if the stored copy then fails to load, the next download
            // bypasses the cache. Otherwise storing and failing could repeat without end.
            downloaded = true;
            releaseWebRequest();
            cachedLoad = startCachedBundleLoad(url.c_str(), version, crc);
            if (cachedLoad == nullptr) {
                startDownload(false);
            }
            return false;
        }
        // The attempt to store failed but may be retried: the bundle is fetched again, this time
        // without the cache.
        if (webRequest->isRetryable()) {
            startDownload(false);
            return false;
        }
        errorText = error;
        hasError = true;
        finished = true;
        releaseWebRequest();
        return false;
    }
    if (cachedLoad == nullptr) {
        return false;
    }
    if (!cachedLoad->isDone()) {
        return false;
    }
    const int32_t id = cachedLoad->bundleInstanceId.load(std::memory_order_acquire);
    // Zero means that the load ended without a bundle; the code below then chooses between giving
    // up and downloading.
    if (id != 0) {
        ContentBundle* bundle = resolveContentBundle(id);
        if (bundle != nullptr) {
            String error;
            if (!bundle->checkCompatibility(url.c_str(), error)) {
                errorText = error;
                hasError = true;
                finished = true;
                return false;
            }
        }
        return true;
    }
    // A fatal error ends the work here, while other failures of the cached load fall through to a
    // download.
    if (cachedLoad->fatalError) {
        errorText = cachedLoad->errorText;
        hasError = true;
        finished = true;
        releaseCachedLoad();
        return false;
    }
    startDownload(downloaded ? false : getDiskCache().isCachingEnabled());
    releaseCachedLoad();
    return false;
}

// Polls once before looking, so the stage may change during this call. With a request current, the
// bundle is taken from it unless its archive went to the cache, in which case null is returned
// until the cached load takes over.
ContentBundle* CachedBundleDownload::getBundle() {
    update();
    if (webRequest != nullptr) {
        const StreamedArchive* archive = webRequest->getArchive();
        if (archive == nullptr || archive->getCacheName().empty()) {
            return contentBundleFromWebRequest(webRequest);
        }
        return nullptr;
    }
    if (cachedLoad != nullptr) {
        // From here on dispose leaves the bundle loaded, and unloading it is up to the caller.
        bundleHandedOut = true;
        return resolveContentBundle(cachedLoad->bundleInstanceId.load(std::memory_order_acquire));
    }
    return nullptr;
}

void CachedBundleDownload::dispose() {
    if (webRequest != nullptr) {
        webRequest->abort();
    }
    // A load that nobody has taken the bundle from is finished first, since a bundle arriving
    // later would have no owner to unload it. This blocks the calling thread, which steps the
    // loader itself.
    if (cachedLoad != nullptr && !bundleHandedOut) {
        while (!cachedLoad->isDone()) {
            getBackgroundLoader()->step();
            // Asked again after the step, to avoid a needless sleep when that step completed the
            // load.
            if (!cachedLoad->isDone()) {
                cachedBundleSleep();
            }
        }
        if (ContentBundle* bundle = resolveContentBundle(cachedLoad->bundleInstanceId.load())) {
            unloadContentBundle(bundle, true);
        }
    }
    disposed = true;
}

float CachedBundleDownload::getReceiveProgress() {
    if (downloaded ||
        (cachedLoad != nullptr && cachedLoad->isDone() && cachedLoad->bundleInstanceId.load() != 0)) {
        return 1.0f;
    }
    return webRequest != nullptr ? webRequest->getReceiveProgress() : 0.0f;
}

float CachedBundleDownload::getSendProgress() {
    if (downloaded ||
        (cachedLoad != nullptr && cachedLoad->isDone() && cachedLoad->bundleInstanceId.load() != 0)) {
        return 0.0f;
    }
    return webRequest != nullptr ? webRequest->getSendProgress() : 0.0f;
}

// The pointer belongs to this object or to its current request, and a later update may release
// that request; copy the text if it must last longer.
const char* CachedBundleDownload::getErrorText() {
    if (hasError) {
        return errorText.c_str();
    }
    return webRequest != nullptr ? webRequest->getErrorText() : nullptr;
}

void CachedBundleDownload::setPriority(int32_t value) {
    priority = value;
    if (webRequest != nullptr) {
        webRequest->setPriority(value);
    }
}

void CachedBundleDownload::waitUntilDone() {
    while (!update()) {
        // The call that fails returns false, so this check leaves at once instead of sleeping for
        // one more round.
        if (finished) {
            return;
        }
        // Steps the loader from this thread, as the cached load might otherwise not complete while
        // the caller is blocked here.
        if (cachedLoad != nullptr) {
            getBackgroundLoader()->step();
        }
        cachedBundleSleep();
    }
}

void CachedBundleDownload::reportUnsupported() {
    VIREO_REPORT_ERROR(kCachedBundleDownloadUnsupportedText);
}

} // namespace vireo
