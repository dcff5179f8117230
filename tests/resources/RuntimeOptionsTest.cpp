// Runtime options: defaults, the stored form in both byte orders, the converting read of data that lacks
// fields, the scene data files derived after reading, scene look-up by name and the class hash table.
#include "resources/RuntimeOptions.h"

#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/TypeTree.h"
#include "support/PackageWriter.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vireo {

// Each test gets a newly constructed options object and a registry holding just what
// registerRuntimeOptionsClass adds, so no resource database or loader is needed. The object is
// built for loading and left at its constructor defaults; a test that wants stored values or
// derived data calls fillSample or afterRead itself.
class RuntimeOptionsTestWorld : public testing::Test {
protected:
    void SetUp() override {
        createClassRegistry();
        registerRuntimeOptionsClass();
        runClassRegistrationCallbacks();
        options.reset(new RuntimeOptions(kMemLabelObject, kCreateForLoad));
    }
    void TearDown() override {
        // The manager table keeps a raw pointer while the fixture owns the object, so the slot is
        // emptied before the object is deleted; otherwise the table would point at freed memory in
        // the next test. The registry goes last, after the object whose class it describes.
        setManagerInTable(kManagerSlotRuntimeOptions, nullptr);
        options.reset();
        destroyClassRegistry();
    }

    // Appends to the lists without clearing them, so it expects an object whose lists are still
    // empty. The values differ from the defaults, so that a field skipped by a read shows up:
    // reserved11 goes from 1 to 7 and switch15 from 0 to 1. The 7 also shows that the byte is
    // stored as it is and not reduced to 0 or 1.
    void fillSample(RuntimeOptions& o) {
        o.scenePaths.pushBack(String("Assets/Menu.scene"));
        o.scenePaths.pushBack(String("Levels/ForEst.level"));
        o.scenePaths.pushBack(String("Levels/Caves"));
        o.switch4 = 1;
        o.switch9 = 0;
        o.reserved11 = 7;
        o.switch15 = 1;
        o.versionText = "2.3.1";
        o.auxiliaryText = "extra";
        o.classHashes.pushBack(ClassHashEntry{4, 0x11111111u});
        o.classHashes.pushBack(ClassHashEntry{141, 0xDEADBEEFu});
    }

    // Compares what is stored and leaves out what afterRead derives, so it can be used straight
    // after a read. A failed ASSERT ends just this helper, not the calling test; the size checks
    // are ASSERTs because the loops index both lists by the first one's size.
    static void expectSameStoredFields(const RuntimeOptions& a, const RuntimeOptions& b) {
        ASSERT_EQ(a.scenePaths.size(), b.scenePaths.size());
        for (size_t i = 0; i < a.scenePaths.size(); ++i) {
            EXPECT_EQ(a.scenePaths[i], b.scenePaths[i]);
        }
        // Walks the byte fields through a pointer to the first one. This holds only while
        // reserved1 and the fields after it are single bytes declared without a gap in stored
        // order, kSwitchCount of them.
        const uint8_t* bytesA = &a.reserved1;
        const uint8_t* bytesB = &b.reserved1;
        for (int i = 0; i < RuntimeOptions::kSwitchCount; ++i) {
            EXPECT_EQ(bytesA[i], bytesB[i]) << "stored byte " << i + 1;
        }
        EXPECT_EQ(a.versionText, b.versionText);
        EXPECT_EQ(a.auxiliaryText, b.auxiliaryText);
        ASSERT_EQ(a.classHashes.size(), b.classHashes.size());
        for (size_t i = 0; i < a.classHashes.size(); ++i) {
            EXPECT_EQ(a.classHashes[i].classId, b.classHashes[i].classId);
            EXPECT_EQ(a.classHashes[i].hash, b.classHashes[i].hash);
        }
    }

    // Returns what closing the cursor reports, which the caller compares with the buffer size to
    // show that the read consumed the data exactly. The source refers to the caller's bytes, so
    // both must stay alive until the cursor is closed. afterRead is left to the caller.
    static uint32_t readInto(RuntimeOptions& o, const DynamicArray<uint8_t>& bytes, bool swapped) {
        ByteArrayPagedInput source(&bytes);
        if (swapped) {
            SwappedStreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
            o.transferStreamReadSwapped(reader);
            return reader.cursor.close();
        }
        StreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        o.transferStreamRead(reader);
        return reader.cursor.close();
    }

    std::unique_ptr<RuntimeOptions> options;
};

TEST_F(RuntimeOptionsTestWorld, DefaultsMatchTheStoredByteTable) {
    const uint8_t expected[RuntimeOptions::kSwitchCount] = {1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    // Compares the whole run of bytes at once, so a changed default, a reordered field or padding
    // between the fields fails here.
    EXPECT_EQ(std::memcmp(&options->reserved1, expected, sizeof(expected)), 0);
    EXPECT_EQ(options->versionText, kDefaultRuntimeVersionText);
    EXPECT_EQ(options->versionNumber, parseVersionNumber(kDefaultRuntimeVersionText));
    EXPECT_TRUE(options->auxiliaryText.empty());
    EXPECT_FALSE(options->getSwitch15());
    EXPECT_TRUE(options->getSwitch14());
    // The registered name differs from the C++ class name. The test pins it, so renaming the C++
    // class must not change the registered one.
    EXPECT_EQ(findClassRecord(RuntimeOptions::kClassId)->name, "RuntimeConfig");
    EXPECT_EQ(getBaseClassId(RuntimeOptions::kClassId), GlobalManager::kClassId);
}

TEST_F(RuntimeOptionsTestWorld, StoredFormHasTheBytesBetweenTheSceneListAndTheTextsInBothByteOrders) {
    RuntimeOptions written(kMemLabelObject, kCreateForLoad);
    fillSample(written);
    const DynamicArray<uint8_t> native = writeObjectData(written, false);
    // scenePaths: count, then "Assets/Menu.scene" (17 + 3 padding), "Levels/ForEst.level" (19 + 1),
    // "Levels/Caves" (12).
    const uint32_t bytesAt = 4 + (4 + 20) + (4 + 20) + (4 + 12);
    // Guards the reads below: the length of the version text occupies offsets 84 to 87, so the
    // data must reach past 88.
    ASSERT_GT(native.size(), bytesAt + 20u);
    EXPECT_EQ(native[bytesAt + 10], 7) << "stored position 11";
    EXPECT_EQ(native[bytesAt + 14], 1) << "stored position 15";
    EXPECT_EQ(native[bytesAt + 15], 0) << "alignment";
    uint32_t versionLength = 0;
    // The 15 byte fields and one padding byte end at 68 + 16 = 84, where the text's length starts.
    // The data was written unswapped, so the four bytes can be copied straight into an integer.
    std::memcpy(&versionLength, native.data() + bytesAt + 16, 4);
    EXPECT_EQ(versionLength, 5u);

    for (bool swapped : {false, true}) {
        const DynamicArray<uint8_t> bytes = writeObjectData(written, swapped);
        ASSERT_EQ(bytes.size(), native.size());
        RuntimeOptions read(kMemLabelObject, kCreateForLoad);
        EXPECT_EQ(readInto(read, bytes, swapped), bytes.size());
        expectSameStoredFields(read, written);
        // The version number is not part of the stored data; it is parsed from the text here, and
        // before this call the object cannot be expected to hold the number for 2.3.1.
        read.afterRead();
        EXPECT_EQ(read.getVersionNumber(), parseVersionNumber("2.3.1"));
    }
}

TEST_F(RuntimeOptionsTestWorld, ConvertingReadKeepsFieldsTheStoredDataLacks) {
    RuntimeOptions written(kMemLabelObject, kCreateForLoad);
    fillSample(written);
    written.switch14 = 0;
    DynamicArray<uint8_t> bytes = writeObjectData(written, false);
    TypeTree tree;
    generateTypeTree(written, tree, 0);
    // Drop switch14 from the stored tree and its byte from the data; switch15 moves up one place and the
    // padding grows by one.
    TypeTree rebuilt;
    rebuilt.typeName = tree.typeName;
    rebuilt.fieldName = tree.fieldName;
    rebuilt.version = tree.version;
    rebuilt.metaFlags = tree.metaFlags;
    // Copies the root's children except two. The bytes of classHashes stay in the buffer with no
    // node describing them, which works only as long as no field that is still described is stored
    // after them.
    for (const TypeTreeNode* child = tree.firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->fieldName == "switch14" || child->fieldName == "classHashes") {
            continue;
        }
        rebuilt.appendChild(*child)->parent = &rebuilt;
    }
    const uint32_t bytesAt = 4 + (4 + 20) + (4 + 20) + (4 + 12);
    // With the byte fields at 68, switch15 moves from offset 82 to 81, over the dropped switch14,
    // and 82 becomes padding. The fields now take 14 bytes plus 2 of padding and still end at 84,
    // so the texts need not move.
    bytes[bytesAt + 13] = bytes[bytesAt + 14];
    bytes[bytesAt + 14] = 0;

    RuntimeOptions read(kMemLabelObject, kCreateForLoad);
    // Marks the target with values that the read must leave alone. The entry with class id 9 is
    // not in the sample, which lists 4 and 141, so finding it alone afterwards shows that the list
    // was neither replaced nor extended.
    read.switch14 = 1;
    read.classHashes.pushBack(ClassHashEntry{9, 9});
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    reader.initialize(&rebuilt, 0, static_cast<uint32_t>(bytes.size()), 0)
        .open(&source, 0, static_cast<uint32_t>(bytes.size()));
    read.transferConvertingRead(reader);
    reader.cursor.close();
    // A field absent from the stored tree is not a failure.
    EXPECT_FALSE(reader.hasFailed());
    EXPECT_EQ(read.switch14, 1) << "missing: kept";
    // A reader that went by position instead of by the tree would put the moved byte into switch14
    // and the padding 0 into switch15, so this check tells the two apart.
    EXPECT_EQ(read.switch15, 1);
    EXPECT_EQ(read.reserved11, 7);
    EXPECT_EQ(read.versionText, "2.3.1");
    EXPECT_EQ(read.auxiliaryText, "extra");
    ASSERT_EQ(read.scenePaths.size(), 3u);
    ASSERT_EQ(read.classHashes.size(), 1u) << "missing: kept";
    EXPECT_EQ(read.classHashes[0].classId, 9u);
}

TEST_F(RuntimeOptionsTestWorld, AfterReadDerivesTheDataFileOfEveryScene) {
    options->afterRead();
    // An empty scene list still counts as one scene, the startup data file, which has no name.
    EXPECT_EQ(options->sceneCount(), 1);
    EXPECT_EQ(options->sceneFileAt(0), kStartupDataFileName);
    EXPECT_EQ(options->sceneNameAt(0), "");

    RuntimeOptions three(kMemLabelObject, kCreateForLoad);
    fillSample(three);
    three.afterRead();
    EXPECT_EQ(three.sceneCount(), 3);
    // The first scene lives in the main data file, so the numbering of the others lags by one:
    // index 2 gives scene1. An index outside the list, negative ones included, answers with an
    // empty string.
    EXPECT_EQ(three.sceneFileAt(0), "mainData");
    EXPECT_EQ(three.sceneFileAt(1), "scene0");
    EXPECT_EQ(three.sceneFileAt(2), "scene1");
    EXPECT_EQ(three.sceneFileAt(3), "");
    EXPECT_EQ(three.sceneFileAt(-1), "");
}

TEST_F(RuntimeOptionsTestWorld, ScenesAreFoundByTheirFileNameIgnoringCase) {
    EXPECT_EQ(options->findSceneIndex("menu"), -1) << "an empty list";
    // afterRead is not called here, so names and look-ups must work from the stored paths alone.
    fillSample(*options);
    EXPECT_EQ(options->sceneNameAt(1), "ForEst");
    EXPECT_EQ(options->findSceneIndex("FOREST"), 1);
    EXPECT_EQ(options->findSceneIndex("caves"), 2);
    // The name is the last part of the path without its extension, so neither a name with the
    // extension nor a folder matches. The third sample path has no extension and is still found as
    // caves.
    EXPECT_EQ(options->findSceneIndex("Forest.level"), -1);
    EXPECT_EQ(options->findSceneIndex("Levels"), -1);
    EXPECT_EQ(options->sceneNameAt(3), "");
}

TEST_F(RuntimeOptionsTestWorld, ClassHashesAreLookedUpAndUnlistedClassesAnswerZero) {
    fillSample(*options);
    EXPECT_EQ(options->classHashFor(141), 0xDEADBEEFu);
    EXPECT_EQ(options->classHashFor(4), 0x11111111u);
    // Zero means not listed, so a caller cannot tell an unlisted class from one stored with hash
    // 0. Id 5 lies between the listed 4 and 141 and must not get a neighbour's hash.
    EXPECT_EQ(options->classHashFor(5), 0u);
    EXPECT_EQ(options->classHashFor(0), 0u);
}

TEST_F(RuntimeOptionsTestWorld, TheManagerOfSlotTenIsFoundOnlyWhenItIsRuntimeOptions) {
    EXPECT_EQ(getRuntimeOptions(), nullptr);
    // The table does not take ownership; the fixture still deletes the object, after TearDown has
    // emptied the slot.
    setManagerInTable(kManagerSlotRuntimeOptions, options.get());
    EXPECT_EQ(getRuntimeOptions(), options.get());
}

} // namespace vireo
