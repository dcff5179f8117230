#pragma once
// The cached content-bundle load: a background-loader request that looks up the disk-cache entry of (url,
// version), checks it, opens its files as packages and finds (or makes) the content bundle the first one
// holds; the main thread then registers the bundle and publishes its instance id. A missing or unusable
// entry ends without a bundle and with an error text (the cached download then downloads the bundle); the
// fatal flag marks the one failure a download cannot cure, a file of the entry already open as a package.

#include "core/containers/String.h"
#include "core/jobs/LoadRequest.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class ContentBundle;

inline constexpr char kCachedBundleNoEntryText[] = "The disk cache holds no entry for ";
inline constexpr char kCachedBundleDamagedText[] = "The cache entry is damaged.";
inline constexpr char kCachedBundleOpenFailedText[] = "A cached package cannot be read";
inline constexpr char kCachedBundleAlreadyLoadedText[] =
    "The cached content bundle cannot be loaded: a package of it is loaded already; unload that one now.";
inline constexpr char kCachedBundleCrcFormat[] = "The cache entry's files should have CRC %08x but have %08x";
static_assert(sizeof(kCachedBundleDamagedText) - 1 == 27, "27 characters");
static_assert(sizeof(kCachedBundleOpenFailedText) - 1 == 31, "31 characters");
static_assert(sizeof(kCachedBundleAlreadyLoadedText) - 1 == 99, "99 characters");
// The buffer through which the entry's files are read for their CRC.
inline constexpr uint32_t kCachedBundleCrcBufferBytes = 65536;

class CachedBundleLoad : public LoadRequest {
public:
    CachedBundleLoad(const char* url, int32_t version, uint32_t expectedCrc);

    bool needsMainThreadIntegration() override { return true; }
    // Worker: reads the entry, then progress 1.
    void perform() override;
    // Main thread: integrates what was loaded, registers the bundle and publishes its id.
    void integrate() override;
    void readFromCache();

    std::atomic<int32_t> bundleInstanceId{0};
    ContentBundle* bundle = nullptr;
    String url;
    String errorText;
    int32_t version = 0;
    uint32_t expectedCrc = 0;
    bool fatalError = false;
};

// A queued load; the caller keeps the creation reference.
CachedBundleLoad* startCachedBundleLoad(const char* url, int32_t version, uint32_t expectedCrc);

} // namespace vireo
