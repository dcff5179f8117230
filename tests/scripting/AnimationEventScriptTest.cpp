// Animation events calling C# script methods: a clip's events fire the method of their name on every
// script component of the entity (in component order) as the clip's time passes them, also across a loop;
// the argument follows the method's parameter (float, int, string, enumeration, engine object, the event
// itself); a method of two parameters is reported at every event; an inactive entity gets no events; a
// method returning an enumerator runs as a coroutine; destruction is refused while a method runs; a kept
// event object is empty after the call.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/AnimationEventMethods.h"
#include "core/objects/Object.h"

#include "ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

bool animationEventTestIsDestroyRefused() {
    return isDestroyDisallowed();
}

} // namespace

class AnimationEventScriptTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        scriptingTestRuntime();
        static bool registered = false;
        if (!registered) {
            getManagedRuntimeApi().registerInternalCall(
                "VireoEngineTests.AnimationEventScript::IsDestroyRefused",
                reinterpret_cast<const void*>(&animationEventTestIsDestroyRefused));
            registered = true;
        }
        ScriptComponentTestWorld::SetUp();
        scriptingTestInvoke(scriptingTestMethod("AnimationEventScript", "Reset", 0), nullptr);
        entity = makeEntity();
        first = addScript(entity, "AnimationEventScript");
        ASSERT_TRUE(first->isInstanceBound());
    }

    static std::string eventLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimationEventScript", "Log", 0), nullptr));
    }

    static AnimationEvent makeEvent(float time, const char* method) {
        AnimationEvent event;
        event.time = time;
        event.functionName = method;
        return event;
    }

    // Fires the clip's events over (from, to] on the entity, through its transform as the playing
    // component.
    void play(AnimationClipAsset& clip, float from, float to) {
        Component* animated = entity->getComponentAt(0);
        clip.fireEvents(from, to,
                        [&](AnimationEvent& event) { fireAnimationEvent(event, nullptr, *animated); });
    }

    Entity* entity = nullptr;
    ScriptComponent* first = nullptr;
};

TEST_F(AnimationEventScriptTest, EventsCallTheirMethodsAsTheClipTimePassesThemAndAcrossALoop) {
    addScript(entity, "AnimationEventScript");
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    for (const float time : {0.0f, 0.2f, 0.25f, 0.95f}) {
        AnimationEvent event = makeEvent(time, "OnFloat");
        event.floatParameter = time;
        clip.addEvent(event);
    }
    play(clip, 0.0f, 0.2f);
    // Both script components, in component order, for each event.
    EXPECT_EQ(eventLog(), "float 0;float 0;float 0.2;float 0.2;");
    scriptingTestInvoke(scriptingTestMethod("AnimationEventScript", "Reset", 0), nullptr);
    play(clip, 0.9f, 0.1f);
    EXPECT_EQ(eventLog(), "float 0.95;float 0.95;float 0;float 0;");
}

TEST_F(AnimationEventScriptTest, TheArgumentFollowsTheMethodsParameter) {
    Object* target = entity;
    struct Case {
        const char* method;
        int32_t objectId;
        const char* logged;
    };
    const Case cases[] = {
        {"OnStep", 0, "step;"},
        {"OnFloat", 0, "float 1.5;"},
        {"OnInt", 0, "int 2;"},
        {"OnText", 0, "text left;"},
        {"OnKind", 0, "kind 2;"},
        {"OnObject", target->getInstanceId(), "object set;"},
        {"OnObject", 987654, "object null;"},
        {"OnEvent", 0, "event given;"},
        {"NoSuchMethod", 0, ""},
    };
    for (const Case& c : cases) {
        scriptingTestInvoke(scriptingTestMethod("AnimationEventScript", "Reset", 0), nullptr);
        AnimationEvent event = makeEvent(0.5f, c.method);
        event.floatParameter = 1.5f;
        event.intParameter = 2;
        event.stringParameter = "left";
        event.objectParameter = ObjectReference{c.objectId};
        ReportCapture reports;
        EXPECT_EQ(invokeAnimationEventMethod(event, *first, nullptr), std::string(c.logged) != "")
            << c.method;
        EXPECT_EQ(eventLog(), c.logged) << c.method;
        EXPECT_EQ(reports.count(), 0u) << c.method;
        EXPECT_EQ(event.firingState, nullptr);
    }
    // The event object a script kept has lost its engine event.
    AnimationEvent kept = makeEvent(0.5f, "OnEvent");
    invokeAnimationEventMethod(kept, *first, nullptr);
    EXPECT_TRUE(scriptingTestUnboxInt(scriptingTestInvoke(
                    scriptingTestMethod("AnimationEventScript", "KeptEventIsEmpty", 0), nullptr)) &
                0xFF);
}

TEST_F(AnimationEventScriptTest, AMethodNoEventValueFitsIsReportedAtEveryEvent) {
    for (const char* method : {"OnTwo", "OnDouble"}) {
        AnimationEvent event = makeEvent(0.0f, method);
        ReportCapture reports;
        EXPECT_TRUE(invokeAnimationEventMethod(event, *first, nullptr));
        EXPECT_TRUE(invokeAnimationEventMethod(event, *first, nullptr));
        EXPECT_EQ(reports.count(), 2u) << method;
        EXPECT_TRUE(reports.contains(method));
    }
    EXPECT_EQ(eventLog(), "");
}

TEST_F(AnimationEventScriptTest, AnInactiveEntityGetsNoEvents) {
    AnimationEvent event = makeEvent(0.0f, "OnStep");
    entity->deactivate(kDeactivateLeftHierarchy);
    EXPECT_FALSE(fireAnimationEvent(event, nullptr, *entity->getComponentAt(0)));
    EXPECT_EQ(eventLog(), "");
    entity->activate();
    EXPECT_TRUE(fireAnimationEvent(event, nullptr, *entity->getComponentAt(0)));
    EXPECT_EQ(eventLog(), "step;");
}

TEST_F(AnimationEventScriptTest, AnEnumeratorMethodRunsAsACoroutineAndDestructionWaits) {
    AnimationEvent routine = makeEvent(0.0f, "OnRoutine");
    EXPECT_TRUE(invokeAnimationEventMethod(routine, *first, nullptr));
    EXPECT_EQ(first->getCoroutineCount(), 1u);
    runFrame();
    EXPECT_EQ(eventLog(), "routine;routine resumed;");
    AnimationEvent check = makeEvent(0.0f, "OnDestroyCheck");
    ASSERT_FALSE(isDestroyDisallowed());
    EXPECT_TRUE(invokeAnimationEventMethod(check, *first, nullptr));
    EXPECT_FALSE(isDestroyDisallowed());
    EXPECT_EQ(eventLog(), "routine;routine resumed;refused True;");
}

} // namespace vireo
