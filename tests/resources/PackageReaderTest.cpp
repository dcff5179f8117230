// The package reader: opening packages of every format version in both byte orders and reading their
// objects back field for field; the choice between the direct and the converting read; destroyed and
// absent entries; size mismatches; built-in packages; side data; memory-backed packages.
#include "ResourceTestWorld.h"

#include "resources/PackageReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace vireo {

// Class ids of stand-ins the reader treats specially.
inline constexpr int32_t kPackageReaderTestMeshId = 43;
inline constexpr int32_t kPackageReaderTestScriptId = 114;

class PackageReaderTestFile : public ResourceTestWorld {
protected:
    // Opens a package file written by writer.
    std::unique_ptr<PackageFile> open(PackageWriter& writer, uint32_t openFlags = 0,
                                      const char* name = "p.pkg", ResourceSideData* side0 = nullptr) {
        const std::string file = path(name);
        writeFile(file, writer);
        std::unique_ptr<PackageFile> package(new PackageFile());
        ResourceSideData* side[3] = {side0, nullptr, nullptr};
        if (!package->openFile(String(file.c_str()), side, kPackageFilePageSize, 2, openFlags, 0)) {
            return nullptr;
        }
        return package;
    }

    // Reads localId into a new object that is not entered into the instance-id map; the test owns it.
    struct Read {
        Object* object = nullptr;
        const TypeTree* storedTree = nullptr;
        bool convertedRead = true;
        ~Read() { deleteObjectWithoutUnregister(object); }
        template <typename T> T* as() { return static_cast<T*>(object); }
    };
    static void read(PackageFile& package, int32_t localId, Read& out, int32_t instanceId = 2) {
        package.readObject(localId, instanceId, kCreateForLoad, true, out.storedTree, out.convertedRead,
                           out.object);
    }
};

class PackageReaderTestVersions : public PackageReaderTestFile,
                                  public ::testing::WithParamInterface<std::tuple<uint32_t, bool, bool>> {};

TEST_P(PackageReaderTestVersions, ObjectsReadBackFieldForField) {
    const auto [version, bigEndian, withTrees] = GetParam();
    PackageWriter writer(version, bigEndian);
    std::vector<std::unique_ptr<ResourceTestThing>> sources;
    for (int32_t seed : {3, 8, 13}) {
        sources.emplace_back(new ResourceTestThing(kMemLabelObject, kCreateForLoad));
        sources.back()->fill(seed);
        writer.addLiveObject(seed * 10, *sources.back());
    }
    if (withTrees) {
        writer.addClassType(*sources[0]);
    }
    std::unique_ptr<PackageFile> package = open(writer);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->bigEndian, bigEndian);
    EXPECT_EQ(package->formatVersion, version);
    EXPECT_EQ(package->highestLocalId(), 130);

    for (const auto& source : sources) {
        Read result;
        read(*package, source->count * 10, result, 4 + source->count * 2);
        ASSERT_NE(result.object, nullptr);
        ResourceTestThing* thing = result.as<ResourceTestThing>();
        EXPECT_TRUE(thing->sameFields(*source)) << "seed " << source->count;
        EXPECT_EQ(thing->getInstanceId(), 4 + source->count * 2);
        EXPECT_TRUE(thing->isPersistent());
        EXPECT_EQ(findObjectByInstanceId(thing->getInstanceId()), nullptr) << "read for a worker: not mapped";
        // Version 3 stores no layout flags, so its trees never equal the running class's.
        const bool converted = withTrees && version == 3;
        EXPECT_EQ(thing->convertingReads, converted ? 1 : 0);
        EXPECT_EQ(result.convertedRead, converted);
        EXPECT_EQ(result.storedTree != nullptr, withTrees);
        const uint32_t flags = thing->readFlags;
        EXPECT_EQ(flags & (kPackageTransferOpened | kTransferRemapReferences | kPackageTransferReadOnWorker),
                  kPackageTransferOpened | kTransferRemapReferences | kPackageTransferReadOnWorker);
        EXPECT_EQ((flags & kTransferSwapBytes) != 0, bigEndian);
    }
    EXPECT_EQ(errorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(OlderLayoutsAndBothByteOrders, PackageReaderTestVersions,
                         ::testing::Values(std::make_tuple(0u, false, true), std::make_tuple(2u, true, true),
                                           std::make_tuple(3u, false, true), std::make_tuple(3u, true, true),
                                           std::make_tuple(5u, true, true), std::make_tuple(6u, false, true),
                                           std::make_tuple(7u, false, false), std::make_tuple(7u, true, true),
                                           std::make_tuple(8u, true, false), std::make_tuple(8u, false, true),
                                           std::make_tuple(9u, false, false),
                                           std::make_tuple(9u, true, false), std::make_tuple(9u, false, true),
                                           std::make_tuple(9u, true, true)));

TEST_F(PackageReaderTestFile, AbsentAndDestroyedEntriesLeaveTheObjectUntouched) {
    PackageWriter writer;
    ResourceTestThing source(kMemLabelObject, kCreateForLoad);
    source.fill(4);
    writer.addLiveObject(1, source);
    writer.addLiveObject(2, source).entry.destroyed = 1;
    std::unique_ptr<PackageFile> package = open(writer);
    ASSERT_NE(package, nullptr);
    const int before = g_resourceTestLiveThings;
    for (int32_t localId : {2, 3, -1}) {
        Read result;
        read(*package, localId, result);
        EXPECT_EQ(result.object, nullptr) << localId;
        EXPECT_TRUE(result.convertedRead) << "out flags untouched";
    }
    EXPECT_EQ(g_resourceTestLiveThings, before);
    EXPECT_FALSE(package->hasObject(2));
    EXPECT_TRUE(package->hasObject(1));
    EXPECT_EQ(errorCount(), 0u);
}

// Whole-package loads look entries up in table order; lookups out of order, of absent ids, and after a
// destroyed mark moved the table must still find the right entry.
TEST_F(PackageReaderTestFile, EntryLookupsFindTheirEntryInAnyOrder) {
    PackageWriter writer;
    ResourceTestThing source(kMemLabelObject, kCreateForLoad);
    for (int32_t localId : {1, 5, 9, 12}) {
        writer.addLiveObject(localId, source);
    }
    std::unique_ptr<PackageFile> package = open(writer);
    ASSERT_NE(package, nullptr);
    struct Step {
        int32_t markFirst; // 0: none
        int32_t localId;
        bool found;
    };
    const Step steps[] = {
        {0, 1, true}, {0, 5, true}, {0, 9, true}, {0, 12, true}, {0, 13, false}, {0, 12, true},
        {0, 1, true}, {0, 9, true}, {0, 5, true}, {0, 6, false}, {0, 9, true},   {3, 5, true},
        {0, 9, true}, {0, 3, true}, {7, 9, true}, {0, 12, true}, {0, 7, true},   {0, 0, false},
    };
    for (const Step& step : steps) {
        if (step.markFirst != 0) {
            package->markObjectDestroyed(step.markFirst);
        }
        const PackageObjectEntry* entry = package->findObject(step.localId);
        ASSERT_EQ(entry != nullptr, step.found) << step.localId;
        if (entry != nullptr) {
            EXPECT_EQ(entry->localId, step.localId);
        }
    }
    EXPECT_FALSE(package->hasObject(3));
    EXPECT_TRUE(package->hasObject(12));
}

TEST_F(PackageReaderTestFile, MarkingAnUnknownLocalIdAddsADestroyedEntryInOrder) {
    PackageWriter writer;
    ResourceTestThing source(kMemLabelObject, kCreateForLoad);
    for (int32_t localId : {1, 5, 9}) {
        writer.addLiveObject(localId, source);
    }
    std::unique_ptr<PackageFile> package = open(writer);
    ASSERT_NE(package, nullptr);
    EXPECT_FALSE(package->hasDestroyedMarks);
    EXPECT_FALSE(package->markObjectDestroyed(7));
    EXPECT_TRUE(package->hasDestroyedMarks);
    EXPECT_TRUE(package->markObjectDestroyed(5));
    ASSERT_EQ(package->objects.size(), 4u);
    const int32_t expected[] = {1, 5, 7, 9};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(package->objects[i].localId, expected[i]);
    }
    for (int32_t localId : {5, 7}) {
        EXPECT_FALSE(package->hasObject(localId));
        Read result;
        read(*package, localId, result);
        EXPECT_EQ(result.object, nullptr);
    }
    DynamicArray<int32_t> loadable;
    package->listLoadableObjects(loadable);
    ASSERT_EQ(loadable.size(), 2u);
    EXPECT_EQ(loadable[0], 1);
    EXPECT_EQ(loadable[1], 9);
}

TEST_F(PackageReaderTestFile, UnregisteredClassesAreNotLoadableAndFailToCreateWithAReport) {
    PackageWriter writer;
    const uint8_t bytes[8] = {};
    writer.addObject(1, 199, 199, bytes, sizeof(bytes));
    writer.addObject(2, kResourceTestAbstractId, kResourceTestAbstractId, bytes, sizeof(bytes));
    std::unique_ptr<PackageFile> package = open(writer);
    ASSERT_NE(package, nullptr);
    DynamicArray<int32_t> loadable;
    package->listLoadableObjects(loadable);
    EXPECT_TRUE(loadable.empty());
    for (int32_t localId : {1, 2}) {
        g_resourceTestErrors.clear();
        Read result;
        read(*package, localId, result);
        EXPECT_EQ(result.object, nullptr);
        EXPECT_TRUE(hasErrorContaining("Could not create an object of class")) << localId;
    }
}

TEST_F(PackageReaderTestFile, PackageWithoutTypeTreesReadsEvenVariableLayoutsDirectly) {
    for (bool bigEndian : {false, true}) {
        PackageWriter writer(9, bigEndian);
        ResourceTestVariable source(kMemLabelObject, kCreateForLoad);
        source.value = 77;
        source.text = "abc";
        writer.addLiveObject(1, source);
        std::unique_ptr<PackageFile> package = open(writer);
        ASSERT_NE(package, nullptr);
        Read result;
        read(*package, 1, result);
        ASSERT_NE(result.object, nullptr);
        EXPECT_EQ(result.as<ResourceTestVariable>()->convertingReads, 0);
        EXPECT_EQ(result.as<ResourceTestVariable>()->value, 77);
        EXPECT_EQ(result.as<ResourceTestVariable>()->text, "abc");
        EXPECT_FALSE(result.convertedRead);
        EXPECT_EQ(result.storedTree, nullptr);
    }
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(PackageReaderTestFile, VariableLayoutWithStoredTreeAlwaysReadsThroughIt) {
    PackageWriter writer;
    ResourceTestVariable source(kMemLabelObject, kCreateForLoad);
    source.value = -5;
    source.text = "stored";
    writer.addClassType(source);
    writer.addLiveObject(1, source);
    std::unique_ptr<PackageFile> package = open(writer);
    ASSERT_NE(package, nullptr);
    Read result;
    read(*package, 1, result);
    ASSERT_NE(result.object, nullptr);
    EXPECT_EQ(result.as<ResourceTestVariable>()->convertingReads, 1);
    EXPECT_EQ(result.as<ResourceTestVariable>()->value, -5);
    EXPECT_EQ(result.as<ResourceTestVariable>()->text, "stored");
    EXPECT_FALSE(result.convertedRead);
    EXPECT_NE(result.storedTree, nullptr);
    // No tree of the running class was built for it.
    EXPECT_EQ(package->types[kResourceTestVariableId].current, nullptr);
    EXPECT_EQ(errorCount(), 0u);
}

class PackageReaderTestOrders : public PackageReaderTestFile, public ::testing::WithParamInterface<bool> {};

TEST_P(PackageReaderTestOrders, OlderStoredLayoutIsReadByNameAndConverted) {
    const bool bigEndian = GetParam();
    PackageWriter writer(9, bigEndian);
    ResourceTestOldThing old;
    old.count = 12;
    old.weight = -40;
    old.obsolete = 999;
    old.label = "old!";
    old.values.pushBack(2.5f);
    old.values.pushBack(-1.0f);
    writer.addClassType(old);
    writer.addLiveObject(3, old);
    std::unique_ptr<PackageFile> package = open(writer);
    ASSERT_NE(package, nullptr);
    Read result;
    read(*package, 3, result);
    ASSERT_NE(result.object, nullptr);
    ResourceTestThing* thing = result.as<ResourceTestThing>();
    EXPECT_EQ(thing->convertingReads, 1);
    EXPECT_EQ(thing->resetCalls, 1) << "reset before the converting read";
    EXPECT_TRUE(result.convertedRead);
    EXPECT_EQ(thing->count, 12);
    EXPECT_EQ(thing->weight, -40.0f);
    EXPECT_EQ(thing->precise, 0.0);
    EXPECT_EQ(thing->label, "old!");
    ASSERT_EQ(thing->values.size(), 2u);
    EXPECT_EQ(thing->values[1], -1.0f);
    EXPECT_EQ(thing->big, 0);
    EXPECT_EQ(errorCount(), 0u);

    // The tree of the running class was built once for the type and kept.
    ASSERT_NE(package->types[kResourceTestThingId].current, nullptr);
    EXPECT_FALSE(package->types[kResourceTestThingId].identical);
}

// Class 43 keeps its stored layout (a direct read even when the trees differ) only when the version text
// asks for it; in either byte order.
TEST_P(PackageReaderTestOrders, MeshClassKeepsItsStoredLayoutOnlyWhenTheVersionTextAsks) {
    const bool bigEndian = GetParam();
    for (bool asStored : {false, true}) {
        PackageWriter writer(9, bigEndian);
        writer.metadata.versionText = asStored ? "Vireo.M 1.0" : "Vireo.1";
        ResourceTestThing source(kMemLabelObject, kCreateForLoad);
        source.fill(6);
        ResourceTestOldThing old;
        writer.addClassType(old);
        writer.addObject(1, kResourceTestThingId, static_cast<int16_t>(kPackageReaderTestMeshId), nullptr, 0);
        writer.objects.back().data = writeObjectData(source, bigEndian);
        silenceLog();
        std::unique_ptr<PackageFile> package = open(writer);
        ASSERT_NE(package, nullptr);
        EXPECT_EQ((package->transferFlags & kPackageTransferMeshAsStored) != 0, asStored);
        Read result;
        read(*package, 1, result);
        ASSERT_NE(result.object, nullptr);
        ResourceTestThing* mesh = result.as<ResourceTestThing>();
        EXPECT_EQ(mesh->convertingReads, asStored ? 0 : 1);
        if (asStored) {
            EXPECT_TRUE(mesh->sameFields(source));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders, PackageReaderTestOrders, ::testing::Bool());

TEST_F(PackageReaderTestFile, BuiltinPackagesWaiveTheVersionCheckAndMarkTheirObjects) {
    PackageWriter writer;
    writer.metadata.versionText = "written elsewhere";
    ResourceTestThing source(kMemLabelObject, kCreateForLoad);
    source.fill(2);
    writer.addLiveObject(1, source);
    silenceLog();
    EXPECT_EQ(open(writer, 0, "plain.pkg"), nullptr);
    EXPECT_TRUE(hasErrorContaining("holds no type trees"));

    std::unique_ptr<PackageFile> package = open(writer, kPackageOpenBuiltin, "builtin.pkg");
    ASSERT_NE(package, nullptr);
    Read result;
    read(*package, 1, result);
    ASSERT_NE(result.object, nullptr);
    EXPECT_EQ(result.object->getFlags() & kPackageBuiltinObjectFlags, kPackageBuiltinObjectFlags);
    EXPECT_TRUE(result.as<ResourceTestThing>()->sameFields(source));
}

struct PackageReaderTestMismatch {
    const char* name;
    int32_t classId;
    int32_t sizeChange; // bytes added to (or cut from) the stored data
    const char* report;
};

class PackageReaderTestMismatches : public PackageReaderTestFile,
                                    public ::testing::WithParamInterface<PackageReaderTestMismatch> {};

TEST_P(PackageReaderTestMismatches, DirectReadOfAnotherSizeIsReportedAndTheObjectKept) {
    const PackageReaderTestMismatch& c = GetParam();
    PackageWriter writer;
    ResourceTestThing source(kMemLabelObject, kCreateForLoad);
    source.fill(9);
    DynamicArray<uint8_t> data = writeObjectData(source, false);
    const size_t exact = data.size();
    data.resize(static_cast<size_t>(static_cast<int64_t>(exact) + c.sizeChange), 0xEE);
    writer.addObject(1, c.classId, static_cast<int16_t>(c.classId), data.data(),
                     static_cast<uint32_t>(data.size()));
    std::unique_ptr<PackageFile> package = open(writer);
    ASSERT_NE(package, nullptr);
    silenceLog();
    Read result;
    read(*package, 1, result);
    ASSERT_NE(result.object, nullptr);
    EXPECT_TRUE(hasErrorContaining(c.report))
        << (errorCount() > 0 ? g_resourceTestErrors.back() : "no report");
    if (c.sizeChange > 0) {
        EXPECT_TRUE(result.as<ResourceTestThing>()->sameFields(source));
    }
}

INSTANTIATE_TEST_SUITE_P(
    LongerAndShorterData, PackageReaderTestMismatches,
    ::testing::Values(PackageReaderTestMismatch{"Longer", kResourceTestThingId, 12, "ResourceTestThing"},
                      PackageReaderTestMismatch{"Shorter", kResourceTestThingId, -6, "ResourceTestThing"},
                      PackageReaderTestMismatch{"ScriptComponent", kPackageReaderTestScriptId, 4,
                                                "A script component stored in"}),
    [](const ::testing::TestParamInfo<PackageReaderTestMismatch>& info) {
        return std::string(info.param.name);
    });

TEST_F(PackageReaderTestFile, SideDataReachesTheStreamReaderOnlyInTheOwnByteOrder) {
    const std::string sideFile = path("side.bin");
    DynamicArray<uint8_t> sideBytes;
    sideBytes.resize(16, 7);
    writeFile(sideFile, sideBytes);
    for (bool bigEndian : {false, true}) {
        PackageWriter writer(9, bigEndian);
        ResourceTestThing source(kMemLabelObject, kCreateForLoad);
        source.fill(1);
        writer.addLiveObject(1, source);
        ResourceSideData* side =
            VIREO_NEW(ResourceSideData, kMemLabelPageCache, String(sideFile.c_str()), false);
        std::unique_ptr<PackageFile> package = open(writer, 0, "side.pkg", side);
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(package->sideData[0], side);
        Read result;
        read(*package, 1, result);
        ASSERT_NE(result.object, nullptr);
        EXPECT_EQ(result.as<ResourceTestThing>()->sawSideData, !bigEndian);
    }
}

TEST_F(PackageReaderTestFile, MemoryBackedPackageReadsAcrossBlocksAndNamesItselfInReports) {
    PackageWriter writer;
    std::vector<std::unique_ptr<ResourceTestThing>> sources;
    // Enough objects to span three blocks.
    for (int32_t i = 1; i <= 4000; ++i) {
        sources.emplace_back(new ResourceTestThing(kMemLabelObject, kCreateForLoad));
        sources.back()->fill(i);
        writer.addLiveObject(i, *sources.back());
    }
    const DynamicArray<uint8_t> bytes = writer.write();
    ASSERT_GT(bytes.size(), 2u * kPackageMemoryPageSize);
    std::vector<const uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
        blocks.push_back(bytes.data() + at);
    }
    PackageFile package;
    ASSERT_TRUE(
        package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("bundle/a")));
    EXPECT_TRUE(package.memoryBacked);
    for (int32_t i : {1, 1700, 3001, 4000}) {
        Read result;
        read(package, i, result);
        ASSERT_NE(result.object, nullptr);
        EXPECT_TRUE(result.as<ResourceTestThing>()->sameFields(*sources[i - 1])) << i;
    }

    // A damaged copy is reported under the given name.
    DynamicArray<uint8_t> damaged(bytes);
    damaged[kPackageHeaderSize + 8] = 0xFF; // the target platform becomes 255
    std::vector<const uint8_t*> damagedBlocks;
    for (size_t at = 0; at < damaged.size(); at += kPackageMemoryPageSize) {
        damagedBlocks.push_back(damaged.data() + at);
    }
    silenceLog();
    PackageFile broken;
    EXPECT_FALSE(broken.openMemory(damagedBlocks.data(), static_cast<uint32_t>(damaged.size()), 0, 0,
                                   String("bundle/broken")));
    EXPECT_TRUE(hasErrorContaining("bundle/broken"));
}

} // namespace vireo
