// The event cursor of the older animation component's states, heard by a C# script: which events of a
// one-second clip fire in which frames for each wrap mode and direction (a long step over several loops,
// events on the ends of the range, ping-pong bounces, a once clip passing its end), and what happens when
// the event method pauses, rewinds or reverses the state that fired it, or adds events to the clip while
// it fires.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vireo {

namespace {

struct EventCursorCase {
    const char* name;
    int32_t wrapMode;
    float speed;
    std::vector<std::pair<float, const char*>> events;
    std::vector<double> frames;
    std::string expectedLog;
    // The label whose event makes the method act on its state, and what it does.
    const char* actOn = "";
    const char* action = "";
    // After this frame (an index into frames) the test sets the state's speed to 1; -1 for never.
    int resumeAfterFrame = -1;
    // The state's wrapped time after the last frame; negative when not checked.
    float expectedWrappedTime = -1.0f;
};

std::ostream& operator<<(std::ostream& out, const EventCursorCase& c) {
    return out << c.name;
}

class SimpleAnimationEventsTest : public ScriptComponentTestWorld,
                                  public ::testing::WithParamInterface<EventCursorCase> {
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
        scriptingTestInvoke(scriptingTestMethod("AnimationEventCursorScript", "Reset", 0), nullptr);
        root = makeEntity(false);
        arm = makeEntity(false);
        arm->setName("Arm");
        static_cast<Transform*>(arm->getTransform())
            ->setParent(static_cast<Transform*>(root->getTransform()), kSetParentQuiet);
    }
    void TearDown() override {
        ScriptComponentTestWorld::TearDown();
        shutdownAnimationModule();
        registerScriptAssets = registerScriptAssetClass;
    }

    // A one-second legacy clip moving Arm along x, with an "OnMark" event per (time, label).
    AnimationState* play(const EventCursorCase& c) {
        auto* clip = static_cast<AnimationClipAsset*>(
            produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->setName("mark");
        Vector3CurveRecord position;
        position.path = "Arm";
        Vector3Keyframe first(0.0f, Vector3{0.0f, 0.0f, 0.0f});
        Vector3Keyframe last(1.0f, Vector3{1.0f, 0.0f, 0.0f});
        first.outSlope = Vector3{1.0f, 0.0f, 0.0f};
        last.inSlope = first.outSlope;
        position.curve.addKey(first);
        position.curve.addKey(last);
        clip->positionCurves.pushBack(position);
        clip->wrapMode = c.wrapMode;
        for (const auto& [at, label] : c.events) {
            AnimationEvent event;
            event.time = at;
            event.functionName = "OnMark";
            event.stringParameter = label;
            clip->addEvent(event);
        }
        clip->awake(kAwakeFieldsCopied);
        auto* component = static_cast<SimpleAnimationComponent*>(
            produceObject(SimpleAnimationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->clips.pushBack(ObjectReference{clip->getInstanceId()});
        component->autoStart = false;
        root->attachComponent(component);
        addScript(root, "AnimationEventCursorScript");
        root->activate();
        arm->activate();
        void* arguments[2] = {newManagedString(c.actOn), newManagedString(c.action)};
        scriptingTestInvoke(scriptingTestMethod("AnimationEventCursorScript", "ActOn", 2), arguments);
        time->activeClock.time = 0.0;
        EXPECT_TRUE(component->playByName("mark", 0));
        AnimationState* state = component->findState("mark");
        state->setSpeed(c.speed);
        return state;
    }
    static std::string eventLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimationEventCursorScript", "Log", 0), nullptr));
    }

    Entity* root = nullptr;
    Entity* arm = nullptr;
};

TEST_P(SimpleAnimationEventsTest, EventsFireOnceEachAsThePlayheadPassesThem) {
    const EventCursorCase& c = GetParam();
    AnimationState* state = play(c);
    for (size_t i = 0; i < c.frames.size(); ++i) {
        time->activeClock.time = c.frames[i];
        updateAnimationComponents();
        if (static_cast<int>(i) == c.resumeAfterFrame) {
            state->setSpeed(1.0f);
        }
    }
    EXPECT_EQ(eventLog(), c.expectedLog);
    if (c.expectedWrappedTime >= 0.0f) {
        EXPECT_NEAR(state->wrappedTime, c.expectedWrappedTime, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cursor, SimpleAnimationEventsTest,
    ::testing::Values(
        // Two whole loops and a quarter in one frame: the event fires in the pass up to the end only.
        EventCursorCase{"LoopLongStep", kWrapLoop, 1.0f, {{0.5f, "a"}}, {0.0, 2.25, 2.5}, "a;a;"},
        // An event on the end fires before the wrap, one on the start after it.
        EventCursorCase{"LoopEnds", kWrapLoop, 1.0f, {{0.0f, "s"}, {1.0f, "e"}}, {0.0, 0.5, 1.25}, "s;e;s;"},
        EventCursorCase{"LoopBackward",
                        kWrapLoop,
                        -1.0f,
                        {{0.25f, "q"}, {0.75f, "t"}},
                        {0.0, 0.5, 1.0},
                        "t;q;",
                        "",
                        "",
                        -1,
                        0.0f},
        // The event on the turning point fires once per bounce, not once on each side of it.
        EventCursorCase{"PingPongBounces",
                        kWrapPingPongMode,
                        1.0f,
                        {{0.5f, "m"}, {1.0f, "e"}},
                        {0.0, 0.75, 1.25, 1.75, 2.25, 2.75, 3.25},
                        "m;e;m;m;e;"},
        // A once clip passing its end fires up to its unclamped time and then stops.
        EventCursorCase{
            "OncePastTheEnd", kWrapOnce, 1.0f, {{0.5f, "m"}, {1.0f, "e"}}, {0.0, 1.5, 2.0}, "m;e;"},
        EventCursorCase{"DefaultPastTheEnd",
                        kWrapDefault,
                        1.0f,
                        {{0.5f, "m"}, {1.0f, "e"}},
                        {0.0, 0.75, 1.5, 2.0},
                        "m;e;"},
        // Paused on "a" by its method; a later speed resumes with "b" without firing "a" again.
        EventCursorCase{"PausedAndResumed",
                        kWrapLoop,
                        1.0f,
                        {{0.25f, "a"}, {0.5f, "b"}},
                        {0.0, 0.375, 0.75, 1.0},
                        "a;b;",
                        "a",
                        "pause",
                        2,
                        0.5f},
        // Rewound by "r"'s method: "x" does not fire in that frame; the playhead passes both again.
        EventCursorCase{"RewoundByTheMethod",
                        kWrapLoop,
                        1.0f,
                        {{0.5f, "r"}, {0.75f, "x"}},
                        {0.0, 0.875, 1.0, 1.5, 1.625},
                        "r;r;x;",
                        "r",
                        "rewind",
                        -1,
                        0.85f},
        // Reversed by "a"'s method: the playhead returns from "a"'s time, so "a" does not fire again
        // until the loop brings "b" round from the end.
        EventCursorCase{"ReversedByTheMethod",
                        kWrapLoop,
                        1.0f,
                        {{0.25f, "a"}, {0.5f, "b"}},
                        {0.0, 0.375, 0.625, 0.875, 1.125},
                        "a;b;",
                        "a",
                        "reverse",
                        -1,
                        0.5f},
        // "a"'s method adds an event at or before "a"'s time: "a" does not fire again; the new event
        // fires from the next loop on.
        EventCursorCase{"AddedAtTheFiringTime",
                        kWrapLoop,
                        1.0f,
                        {{0.5f, "a"}, {0.75f, "b"}},
                        {0.0, 0.625, 0.875, 1.625},
                        "a;b;n;a;",
                        "a",
                        "add here"},
        EventCursorCase{"AddedBeforeTheFiringTime",
                        kWrapLoop,
                        1.0f,
                        {{0.5f, "a"}, {0.75f, "b"}},
                        {0.0, 0.625, 0.875, 1.625},
                        "a;b;n;a;",
                        "a",
                        "add earlier"},
        // "g"'s method adds another "g" at its own time each time it runs: each frame fires the events
        // the clip had when it began, and the frame ends.
        EventCursorCase{"AddedEachTimeTheMethodRuns",
                        kWrapLoop,
                        1.0f,
                        {{0.5f, "g"}},
                        {0.0, 0.75, 1.75},
                        "g;g;g;",
                        "g",
                        "keep adding"}),
    [](const ::testing::TestParamInfo<EventCursorCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace vireo
