// The terrain data asset: its stream layout (an empty asset word by word, the padding after the samples
// and a patch's layer ids), a package of it in both byte orders and the converting read with its own tree
// giving back every field, damaged stored data (counts past the data, impossible grid shapes, a patch
// resolution of 0, counts of the wrong size, instances of missing prototypes) read into a consistent
// asset with a report, the user set and its notifications (also at destruction, before any member goes),
// and the weight textures made after load.
#include "TerrainTestWorld.h"

#include "gfx/textures/Texture2D.h"
#include "resources/PackageReader.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {

namespace {

// Serializes terrain assets, reads them back and compares the result with what was put in, first
// as raw words at fixed offsets and then as whole assets. A filled asset and its matching checker
// serve both the package read and the converting read. The damage tests pair a function that
// spoils an asset before writing with one that states what the reader must make of it, and a sweep
// then overwrites the stream word by word. The last tests use live assets without a stream: user
// lists and their messages, then the textures made on awake.
int32_t readWord(const DynamicArray<uint8_t>& bytes, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Copying the bytes avoids alignment and aliasing trouble at an arbitrary offset. There is no
// bounds check, so the caller must keep offset + 4 within the array, which is why the tests assert
// the stream size or work from known layouts first.
float readFloat(const DynamicArray<uint8_t>& bytes, size_t offset) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

} // namespace

// makeFilled and expectFilled belong together: a stored field added to the asset needs a
// distinctive value in the first and a check in the second, or its loss in a read goes unnoticed.
class TerrainDataTest : public TerrainTestWorld {
protected:
    // An asset with a value in every stored part.
    static TerrainDataAsset* makeFilled() {
        // The largest height is 0.01 * (32 + 2 * 32) = 0.96, so the samples stay below 1. The
        // unequal factors of i and j make a grid read with its axes swapped differ.
        TerrainDataAsset* data = makeTerrainData(33, {64.0f, 20.0f, 64.0f}, [](int32_t i, int32_t j) {
            return 0.01f * static_cast<float>(i + 2 * j);
        });
        data->setName("hills");
        TerrainTextureLayer layer;
        layer.texture.instanceId = 0;
        layer.tileSize = {7.0f, 9.0f};
        layer.tileOffset = {1.0f, 2.0f};
        data->textureLayers.layers.pushBack(layer);
        data->textureLayers.weightTextureResolution = 64;
        TerrainDetailLayers& detail = data->detailLayers;
        // These values have to agree, because the reader drops what does not fit: one patch per
        // side means one stored patch, and one layer at resolution 8 means 8 * 8 = 64 counts.
        // Layer id 0 also needs the prototype added below.
        detail.patchCount = 1;
        detail.patchResolution = 8;
        TerrainDetailPrototype prototype;
        prototype.widthMax = 3.0f;
        prototype.drawMode = 1;
        detail.prototypes.pushBack(prototype);
        TerrainDetailPatch patch;
        patch.bounds = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
        patch.layerIds.pushBack(0);
        patch.counts.resize(64, 3);
        detail.patches.pushBack(patch);
        detail.extraVectors.pushBack({1.0f, 2.0f, 3.0f});
        detail.tintColor = {0.1f, 0.2f, 0.3f, 0.4f};
        detail.swaySpeed = 0.25f;
        // The instance below keeps its default prototype index of 0, so this one prototype has to
        // exist or the instance would be dropped on reading.
        data->instanceSet.prototypes.pushBack(TerrainInstancePrototype{ObjectReference{}, 2.0f});
        TerrainInstance instance;
        instance.position = {0.5f, 0.25f, 0.75f};
        instance.horizontalScale = 1.5f;
        // Symmetric bytes: the package writer swaps the packed word as a leaf, the readers keep it.
        instance.primaryColor = {10, 20, 20, 10};
        data->instanceSet.instances.pushBack(instance);
        return data;
    }

    // Sizes are asserted before an element is indexed. A failed ASSERT leaves this function but
    // not the test that called it, so statements after the call still run.
    static void expectFilled(const TerrainDataAsset& data) {
        EXPECT_STREQ(data.getName(), "hills");
        ASSERT_EQ(data.textureLayers.layers.size(), 1u);
        EXPECT_EQ(data.textureLayers.layers[0].tileSize.y, 9.0f);
        EXPECT_EQ(data.textureLayers.layers[0].tileOffset.x, 1.0f);
        EXPECT_EQ(data.textureLayers.weightTextureResolution, 64);
        // makeFilled leaves this resolution alone, so 512 is the default carried through the
        // stream beside the changed weight resolution of 64.
        EXPECT_EQ(data.textureLayers.baseTextureResolution, 512);
        const TerrainDetailLayers& detail = data.detailLayers;
        EXPECT_EQ(detail.patchCount, 1);
        ASSERT_EQ(detail.patches.size(), 1u);
        EXPECT_EQ(detail.patches[0].bounds.extent.z, 6.0f);
        ASSERT_EQ(detail.patches[0].counts.size(), 64u);
        EXPECT_EQ(detail.patches[0].counts[63], 3);
        ASSERT_EQ(detail.prototypes.size(), 1u);
        EXPECT_EQ(detail.prototypes[0].widthMax, 3.0f);
        EXPECT_EQ(detail.prototypes[0].drawMode, 1);
        ASSERT_EQ(detail.extraVectors.size(), 1u);
        EXPECT_EQ(detail.extraVectors[0].z, 3.0f);
        EXPECT_EQ(detail.tintColor.a, 0.4f);
        EXPECT_EQ(detail.swaySpeed, 0.25f);
        ASSERT_EQ(data.instanceSet.instances.size(), 1u);
        EXPECT_EQ(data.instanceSet.instances[0].position.z, 0.75f);
        EXPECT_EQ(data.instanceSet.instances[0].primaryColor.g, 20);
        ASSERT_EQ(data.instanceSet.prototypes.size(), 1u);
        EXPECT_EQ(data.instanceSet.prototypes[0].factor, 2.0f);
        const TerrainHeightGrid& grid = data.heightGrid;
        EXPECT_EQ(grid.width, 33);
        EXPECT_EQ(grid.levels, 1);
        // The spacing is the world size over the number of cells, not of samples: 64 / (33 - 1) =
        // 2.
        EXPECT_EQ(grid.scale.x, 2.0f);
        ASSERT_EQ(grid.heights.size(), 1089u);
        // This sample has i = 5 and j = 7, so i selects the run of 33. Its height 0.01 * (5 + 14)
        // = 0.19 is stored as floor(0.19 * 32766 + 0.5) = 6226.
        EXPECT_EQ(grid.heights[5 * 33 + 7],
                  static_cast<int16_t>(std::floor(0.01f * static_cast<float>(5 + 2 * 7) * 32766.0f + 0.5f)));
        // The 33 x 33 grid has five patches, with one error and two range values stored for each.
        EXPECT_EQ(grid.patchErrors.size(), 5u);
        EXPECT_EQ(grid.patchHeightRanges.size(), 10u);
    }
};

TEST_F(TerrainDataTest, AnEmptyAssetWritesTheDocumentedStreamAndReadsBackIdentically) {
    TerrainDataAsset* data = newTerrainData();
    const DynamicArray<uint8_t> bytes = writeObjectStream(*data, 0);
    // Name; 2 arrays, 2 resolutions; 2 arrays, 2 ints, 1 array, tint, 3 sway, 3 arrays; samples, 2 arrays,
    // a reference, 3 ints, the scale.
    ASSERT_EQ(bytes.size(), 4u + 16u + 60u + 44u);
    // The name's length takes bytes 0 to 3 and the two array counts bytes 4 to 11, which puts the
    // two texture resolutions at 12 and 16.
    EXPECT_EQ(readWord(bytes, 12), 512);
    EXPECT_EQ(readWord(bytes, 16), 512);
    // The detail part starts at 20 with two empty arrays, so the patch count is at 28 and the
    // patch resolution at 32. A third array count at 36 puts the tint at 40, its alpha at 52 and
    // the first sway value at 56.
    EXPECT_EQ(readWord(bytes, 28), 0);
    EXPECT_EQ(readWord(bytes, 32), 8);
    EXPECT_EQ(readFloat(bytes, 40), kTerrainDefaultTintRed);
    EXPECT_EQ(readFloat(bytes, 52), 0.0f);
    EXPECT_EQ(readFloat(bytes, 56), kTerrainDefaultSway);
    // The scale ends the stream, so its z component is the last word: 124 - 4 = 120.
    EXPECT_EQ(readFloat(bytes, 120), 1.0f);
    TerrainDataAsset* read = newTerrainData();
    // The read works on its own copy, leaving the first stream untouched for the comparison.
    // Comparing bytes instead of fields also covers parts that no check names.
    DynamicArray<uint8_t> copy(bytes);
    ASSERT_TRUE(readObjectStream(*read, copy));
    const DynamicArray<uint8_t> again = writeObjectStream(*read, 0);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
}

TEST_F(TerrainDataTest, SamplesAndLayerIdsArePaddedToFourBytes) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 1.0f, 32.0f});
    TerrainDetailPatch patch;
    patch.layerIds.resize(3, 0);
    data->detailLayers.patches.pushBack(patch);
    const DynamicArray<uint8_t> bytes = writeObjectStream(*data, 0);
    // The patch: count 1, bounds (24), 3 layer ids and 1 byte of padding, then the counts' count.
    const size_t patches = 4 + 8 + 8;
    // The patch count is at 20, after the name, two counts and two resolutions. The layer id count
    // follows at 20 + 4 + 24 = 48, the ids with their padding fill 52 to 55, and the counts' count
    // is at 56. Without the padding it would start at 55.
    EXPECT_EQ(readWord(bytes, patches), 1);
    EXPECT_EQ(readWord(bytes, patches + 4 + 24), 3);
    EXPECT_EQ(readWord(bytes, patches + 4 + 24 + 8), 0);
    // The samples: count 1089, 2178 bytes, 2 of padding, then the error count (5 patches).
    const size_t grid = bytes.size() - (4 + 2180 + 4 + 20 + 4 + 40 + 8 + 12 + 12);
    // The grid is located from the end of the stream, so its offset does not depend on the length
    // of the detail part. After the samples come 5 errors and 10 range values, each behind a
    // count, then the reference, three ints and the scale.
    EXPECT_EQ(readWord(bytes, grid), 1089);
    EXPECT_EQ(readWord(bytes, grid + 4 + 2180), 5);
}

TEST_F(TerrainDataTest, APackageOfEitherByteOrderLoadsEveryField) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        TerrainDataAsset* original = makeFilled();
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(*original);
        writer.addLiveObject(1, *original);
        const DynamicArray<uint8_t> bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        // The package is opened from a list of page pointers. They point into bytes, which must
        // therefore outlive the package; the last page may be partly filled, so the total size is
        // passed along.
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        ASSERT_TRUE(
            package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("terrain")));
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        // Starts as true so that the check for false below proves the read set it.
        bool converted = true;
        ReportCapture reports;
        package.readObject(1, 100 + 2 * static_cast<int32_t>(bigEndian), kCreateRegistered, true, stored,
                           converted, object);
        ASSERT_NE(object, nullptr);
        // The first message is looked up only when there is one, since the streamed expression
        // would otherwise index an empty list.
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        EXPECT_FALSE(converted);
        expectFilled(*static_cast<TerrainDataAsset*>(object));
        deleteObject(object);
        deleteObject(original);
    }
}

TEST_F(TerrainDataTest, TheConvertingReadWithTheWrittenTreeGivesTheSameValues) {
    TerrainDataAsset* original = makeFilled();
    TypeTreeNode tree;
    // Tree and stream come from the same asset, so the converting path meets no differing field
    // and has to give the plain values without a report.
    generateTypeTree(*original, tree, 0);
    const DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    TerrainDataAsset* read = newTerrainData();
    ReportCapture reports;
    readObjectConverting(*read, tree, bytes);
    EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
    expectFilled(*read);
}

// ---- damaged stored data ----

struct DamagedTerrainCase {
    const char* name;
    // Changes the asset before it is written.
    void (*damage)(TerrainDataAsset&);
    // Checks the asset read back.
    void (*check)(const TerrainDataAsset&);
};

// A 33-sample side has one level, as expectFilled shows, so 27 contradicts the stored samples.
void damageLevels(TerrainDataAsset& data) {
    data.heightGrid.levels = 27;
}
// 65537 is a power of two plus one like 33, so the side alone looks plausible. The product is the
// trap: 65537 * 65537 = 4295098369, which wraps to 131073 in 32 bits, while 1089 samples are
// stored.
void damageSides(TerrainDataAsset& data) {
    data.heightGrid.width = 65537;
    data.heightGrid.height = 65537;
}
// Both tables end up with a wrong length, 2 errors instead of 5 and 11 range values instead of 10,
// and the extra value is NaN. The samples are intact, so the tables can be computed again and the
// grid kept.
void damageTables(TerrainDataAsset& data) {
    data.heightGrid.patchErrors.resize(2);
    data.heightGrid.patchHeightRanges.pushBack(std::numeric_limits<float>::quiet_NaN());
}
// The patch count matches the one stored patch, which leaves the resolution as the only wrong
// value; the patch has to survive the clamping.
void damagePatchResolution(TerrainDataAsset& data) {
    data.detailLayers.patchResolution = 0;
    data.detailLayers.patchCount = 1;
    data.detailLayers.patches.resize(1);
}
// The layer id is valid because a prototype exists. One layer at the default resolution of 8 needs
// 64 counts, and 10 are stored.
void damageCounts(TerrainDataAsset& data) {
    data.detailLayers.patchCount = 1;
    data.detailLayers.patches.resize(1);
    data.detailLayers.prototypes.resize(1);
    data.detailLayers.patches[0].layerIds.pushBack(0);
    data.detailLayers.patches[0].counts.resize(10, 1);
}
// 9999 patches per side would need 99980001 stored patches, against 3.
void damagePatchCount(TerrainDataAsset& data) {
    data.detailLayers.patchCount = 9999;
    data.detailLayers.patches.resize(3);
}
// The valid instance comes first and keeps index 0, while index 5 points past the single
// prototype. Checking the survivor's index tells which of the two was kept.
void damagePrototypeIndex(TerrainDataAsset& data) {
    data.instanceSet.prototypes.resize(1);
    TerrainInstance good;
    TerrainInstance bad;
    bad.prototypeIndex = 5;
    data.instanceSet.instances.pushBack(good);
    data.instanceSet.instances.pushBack(bad);
}

void expectEmptyGrid(const TerrainDataAsset& data) {
    EXPECT_TRUE(data.heightGrid.isEmpty());
    EXPECT_EQ(data.heightGrid.width, 0);
    EXPECT_TRUE(data.heightGrid.patchErrors.empty());
}
void expectRecomputedTables(const TerrainDataAsset& data) {
    EXPECT_EQ(data.heightGrid.patchErrors.size(), 5u);
    EXPECT_EQ(data.heightGrid.patchHeightRanges.size(), 10u);
}
void expectClampedResolution(const TerrainDataAsset& data) {
    EXPECT_EQ(data.detailLayers.patchResolution, kTerrainMinDetailPatchResolution);
    ASSERT_EQ(data.detailLayers.patches.size(), 1u);
}
// The patch itself stays, since the grid needs one for each cell. Its ids and counts are emptied
// together, as ids without counts would again be inconsistent.
void expectDroppedCounts(const TerrainDataAsset& data) {
    ASSERT_EQ(data.detailLayers.patches.size(), 1u);
    EXPECT_TRUE(data.detailLayers.patches[0].layerIds.empty());
    EXPECT_TRUE(data.detailLayers.patches[0].counts.empty());
}
void expectDroppedPatches(const TerrainDataAsset& data) {
    EXPECT_EQ(data.detailLayers.patchCount, 0);
    EXPECT_TRUE(data.detailLayers.patches.empty());
}
void expectValidInstances(const TerrainDataAsset& data) {
    ASSERT_EQ(data.instanceSet.instances.size(), 1u);
    EXPECT_EQ(data.instanceSet.instances[0].prototypeIndex, 0);
}

class DamagedTerrainTest : public TerrainDataTest, public testing::WithParamInterface<DamagedTerrainCase> {};

TEST_P(DamagedTerrainTest, ReadsIntoAConsistentAssetWithAReport) {
    TerrainDataAsset* original = makeTerrainData(33, {32.0f, 8.0f, 32.0f});
    GetParam().damage(*original);
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    TerrainDataAsset* read = newTerrainData();
    // Capturing begins after the damaged asset was written, so the reports counted come from the
    // read. One fault may give several, hence the lower bound of one.
    ReportCapture reports;
    readObjectStream(*read, bytes);
    EXPECT_GE(reports.count(), 1u);
    GetParam().check(*read);
}

const DamagedTerrainCase kDamagedTerrainCases[] = {
    {"LevelsOf27", damageLevels, expectEmptyGrid},
    {"HugeSides", damageSides, expectEmptyGrid},
    {"ShortAndNaNPatchTables", damageTables, expectRecomputedTables},
    {"PatchResolutionOfZero", damagePatchResolution, expectClampedResolution},
    {"CountsOfTheWrongSize", damageCounts, expectDroppedCounts},
    {"PatchCountPastThePatches", damagePatchCount, expectDroppedPatches},
    {"InstanceOfAMissingPrototype", damagePrototypeIndex, expectValidInstances},
};

INSTANTIATE_TEST_SUITE_P(Table, DamagedTerrainTest, testing::ValuesIn(kDamagedTerrainCases),
                         [](const testing::TestParamInfo<DamagedTerrainCase>& info) {
                             // GoogleTest builds the test name from this string, so a new row
                             // needs a unique name of letters and digits.
                             return info.param.name;
                         });

TEST_F(TerrainDataTest, CountsPastTheDataSizeNoAllocationAndReadAsEmpty) {
    TerrainDataAsset* original = makeTerrainData(33, {32.0f, 8.0f, 32.0f});
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    // Every 32-bit word in turn becomes 0x7FFFFFFF: where it is a count, the reader refuses it.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        // Each step damages a fresh copy, so exactly one word is wrong at a time. Words that are
        // not counts are hit too: in a float field the pattern is a NaN.
        DynamicArray<uint8_t> damaged(bytes);
        const int32_t huge = 0x7FFFFFFF;
        std::memcpy(damaged.data() + at, &huge, 4);
        TerrainDataAsset* read = newTerrainData();
        ReportCapture reports;
        readObjectStream(*read, damaged);
        // No report is demanded, because a changed sample can be legal data. What must hold is
        // that the samples never outgrow the original 33 * 33 and fit the sides: with a huge width
        // the 1089 samples no longer match, so the grid has to come back empty.
        EXPECT_LE(read->heightGrid.heights.size(), 1089u);
        EXPECT_TRUE(read->heightGrid.isEmpty() ||
                    read->heightGrid.heights.size() ==
                        static_cast<size_t>(read->heightGrid.width) * read->heightGrid.height);
        deleteObject(read);
    }
}

// ---- users ----

TEST_F(TerrainDataTest, AUserIsKeptOnceAndRemovedOnce) {
    TerrainDataAsset* data = newTerrainData();
    Entity* entity = makeEntity();
    data->addUser(entity);
    // The repeated add must leave one entry, or the single removal below would not empty the list.
    data->addUser(entity);
    EXPECT_EQ(data->getUsers().size(), 1u);
    EXPECT_TRUE(data->hasUser(entity));
    data->removeUser(entity);
    EXPECT_FALSE(data->hasUser(entity));
    EXPECT_TRUE(data->getUsers().empty());
}

TEST_F(TerrainDataTest, NotificationsReachLiveUsersOnlyAndSkipIdZero) {
    TerrainDataAsset* data = newTerrainData();
    data->notifyUsers(kTerrainHeightsChanged);
    EXPECT_TRUE(TerrainUserProbe::received().empty());
    Entity* entity = makeEntity();
    addProbe(entity);
    // A null user still takes a place in the list, and the notification has to pass over it to
    // reach the entity behind it.
    data->addUser(nullptr);
    data->addUser(entity);
    data->notifyUsers(kTerrainInstancesChanged);
    EXPECT_EQ(TerrainUserProbe::received(), std::vector<int32_t>{kTerrainInstancesChanged});
    deleteObject(entity);
    data->notifyUsers(kTerrainHeightsChanged);
    EXPECT_EQ(TerrainUserProbe::received().size(), 1u);
    // Deleting the entity does not shorten the list: the null entry and the stale one both remain
    // and are skipped when messages are sent.
    EXPECT_EQ(data->getUsers().size(), 2u);
}

TEST_F(TerrainDataTest, DestructionTellsEveryUserWhileTheGridStillExists) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 8.0f, 32.0f});
    for (int k = 0; k < 2; ++k) {
        Entity* entity = makeEntity();
        addProbe(entity);
        data->addUser(entity);
    }
    // Starting at 0 makes the last check fail both when no message arrives and when the samples
    // are already gone. The callback reads the asset in the middle of its deletion, so the message
    // must be sent before the grid is destroyed.
    size_t samplesSeen = 0;
    TerrainUserProbe::onMessage() = [&](int32_t mask) {
        if (mask == kTerrainDataDestroyed) {
            samplesSeen = data->heightGrid.heights.size();
        }
    };
    deleteObject(data);
    EXPECT_EQ(TerrainUserProbe::received(),
              (std::vector<int32_t>{kTerrainDataDestroyed, kTerrainDataDestroyed}));
    EXPECT_EQ(samplesSeen, 1089u);
}

// ---- after load ----

TEST_F(TerrainDataTest, AwakeMakesTheMissingWeightTexturesOfAShortList) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 8.0f, 32.0f});
    data->textureLayers.weightTextureResolution = 16;
    data->textureLayers.layers.resize(5);
    // A stored list of one entry that resolves to nothing, for five layers.
    data->textureLayers.weightTextures.pushBack(ObjectReference{12345});
    data->awake(kAwakeDefault);
    // Four layers share the channels of one texture, so five layers need two: the unresolved entry
    // is replaced and a second one added.
    ASSERT_EQ(data->textureLayers.weightTextures.size(), 2u);
    Texture2D* first = data->textureLayers.getWeightTexture(0);
    Texture2D* second = data->textureLayers.getWeightTexture(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The new textures give layer 0 full weight and the others none. Layer 4 is the red channel of
    // the second texture, which is why that reads 0.
    EXPECT_EQ(first->getPixel(0, 3, 3).r, 1.0f);
    EXPECT_EQ(first->getPixel(0, 3, 3).g, 0.0f);
    EXPECT_EQ(second->getPixel(0, 3, 3).r, 0.0f);
    // The base texture was rebuilt from them.
    EXPECT_EQ(data->textureLayers.baseTextureDirty, 0);
    ASSERT_NE(data->textureLayers.baseTexture, nullptr);
}

// The same five layers would get two textures from a default awake; with the mode 2 passed here
// the list has to stay empty.
TEST_F(TerrainDataTest, AwakeOfAPreparedAssetMakesNoWeightTexture) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 8.0f, 32.0f});
    data->textureLayers.layers.resize(5);
    data->awake(2);
    EXPECT_TRUE(data->textureLayers.weightTextures.empty());
}

} // namespace vireo
