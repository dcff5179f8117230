// Content bundles and the disk cache: archives given a cache name written as files into a cache entry (LZMA
// from an outside encoder and stored, over many decode steps), a second download replacing the entry, an
// aborted one removing it, a cache without room decoding into memory; the cached load finding the bundle,
// refusing a changed entry by its CRC and a second load of the same bundle; and the cached download from a
// loopback server, kept by the cache and loaded from it again without the server.
#include "platform/CachedBundleDownload.h"
#include "platform/CachedBundleLoad.h"
#include "platform/ContentBundleServices.h"
#include "platform/DiskCache.h"
#include "platform/DiskCacheFiles.h"
#include "platform/SceneActivation.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/paths/PathUtilities.h"
#include "resources/ArchiveCacheDirectory.h"
#include "resources/BackgroundLoader.h"
#include "resources/ContentBundle.h"
#include "resources/ContentBundleLoading.h"
#include "resources/Digests.h"
#include "resources/PreloadList.h"
#include "resources/ResourceDatabase.h"
#include "resources/StreamedArchive.h"
#include "support/DiskCacheScratch.h"
#include "support/LoopbackHttpServer.h"
#include "support/OutsideLzmaEncoder.h"
#include "support/PackageReferences.h"
#include "support/PackageWriter.h"
#include "support/StreamedArchiveWriter.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <sstream>
#include <vector>

namespace vireo {

namespace {

// Builds small bundle archives in memory, decodes them into a disk cache under a scratch folder
// and loads them back. The helper archive packs the package from bundlePackage with two more
// files, receive pushes the bytes through a StreamedArchive under a cache name, and entryPath
// tells where the entry of a URL and version has to appear. Cached loads go from that entry
// through the background loader to the resource database, and the download tests put a loopback
// server in front of this path. The class registry, live objects, database and cache are
// process-wide, so SetUp builds them for each test and TearDown takes them down.
constexpr char kCacheTestUrl[] = "http://example.invalid/levels.bundle";

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, so a missing file shows up as a mismatch against the expected content.
std::string cacheTestRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool cacheTestQuiet(int, const char*, va_list) {
    return false;
}

// A world of the classes a bundle package holds (the bundle and a preload list as its asset), the resource
// database, the disk cache under the scratch folder with its services to the archives.
class ContentBundleCacheTest : public testing::Test {
protected:
    void SetUp() override {
        createClassRegistry();
        createObjectEventCallbackPool();
        registerEntityClass();
        registerComponentClass();
        registerTransformClass();
        registerContentBundleClass();
        registerPreloadListClass();
        // Follows the last registration, so that the callbacks run with all five classes known.
        runClassRegistrationCallbacks();
        initializeMessageSystem();
        finalizeMessageHandlers();
        createEntityLists();
        database = createResourceDatabase();
        // Checked before the deletion below, so that the cache root is wiped only when a scratch
        // folder was found.
        ASSERT_FALSE(diskCacheTestScratch().empty());
        root = getCacheRootPath();
        deletePath(root.view());
        ASSERT_TRUE(createDirectoryRecursive(root.view()));
        // Drops a cache object left from before, which would still describe the files just
        // deleted; the next getDiskCache call starts on the empty root. The wait keeps the test
        // from racing the folder's own preparation.
        destroyDiskCache();
        getDiskCache().getCurrentFolder()->waitUntilReady();
        installArchiveCacheServices();
        setContentBundleUnloader(nullptr);
    }

    void TearDown() override {
        // The loader stops first, so that no running load can still create objects or open
        // packages while these are taken down.
        if (BackgroundLoader* loader = findBackgroundLoader()) {
            loader->shutdown();
        }
        // Empty services replace the installed ones before the cache behind them is destroyed.
        setArchiveCacheServices(ArchiveCacheServices());
        setLogHook(nullptr);
        // Objects go while the database and the class registry still exist.
        destroyAllLiveObjects();
        destroyResourceDatabase();
        destroyEntityClassState();
        resetMaxComponentClassId();
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
        destroyDiskCache();
        releasePooledArchiveChunks();
        deletePath(root.view());
    }

    static void destroyAllLiveObjects() {
        std::vector<Object*> live;
        {
            // The lock covers only the gathering of the pointers. Deleting inside this loop could
            // change the map while it is being walked, so the objects are deleted in a second pass
            // with the lock released.
            ObjectTableLock lock;
            if (InstanceIdMap* map = getInstanceIdMap()) {
                for (const auto& entry : *map) {
                    if (entry.second != nullptr) {
                        live.push_back(entry.second);
                    }
                }
            }
        }
        for (Object* object : live) {
            deleteObject(object);
        }
    }
    static void silenceLog() { setLogHook(cacheTestQuiet); }

    // Asks the cache itself for the key and path, so the tests do not repeat its naming scheme.
    // Another version of the same URL leads to another entry.
    static String entryPath(const char* url, int32_t version) {
        DiskCacheFolder* folder = getDiskCache().getCurrentFolder();
        return folder->pathFor(folder->entryKey(url, version).view(), false);
    }

    // Three files that span many decode steps, the first one a package that holds a bundle.
    DynamicArray<uint8_t> bundlePackage() {
        PackageReferenceMap references;
        // The instance id -100 is a placeholder for the bundle's asset. On writing it turns into
        // file 0, object 2, which is the local id the preload list gets below; changing one
        // without the other breaks the main asset.
        references.pairs[-100] = FileReference{0, 2};
        PackageWriter writer(9, false);
        ContentBundle bundle(kMemLabelObject, kCreateForLoad);
        bundle.setName("cached");
        bundle.container.emplace(String("thing"), AssetInfo{0, 0, ObjectReference{-100}});
        bundle.mainAsset = AssetInfo{0, 0, ObjectReference{-100}};
        writer.objects.emplaceBack();
        // The cached load test looks the bundle up under this local id, 1.
        writer.objects.back().entry.localId = 1;
        writer.objects.back().entry.typeId = ContentBundle::kClassId;
        writer.objects.back().entry.classId = ContentBundle::kClassId;
        writer.objects.back().data = writeObjectDataWithReferences(bundle, false, references);
        PreloadList thing(kMemLabelObject, kCreateForLoad);
        thing.setName("thing");
        writer.objects.emplaceBack();
        writer.objects.back().entry.localId = 2;
        writer.objects.back().entry.typeId = PreloadList::kClassId;
        writer.objects.back().entry.classId = PreloadList::kClassId;
        writer.objects.back().data = writeObjectDataWithReferences(thing, false, references);
        return writer.write();
    }

    // A package of one preload list.
    static DynamicArray<uint8_t> listPackage(const char* name) {
        PackageWriter writer(9, false);
        PreloadList list(kMemLabelObject, kCreateForLoad);
        list.setName(name);
        writer.addLiveObject(1, list);
        return writer.write();
    }

    // The bundle's package, then a large file that spans many decode steps and a small one; with
    // packagesOnly the two others are small packages, as the cached load opens every file as a package.
    DynamicArray<uint8_t> archive(bool lzma, DynamicArray<DynamicArray<uint8_t>>* filesOut = nullptr,
                                  bool packagesOnly = false) {
        StreamedArchiveWriter writer;
        // Each file is a candidate for being opened as a package, so the files are laid out with
        // the alignment for bundle packages.
        writer.fileAlignment = kBundlePackageAlignment;
        const DynamicArray<uint8_t> package = bundlePackage();
        const DynamicArray<uint8_t> big =
            packagesOnly ? listPackage("textures") : makeCompressibleTestBytes(700000, 3);
        const DynamicArray<uint8_t> small =
            packagesOnly ? listPackage("sounds") : makeCompressibleTestBytes(1000, 4);
        writer.addFile("BundleEntry-main", package.data(), static_cast<uint32_t>(package.size()));
        writer.addFile("textures", big.data(), static_cast<uint32_t>(big.size()));
        writer.addFile("sounds", small.data(), static_cast<uint32_t>(small.size()));
        if (lzma) {
            writer.header.isLzma = true;
            // The payload is compressed as a whole, so this has to follow the last addFile.
            EXPECT_TRUE(encodeLzmaWithOutsideEncoder(writer.decodedPayload(), writer.lzmaPayload));
        }
        // Hands out the files undecoded and in the order they were added, for comparison with what
        // the cache writes.
        if (filesOut != nullptr) {
            *filesOut = writer.files;
        }
        return writer.write();
    }

    // Decodes the archive with a cache name; the archive is returned retained.
    static StreamedArchive* receive(const DynamicArray<uint8_t>& bytes, const char* name, int32_t version,
                                    uint32_t length = 0xffffffffu) {
        StreamedArchive* made = createStreamedArchive(name, static_cast<uint32_t>(version), 0);
        // This reference belongs to the caller, who has to release it.
        made->retain();
        // The default length exceeds any test archive and so means all bytes; a smaller one cuts
        // the archive off.
        const uint32_t count = length < bytes.size() ? length : static_cast<uint32_t>(bytes.size());
        made->appendBytes(bytes.data(), count, true);
        // Called for a cut archive too: the end of the input is what turns missing bytes into a
        // failure.
        made->finishAndUpdateProgress();
        return made;
    }

    String root;
    ResourceDatabase* database = nullptr;
};

TEST_F(ContentBundleCacheTest, ArchiveWithACacheNameBecomesAnEntryOfItsFilesInTableOrder) {
    for (const bool lzma : {true, false}) {
        SCOPED_TRACE(lzma ? "LZMA" : "stored");
        DynamicArray<DynamicArray<uint8_t>> files;
        const DynamicArray<uint8_t> bytes = archive(lzma, &files);
        StreamedArchive* received = receive(bytes, kCacheTestUrl, 3);
        EXPECT_FALSE(received->hasFailed()) << received->getErrorText().c_str();
        EXPECT_TRUE(received->isDone());
        EXPECT_EQ(received->getDirectory()->kind(), lzma ? kLzmaToCache : kRawToCache);
        const String entry = entryPath(kCacheTestUrl, 3);
        ASSERT_TRUE(isDirectory(entry.view()));
        const char* names[] = {"BundleEntry-main", "textures", "sounds"};
        for (size_t k = 0; k < 3; ++k) {
            // The bytes on disk must be the decoded ones, whether the archive came compressed or
            // stored.
            const std::string onDisk = cacheTestRead(joinPath(entry.view(), names[k]).c_str());
            EXPECT_EQ(onDisk, std::string(reinterpret_cast<const char*>(files[k].data()), files[k].size()))
                << names[k];
        }
        StringVector listed;
        int64_t time = 0;
        // The entry's info has to list the files in the archive's table order, which the checks on
        // the first and last name pin down.
        ASSERT_TRUE(readCacheEntryInfo(entry.view(), &time, &listed));
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed[0], String("BundleEntry-main"));
        EXPECT_EQ(listed[2], String("sounds"));
        // A finished entry no longer holds the marker file.
        EXPECT_FALSE(isRegularFile(joinPath(entry.view(), kCacheMarkerFileName).view()));
        received->release();
        // Both passes use the same URL and version, so without this the stored pass would replace
        // an entry instead of creating one.
        deletePath(entry.view());
    }
}

TEST_F(ContentBundleCacheTest, SecondDownloadReplacesTheEntryAndAnAbortedOneRemovesIt) {
    silenceLog();
    const DynamicArray<uint8_t> bytes = archive(false);
    // Stays retained to the end of the test, so the entry is replaced and removed while the
    // archive that first wrote it is still alive.
    StreamedArchive* first = receive(bytes, kCacheTestUrl, 1);
    const String entry = entryPath(kCacheTestUrl, 1);
    ASSERT_TRUE(isDirectory(entry.view()));
    // A file that the older entry alone has: gone once the second download replaced the entry.
    ASSERT_TRUE(writeWholeFile("old", 3, joinPath(entry.view(), "stale").view()));
    StreamedArchive* second = receive(bytes, kCacheTestUrl, 1);
    EXPECT_FALSE(second->hasFailed());
    EXPECT_TRUE(isDirectory(entry.view()));
    EXPECT_FALSE(isRegularFile(joinPath(entry.view(), "stale").view()));

    // Cut off: the archive fails, the older entry goes and no new one comes.
    StreamedArchive* cut = receive(bytes, kCacheTestUrl, 1, static_cast<uint32_t>(bytes.size() - 100));
    EXPECT_TRUE(cut->hasFailed());
    // The complete entry of the second download is lost as well; a failed download does not fall
    // back to it.
    EXPECT_FALSE(isDirectory(entry.view()));
    cut->release();
    // Its temporary folder went with its directory.
    PathSet temporary;
    listDirectoryShallow(resolveCachePath(kCacheTemporaryFolderName, false).view(), temporary);
    EXPECT_TRUE(temporary.empty());
    first->release();
    second->release();
}

TEST_F(ContentBundleCacheTest, CacheWithoutRoomMakesTheArchiveDecodeIntoMemory) {
    // 1000 bytes cannot hold even the large file, which alone decodes to 700000.
    getDiskCache().getCurrentFolder()->setMaximumBytes(1000);
    const DynamicArray<uint8_t> bytes = archive(true);
    StreamedArchive* received = receive(bytes, kCacheTestUrl, 0);
    EXPECT_FALSE(received->hasFailed()) << received->getErrorText().c_str();
    EXPECT_TRUE(received->isDone());
    // Lack of room changes the kind of directory, it is not an error: the same compressed archive
    // goes to the cache in the test above.
    EXPECT_EQ(received->getDirectory()->kind(), kLzmaToMemory);
    EXPECT_FALSE(isDirectory(entryPath(kCacheTestUrl, 0).view()));
    received->release();
}

TEST_F(ContentBundleCacheTest, CachedLoadFindsTheBundleAndASecondLoadIsFatal) {
    StreamedArchive* received = receive(archive(false, nullptr, true), kCacheTestUrl, 2);
    // The archive is gone before the load starts, so the load can draw only on the entry on disk.
    received->release();
    // With 0 as its CRC the load succeeds without a matching value being supplied.
    CachedBundleLoad* load = startCachedBundleLoad(kCacheTestUrl, 2, 0);
    getBackgroundLoader()->waitForAll();
    ASSERT_TRUE(load->isDone());
    EXPECT_TRUE(load->errorText.empty()) << load->errorText.c_str();
    // The load hands out an instance id instead of a pointer, and 0 stands for no bundle.
    ContentBundle* bundle = resolveContentBundle(load->bundleInstanceId.load());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->getInstanceId(), database->instanceIdFor("BundleEntry-main", 1));
    ASSERT_NE(bundle->cacheOrigin, nullptr);
    EXPECT_EQ(bundle->cacheOrigin->names.size(), 3u);
    // Follows the reference written for -100 to object 2 of the package, the preload list named
    // "thing".
    Object* asset = bundle->mainAssetObject();
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->getName(), "thing");
    load->release();

    // Releasing the first load did not unload its bundle, so the same entry is refused here.
    CachedBundleLoad* again = startCachedBundleLoad(kCacheTestUrl, 2, 0);
    getBackgroundLoader()->waitForAll();
    EXPECT_TRUE(again->fatalError);
    EXPECT_EQ(again->errorText, String(kCachedBundleAlreadyLoadedText));
    EXPECT_EQ(again->bundleInstanceId.load(), 0);
    again->release();
}

TEST_F(ContentBundleCacheTest, CachedLoadRefusesMissingAndChangedEntries) {
    DynamicArray<DynamicArray<uint8_t>> files;
    StreamedArchive* received = receive(archive(false, &files, true), kCacheTestUrl, 4);
    received->release();
    // The CRC the files had when stored.
    uint32_t crc = crc32Begin();
    for (const DynamicArray<uint8_t>& file : files) {
        crc = crc32Update(crc, file.data(), file.size());
    }
    crc = crc32End(crc);
    const String entry = entryPath(kCacheTestUrl, 4);
    // Overwritten after the CRC was taken, so the seven new bytes no longer agree with it.
    ASSERT_TRUE(writeWholeFile("changed", 7, joinPath(entry.view(), "sounds").view()));

    struct Case {
        const char* name;
        int32_t version;
        uint32_t crc;
        const char* error;
    };
    // The order of the rows matters. The second finds the entry, sees the wrong CRC and deletes
    // it, so the third, with the same version and CRC, finds no entry any more.
    const Case cases[] = {
        {"another version", 5, 0, kCachedBundleNoEntryText},
        {"changed files", 4, crc, "should have CRC"},
        {"deleted by the changed files", 4, crc, kCachedBundleNoEntryText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CachedBundleLoad* load = startCachedBundleLoad(kCacheTestUrl, c.version, c.crc);
        getBackgroundLoader()->waitForAll();
        ASSERT_TRUE(load->isDone());
        EXPECT_EQ(load->bundleInstanceId.load(), 0);
        // Unlike a second load of a bundle that is still loaded, these failures are not fatal.
        EXPECT_FALSE(load->fatalError);
        EXPECT_NE(std::string(load->errorText.c_str()).find(c.error), std::string::npos)
            << load->errorText.c_str();
        // A failed load also reports full progress, so a caller that watches the number sees it
        // end.
        EXPECT_EQ(load->getProgress(), 1.0f);
        load->release();
    }
    EXPECT_FALSE(isDirectory(entry.view()));
    EXPECT_FALSE(database->isPackageLoaded("BundleEntry-main"));
}

TEST_F(ContentBundleCacheTest, DownloadIsKeptByTheCacheAndLoadedFromItWithoutTheServer) {
    silenceLog();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    const DynamicArray<uint8_t> bytes = archive(true, nullptr, true);
    LoopbackHttpRoute route;
    // Pointer and size are both given because the archive holds zero bytes.
    route.body.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    server.setRoute("/levels.bundle", route);
    const std::string url = server.url("/levels.bundle");

    // Reference counted: release ends its use, here and for the other downloads.
    CachedBundleDownload* download = new CachedBundleDownload(url.c_str(), 1, 0);
    download->waitUntilDone();
    EXPECT_EQ(download->getErrorText(), nullptr);
    EXPECT_TRUE(download->wasDownloaded());
    EXPECT_EQ(download->getReceiveProgress(), 1.0f);
    ContentBundle* bundle = download->getBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(bundle->cacheOrigin, nullptr);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(isDirectory(entryPath(url.c_str(), 1).view()));
    download->release();
    // The bundle and its packages go, as a script's unload does.
    setContentBundleUnloader(nullptr);
    // The paths are asked for while the bundle still exists. The packages do not close with it, so
    // each is closed by hand; left open, they would stand in the way of loading the same bundle
    // again.
    StringVector paths;
    ASSERT_TRUE(bundle->getPackagePaths(paths));
    destroyObjectById(bundle->getInstanceId());
    for (const String& path : paths) {
        database->closePackage(path.view());
    }

    // With the server gone, the second round can succeed only from the cache.
    server.stop();
    CachedBundleDownload* cached = new CachedBundleDownload(url.c_str(), 1, 0);
    cached->waitUntilDone();
    EXPECT_EQ(cached->getErrorText(), nullptr);
    EXPECT_FALSE(cached->wasDownloaded());
    // No request was even started, and progress still reads 1 although nothing was received.
    EXPECT_EQ(cached->getWebRequest(), nullptr);
    EXPECT_EQ(cached->getReceiveProgress(), 1.0f);
    EXPECT_NE(cached->getBundle(), nullptr);
    cached->release();
}

TEST_F(ContentBundleCacheTest, DownloadErrorsReachTheOperation) {
    silenceLog();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    // No route was set for this path, so the server answers 404, and that number has to reach the
    // error text.
    CachedBundleDownload* missing = new CachedBundleDownload(server.url("/absent.bundle").c_str(), 1, 0);
    missing->waitUntilDone();
    // Ends the test on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(missing->getErrorText(), nullptr);
    EXPECT_NE(std::string(missing->getErrorText()).find("404"), std::string::npos) << missing->getErrorText();
    EXPECT_TRUE(missing->hasFinished());
    EXPECT_EQ(missing->getBundle(), nullptr);
    missing->release();
}

} // namespace

} // namespace vireo
