// The disk cache of generated outputs over a scratch folder, with the cache's bookkeeping (descriptions,
// room, times) modelled by the test: storing writes 16 + n bytes per output (the record with its pointer
// word 0, n, the data) and lists the files once per run; a later load reads every output back and queues
// nothing; damaged files (n past the file's end, n not the record's mip chain, a longer file, a missing
// file) are deleted, dropped from the entry and reported as not loaded while the others load; an entry
// whose files are all bad is deleted; the check of isCached; materials of other loading behaviours or
// with changed inputs never touch the cache; refused room drops the output; entry and file names.
#include "proctex/engine/OutputDiskCache.h"

#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "support/EntityTestWorld.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vireo {

// The cache's bookkeeping as the test sees it.
struct CacheModel {
    // The scratch folder made by SetUp and removed by TearDown; it has no trailing slash, so both
    // the callbacks and the fixture's path helpers add one.
    std::string root;
    // Keyed by the full entry path, not the entry name. The tests look entries up through
    // entryFolder, which therefore has to build exactly the string that cacheModelEntryPath
    // returned.
    std::map<std::string, std::vector<std::string>> descriptions;
    int descriptionWrites = 0;
    int touches = 0;
    // Counts the requests for an entry path, so a value of 0 shows that the cache did not even ask
    // where a material's entry lies.
    int lookups = 0;
    bool roomGranted = true;
    // One element per request, refused ones included, so tests can check both how many outputs
    // asked for room and how many bytes each asked for.
    std::vector<uint32_t> roomAsked;
};

namespace {

// The callbacks take no context argument, so they reach the running test's model through this
// pointer. It is set only between SetUp and TearDown; a callback outside that span would
// dereference null.
CacheModel* g_cacheModel = nullptr;

String cacheModelEntryPath(std::string_view name, bool create) {
    ++g_cacheModel->lookups;
    const std::string path = g_cacheModel->root + "/" + std::string(name);
    // A lookup without create leaves the disk alone, so a folder found later comes from a store.
    // The result of mkdir is ignored because the folder may exist already from an earlier store.
    if (create) {
        ::mkdir(path.c_str(), 0755);
    }
    return String(path.c_str());
}

// Appends to names without clearing them, and leaves both outputs untouched when the entry has no
// description.
bool cacheModelRead(std::string_view entryPath, int64_t* time, StringVector* names) {
    auto found = g_cacheModel->descriptions.find(std::string(entryPath));
    if (found == g_cacheModel->descriptions.end()) {
        return false;
    }
    *time = 7;
    for (const std::string& name : found->second) {
        names->pushBack(String(name.c_str()));
    }
    return true;
}

bool cacheModelWrite(std::string_view entryPath, const StringVector& names, int64_t time) {
    (void)time;
    ++g_cacheModel->descriptionWrites;
    std::vector<std::string>& list = g_cacheModel->descriptions[std::string(entryPath)];
    // A write replaces the whole list. If it appended, a file dropped from the entry would stay
    // listed and the kept ones would be listed twice.
    list.clear();
    for (const String& name : names) {
        list.emplace_back(name.c_str());
    }
    return true;
}

bool cacheModelMakeRoom(uint32_t bytes) {
    // Recorded before the answer is given, so a refused request is counted as well.
    g_cacheModel->roomAsked.push_back(bytes);
    return g_cacheModel->roomGranted;
}

void cacheModelTouch(std::string_view, int64_t) {
    ++g_cacheModel->touches;
}

// A fixed clock, different from the time 7 that cacheModelRead reports, keeps the tests
// independent of the real time.
int64_t cacheModelNow() {
    return 1000;
}

void cacheRegisterClasses() {
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

// A missing file yields an empty vector, since reading from the failed stream ends at once;
// callers notice it through the size.
std::vector<uint8_t> cacheFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void cacheWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Truncation matters here: a damaged file that became shorter would otherwise depend on how
    // the old contents were treated.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Also true for a folder, which is how the tests check that an entry is gone.
bool cacheFileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The test's count of a chain: four bytes a pixel, or 8 or 16 bytes a 4 x 4 block, over every level.
uint32_t cacheChainBytes(int32_t width, int32_t height, TextureFormat format) {
    uint32_t total = 0;
    // The loop has no end condition and leaves through the return at 1 x 1. Each side is halved
    // but held at 1, so 8 x 4 gives 4 x 2, 2 x 1 and 1 x 1.
    for (int32_t w = width, h = height;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
        // Rounded up to whole blocks: a 2 x 1 level still takes one block.
        const uint32_t blocks = static_cast<uint32_t>((w + 3) / 4) * static_cast<uint32_t>((h + 3) / 4);
        // For 8 x 4, four bytes a pixel give 128 + 32 + 8 + 4 = 172 bytes; DXT1 gives 16 + 8 + 8 +
        // 8 = 40.
        total += format == kTextureFormatR8G8B8A8 ? static_cast<uint32_t>(w * h * 4)
                                                  : blocks * (format == kTextureFormatDxt1 ? 8u : 16u);
        if (w == 1 && h == 1) {
            return total;
        }
    }
}

} // namespace

// Each test gets a fresh fixture, hence an empty model and its own folder. Two materials from
// makeMaterial share one cache entry, and that is how a test plays a store in one run and a load
// in the next.
class OutputDiskCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vireo-proctex-cache-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        model.root = made;
        g_cacheModel = &model;
        ProceduralDiskCacheAccess access;
        access.entryPath = cacheModelEntryPath;
        access.readDescription = cacheModelRead;
        access.writeDescription = cacheModelWrite;
        access.makeRoom = cacheModelMakeRoom;
        access.touchEntry = cacheModelTouch;
        access.now = cacheModelNow;
        setProceduralDiskCacheAccess(&access);
        getGraphicsCaps().reset();
        device = VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(cacheRegisterClasses, nullptr);
    }
    void TearDown() override {
        // The generated images are plain buffers held by the map, so they are given back here
        // explicitly, before the world and the device are taken down.
        releaseProceduralCachedOutputs(generated);
        stopEntityTestWorld(nullptr);
        resetTextureProcessState();
        destroyGraphicsDevice();
        setProceduralDiskCacheAccess(nullptr);
        g_cacheModel = nullptr;
        const std::string remove = "rm -rf '" + model.root + "'";
        EXPECT_EQ(std::system(remove.c_str()), 0);
    }

    // A material of the loading behaviour with three outputs (keys 11, 12, 13; RGBA, DXT1, RGBA).
    ProceduralMaterial* makeMaterial(int32_t loadingBehaviour) {
        ProceduralMaterial* material =
            ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        material->loadingBehaviour = loadingBehaviour;
        // The same bytes for every material (0, 17, 34, ...), so a second material finds the entry
        // that the first one stored.
        for (int32_t i = 0; i < ProceduralMaterial::kContentHashBytes; ++i) {
            material->contentHash[i] = static_cast<uint8_t>(i * 17);
        }
        const int32_t types[3] = {kProceduralOutputRgba, kProceduralOutputCompressed,
                                  kProceduralOutputRgbaToo};
        for (int32_t i = 0; i < 3; ++i) {
            ProceduralTextureAsset* texture =
                ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
            texture->attachMaterial(material);
            texture->outputType = types[i];
            // Runs after the output type is set, because generate sizes its images from the
            // resulting textureFormat.
            texture->updateFormat();
            texture->outputKey = static_cast<uint32_t>(11 + i);
            material->outputTextures.pushBack(texture);
        }
        return material;
    }

    // Generated images of the material's outputs: 8 x 4 with every level, patterned data.
    void generate(ProceduralMaterial& material) {
        // Tests call this several times on one fixture, so the buffers of the previous call are
        // released before new ones are made.
        releaseProceduralCachedOutputs(generated);
        for (ProceduralTextureAsset* texture : material.outputTextures) {
            ProceduralCachedOutput image;
            image.width = 8;
            image.height = 4;
            image.format = static_cast<uint8_t>(texture->textureFormat);
            // A count of 0 goes with a buffer that holds the full chain, as cacheChainBytes counts
            // it.
            image.mipCount = 0;
            const uint32_t bytes = cacheChainBytes(8, 4, texture->textureFormat);
            image.data = ProceduralTextureService::onRuntimeAllocate(bytes, 16);
            for (uint32_t i = 0; i < bytes; ++i) {
                // The key shifts the pattern, so byte 0 is 11 for output 11 and 13 for output 13.
                // Those two have the same format and size, and only their contents would show that
                // their files were swapped.
                static_cast<uint8_t*>(image.data)[i] = static_cast<uint8_t>(i * 7 + texture->outputKey);
            }
            generated[texture] = image;
        }
    }

    // Repeats the path rule of cacheModelEntryPath without calling it, so that asking for the
    // folder does not raise the lookup count.
    std::string entryFolder(const ProceduralMaterial& material) {
        return model.root + "/" + proceduralCacheEntryName(material.contentHash, 16).c_str();
    }
    std::string filePath(const ProceduralMaterial& material, uint32_t key) {
        return entryFolder(material) + "/" + proceduralCacheFileName(key).c_str();
    }

    CacheModel model;
    TextureRecordingDevice* device = nullptr;
    // Keyed by texture, so the images belong to the material that generate was last called with.
    ProceduralCachedOutputMap generated;
};

TEST_F(OutputDiskCacheTest, EntryAndFileNamesAreTheHashBytesAndTheKeyInDecimal) {
    // The bytes are written without padding or separators: 0, 255, 7 and 10 become "0", "255", "7"
    // and "10" joined together.
    const uint8_t hash[4] = {0, 255, 7, 10};
    EXPECT_EQ(proceduralCacheEntryName(hash, 4).view(), "0255710");
    // The key is larger than a signed 32-bit number can hold, so printing it as signed would give
    // a negative name.
    EXPECT_EQ(proceduralCacheFileName(4000000000u).view(), "output_4000000000");
}

TEST_F(OutputDiskCacheTest, StoringWritesTheRecordTheSizeAndTheDataOfEveryOutputOncePerRun) {
    ProceduralMaterial* material = makeMaterial(kProceduralLoadLinkWhileLoadingCached);
    generate(*material);
    // The last argument holds the keys that the cache already has; an empty set asks for all three
    // outputs to be stored.
    ProceduralMaterial::storeOutputsInCache(*material, generated, TreeSet<uint32_t>{});
    EXPECT_NE(material->flags & kProceduralMaterialOutputsCached, 0u);
    const std::vector<std::string>& listed = model.descriptions[entryFolder(*material)];
    EXPECT_EQ(listed.size(), 3u);
    for (ProceduralTextureAsset* texture : material->outputTextures) {
        SCOPED_TRACE(texture->outputKey);
        const ProceduralCachedOutput& image = generated[texture];
        const uint32_t n = cacheChainBytes(8, 4, texture->textureFormat);
        const std::vector<uint8_t> file = cacheFileBytes(filePath(*material, texture->outputKey));
        // With the 8 x 4 images this is 188 bytes for the two RGBA outputs and 56 for the DXT1
        // one.
        ASSERT_EQ(file.size(), 16u + n);
        ProceduralCachedImageRecord record;
        // Only the first 12 bytes are the record; the four after them are n.
        std::memcpy(&record, file.data(), 12);
        // An address from the storing run would mean nothing to a later one, so the file carries 0
        // in its place.
        EXPECT_EQ(record.dataPointer, 0u);
        EXPECT_EQ(record.width, 8);
        EXPECT_EQ(record.height, 4);
        EXPECT_EQ(record.format, image.format);
        // Assembled byte by byte as little endian. The top byte is widened first, since shifting a
        // promoted int by 24 could reach its sign bit.
        const uint32_t stored =
            file[12] | file[13] << 8 | file[14] << 16 | static_cast<uint32_t>(file[15]) << 24;
        EXPECT_EQ(stored, n);
        EXPECT_EQ(std::memcmp(file.data() + 16, image.data, n), 0);
        EXPECT_NE(
            std::find(listed.begin(), listed.end(), proceduralCacheFileName(texture->outputKey).c_str()),
            listed.end());
    }
    // Stored once per run.
    const int writes = model.descriptionWrites;
    // The key set is empty again, so it is not what holds the second store back.
    ProceduralMaterial::storeOutputsInCache(*material, generated, TreeSet<uint32_t>{});
    EXPECT_EQ(model.descriptionWrites, writes);
}

TEST_F(OutputDiskCacheTest, ALaterRunLoadsEveryOutputBackAndUploadsWhatWasGenerated) {
    ProceduralMaterial* first = makeMaterial(kProceduralLoadOnRequestCached);
    generate(*first);
    ProceduralMaterial::storeOutputsInCache(*first, generated, TreeSet<uint32_t>{});

    // A new material with the same content hash but its own textures and clear bookkeeping stands
    // for the next run.
    ProceduralMaterial* next = makeMaterial(kProceduralLoadOnRequestCached);
    EXPECT_TRUE(ProceduralMaterial::isCached(*next));
    ProceduralCachedOutputMap loaded;
    TreeSet<uint32_t> cached;
    EXPECT_TRUE(ProceduralMaterial::loadOutputsFromCache(*next, loaded, cached));
    EXPECT_EQ(cached, (TreeSet<uint32_t>{11u, 12u, 13u}));
    // The entry is touched once for the whole load, not once per file.
    EXPECT_EQ(model.touches, 1);
    ASSERT_EQ(loaded.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ProceduralTextureAsset* before = first->outputTextures[i];
        ProceduralTextureAsset* after = next->outputTextures[i];
        // The loaded map is keyed by the new material's textures, so old and new outputs are
        // paired by their index.
        const ProceduralCachedOutput& image = loaded[after];
        const uint32_t n = cacheChainBytes(8, 4, after->textureFormat);
        EXPECT_EQ(std::memcmp(image.data, generated[before].data, n), 0);
        // Cleared for each output, so exactly one upload is expected below and its size belongs to
        // this texture.
        device->clearTextureRecords();
        ASSERT_TRUE(after->uploadOutput(image.data, image.width, image.height, image.mipCount));
        ASSERT_EQ(device->uploads.size(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(device->uploads[0].dataSize), n);
    }
    releaseProceduralCachedOutputs(loaded);
}

// One of three files is damaged: the two others load, the damaged one is deleted and dropped from the
// entry, and the load reports that not everything was loaded.
TEST_F(OutputDiskCacheTest, ADamagedFileIsDeletedAndDroppedWhileTheOthersLoad) {
    struct Case {
        const char* what;
        // Null stands for removing the file instead of changing its bytes.
        void (*damage)(std::vector<uint8_t>& file);
    };
    // The file being damaged is that of output 12, which starts as 16 + 40 = 56 bytes. Cutting off
    // 5 leaves n at 40 with only 35 bytes behind it.
    const Case cases[] = {
        {"n past the end of the file", [](std::vector<uint8_t>& file) { file.resize(file.size() - 5); }},
        {"n not the mip chain's size",
         [](std::vector<uint8_t>& file) {
             // A shorter n with a file of exactly n + 16 bytes.
             file.resize(file.size() - 4);
             // The file now has 52 bytes and n is 36, so the two agree with each other; only the
             // comparison with the chain's 40 bytes can refuse it.
             const uint32_t n = static_cast<uint32_t>(file.size() - 16);
             std::memcpy(file.data() + 12, &n, 4);
         }},
        {"a longer file", [](std::vector<uint8_t>& file) { file.push_back(0); }},
        {"a record of more levels than its size has", [](std::vector<uint8_t>& file) { file[10] = 9; }},
        {"a header cut short", [](std::vector<uint8_t>& file) { file.resize(9); }},
        {"a missing file", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the same entry, so the list left by the previous case is forgotten
        // before storing again.
        model.descriptions.clear();
        ProceduralMaterial* first = makeMaterial(kProceduralLoadLinkWhileLoadingCached);
        generate(*first);
        ProceduralMaterial::storeOutputsInCache(*first, generated, TreeSet<uint32_t>{});
        const std::string damaged = filePath(*first, 12);
        if (c.damage != nullptr) {
            std::vector<uint8_t> file = cacheFileBytes(damaged);
            c.damage(file);
            cacheWriteFile(damaged, file);
        } else {
            std::remove(damaged.c_str());
        }

        ProceduralMaterial* next = makeMaterial(kProceduralLoadLinkWhileLoadingCached);
        EXPECT_FALSE(ProceduralMaterial::isCached(*next));
        ProceduralCachedOutputMap loaded;
        TreeSet<uint32_t> cached;
        EXPECT_FALSE(ProceduralMaterial::loadOutputsFromCache(*next, loaded, cached));
        // The keys that did load are reported even though the call returns false; the store
        // further down needs them.
        EXPECT_EQ(cached, (TreeSet<uint32_t>{11u, 13u}));
        EXPECT_EQ(loaded.size(), 2u);
        // Index 1 is key 12, the damaged output.
        EXPECT_EQ(loaded.count(next->outputTextures[1]), 0u);
        EXPECT_FALSE(cacheFileExists(damaged));
        // Images are stored in the order of their map, so the list is compared sorted.
        std::vector<std::string> listed = model.descriptions[entryFolder(*next)];
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{proceduralCacheFileName(11).c_str(),
                                                    proceduralCacheFileName(13).c_str()}));
        releaseProceduralCachedOutputs(loaded);

        // The next store writes only the missing output.
        generate(*next);
        // Drops the three requests of the first store, so that only those of the next one are
        // compared.
        model.roomAsked.clear();
        // Passing the loaded keys 11 and 13 leaves just output 12 to write, a request of 56 bytes.
        ProceduralMaterial::storeOutputsInCache(*next, generated, cached);
        EXPECT_EQ(model.roomAsked, (std::vector<uint32_t>{16u + cacheChainBytes(8, 4, kTextureFormatDxt1)}));
        EXPECT_EQ(cacheFileBytes(damaged).size(), 16u + cacheChainBytes(8, 4, kTextureFormatDxt1));
        // The two names that were kept must survive the rewrite of the description, next to the
        // one added again.
        EXPECT_EQ(model.descriptions[entryFolder(*next)].size(), 3u);
    }
}

TEST_F(OutputDiskCacheTest, AnEntryWhoseFilesAreAllBadIsDeleted) {
    ProceduralMaterial* first = makeMaterial(kProceduralLoadLinkWhileLoadingCached);
    generate(*first);
    ProceduralMaterial::storeOutputsInCache(*first, generated, TreeSet<uint32_t>{});
    for (uint32_t key : {11u, 12u, 13u}) {
        // Twenty zero bytes read as n = 0, which fits neither the 4 bytes that follow the header
        // nor the size of any of these chains.
        cacheWriteFile(filePath(*first, key), std::vector<uint8_t>(20, 0));
    }
    ProceduralMaterial* next = makeMaterial(kProceduralLoadLinkWhileLoadingCached);
    ProceduralCachedOutputMap loaded;
    TreeSet<uint32_t> cached;
    EXPECT_FALSE(ProceduralMaterial::loadOutputsFromCache(*next, loaded, cached));
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(cached.empty());
    // Deleting the files is not enough: the entry's folder has to go too.
    EXPECT_FALSE(cacheFileExists(entryFolder(*next)));
}

TEST_F(OutputDiskCacheTest, OtherLoadingBehavioursAndChangedInputsNeverTouchTheCache) {
    struct Case {
        int32_t loadingBehaviour;
        uint32_t flags;
    };
    // The first four cases have clear flags and are kept out by their behaviour alone. The last
    // one has a caching behaviour, so only its changed input can keep it out.
    for (const Case& c : {Case{kProceduralLoadAtAwake, 0}, Case{kProceduralLoadOnRequest, 0},
                          Case{kProceduralLoadLinkWhileLoading, 0}, Case{kProceduralLoadNever, 0},
                          Case{kProceduralLoadLinkWhileLoadingCached, kProceduralMaterialInputChanged}}) {
        SCOPED_TRACE(c.loadingBehaviour);
        ProceduralMaterial* material = makeMaterial(c.loadingBehaviour);
        material->flags = c.flags;
        generate(*material);
        model.lookups = 0;
        ProceduralMaterial::storeOutputsInCache(*material, generated, TreeSet<uint32_t>{});
        ProceduralCachedOutputMap loaded;
        TreeSet<uint32_t> cached;
        EXPECT_FALSE(ProceduralMaterial::loadOutputsFromCache(*material, loaded, cached));
        // Covers the store and the load together, as the count was reset just before both.
        EXPECT_EQ(model.lookups, 0);
        EXPECT_TRUE(model.descriptions.empty());
        EXPECT_FALSE(cacheFileExists(entryFolder(*material)));
    }
}

TEST_F(OutputDiskCacheTest, AnOutputTheCacheHasNoRoomForIsNotStoredAndAnEmptyEntryIsDeleted) {
    ProceduralMaterial* material = makeMaterial(kProceduralLoadLinkWhileLoadingCached);
    generate(*material);
    model.roomGranted = false;
    ProceduralMaterial::storeOutputsInCache(*material, generated, TreeSet<uint32_t>{});
    // A refusal does not end the store: each of the three outputs still asks for its own room.
    EXPECT_EQ(model.roomAsked.size(), 3u);
    // With nothing written, the material must not be marked as having its outputs in the cache.
    EXPECT_EQ(material->flags & kProceduralMaterialOutputsCached, 0u);
    EXPECT_FALSE(cacheFileExists(entryFolder(*material)));
}

} // namespace vireo
