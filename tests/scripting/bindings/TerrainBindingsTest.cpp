// The terrain bindings through the real managed runtime: a script's new terrain data has a 33 x 33 grid;
// heights written from a script land in the grid (a region reaching before the grid clipped, a short array
// refused) and read back over the full-scale count, with regions outside the grid refused; a refused size
// keeps the old one; a destroyed terrain data raises the null-reference error. Texture layers set from a
// script come back with their textures and tiling (a null element raises naming its index and changes
// nothing, a null array removes every layer); the placed instances read as a copy. A terrain component of
// the engine's class makes its record when created, registers it while active (as the current terrain, a
// user of its data, told of the data's changes) and leaves the registry when it is destroyed; loading a
// script component leaves one already at hand as it is.
#include "platform/ShellBindingTable.h"

#include "core/objects/InstanceIds.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "render/TunableForce.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainModule.h"
#include "terrain/render/TerrainModuleService.h"
#include "terrain/render/TerrainRuntime.h"
#include "world/EnableableComponent.h"
#include "world/components/ObjectDestruction.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

namespace {

// Becomes the fixture's registerScriptAssets hook in place of registerScriptAssetClass, so it has
// to register the script asset class itself before adding what the terrain tests produce:
// textures, shaders and materials, terrain data, and the two components made by class id.
void terrainBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerShaderClass();
    registerMaterialClass();
    registerTextureClasses();
    registerTerrainDataAssetClass();
    registerEnableableComponentClass();
    registerTunableComponentClassCallbacks();
    registerTerrainHelperComponentClass();
}

} // namespace

// Each test drives a managed probe method and compares the text it returns, then checks the same
// state on the native objects, so a binding that answers correctly but stores wrongly still fails.
class TerrainBindingsTest : public ScriptComponentTestWorld {
protected:
    // The hook is swapped before the base set-up and put back straight after it, so the terrain
    // class list does not carry over to other fixtures. The terrain service is installed last,
    // once the bindings are registered.
    void SetUp() override {
        registerScriptAssets = terrainBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        installShellBindingServices();
        registerAllScriptBindings();
        installTerrainModuleService();
    }
    // The world is torn down while the terrain service is still installed, because a terrain
    // component leaves the service's registry when it is destroyed.
    void TearDown() override {
        ScriptComponentTestWorld::TearDown();
        uninstallTerrainModuleService();
    }

    // The count selects the probe by its number of parameters, so an argument array may be longer
    // than the call needs. Objects go in as their wrappers, plain values by address.
    static std::string probe(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("TerrainBindingProbes", method, count), arguments));
    }
    // Has the script make the data and returns the native object behind its wrapper. The tests
    // assert that the result is not null before using it.
    static TerrainDataAsset* scriptData() {
        ManagedObject* made =
            scriptingTestInvoke(scriptingTestMethod("TerrainBindingProbes", "MakeData", 0), nullptr);
        return static_cast<TerrainDataAsset*>(
            findScriptWrapperNative(asScriptWrapper(made), TerrainDataAsset::kClassId));
    }
};

TEST_F(TerrainBindingsTest, AScriptsNewTerrainDataHasA33By33Grid) {
    EXPECT_EQ(probe("NewGrid", nullptr, 0), "33 33");
}

// The probe works on a grid of 65 x 65 samples whose index is x * 65 + y, so x is the slow axis.
// Its block holds 0.75 at (2, 1).
TEST_F(TerrainBindingsTest, HeightsWrittenFromAScriptLandInTheGridClippedToIt) {
    TerrainDataAsset* data = scriptData();
    ASSERT_NE(data, nullptr);
    int32_t x = 0;
    int32_t y = 0;
    void* arguments[] = {bindingWrapperResult(data), &x, &y};
    EXPECT_EQ(probe("WriteAndRead", arguments, 3), "0.5 0.75 0 0");
    // Heights are kept as integer counts, not floats: 0.75 at x = 2, y = 1 becomes 24575 at index
    // 2 * 65 + 1 = 131.
    EXPECT_EQ(data->heightGrid.heights[2 * 65 + 1], 24575);
    // From x = -2 only the block's last column lies inside, at x = 0: nothing is written before the grid.
    data->heightGrid.setResolution(65);
    x = -2;
    EXPECT_EQ(probe("WriteAndRead", arguments, 3), "0 0 0 0");
    // The sample from block column 2 moves to x = 2 - 2 = 0 and keeps y = 1, which gives index 1.
    EXPECT_EQ(data->heightGrid.heights[0 * 65 + 1], 24575);
    // Column x = 1 lies beyond the shifted block, which covers x = -2 to 0, so it stays 0.
    EXPECT_EQ(data->heightGrid.heights[1 * 65 + 1], 0);
    EXPECT_EQ(probe("WriteShort", arguments, 1), "argument");
}

TEST_F(TerrainBindingsTest, HeightRegionsOutsideTheGridAreRefused) {
    TerrainDataAsset* data = scriptData();
    ASSERT_NE(data, nullptr);
    struct Case {
        int32_t x, y, countX, countY;
        const char* expected;
    };
    // On the 33 x 33 grid a region may end exactly at 33: (32, 32) with one sample each way
    // passes, while x = 1 with 33 samples ends at 34 and is refused. An empty region is accepted,
    // but a negative start or count is not.
    const Case cases[] = {
        {0, 0, 0, 0, "0x0"},       {32, 32, 1, 1, "1x1"},     {0, 0, 33, 33, "33x33"},
        {1, 0, 33, 1, "argument"}, {0, 0, 1, 34, "argument"}, {-1, 0, 1, 1, "argument"},
        {0, 0, -1, 1, "argument"},
    };
    for (const Case& c : cases) {
        // The call takes non-const addresses, so the constant case is copied first.
        Case copy = c;
        void* arguments[] = {bindingWrapperResult(data), &copy.x, &copy.y, &copy.countX, &copy.countY};
        EXPECT_EQ(probe("ReadRegion", arguments, 5), c.expected)
            << c.x << " " << c.y << " " << c.countX << " " << c.countY;
    }
}

TEST_F(TerrainBindingsTest, ARefusedSizeKeepsTheOldOneAndADestroyedDataRaises) {
    TerrainDataAsset* data = scriptData();
    ASSERT_NE(data, nullptr);
    float sx = 40.0f;
    void* arguments[] = {bindingWrapperResult(data), &sx};
    // The second number agrees with 40 / 32, the width divided by the 32 steps between 33 samples.
    EXPECT_EQ(probe("Resize", arguments, 2), "40 1.25");
    sx = 0.0f;
    // A width of 0 is refused without raising, and the probe reads back the values of the previous
    // call.
    EXPECT_EQ(probe("Resize", arguments, 2), "40 1.25");
    destroyObject(data);
    // The wrapper in the array was fetched before the destruction and outlives the native object.
    // It must not be fetched again from data, which is now a dangling pointer.
    EXPECT_EQ(probe("UseDestroyed", arguments, 1), "null");
}

TEST_F(TerrainBindingsTest, TextureLayersSetFromAScriptComeBackAndNullsAreHandled) {
    TerrainDataAsset* data = scriptData();
    ASSERT_NE(data, nullptr);
    data->textureLayers.weightTextureResolution = 16;
    data->textureLayers.baseTextureResolution = 16;
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    void* arguments[] = {bindingWrapperResult(data), bindingWrapperResult(texture)};
    EXPECT_EQ(probe("LayersRoundTrip", arguments, 2), "2 1 | True True True True 8 9 1 2 16");
    ASSERT_EQ(data->textureLayers.layers.size(), 2u);
    EXPECT_EQ(data->textureLayers.layers[0].texture.instanceId, texture->getInstanceId());
    // An id of 0 means no texture. Layer 0 lacks a second texture and layer 1 has one, so mixing
    // up the two slots or the two layers would show.
    EXPECT_EQ(data->textureLayers.layers[0].secondTexture.instanceId, 0);
    EXPECT_EQ(data->textureLayers.layers[1].secondTexture.instanceId, texture->getInstanceId());
    // The null element leaves both layers; the null array then removes them.
    EXPECT_EQ(probe("LayersWithNulls", arguments, 1), "null True 2 | 0 0");
    EXPECT_TRUE(data->textureLayers.layers.empty());
}

TEST_F(TerrainBindingsTest, PlacedInstancesReadAsACopy) {
    TerrainDataAsset* data = scriptData();
    ASSERT_NE(data, nullptr);
    void* arguments[] = {bindingWrapperResult(data)};
    EXPECT_EQ(probe("Instances", arguments, 1), "False 0");
    TerrainInstance instance;
    instance.position = {0.25f, 0.5f, 0.75f};
    instance.horizontalScale = 1.5f;
    instance.primaryColor = {10, 20, 30, 40};
    instance.prototypeIndex = 3;
    data->instanceSet.instances.pushBack(instance);
    data->instanceSet.instances.pushBack(TerrainInstance{});
    // The numbers are position z, horizontal scale, the green byte and the prototype index of the
    // first instance. The fields set above all differ, so reading a neighbouring field would
    // change the text. The default second instance only raises the count.
    EXPECT_EQ(probe("Instances", arguments, 1), "True 2 | 0.75 1.5 20 3");
}

TEST_F(TerrainBindingsTest, TreePrototypesAndInstancesSetFromAScriptAreValidatedAndEdited) {
    TerrainDataAsset* data = scriptData();
    ASSERT_NE(data, nullptr);
    Entity* prefab = makeEntity(false);
    void* arguments[] = {bindingWrapperResult(data), bindingWrapperResult(prefab)};
    // The last group shows that a null prototype raises and leaves the two existing ones in place.
    EXPECT_EQ(probe("TreesRoundTrip", arguments, 2), "2 True True 2 | 2 1 | True False | 1 2 | null True 2");
    ASSERT_EQ(data->instanceSet.prototypes.size(), 2u);
    EXPECT_EQ(data->instanceSet.prototypes[0].object.instanceId, prefab->getInstanceId());
    EXPECT_EQ(data->instanceSet.prototypes[0].factor, 0.5f);
    // The run-time list has to keep one entry for each prototype.
    EXPECT_EQ(data->instanceSet.prototypeRuntime.size(), 2u);
}

TEST_F(TerrainBindingsTest, DetailPrototypesAndDensitiesSetFromAScriptComeBack) {
    TerrainDataAsset* data = scriptData();
    ASSERT_NE(data, nullptr);
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    void* arguments[] = {bindingWrapperResult(data), bindingWrapperResult(texture)};
    EXPECT_EQ(probe("DetailsRoundTrip", arguments, 2), "16 8 | 1 2 True 2 | 1 0 | 4 255 7 | argument 0");
    // A resolution of 16 in patches of 8 gives 16 / 8 = 2.
    EXPECT_EQ(data->detailLayers.patchCount, 2);
}

TEST_F(TerrainBindingsTest, TunableFieldsAreCopiedAsGivenAndTheHelpersPropertyHasNoStorage) {
    Entity* entity = makeEntity(true);
    auto* zone = static_cast<TunableComponent*>(
        produceObject(TunableComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(zone);
    void* arguments[] = {bindingWrapperResult(zone)};
    // Nothing is clamped on the way in: even the negative radius of -2.5 is stored and read back
    // unchanged.
    EXPECT_EQ(probe("Tune", arguments, 1), "7 -2.5 3 0.25 9 0.5");
    EXPECT_EQ(zone->mode, 7);
    EXPECT_EQ(zone->radius, -2.5f);
    EXPECT_EQ(zone->scalarStrength, 0.25f);
    EXPECT_EQ(zone->waveRate, 0.5f);
    auto* wind = static_cast<TerrainHelperComponent*>(
        produceObject(TerrainHelperComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(wind);
    void* helper[] = {bindingWrapperResult(wind), bindingWrapperResult(entity)};
    // The entity is handed to the probe, yet the property still reads null.
    EXPECT_EQ(probe("HelperSource", helper, 2), "null");
}

// Follows one component through its life: created on an inactive entity, activated, given data,
// deactivated, activated again and destroyed while active.
TEST_F(TerrainBindingsTest, ATerrainComponentRegistersItsRecordWhileActive) {
    TerrainModuleService& service = *getTerrainModuleService();
    ManagedClass* terrainClass =
        scripts->findClass("Terrain", kEngineScriptNamespace, kEngineScriptAssemblyName);
    ASSERT_NE(terrainClass, nullptr);
    Entity* entity = makeEntity(false);
    auto* component = static_cast<ScriptComponent*>(
        produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    component->setScriptByClass(terrainClass, nullptr);
    entity->attachComponent(component);
    // Attaching to an inactive entity registers nothing; activation does.
    EXPECT_TRUE(service.getTerrains().empty());
    entity->activate();
    ASSERT_EQ(service.getTerrains().size(), 1u);
    TerrainRuntime* record = service.getTerrains()[0];
    EXPECT_EQ(record->entity, entity);

    TerrainDataAsset* data = scriptData();
    ASSERT_NE(data, nullptr);
    void* arguments[] = {bindingWrapperResult(component), bindingWrapperResult(data)};
    EXPECT_EQ(probe("SetUp", arguments, 2), "True True 2.5 1 False 1 1");
    EXPECT_EQ(record->terrainData.instanceId, data->getInstanceId());
    // The data lists the entity, not the component, as its user.
    EXPECT_TRUE(data->hasUser(entity));

    // Heights edited: the data's change message reaches the record through the component.
    data->heightGrid.setSize({32.0f, 10.0f, 32.0f});
    std::vector<float> half(33 * 33, 0.5f);
    // Cleared so that flags left by assigning and resizing the data do not count; the exact
    // comparison below then proves that the edit raised the heights flag and no other.
    record->pendingChanges = 0;
    data->heightGrid.setHeights(0, 0, 33, 33, half.data(), false);
    EXPECT_EQ(record->pendingChanges, kTerrainHeightsChanged);
    float px = 10.0f;
    float pz = 5.0f;
    void* sample[] = {bindingWrapperResult(component), &px, &pz};
    // Every sample is 0.5 and the terrain is 10 high, so any point inside the 32 x 32 area gives
    // 0.5 * 10 = 5.
    EXPECT_EQ(probe("Sample", sample, 3), "5");

    void* load[] = {bindingWrapperResult(component)};
    EXPECT_EQ(probe("LoadComponent", load, 1), "loaded");
    // Still one record: loading did not make and register a second one.
    EXPECT_EQ(service.getTerrains().size(), 1u);

    // Deactivating undoes both links, the registry entry and the data's user.
    entity->deactivate(0);
    EXPECT_TRUE(service.getTerrains().empty());
    EXPECT_FALSE(data->hasUser(entity));
    // Active again, so that the destruction below has a registered record to remove and a current
    // terrain to clear.
    entity->activate();
    ASSERT_EQ(service.getTerrains().size(), 1u);
    destroyObjectImmediately(component, true);
    EXPECT_TRUE(service.getTerrains().empty());
    EXPECT_EQ(service.getCurrentTerrain(), nullptr);
}

} // namespace vireo
