// The lightmap table: entries appended up to 254 with the rest reported, the cache of device texture ids
// (0 for empty or unresolved references), the mode query, and the stored form through a package (the extra
// texture is not stored).
#include "gfx/textures/LightmapTable.h"

#include "TexturePackages.h"
#include "gfx/textures/Texture2D.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

LightmapTable* makeLightmapTable() {
    auto* table = VIREO_NEW(LightmapTable, kMemLabelObject, kMemLabelObject, kCreateRegistered);
    registerObjectInstance(table);
    return table;
}

} // namespace

class LightmapTableWorld : public TextureTestWorld {
protected:
    void SetUp() override {
        TextureTestWorld::SetUp();
        // The base has already started an entity world. It is stopped and started again with a
        // callback that also registers the lightmap table class, which the package and stream
        // tests need to read a table back.
        stopEntityTestWorld(nullptr);
        startEntityTestWorld(
            [] {
                registerTextureClasses();
                registerLightmapTableClass();
            },
            nullptr);
    }
};

TEST_F(LightmapTableWorld, AppendingPastTwoHundredFiftyFourKeepsWhatFitsAndReportsTheRest) {
    LightmapTable* table = makeLightmapTable();
    // 250 entries and 10 more make 260, six over the limit of 254. Four are taken, and the single
    // report names both the 10 asked for and the 4 that fit.
    DynamicArray<LightmapEntry> entries;
    entries.resize(250);
    table->setEntries(entries);
    DynamicArray<LightmapEntry> added;
    added.resize(10);
    ReportCapture reports;
    table->appendEntries(added);
    EXPECT_EQ(table->entries.size(), 254u);
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_NE(reports.messages[0].find("10 lightmaps"), std::string::npos);
    EXPECT_NE(reports.messages[0].find("only 4"), std::string::npos);
    // Now the table is full, so none of the ten fits and the size stays. The id cache keeps one
    // slot per entry throughout.
    table->appendEntries(added);
    EXPECT_EQ(table->entries.size(), 254u);
    EXPECT_EQ(table->textureIdCache.size(), 254u);
}

TEST_F(LightmapTableWorld, TheCacheHoldsTheEntriesTextureIdsAndZeroForEmptyReferences) {
    LightmapTable* table = makeLightmapTable();
    Texture2D* lightmap = createRuntimeTexture2D(kMemLabelTexture);
    DynamicArray<LightmapEntry> entries;
    entries.resize(2);
    // Entry 0 has a real texture and an empty second reference. Entry 1 refers to the table
    // itself, a live object of the wrong class, so finding the object is not enough to yield an
    // id.
    entries[0].primaryTexture.instanceId = lightmap->getInstanceId();
    entries[1].secondaryTexture.instanceId = table->getInstanceId();
    table->setEntries(entries);
    ASSERT_NE(table->getTextureIds(0), nullptr);
    EXPECT_EQ(table->getTextureIds(0)->primary, lightmap->textureId);
    EXPECT_EQ(table->getTextureIds(0)->secondary, 0);
    // A reference to something that is not a texture gives no id.
    EXPECT_EQ(table->getTextureIds(1)->secondary, 0);
    // Index 2 is one past the last entry: the lookup returns null, not a slot holding zeros.
    EXPECT_EQ(table->getTextureIds(2), nullptr);
    EXPECT_FALSE(table->isModeOneWithFlag());
    // Nothing but the flag changes between the two queries, so a table as created already meets
    // the mode half of the condition.
    table->modeFlag = 1;
    EXPECT_TRUE(table->isModeOneWithFlag());
}

TEST_F(LightmapTableWorld, TheTableRoundTripsThroughAPackageWithoutItsExtraTextures) {
    LightmapTable* table = makeLightmapTable();
    DynamicArray<LightmapEntry> entries;
    entries.resize(3);
    for (int32_t i = 0; i < 3; ++i) {
        // Made-up ids, different in each field and entry so that a mix-up would show: entry 2 gets
        // 204, 404 and 604.
        entries[static_cast<size_t>(i)].primaryTexture.instanceId = 2 * (i + 100);
        entries[static_cast<size_t>(i)].secondaryTexture.instanceId = 2 * (i + 200);
        entries[static_cast<size_t>(i)].extraTexture.instanceId = 2 * (i + 300);
    }
    table->setEntries(entries);
    table->lightProbeSet.instanceId = 888;
    table->lightmapMode = 2;
    table->secondaryMode = 5;
    table->modeFlag = 1;
    const DynamicArray<uint8_t> bytes = writeTexturePackage(*table);
    Object* object = readTexturePackageObject(bytes, 1, 51);
    ASSERT_NE(object, nullptr);
    auto* read = static_cast<LightmapTable*>(object);
    ASSERT_EQ(read->entries.size(), 3u);
    EXPECT_EQ(read->lightmapMode, 2);
    EXPECT_EQ(read->secondaryMode, 5);
    EXPECT_EQ(read->modeFlag, 1);
    // Was 604 before writing; null here shows that the reference is left out of the stored form,
    // not merely remapped.
    EXPECT_TRUE(read->entries[2].extraTexture.isNull());
    // The object read from the package belongs to the test, which deletes it here itself.
    deleteObjectWithoutUnregister(object);
    // A stream keeps the run-time ids of the two stored references (a package maps them to its files).
    DynamicArray<uint8_t> stream = writeObjectStream(*table, 0);
    // A second table receives the stream, so its ids can come from nowhere but the stored bytes.
    LightmapTable* copy = makeLightmapTable();
    ASSERT_TRUE(readObjectStream(*copy, stream));
    ASSERT_EQ(copy->entries.size(), 3u);
    EXPECT_EQ(copy->entries[2].primaryTexture.instanceId, 204);
    EXPECT_EQ(copy->entries[2].secondaryTexture.instanceId, 404);
    EXPECT_TRUE(copy->entries[2].extraTexture.isNull());
    EXPECT_EQ(copy->lightProbeSet.instanceId, 888);
}

} // namespace vireo
