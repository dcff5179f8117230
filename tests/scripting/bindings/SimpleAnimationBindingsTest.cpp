// A C# script drives the older animation component: it plays a clip and cross-fades to another through
// SimpleAnimation, reads the states through their handles (count, names, weights, lengths, normalised time,
// layer), queues a copy, is told of an unknown name and of an index out of range, and its event method runs
// as the playhead passes the clip's event, with the firing state in the event. The entity's transform moves
// by the clips' keys between the frames. A frame range added from a clip whose sample rate is no positive
// number is refused with a report.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/ScriptBindingRoute.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

class SimpleAnimationBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = [] {
            registerScriptAssetClass();
            registerAnimationClipAssetClass();
            registerSimpleAnimationComponentClass();
        };
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        initializeAnimationModule();
        // As the clip class's initialisation does in the program.
        installAnimationScriptBindingRoute();
        scriptingTestInvoke(scriptingTestMethod("AnimationDriverScript", "Reset", 0), nullptr);
        root = makeEntity(false);
        arm = makeEntity(false);
        arm->setName("Arm");
        static_cast<Transform*>(arm->getTransform())
            ->setParent(static_cast<Transform*>(root->getTransform()), kSetParentQuiet);
        walk = makeClip("walk", 1.0f, Vector3{2.0f, 0.0f, 0.0f});
        AnimationEvent step;
        step.time = 0.25f;
        step.functionName = "OnStep";
        step.floatParameter = 1.5f;
        walk->addEvent(step);
        wave = makeClip("wave", 2.0f, Vector3{0.0f, 4.0f, 0.0f});
        component = static_cast<SimpleAnimationComponent*>(
            produceObject(SimpleAnimationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->clips.pushBack(ObjectReference{walk->getInstanceId()});
        component->clips.pushBack(ObjectReference{wave->getInstanceId()});
        component->autoStart = false;
        root->attachComponent(component);
        addScript(root, "AnimationDriverScript");
        root->activate();
        arm->activate();
    }
    void TearDown() override {
        ScriptComponentTestWorld::TearDown();
        shutdownAnimationModule();
        uninstallAnimationScriptBindingRoute();
        registerScriptAssets = registerScriptAssetClass;
    }

    // A legacy clip moving Arm linearly from the origin to end over length seconds.
    static AnimationClipAsset* makeClip(const char* name, float length, const Vector3& end) {
        auto* clip = static_cast<AnimationClipAsset*>(
            produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->setName(name);
        Vector3CurveRecord position;
        position.path = "Arm";
        Vector3Keyframe first(0.0f, Vector3{0.0f, 0.0f, 0.0f});
        Vector3Keyframe last(length, end);
        first.outSlope = end * (1.0f / length);
        last.inSlope = first.outSlope;
        position.curve.addKey(first);
        position.curve.addKey(last);
        clip->positionCurves.pushBack(position);
        clip->wrapMode = kWrapLoop;
        clip->awake(kAwakeFieldsCopied);
        return clip;
    }

    std::string drive(const char* step) {
        void* arguments[2] = {bindingWrapperResult(component), newManagedString(step)};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimationDriverScript", "Drive", 2), arguments));
    }
    static std::string eventLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimationDriverScript", "Log", 0), nullptr));
    }
    // The frame's time, then the animation pass of the frame hook.
    void animateAt(double seconds) {
        time->activeClock.time = seconds;
        updateAnimationComponents();
    }
    Vector3 armPosition() const { return static_cast<Transform*>(arm->getTransform())->localPosition; }

    Entity* root = nullptr;
    Entity* arm = nullptr;
    AnimationClipAsset* walk = nullptr;
    AnimationClipAsset* wave = nullptr;
    SimpleAnimationComponent* component = nullptr;
};

TEST_F(SimpleAnimationBindingsTest, AScriptPlaysAndCrossFadesClipsAndHearsTheirEvents) {
    EXPECT_EQ(drive("states"), "2 walk:0:False:1 wave:0:False:2");
    time->activeClock.time = 0.0;
    EXPECT_EQ(drive("play"), "True True");
    animateAt(0.0);
    animateAt(0.125);
    EXPECT_NEAR(armPosition().x, 0.25f, 1e-4f);
    EXPECT_EQ(eventLog(), "");
    animateAt(0.375);
    EXPECT_NEAR(armPosition().x, 0.75f, 1e-4f);
    EXPECT_EQ(eventLog(), "step walk 1.5;");
    // The cross-fade starts wave now (frame time 0.375) and fades walk out over half a second.
    EXPECT_EQ(drive("crossfade"), "True");
    animateAt(0.625);
    const float waveY = 4.0f * 0.25f / 2.0f;
    EXPECT_NEAR(armPosition().x, 0.5f * 2.0f * 0.625f, 1e-4f);
    EXPECT_NEAR(armPosition().y, 0.5f * waveY, 1e-4f);
    // The states are kept in their blending order now: the greater name first.
    EXPECT_EQ(drive("states"), "2 wave:0.5:True:2 walk:0.5:True:1");
    animateAt(1.0);
    animateAt(1.125);
    EXPECT_EQ(drive("states"), "2 wave:1:True:2 walk:0:False:1");
    EXPECT_NEAR(armPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(armPosition().y, 4.0f * 0.75f / 2.0f, 1e-4f);
    // The walk event fired once, at its time in the first cycle.
    EXPECT_EQ(eventLog(), "step walk 1.5;");
}

TEST_F(SimpleAnimationBindingsTest, QueuesUnknownNamesIndicesAndNormalisedValuesAnswerAsScriptsExpect) {
    EXPECT_EQ(drive("queue"), std::string("walk") + kQueuedCopySuffix);
    EXPECT_EQ(component->queue.size(), 1u);
    ReportCapture reports;
    EXPECT_EQ(drive("unknown"), "True True");
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_EQ(drive("range"), "EngineException");
    component->setOffscreenMode(2);
    EXPECT_EQ(drive("normalized"), "1 2 1");
    EXPECT_NE(component->findState("wave")->dirtyFlags & kStateDirtyOrder, 0u);
}

TEST_F(SimpleAnimationBindingsTest, AFrameRangeIsAddedOnlyFromAClipWithAPositiveSampleRate) {
    struct Case {
        const char* rate;
        const char* clipCount;
        size_t reports;
        float partLength; // the added clip's length; 0 when none is added
    };
    const Case cases[] = {
        {"30", "3", 0, 15.0f / 30.0f},
        {"0", "2", 1, 0.0f},
        {"-30", "2", 1, 0.0f},
        {"NaN", "2", 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        component->removeClipByName("walk part");
        ReportCapture reports;
        const std::string step = std::string("add frames 0 to 15 at rate ") + c.rate;
        EXPECT_EQ(drive(step.c_str()), c.clipCount);
        EXPECT_EQ(reports.count(), c.reports);
        AnimationState* part = component->findState("walk part");
        if (c.partLength > 0.0f) {
            ASSERT_NE(part, nullptr);
            EXPECT_NEAR(part->getLength(), c.partLength, 1e-5f);
        } else {
            EXPECT_EQ(part, nullptr);
        }
    }
}

TEST_F(SimpleAnimationBindingsTest, AStateWhoseComponentIsGoneRaisesInsteadOfReachingFreedMemory) {
    // The script keeps a handle of the wave state; the component then drops its states.
    ASSERT_EQ(drive("keep"), "wave");
    EXPECT_EQ(drive("kept"), "0");
    component->destroyAllStates();
    EXPECT_EQ(drive("kept"), "NullReferenceException");
    // Asking again builds new states from the clip list, with new handles.
    EXPECT_EQ(drive("states"), "2 walk:0:False:1 wave:0:False:2");
}

// An event method removes the clip whose state is firing it, while the update advances that state and the
// queue holds a copy of it: the states go once the update is done with them, never under it.
TEST_F(SimpleAnimationBindingsTest, AnEventMethodRemovingItsOwnClipLeavesTheUpdateNothingFreed) {
    time->activeClock.time = 0.0;
    EXPECT_EQ(drive("play"), "True True");
    EXPECT_EQ(drive("queue"), std::string("walk") + kQueuedCopySuffix);
    EXPECT_EQ(drive("remove on event"), "armed");
    animateAt(0.0);
    animateAt(0.375);
    // The firing state is still the update's to finish: stopped, but not yet freed.
    EXPECT_EQ(eventLog(), "step walk 1.5;removed 1 walk False;");
    EXPECT_TRUE(component->queue.empty());
    EXPECT_FALSE(component->isPlaying("walk"));
    animateAt(0.5);
    EXPECT_EQ(drive("states"), "1 wave:0:False:2");
    EXPECT_EQ(component->clips.size(), 1u);
}

// A clip's float and boolean curves on a script's fields reach the managed instance of the script
// component that runs the curve's script asset, by the field's name.
TEST_F(SimpleAnimationBindingsTest, AClipAnimatesTheFieldsOfTheScriptItNames) {
    ScriptAsset* asset = createScriptAssetForClass(testClass("AnimatedFieldsScript"));
    ASSERT_NE(asset, nullptr);
    auto* fields = static_cast<ScriptComponent*>(
        produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    fields->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
    arm->attachComponent(fields);
    ASSERT_NE(fields->instance(), nullptr);

    auto* clip = static_cast<AnimationClipAsset*>(
        produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    clip->setName("tune");
    const struct {
        const char* attribute;
        float from;
        float to;
    } curves[] = {{"speed", 0.0f, 4.0f}, {"flag", 0.0f, 1.0f}};
    for (const auto& c : curves) {
        FloatCurveRecord record;
        record.path = "Arm";
        record.attribute = c.attribute;
        record.classId = ScriptComponent::kClassId;
        record.script = ObjectReference{asset->getInstanceId()};
        Keyframe first(0.0f, c.from);
        Keyframe last(1.0f, c.to);
        first.outSlope = c.to - c.from;
        last.inSlope = first.outSlope;
        record.curve.addKey(first);
        record.curve.addKey(last);
        clip->floatCurves.pushBack(record);
    }
    clip->awake(kAwakeFieldsCopied);
    component->addClip(clip, "tune", kAddClipFromStart, kAddClipToEnd, false);
    time->activeClock.time = 0.0;
    ASSERT_TRUE(component->playByName("tune", 0));
    void* arguments[1] = {fields->instance()};
    auto describe = [&] {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimatedFieldsScript", "Fields", 1), arguments));
    };
    EXPECT_EQ(describe(), "1 False 0 none");
    animateAt(0.0);
    animateAt(0.5);
    // The boolean is set where its curve is not zero.
    EXPECT_EQ(describe(), "2 True 0 none");
    animateAt(0.75);
    EXPECT_EQ(describe(), "3 True 0 none");
}

} // namespace vireo
