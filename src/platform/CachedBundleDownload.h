#pragma once
// The cached content-bundle download that scripts ask for by URL and version: it first tries the disk
// cache; when the cache cannot serve the bundle it downloads it with a web request that stores the response
// in the disk cache, and then loads it from there. Scripts poll it for completion, progress and errors and
// finally take the content bundle.

#include "network/WebRequest.h"

#include <cstdint>

namespace vireo {

class CachedBundleLoad;
class ContentBundle;

// The text of the operations a bundle download does not offer.
inline constexpr char kCachedBundleDownloadUnsupportedText[] =
    "A content bundle download has no text or bytes of its own; take its content bundle instead";
// Seconds waitUntilDone sleeps between its looks.
inline constexpr double kCachedBundleDownloadPollSeconds = 0.001;

class CachedBundleDownload : public AsyncOperation {
public:
    CachedBundleDownload(const char* url, int32_t version, uint32_t crc);
    ~CachedBundleDownload() override;

    // True when the operation is complete (its done test).
    bool update();
    bool isDone() override { return update(); }
    int32_t kind() const override { return kAsyncOperationCachedBundleDownload; }
    void finish() override {}
    ContentBundle* getBundle() override;
    // Aborts the download; a bundle that was never taken is unloaded with its objects.
    void dispose();
    float getReceiveProgress() override;
    float getSendProgress() override;
    const char* getErrorText() override;
    const char* getUrl() override { return url.c_str(); }
    void setPriority(int32_t value) override;
    void waitUntilDone();
    void waitForCompletion() override { waitUntilDone(); }
    // The operations that make no sense for a bundle download: each reports an error.
    void reportUnsupported();

    bool hasFinished() const { return finished; }
    bool wasDownloaded() const { return downloaded; }
    WebRequest* getWebRequest() const { return webRequest; }
    CachedBundleLoad* getCachedLoad() const { return cachedLoad; }

private:
    void startDownload(bool storeInCache);
    void releaseWebRequest();
    void releaseCachedLoad();

    bool hasError = false;
    int32_t version = 0;
    uint32_t crc = 0;
    String url;
    bool downloaded = false;
    bool finished = false;
    WebRequest* webRequest = nullptr;
    CachedBundleLoad* cachedLoad = nullptr;
    bool bundleHandedOut = false;
    bool disposed = false;
};

} // namespace vireo
