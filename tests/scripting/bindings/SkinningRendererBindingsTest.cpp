// The skinned renderer's and the detail level group's script bindings: bones set from an array with a
// null element (stored as 0, read back as null) and cleared by a null array, the root bone, the settings,
// local bounds, a weight index of -1 reading 0, baking into a null mesh raising; levels set from script
// records (heights clamped, renderer wrappers stored as ids) and a non-decreasing list refused.
#include "platform/MeshBindings.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "render/DetailLevelGroup.h"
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
        installMeshBindings();
        registerAllScriptBindings();
    }
    void TearDown() override {
        ScriptComponentTestWorld::TearDown();
        destroyDetailLevelGroupTable();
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

} // namespace vireo
