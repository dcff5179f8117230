// The skinned renderer's and the detail level group's script bindings: bones set from an array with a
// null element (stored as 0, read back as null) and cleared by a null array, the root bone, the settings,
// local bounds, a weight index of -1 reading 0, baking into a null mesh raising; levels set from script
// records (heights clamped, renderer wrappers stored as ids) and a non-decreasing list refused; a
// projected sprite set's asset, brightness, fade speed and colour, re-applied to its record only while it
// has one.
#include "platform/ShellBindingTable.h"
#include "scripting/bindings/MeshBindings.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "render/DetailLevelGroup.h"
#include "render/sprites/ProjectedSprites.h"
#include "render/sprites/SpriteSetAsset.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/ReportCapture.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

void skinningBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, nullptr, nullptr, nullptr);
    registerMeshClass();
    registerSkinningRendererClassCallbacks();
    registerDetailLevelGroupClassCallbacks();
    registerClassCallbacks(SpriteSetAsset::kClassId, registerSpriteSetAssetClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(ProjectedSpriteSet::kClassId, registerProjectedSpriteSetClass, nullptr, nullptr,
                           nullptr);
}

template <typename T> T* skinningBindingsMake() {
    auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
    object->reset();
    return object;
}

} // namespace

class SkinningRendererBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = skinningBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        createDetailLevelGroupTable();
        installShellBindingServices();
        registerAllScriptBindings();
    }
    void TearDown() override {
        ScriptComponentTestWorld::TearDown();
        destroyDetailLevelGroupTable();
        resetProjectedSpriteManager();
    }

    static std::string probe(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(scriptingTestInvoke(
            scriptingTestMethod("SkinningRendererBindingProbes", method, count), arguments));
    }
};

TEST_F(SkinningRendererBindingsTest, BonesSettingsAndBoundsRoundTripAndANullArrayClearsTheBones) {
    auto* renderer = skinningBindingsMake<SkinningRenderer>();
    auto* first = skinningBindingsMake<Transform>();
    auto* second = skinningBindingsMake<Transform>();
    void* arguments[] = {bindingWrapperResult(renderer), bindingWrapperResult(first),
                         bindingWrapperResult(second)};
    const std::string ids =
        std::to_string(first->getInstanceId()) + ",0," + std::to_string(second->getInstanceId());
    EXPECT_EQ(probe("Bones", arguments, 3), ids + " True 2 False 2.5 0 0");
    EXPECT_TRUE(renderer->bones.empty());
    void* bake[] = {bindingWrapperResult(renderer)};
    EXPECT_EQ(probe("BakeIntoNull", bake, 1), "raised");
}

TEST_F(SkinningRendererBindingsTest, LevelsComeFromScriptRecordsAndAFlatListIsRefused) {
    auto* group = skinningBindingsMake<DetailLevelGroup>();
    auto* near = skinningBindingsMake<SkinningRenderer>();
    auto* far = skinningBindingsMake<SkinningRenderer>();
    void* arguments[] = {bindingWrapperResult(group), bindingWrapperResult(near), bindingWrapperResult(far)};
    ReportCapture reports;
    EXPECT_EQ(probe("Levels", arguments, 3), "2 2 False 3");
    // The refused list, then the forced level of a group that has no record (it is on no entity).
    ASSERT_EQ(reports.count(), 2u);
    EXPECT_NE(reports.messages[0].find("decrease"), std::string::npos);
    EXPECT_NE(reports.messages[1].find("registered"), std::string::npos);
    ASSERT_EQ(group->getLevelCount(), 2);
    EXPECT_FLOAT_EQ(group->getLevel(0).screenRelativeHeight, 1.0f);
    ASSERT_EQ(group->getLevel(1).renderers.size(), 2u);
    EXPECT_EQ(group->getLevel(1).renderers[0].instanceId, far->getInstanceId());
    EXPECT_EQ(group->getLevel(1).renderers[1].instanceId, 0);
}

TEST_F(SkinningRendererBindingsTest, ASpriteSetsValuesReachItsRecordOnlyWhileItIsRegistered) {
    auto* asset = skinningBindingsMake<SpriteSetAsset>();
    Entity* entity = makeEntity();
    auto* registered = skinningBindingsMake<ProjectedSpriteSet>();
    entity->attachComponent(registered);
    ASSERT_EQ(registered->recordIndex, 0);
    auto* loose = skinningBindingsMake<ProjectedSpriteSet>();
    for (ProjectedSpriteSet* set : {registered, loose}) {
        void* arguments[] = {bindingWrapperResult(set), bindingWrapperResult(asset)};
        EXPECT_EQ(probe("SpriteSet", arguments, 2), "True 2.5 0.25 0.75 0.125 True");
        EXPECT_EQ(set->asset.instanceId, 0);
        EXPECT_EQ(set->brightness, 2.5f);
        EXPECT_EQ(set->fadeSpeed, 0.25f);
        EXPECT_EQ(set->color.b, 1.0f);
    }
    EXPECT_EQ(loose->recordIndex, -1);
    const ProjectedSpriteRecord& record = getProjectedSpriteManager().getRecords()[0];
    EXPECT_EQ(record.brightness, 2.5f);
    EXPECT_EQ(record.fadeSpeed, 0.25f);
    EXPECT_EQ(record.color.a, 0.125f);
    EXPECT_EQ(record.asset, 0);
    EXPECT_EQ(getProjectedSpriteManager().getRecords().size(), 1u);
}

} // namespace vireo
