// The built-in resource index: its 84 entries sorted by name and class, instance ids from the resource
// database, and look-ups that load a resource on first use, tell apart the classes that share a name, and
// report entries whose object cannot be loaded.
#include "ResourceTestWorld.h"

#include "resources/BuiltinResources.h"
#include "resources/PackageReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace vireo {

namespace {

constexpr int32_t kBuiltinResourcesTestShaderId = 48;
constexpr int32_t kBuiltinResourcesTestTextureId = 28;
constexpr int32_t kBuiltinResourcesTestMaterialId = 21;
constexpr int32_t kBuiltinResourcesTestFontId = 128;

} // namespace

class BuiltinResourcesTestWorld : public ResourceTestWorld {
protected:
    void registerMoreClasses() override {
        addClassRecord(kBuiltinResourcesTestShaderId, kObjectClassId, "Shader",
                       sizeof(ResourceTestThingAs<kBuiltinResourcesTestShaderId>),
                       &ResourceTestThingAs<kBuiltinResourcesTestShaderId>::create, false);
        addClassRecord(kBuiltinResourcesTestTextureId, kObjectClassId, "Texture2D",
                       sizeof(ResourceTestThingAs<kBuiltinResourcesTestTextureId>),
                       &ResourceTestThingAs<kBuiltinResourcesTestTextureId>::create, false);
        addClassRecord(kBuiltinResourcesTestMaterialId, kObjectClassId, "Material",
                       sizeof(ResourceTestThingAs<kBuiltinResourcesTestMaterialId>),
                       &ResourceTestThingAs<kBuiltinResourcesTestMaterialId>::create, false);
        addClassRecord(kBuiltinResourcesTestFontId, kObjectClassId, "Font",
                       sizeof(ResourceTestThingAs<kBuiltinResourcesTestFontId>),
                       &ResourceTestThingAs<kBuiltinResourcesTestFontId>::create, false);
    }

    void SetUp() override {
        ResourceTestWorld::SetUp();
        // The built-in package: the font's three objects and one shader; a texture entry stored as a shader.
        PackageWriter writer;
        writer.metadata.versionText = "built elsewhere";
        const struct {
            int32_t localId;
            int32_t classId;
        } stored[] = {{17, kBuiltinResourcesTestShaderId},
                      {10001, kBuiltinResourcesTestShaderId},
                      {10100, kBuiltinResourcesTestMaterialId},
                      {10102, kBuiltinResourcesTestFontId},
                      {10103, kBuiltinResourcesTestTextureId}};
        for (const auto& entry : stored) {
            ResourceTestThing source(kMemLabelObject, kCreateForLoad);
            source.fill(entry.localId % 100);
            writer.addObject(entry.localId, entry.classId, static_cast<int16_t>(entry.classId), nullptr, 0);
            writer.objects.back().data = writeObjectData(source, false);
        }
        const std::string file = path("builtin.pkg");
        writeFile(file, writer);
        database->setPathAlias(kBuiltinResourcesPackagePath, file);
        createBuiltinResourceIndex();
        getBuiltinResourceIndex()->fill();
    }
    void TearDown() override {
        destroyBuiltinResourceIndex();
        ResourceTestWorld::TearDown();
    }
};

TEST_F(BuiltinResourcesTestWorld, IndexHoldsEightyFourEntriesSortedWithTheirDatabaseIds) {
    const BuiltinResourceIndex* index = getBuiltinResourceIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->getPath(), kBuiltinResourcesPackagePath);
    const DynamicArray<BuiltinResourceEntry>& entries = index->getEntries();
    ASSERT_EQ(entries.size(), kBuiltinResourceCount);
    std::map<int32_t, int> perClass;
    for (size_t i = 0; i < entries.size(); ++i) {
        ++perClass[entries[i].classId];
        EXPECT_EQ(entries[i].instanceId,
                  database->instanceIdFor(kBuiltinResourcesPackagePath, entries[i].localId));
        if (i > 0) {
            const int order = std::strcmp(entries[i - 1].name, entries[i].name);
            EXPECT_TRUE(order < 0 || (order == 0 && entries[i - 1].classId < entries[i].classId)) << i;
        }
    }
    EXPECT_EQ(perClass[kBuiltinResourcesTestShaderId], 18);
    EXPECT_EQ(perClass[kBuiltinResourcesTestTextureId], 45);
    EXPECT_EQ(perClass[kBuiltinResourcesTestMaterialId], 2);
    EXPECT_EQ(perClass[kBuiltinResourcesTestFontId], 1);
    EXPECT_EQ(perClass[43], 13);
    EXPECT_EQ(perClass[114], 1);
    // The script asset class is not registered in this test.
    EXPECT_EQ(perClass[-1], 4);
}

TEST_F(BuiltinResourcesTestWorld, TheSharedNameGivesThreeObjectsByClassAndLoadsOnFirstUse) {
    BuiltinResourceIndex* index = getBuiltinResourceIndex();
    Object* material = index->find(kBuiltinResourcesTestMaterialId, kBuiltinFontResourceName);
    Object* font = index->find(kBuiltinResourcesTestFontId, kBuiltinFontResourceName);
    Object* texture = index->find(kBuiltinResourcesTestTextureId, kBuiltinFontResourceName);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(material, font);
    EXPECT_NE(font, texture);
    EXPECT_EQ(material->getClassIdBits(), kBuiltinResourcesTestMaterialId);
    EXPECT_EQ(material->getFlags() & kPackageBuiltinObjectFlags, kPackageBuiltinObjectFlags);
    const int loads = static_cast<int>(static_cast<ResourceTestThing*>(font)->awakeModes.size());
    EXPECT_EQ(index->find(kBuiltinResourcesTestFontId, kBuiltinFontResourceName), font);
    EXPECT_EQ(static_cast<int>(static_cast<ResourceTestThing*>(font)->awakeModes.size()), loads);
    EXPECT_NE(index->find(kBuiltinResourcesTestShaderId, "shaders/diffuse"), nullptr);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(BuiltinResourcesTestWorld, UnknownNamesAndOtherClassesGiveNullWithoutAReport) {
    BuiltinResourceIndex* index = getBuiltinResourceIndex();
    EXPECT_EQ(index->find(kBuiltinResourcesTestShaderId, kBuiltinFontResourceName), nullptr);
    EXPECT_EQ(index->find(kBuiltinResourcesTestShaderId, "shaders/nothing"), nullptr);
    EXPECT_EQ(index->find(kBuiltinResourcesTestShaderId, ""), nullptr);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(BuiltinResourcesTestWorld, EntriesThatCannotBeLoadedOrHaveAnotherClassAreReportedEachTime) {
    BuiltinResourceIndex* index = getBuiltinResourceIndex();
    silenceLog();
    EXPECT_EQ(index->find(kBuiltinResourcesTestShaderId, "shaders/unlit-color"), nullptr);
    EXPECT_TRUE(
        hasErrorContaining("The resource shaders/unlit-color could not be loaded or has the wrong class."));
    g_resourceTestErrors.clear();
    // Stored as a shader, listed as a texture.
    EXPECT_EQ(index->find(kBuiltinResourcesTestTextureId, "textures/white"), nullptr);
    EXPECT_EQ(index->find(kBuiltinResourcesTestTextureId, "textures/white"), nullptr);
    EXPECT_EQ(errorCount(), 2u);
}

} // namespace vireo
