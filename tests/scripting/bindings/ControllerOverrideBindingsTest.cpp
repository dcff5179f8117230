// Scripts make a clip override controller, build it on a controller, replace clips by name and by clip
// (an unknown name changes nothing) and read the replacements and the original and replaced clip lists
// back as the controller stores them; a script that makes an override play itself, or two overrides play
// each other, is refused with a report and the overrides' queries still answer.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/motion/ControllerOverrideAsset.h"
#include "core/objects/ClassRegistry.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/ReportCapture.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

// A controller of the test's own that lists three clips.
class OverrideBindingTestController : public AnimationControllerBase {
public:
    static constexpr int32_t kClassId = 91;
    static constexpr char kClassName[] = "OverrideBindingTestController";
    OverrideBindingTestController(MemoryLabel label, ObjectCreationMode mode)
        : AnimationControllerBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(OverrideBindingTestController, label, label, mode);
    }
    void getAnimationClips(DynamicArray<ObjectReference>& out) override { out = clips; }

    DynamicArray<ObjectReference> clips;
};

void overrideBindingTestClasses() {
    registerScriptAssetClass();
    registerAnimationClipAssetClass();
    registerControllerOverrideAssetClass();
    addClassRecord(OverrideBindingTestController::kClassId, AnimationControllerBase::kClassId,
                   OverrideBindingTestController::kClassName,
                   static_cast<int32_t>(sizeof(OverrideBindingTestController)),
                   &OverrideBindingTestController::create, false);
}

class ControllerOverrideBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        previousAssets = registerScriptAssets;
        registerScriptAssets = overrideBindingTestClasses;
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        controller = make<OverrideBindingTestController>();
        for (const char* name : {"walk", "run", "jump", "sprint"}) {
            AnimationClipAsset* clip = make<AnimationClipAsset>();
            clip->setName(name);
            clips.push_back(clip);
            if (std::string(name) != "sprint") {
                controller->clips.pushBack(ObjectReference{clip->getInstanceId()});
            }
        }
    }
    void TearDown() override {
        ScriptComponentTestWorld::TearDown();
        registerScriptAssets = previousAssets;
    }

    template <typename T> T* make() {
        return static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }

    EntityTestWorldStep previousAssets = nullptr;
    OverrideBindingTestController* controller = nullptr;
    std::vector<AnimationClipAsset*> clips;
};

TEST_F(ControllerOverrideBindingsTest, AScriptReplacesClipsByNameAndByClipAndReadsThemBack) {
    void* arguments[5] = {bindingWrapperResult(controller), bindingWrapperResult(clips[0]),
                          bindingWrapperResult(clips[1]), bindingWrapperResult(clips[2]),
                          bindingWrapperResult(clips[3])};
    for (void* argument : arguments) {
        ASSERT_NE(argument, nullptr);
    }
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("ControllerOverrideBindingProbe", "Run", 5), arguments)),
              "1 1 1 1 1 3,walk,run,jump 3,run,sprint,jump");

    // The script's controller is an engine object with the two pairs, the name that matched no clip left
    // out.
    DynamicArray<Object*> made;
    findObjectsOfClass(ControllerOverrideAsset::kClassId, &made, false);
    ASSERT_EQ(made.size(), 1u);
    auto* asset = static_cast<ControllerOverrideAsset*>(made[0]);
    EXPECT_EQ(asset->getController().instanceId, controller->getInstanceId());
    EXPECT_EQ(asset->clipOverrides.size(), 2u);
}

TEST_F(ControllerOverrideBindingsTest, AScriptCannotMakeAnOverridePlayItselfOrAnOverrideOfItself) {
    void* arguments[1] = {bindingWrapperResult(controller)};
    ASSERT_NE(arguments[0], nullptr);
    ReportCapture reports;
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("ControllerOverrideBindingProbe", "Loop", 1), arguments)),
              "1 1 1 1");
    EXPECT_EQ(reports.count(), 2u);
    // Both overrides answer their queries through the chain the script was allowed to build.
    DynamicArray<Object*> made;
    findObjectsOfClass(ControllerOverrideAsset::kClassId, &made, false);
    ASSERT_EQ(made.size(), 2u);
    for (Object* object : made) {
        auto* asset = static_cast<ControllerOverrideAsset*>(object);
        EXPECT_EQ(asset->getRuntimeConstant(), nullptr);
        EXPECT_TRUE(asset->getNameForId(7).empty());
    }
}

} // namespace
} // namespace vireo
