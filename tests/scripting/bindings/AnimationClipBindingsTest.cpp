// Scripts build animation clips: curves set by property path land in the rotation, position and float
// lists (a script class's curve names its script asset), events added from script events are kept sorted
// and fire their methods as the clip's time passes them, also across a loop; clearing removes the curves
// and keeps the events. A new script event reads back empty; an event the engine hands to a method can be
// read but not changed.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/AnimationEventMethods.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

// Drives C# probe classes through static method calls and checks the results on the native clip
// behind the script's wrapper. buildClip runs first in a test that needs a clip, because it also
// stores the wrapper that the Describe and Clear probes later take as their argument. play then
// feeds a time window of that clip to the entity, and the script attached there writes what it
// received into a log that eventLog reads back.
class AnimationClipBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        entity = makeEntity();
    }

    static std::string text(ManagedObject* result) { return scriptingTestText(result); }

    // Goes from the wrapper to its instance id and from there to the registered native object. The
    // class id is compared before the downcast, so an object of another class gives null, and
    // callers assert on the result before using it.
    AnimationClipAsset* buildClip() {
        ManagedObject* wrapper =
            scriptingTestInvoke(scriptingTestMethod("AnimationClipBindingProbe", "Build", 0), nullptr);
        managedClip = wrapper;
        Object* native = findObjectByInstanceId(getScriptWrapperInstanceId(asScriptWrapper(wrapper)));
        EXPECT_NE(native, nullptr);
        return native != nullptr && native->getClassId() == AnimationClipAsset::kClassId
                   ? static_cast<AnimationClipAsset*>(native)
                   : nullptr;
    }

    std::string eventLog() const {
        return text(scriptingTestInvoke(scriptingTestMethod("AnimationEventScript", "Log", 0), nullptr));
    }

    // A from later than to stands for a window that runs across the loop. The event is handed over
    // with the entity's component 0, not with the script that ends up receiving it.
    void play(AnimationClipAsset& clip, float from, float to) {
        Component* animated = entity->getComponentAt(0);
        clip.fireEvents(from, to,
                        [&](AnimationEvent& event) { fireAnimationEvent(event, nullptr, *animated); });
    }

    Entity* entity = nullptr;
    ManagedObject* managedClip = nullptr;
};

TEST_F(AnimationClipBindingsTest, AScriptBuildsAClipByPropertyPathWithEventsThatFire) {
    // The asset has to exist before the clip is built: the float curve on the script class stores
    // this asset's instance id, and without it the curve is refused.
    ScriptAsset* asset = createScriptAssetForClass(testClass("AnimatedFieldsScript"));
    ASSERT_NE(asset, nullptr);
    AnimationClipAsset* clip = buildClip();
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->positionCurves.size(), 1u);
    EXPECT_STREQ(clip->positionCurves[0].path.c_str(), "Arm");
    EXPECT_FLOAT_EQ(clip->positionCurves[0].curve.key(1).value.x, 2.0f);
    ASSERT_EQ(clip->rotationCurves.size(), 1u);
    EXPECT_FLOAT_EQ(clip->rotationCurves[0].curve.key(1).value.z, 2.0f);
    ASSERT_EQ(clip->floatCurves.size(), 1u);
    EXPECT_EQ(clip->floatCurves[0].classId, ScriptComponent::kClassId);
    EXPECT_EQ(clip->floatCurves[0].script.instanceId, asset->getInstanceId());
    ASSERT_EQ(clip->events.size(), 2u);
    EXPECT_FLOAT_EQ(clip->events[0].time, 0.25f);
    EXPECT_STREQ(clip->events[1].stringParameter.c_str(), "step");
    void* arguments[1] = {managedClip};
    EXPECT_EQ(
        text(scriptingTestInvoke(scriptingTestMethod("AnimationClipBindingProbe", "Describe", 1), arguments)),
        "1 30 0");

    addScript(entity, "AnimationEventScript");
    play(*clip, 0.0f, 0.3f);
    EXPECT_EQ(eventLog(), "float 0.5;");
    // Empties the log, otherwise the 0.5 from the first window would stand in front of the next
    // expectation.
    scriptingTestInvoke(scriptingTestMethod("AnimationEventScript", "Reset", 0), nullptr);
    // Wraps: the window runs from 0.9 to the end and on from the start to 0.3, so the event at
    // 0.25 fires again. The next window continues from 0.3 and picks up the second event.
    play(*clip, 0.9f, 0.3f);
    play(*clip, 0.3f, 0.6f);
    EXPECT_EQ(eventLog(), "float 0.5;float 1;");

    // Takes the same wrapper as Describe; the native pointer held since the build sees the curves
    // go.
    scriptingTestInvoke(scriptingTestMethod("AnimationClipBindingProbe", "Clear", 1), arguments);
    EXPECT_EQ(clip->positionCurves.size(), 0u);
    EXPECT_EQ(clip->rotationCurves.size(), 0u);
    EXPECT_EQ(clip->floatCurves.size(), 0u);
    EXPECT_EQ(clip->events.size(), 2u);
}

TEST_F(AnimationClipBindingsTest, ACurveOfAScriptClassWithoutAnAssetIsReportedAndChangesNothing) {
    // Created before the build so that reports raised during it are counted.
    ReportCapture reports;
    AnimationClipAsset* clip = buildClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->floatCurves.size(), 0u);
    // The refusal costs only the script curve; the position curve from the same build is still
    // there.
    EXPECT_EQ(clip->positionCurves.size(), 1u);
    EXPECT_GE(reports.count(), 1u);
}

TEST_F(AnimationClipBindingsTest, ScriptEventsStartEmptyAndEngineEventsAreReadOnly) {
    EXPECT_EQ(
        text(scriptingTestInvoke(scriptingTestMethod("AnimationClipBindingProbe", "Fresh", 0), nullptr)),
        "0 [] [] null 0 0 0");
    ScriptComponent* reader = addScript(entity, "AnimationEventReaderScript");
    AnimationEvent event;
    event.functionName = "OnRead";
    event.intParameter = 3;
    // Calls the method directly on the reader, with no clip or time window involved. The script's
    // log holds the method name, the int it read and the exception its write raised, while the
    // native event keeps its 3.
    EXPECT_TRUE(invokeAnimationEventMethod(event, *reader, nullptr));
    EXPECT_EQ(event.intParameter, 3);
    EXPECT_EQ(text(scriptingTestInvoke(scriptingTestMethod("AnimationEventReaderScript", "Log", 0), nullptr)),
              "OnRead 3 EngineException");
}

} // namespace vireo
