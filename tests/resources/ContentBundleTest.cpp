// The content bundle: its stored form in both byte orders and through the converting reader (also of the
// two older versions), the container look-up by lower-cased name, the validation steps, and the loaders:
// archives held in memory (at once and in the background) and stored archives inside files, mounted in the
// resource database with the bundle stored in their first package.
#include "resources/ContentBundle.h"

#include "ResourceTestWorld.h"
#include "SettingsTestSupport.h"
#include "resources/BackgroundLoader.h"
#include "resources/ContentBundleLoading.h"
#include "resources/LoaderServices.h"
#include "resources/StreamedArchive.h"
#include "serialize/TypeConverters.h"
#include "support/StreamedArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace vireo {

namespace {

constexpr uint32_t kContentBundleTestSize = static_cast<uint32_t>(sizeof(ContentBundle));

AssetInfo contentBundleTestInfo(int32_t index, int32_t size, int32_t asset) {
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset.instanceId = asset;
    return info;
}

void contentBundleTestFill(ContentBundle& bundle) {
    bundle.setName("levels");
    bundle.preloadTable.clear();
    for (int32_t id : {10002, 10004, 10006}) {
        ObjectReference reference;
        reference.instanceId = id;
        bundle.preloadTable.pushBack(reference);
    }
    bundle.container.clear();
    bundle.container.emplace(String("castle"), contentBundleTestInfo(0, 2, 10004));
    bundle.container.emplace(String("castle"), contentBundleTestInfo(2, 1, 10006));
    bundle.container.emplace(String("Gate"), contentBundleTestInfo(1, 1, 10002));
    bundle.mainAsset = contentBundleTestInfo(0, 3, 10004);
    bundle.scriptClassChecks.clear();
    ScriptClassCheck check;
    check.classKey1 = "Spinner";
    check.classKey2 = "Game";
    check.classKey3 = "VireoGame.dll";
    check.expectedHash = 0xdeadbeefu;
    bundle.scriptClassChecks.pushBack(check);
    bundle.classHashChecks.clear();
    bundle.classHashChecks.pushBack(ClassHashCheck{4, 0x1234u});
    bundle.runtimeCompatibility = 7;
}

void contentBundleTestExpectFilled(const ContentBundle& bundle) {
    EXPECT_STREQ(bundle.getName(), "levels");
    ASSERT_EQ(bundle.preloadTable.size(), 3u);
    EXPECT_EQ(bundle.preloadTable[2].instanceId, 10006);
    ASSERT_EQ(bundle.container.size(), 3u);
    auto row = bundle.container.begin();
    EXPECT_EQ(row->first, String("Gate"));
    EXPECT_EQ(row->second.asset.instanceId, 10002);
    ++row;
    EXPECT_EQ(row->first, String("castle"));
    EXPECT_EQ(row->second.preloadSize, 2);
    ++row;
    EXPECT_EQ(row->second.preloadIndex, 2);
    EXPECT_EQ(row->second.asset.instanceId, 10006);
    EXPECT_EQ(bundle.mainAsset.preloadSize, 3);
    EXPECT_EQ(bundle.mainAsset.asset.instanceId, 10004);
    ASSERT_EQ(bundle.scriptClassChecks.size(), 1u);
    EXPECT_EQ(bundle.scriptClassChecks[0].classKey3, String("VireoGame.dll"));
    EXPECT_EQ(bundle.scriptClassChecks[0].expectedHash, 0xdeadbeefu);
    ASSERT_EQ(bundle.classHashChecks.size(), 1u);
    EXPECT_EQ(bundle.classHashChecks[0].classId, 4u);
    EXPECT_EQ(bundle.classHashChecks[0].hash, 0x1234u);
    EXPECT_EQ(bundle.runtimeCompatibility, 7u);
}

// The two older stored layouts under the bundle's class name.
struct ContentBundleTestVersionOne {
    String name{"old"};
    DynamicArray<String> names;
    DynamicArray<ObjectReference> assets;
    ObjectReference main;
};

struct ContentBundleTestVersionTwo {
    String name{"two"};
};

class ContentBundleStoredFormTest : public testing::Test {
protected:
    void SetUp() override { settingsTestResetReports(); }
    void TearDown() override {
        destroyOldFieldNameTable();
        destroyTypeConverterTable();
    }
};

TEST_F(ContentBundleStoredFormTest, ReadsBackInBothByteOrdersAndThroughTheConvertingReader) {
    ContentBundle stored(kMemLabelObject, kCreateRegistered);
    contentBundleTestFill(stored);
    const SettingsTestBytes native = settingsTestWrite(stored);
    TypeTree tree;
    settingsTestBuildTree(stored, tree, kContentBundleTestSize);
    EXPECT_EQ(tree.version, kContentBundleVersion);
    const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
    EXPECT_FALSE(settingsTestSameBytes(native, swapped));
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        ContentBundle streamed(kMemLabelObject, kCreateRegistered);
        streamed.container.emplace(String("stale"), AssetInfo{});
        EXPECT_EQ(settingsTestRead(streamed, swap ? swapped : native, swap), native.size());
        contentBundleTestExpectFilled(streamed);

        ContentBundle converted(kMemLabelObject, kCreateRegistered);
        converted.container.emplace(String("stale"), AssetInfo{});
        settingsTestConvertingRead(converted, tree, swap ? swapped : native, swap);
        contentBundleTestExpectFilled(converted);
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(ContentBundleStoredFormTest, TruncatedDataIsReportedAndNeverReadPastItsEnd) {
    ContentBundle stored(kMemLabelObject, kCreateRegistered);
    contentBundleTestFill(stored);
    const SettingsTestBytes bytes = settingsTestWrite(stored);
    for (uint32_t length = 0; length < bytes.size(); length += 3) {
        SCOPED_TRACE(length);
        settingsTestResetReports();
        ContentBundle bundle(kMemLabelObject, kCreateRegistered);
        settingsTestRead(bundle, bytes, false, length);
        EXPECT_GE(settingsTestReports(), 1);
        EXPECT_LE(bundle.container.size(), 3u);
        // The compatibility word comes last: cut data never leaves the bundle usable.
        EXPECT_EQ(bundle.runtimeCompatibility, 0u);
    }
}

TEST_F(ContentBundleStoredFormTest, VersionOneContainerRowsBecomeAssetsWithEmptyPreloadSlices) {
    ContentBundleTestVersionOne older;
    older.names.pushBack(String("hall"));
    older.names.pushBack(String("hall"));
    for (int32_t id : {40, 42}) {
        ObjectReference reference;
        reference.instanceId = id;
        older.assets.pushBack(reference);
    }
    older.main.instanceId = 42;

    // The layout of version 1, written by hand: name, (name, reference) rows, the main reference.
    TypeTree tree;
    SettingsTestBytes bytes;
    {
        TypeTreeBuilder builder(&tree, 0, &older, sizeof(older));
        builder.beginNode(kRootFieldName, ContentBundle::kClassName, &older, 0);
        builder.setVersion(1);
        transferStringField(builder, older.name, kNameFieldName, 1);
        builder.align();
        builder.beginNode("container", kVectorTypeName, nullptr, 0);
        builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        builder.beginNode(kArrayElementName, kContentBundlePairTypeName, nullptr, 0);
        String key;
        ObjectReference value;
        transferStringField(builder, key, "first");
        builder.align();
        transferObjectReferenceField(builder, value, "second", kContentBundleReferenceTypeName);
        builder.endNode();
        builder.endNodeVariableSize();
        builder.endNode();
        builder.align();
        transferObjectReferenceField(builder, older.main, "mainAsset", kContentBundleReferenceTypeName);
        builder.endNode();

        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer;
        writer.cursor.open(&sink);
        transferStringField(writer, older.name, kNameFieldName, 1);
        writer.align();
        uint32_t count = 2;
        writer.transferElementCount(count, 0);
        for (size_t k = 0; k < 2; ++k) {
            transferStringField(writer, older.names[k], "first");
            writer.align();
            transferObjectReferenceField(writer, older.assets[k], "second", kContentBundleReferenceTypeName);
        }
        writer.align();
        transferObjectReferenceField(writer, older.main, "mainAsset", kContentBundleReferenceTypeName);
        ASSERT_TRUE(writer.cursor.finish());
    }
    ContentBundle bundle(kMemLabelObject, kCreateRegistered);
    contentBundleTestFill(bundle);
    settingsTestConvertingRead(bundle, tree, bytes, false);
    EXPECT_STREQ(bundle.getName(), "old");
    ASSERT_EQ(bundle.container.size(), 2u);
    for (const auto& [name, info] : bundle.container) {
        EXPECT_EQ(name, String("hall"));
        EXPECT_EQ(info.preloadIndex, 0);
        EXPECT_EQ(info.preloadSize, 0);
    }
    EXPECT_EQ(bundle.container.begin()->second.asset.instanceId, 40);
    EXPECT_EQ(bundle.mainAsset.asset.instanceId, 42);
    EXPECT_EQ(bundle.mainAsset.preloadSize, 0);
    EXPECT_EQ(bundle.runtimeCompatibility, 0u);
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(ContentBundleStoredFormTest, VersionTwoReadsWithoutCompatibilityAndFailsValidation) {
    ContentBundleTestVersionTwo older;
    TypeTree tree;
    SettingsTestBytes bytes;
    {
        TypeTreeBuilder builder(&tree, 0, &older, sizeof(older));
        builder.beginNode(kRootFieldName, ContentBundle::kClassName, &older, 0);
        builder.setVersion(2);
        transferStringField(builder, older.name, kNameFieldName, 1);
        builder.align();
        builder.endNode();
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer;
        writer.cursor.open(&sink);
        transferStringField(writer, older.name, kNameFieldName, 1);
        writer.align();
        ASSERT_TRUE(writer.cursor.finish());
    }
    ContentBundle bundle(kMemLabelObject, kCreateRegistered);
    bundle.scriptClassChecks.clear();
    EXPECT_EQ(bundle.runtimeCompatibility, 1u);
    settingsTestConvertingRead(bundle, tree, bytes, false);
    EXPECT_EQ(bundle.runtimeCompatibility, 0u);
    String error;
    EXPECT_FALSE(bundle.checkCompatibility("levels.bundle", error));
    EXPECT_NE(std::string(error.c_str()).find("levels.bundle' is not compatible"), std::string::npos)
        << error.c_str();
}

TEST_F(ContentBundleStoredFormTest, ContainerLooksUpTheLowerCasedNameAgainstKeysAsStored) {
    ContentBundle bundle(kMemLabelObject, kCreateRegistered);
    contentBundleTestFill(bundle);
    struct Case {
        const char* query;
        size_t expected;
    };
    // "Gate" is stored with an upper-case letter, so no query finds it.
    const Case cases[] = {{"castle", 2}, {"CASTLE", 2}, {"CaStLe", 2}, {"Gate", 0}, {"gate", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const ContentBundle::Range range = bundle.findContainerRange(c.query);
        EXPECT_EQ(static_cast<size_t>(std::distance(range.first, range.second)), c.expected);
    }
}

// Script classes: "Spinner" has the hash the test sets, others are unknown.
uint32_t g_contentBundleTestScriptHash = 0;
bool contentBundleTestFindScriptClass(const String& key1, const String&, const String&, uint32_t& hash,
                                      String& fullName) {
    if (key1 != String("Spinner")) {
        return false;
    }
    hash = g_contentBundleTestScriptHash;
    fullName = "Game.Spinner";
    return true;
}

TEST_F(ContentBundleStoredFormTest, ValidationStopsAtTheFirstFailingStepWithItsText) {
    ContentBundleScriptServices services;
    services.findScriptClassHash = contentBundleTestFindScriptClass;
    setContentBundleScriptServices(services);
    struct Case {
        const char* name;
        uint32_t scriptHash;
        uint32_t compatibility;
        bool passes;
        const char* text;
    };
    // No runtime options exist, so every native class has runtime hash 0 and that check never fails.
    const Case cases[] = {
        {"script class differs", 1, 1, false, "script classes"},
        {"script class matches", 0xdeadbeefu, 1, true, ""},
        {"script class differs before incompatibility", 1, 0, false, "script classes"},
        {"incompatible", 0xdeadbeefu, 0, false, "not compatible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentBundle bundle(kMemLabelObject, kCreateRegistered);
        contentBundleTestFill(bundle);
        bundle.runtimeCompatibility = c.compatibility;
        g_contentBundleTestScriptHash = c.scriptHash;
        String error;
        EXPECT_EQ(bundle.checkCompatibility("source", error), c.passes);
        EXPECT_NE(std::string(error.c_str()).find(c.text), std::string::npos) << error.c_str();
    }
    setContentBundleScriptServices(ContentBundleScriptServices());
}

// ---- the loaders ----

constexpr int32_t kContentBundleTestAssetLocalId = 2;
constexpr int32_t kContentBundleTestPreloadLocalId = 3;

class ContentBundleLoadingTest : public ResourceTestWorld {
protected:
    void registerMoreClasses() override { registerContentBundleClass(); }

    void TearDown() override {
        BackgroundLoader* loader = findBackgroundLoader();
        if (loader != nullptr) {
            loader->shutdown();
        }
        ResourceTestWorld::TearDown();
        releasePooledArchiveChunks();
    }

    // A package holding the bundle as local object bundleLocalId (none for 0) that names the record at
    // local 2 under "thing" with local 3 in its preload slice, and the two records.
    DynamicArray<uint8_t> bundlePackage(int32_t bundleLocalId, uint32_t compatibility = 1) {
        PackageReferenceMap references;
        references.pairs[-100] = FileReference{0, kContentBundleTestAssetLocalId};
        references.pairs[-102] = FileReference{0, kContentBundleTestPreloadLocalId};
        PackageWriter writer(9, false);
        for (int32_t localId = 1; localId <= 3; ++localId) {
            if (localId == bundleLocalId) {
                ContentBundle bundle(kMemLabelObject, kCreateForLoad);
                bundle.setName("bundle");
                ObjectReference preload;
                preload.instanceId = -102;
                bundle.preloadTable.pushBack(preload);
                bundle.container.emplace(String("thing"), contentBundleTestInfo(0, 1, -100));
                bundle.mainAsset = contentBundleTestInfo(0, 1, -100);
                bundle.runtimeCompatibility = compatibility;
                writer.objects.emplaceBack();
                writer.objects.back().entry.localId = localId;
                writer.objects.back().entry.typeId = ContentBundle::kClassId;
                writer.objects.back().entry.classId = ContentBundle::kClassId;
                writer.objects.back().data = writeObjectDataWithReferences(bundle, false, references);
                continue;
            }
            ResourceTestThing thing(kMemLabelObject, kCreateForLoad);
            thing.fill(localId);
            writer.objects.emplaceBack();
            writer.objects.back().entry.localId = localId;
            writer.objects.back().entry.typeId = kResourceTestThingId;
            writer.objects.back().entry.classId = kResourceTestThingId;
            writer.objects.back().data = resourceTestWriteWithReferences(thing, false, references);
        }
        return writer.write();
    }

    static DynamicArray<uint8_t>
    storedArchive(const std::vector<std::pair<const char*, DynamicArray<uint8_t>>>& files) {
        StreamedArchiveWriter writer;
        writer.fileAlignment = kBundlePackageAlignment;
        // A header padded to an aligned size keeps the packages aligned inside a file too.
        writer.header.headerSize = 128;
        for (const auto& [name, bytes] : files) {
            writer.addFile(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        return writer.write();
    }

    void writeBytes(const std::string& file, const DynamicArray<uint8_t>& prefix,
                    const DynamicArray<uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(ContentBundleLoadingTest, MemoryArchiveMountsItsPackagesAndTheStoredBundleHandsOutItsAsset) {
    const DynamicArray<uint8_t> archive = storedArchive({{"BundleEntry-main", bundlePackage(1)}});
    ContentBundle* bundle =
        loadContentBundleFromMemory(archive.data(), static_cast<uint32_t>(archive.size()), true);
    ASSERT_NE(bundle, nullptr) << (g_resourceTestErrors.empty() ? "" : g_resourceTestErrors[0]);
    EXPECT_TRUE(database->isPackageLoaded("BundleEntry-main"));
    EXPECT_EQ(bundle->getInstanceId(), database->instanceIdFor("BundleEntry-main", 1));
    ASSERT_NE(bundle->archive, nullptr);
    EXPECT_EQ(bundle->archive->ownerBundleId, bundle->getInstanceId());

    const int32_t preloadId = database->instanceIdFor("BundleEntry-main", kContentBundleTestPreloadLocalId);
    EXPECT_EQ(live(preloadId), nullptr);
    Object* asset = bundle->loadFirstAssetOfType("THING", nullptr, nullptr);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getInstanceId(),
              database->instanceIdFor("BundleEntry-main", kContentBundleTestAssetLocalId));
    EXPECT_EQ(static_cast<ResourceTestThing*>(asset)->count, kContentBundleTestAssetLocalId);
    // The entry's preload slice was made resident before the asset was handed out.
    EXPECT_NE(live(preloadId), nullptr);

    // Mounting the same archive again answers the first bundle and opens nothing.
    EXPECT_EQ(mountContentBundleArchive(bundle->archive, "again", true), bundle);
    EXPECT_EQ(errorCount(), 0u);

    StringVector paths;
    ASSERT_TRUE(bundle->getPackagePaths(paths));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], String("BundleEntry-main"));
}

TEST_F(ContentBundleLoadingTest, FileListsAreABundlesByTheirMarkerPrefixes) {
    struct Case {
        std::vector<const char*> paths;
        bool expected;
    };
    const Case cases[] = {
        {{}, false},
        {{"BundleEntry-a"}, true},
        {{"readme", "BundleEntry-a"}, true},
        {{"readme", "other", "BundleEntry-a"}, false},
        {{"bundled-packages/levels"}, true},
        {{"readme", "bundled-packages/levels"}, false},
        {{"CB-levels"}, true},
        {{"cb-levels"}, false},
        {{"BundleEntry"}, false},
    };
    for (const Case& c : cases) {
        DynamicArray<ArchiveFileEntry> entries;
        std::string trace;
        for (const char* path : c.paths) {
            ArchiveFileEntry entry;
            entry.path = path;
            entries.pushBack(entry);
            trace += std::string(path) + " ";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(isBundleFileList(entries), c.expected);
    }
}

TEST_F(ContentBundleLoadingTest, PackageWithoutAStoredBundleFailsValidationButGivesAnEmptyBundleWithout) {
    silenceLog();
    const DynamicArray<uint8_t> archive = storedArchive({{"BundleEntry-main", bundlePackage(0)}});
    EXPECT_EQ(loadContentBundleFromMemory(archive.data(), static_cast<uint32_t>(archive.size()), true),
              nullptr);
    EXPECT_TRUE(hasErrorContaining("is not compatible"));
    database->closePackage("BundleEntry-main");

    ContentBundle* bundle =
        loadContentBundleFromMemory(archive.data(), static_cast<uint32_t>(archive.size()), false);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->runtimeCompatibility, 0u);
    EXPECT_TRUE(bundle->container.empty());
    EXPECT_LT(bundle->getInstanceId(), 0);
}

TEST_F(ContentBundleLoadingTest, BundleAtLocalTwoBehindAnotherObjectIsFound) {
    const DynamicArray<uint8_t> archive = storedArchive({{"CB-levels", bundlePackage(2)}});
    ContentBundle* bundle =
        loadContentBundleFromMemory(archive.data(), static_cast<uint32_t>(archive.size()), true);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->getInstanceId(), database->instanceIdFor("CB-levels", 2));
}

TEST_F(ContentBundleLoadingTest, BadBlocksAndAlreadyLoadedPackagesAreReportedWithNoBundle) {
    silenceLog();
    const DynamicArray<uint8_t> good = storedArchive({{"BundleEntry-main", bundlePackage(1)}});
    const DynamicArray<uint8_t> notBundle = storedArchive({{"readme", bundlePackage(1)}});
    StreamedArchiveWriter unalignedWriter;
    const DynamicArray<uint8_t> package = bundlePackage(1);
    unalignedWriter.addFile("BundleEntry-m", package.data(), static_cast<uint32_t>(package.size()));
    const DynamicArray<uint8_t> unaligned = unalignedWriter.write();
    const char garbage[] = "this is not an archive at all, only some text";
    struct Case {
        const char* name;
        const uint8_t* data;
        uint32_t length;
        const char* error;
    };
    const Case cases[] = {
        {"empty", good.data(), 0, nullptr},
        {"short", good.data(), 5, kContentBundleNotEnoughDataText},
        {"not an archive", reinterpret_cast<const uint8_t*>(garbage), sizeof(garbage),
         kContentBundleNotAnArchiveText},
        {"not a bundle", notBundle.data(), static_cast<uint32_t>(notBundle.size()),
         kContentBundleNotABundleText},
        {"cut off", good.data(), static_cast<uint32_t>(good.size() / 2), kContentBundleNotABundleText},
        {"package not aligned", unaligned.data(), static_cast<uint32_t>(unaligned.size()),
         "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_resourceTestErrors.clear();
        EXPECT_EQ(loadContentBundleFromMemory(c.data, c.length, true), nullptr);
        if (c.error != nullptr) {
            EXPECT_TRUE(hasErrorContaining(c.error));
        }
    }
    ASSERT_NE(loadContentBundleFromMemory(good.data(), static_cast<uint32_t>(good.size()), true), nullptr);
    g_resourceTestErrors.clear();
    EXPECT_EQ(loadContentBundleFromMemory(good.data(), static_cast<uint32_t>(good.size()), true), nullptr);
    EXPECT_TRUE(hasErrorContaining("is loaded already"));
}

TEST_F(ContentBundleLoadingTest, BackgroundLoadMountsOnTheMainThreadAndABadBlockFinishesAtOnce) {
    silenceLog();
    const char garbage[] = "neither header nor archive, just words";
    ContentBundleAsyncLoad* bad =
        new ContentBundleAsyncLoad(reinterpret_cast<const uint8_t*>(garbage), sizeof(garbage));
    EXPECT_TRUE(bad->isDone());
    EXPECT_EQ(bad->currentProgress(), 1.0f);
    EXPECT_EQ(bad->bundleId.load(), 0);
    bad->release();

    const DynamicArray<uint8_t> archive = storedArchive({{"BundleEntry-main", bundlePackage(1)}});
    ContentBundleAsyncLoad* load =
        new ContentBundleAsyncLoad(archive.data(), static_cast<uint32_t>(archive.size()));
    getBackgroundLoader()->waitForAll();
    ASSERT_TRUE(load->isDone());
    EXPECT_EQ(load->currentProgress(), 1.0f);
    ContentBundle* bundle = resolveContentBundle(load->bundleId.load());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->getInstanceId(), database->instanceIdFor("BundleEntry-main", 1));
    load->release();
}

TEST_F(ContentBundleLoadingTest, BackgroundAssetRequestLoadsTheNamedSliceAndAResidentOneCompletesAtOnce) {
    const DynamicArray<uint8_t> archive = storedArchive({{"BundleEntry-main", bundlePackage(1)}});
    ContentBundle* bundle =
        loadContentBundleFromMemory(archive.data(), static_cast<uint32_t>(archive.size()), true);
    ASSERT_NE(bundle, nullptr);
    const int32_t preloadId = database->instanceIdFor("BundleEntry-main", kContentBundleTestPreloadLocalId);
    ASSERT_EQ(live(preloadId), nullptr);

    // The main thread integrates what the worker read, as the engine's frame does.
    const BackgroundLoaderServices previous = getBackgroundLoaderServices();
    installResourceLoaderServices();
    LoadRequest* request = bundle->loadAssetAsync("THING");
    ASSERT_NE(request, nullptr);
    getBackgroundLoader()->waitForAll();
    EXPECT_TRUE(request->isDone());
    EXPECT_NE(live(preloadId), nullptr);
    request->release();
    setBackgroundLoaderServices(previous);

    // A slice already resident, a name the bundle does not hold, and the whole bundle (whose slice is the
    // same one here) need no work: their requests are complete when handed out.
    for (const char* name : {"thing", "tower", ""}) {
        LoadRequest* again = bundle->loadAssetAsync(name);
        EXPECT_TRUE(again->isDone()) << name;
        EXPECT_EQ(again->getProgress(), 1.0f) << name;
        again->release();
    }
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ContentBundleLoadingTest, StoredArchiveInsideAFileIsReadInPlaceAtItsOffset) {
    silenceLog();
    const DynamicArray<uint8_t> archive = storedArchive({{"BundleEntry-main", bundlePackage(1)}});
    DynamicArray<uint8_t> prefix;
    prefix.resize(8, 0x5a);
    const std::string file = path("game.data");
    writeBytes(file, prefix, archive);

    ContentBundle* bundle = loadContentBundleFromFile(file, 8);
    ASSERT_NE(bundle, nullptr) << (g_resourceTestErrors.empty() ? "" : g_resourceTestErrors[0]);
    ASSERT_NE(bundle->fileEntries, nullptr);
    ASSERT_EQ(bundle->fileEntries->size(), 1u);
    Object* asset = bundle->mainAssetObject();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(static_cast<ResourceTestThing*>(asset)->count, kContentBundleTestAssetLocalId);
}

TEST_F(ContentBundleLoadingTest, BadBundleFilesFailWithTheirReports) {
    silenceLog();
    const DynamicArray<uint8_t> archive = storedArchive({{"BundleEntry-main", bundlePackage(1)}});
    StreamedArchiveWriter lzma;
    lzma.header.isLzma = true;
    lzma.addFile("BundleEntry-main", archive.data(), 4);
    lzma.lzmaPayload.resize(64, 0);
    const DynamicArray<uint8_t> lzmaArchive = lzma.write();
    const DynamicArray<uint8_t> noMarker = storedArchive({{"readme", bundlePackage(1)}});
    StreamedArchiveWriter unalignedWriter;
    const DynamicArray<uint8_t> package = bundlePackage(1);
    unalignedWriter.addFile("BundleEntry-m", package.data(), static_cast<uint32_t>(package.size()));
    const DynamicArray<uint8_t> unaligned = unalignedWriter.write();
    DynamicArray<uint8_t> cut = archive;
    cut.resize(archive.size() - 10);
    DynamicArray<uint8_t> none;
    struct Case {
        const char* name;
        const DynamicArray<uint8_t>* bytes;
        uint32_t offset;
        const char* error;
    };
    const Case cases[] = {
        {"offset not a multiple of 4", &archive, 2, "multiple of 4"},
        {"LZMA archive", &lzmaArchive, 0, "signature is 'VireoLzm'"},
        {"no marker", &noMarker, 0, "holds no content bundle"},
        {"package not aligned", &unaligned, 0, "cannot be opened"},
        {"shorter than its total size", &cut, 0, "is too short"},
        {"offset past the end", &archive, static_cast<uint32_t>(archive.size() + 3) / 4 * 4, "is too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_resourceTestErrors.clear();
        const std::string file = path("bad.data");
        writeBytes(file, none, *c.bytes);
        EXPECT_EQ(loadContentBundleFromFile(file, c.offset), nullptr);
        EXPECT_TRUE(hasErrorContaining(c.error))
            << (g_resourceTestErrors.empty() ? "" : g_resourceTestErrors[0]);
        EXPECT_FALSE(database->isPackageLoaded("BundleEntry-main"));
        EXPECT_FALSE(database->isPackageLoaded("BundleEntry-m"));
    }
    EXPECT_EQ(loadContentBundleFromFile(path("missing.data"), 0), nullptr);
}

} // namespace

} // namespace vireo
