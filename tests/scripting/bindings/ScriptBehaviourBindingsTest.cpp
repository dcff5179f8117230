// A script's own timed calls and coroutines, driven from the script through the registered bindings:
// Invoke and InvokeRepeating with their rates, cancelling and testing by name and all, coroutines started
// by enumerator and by name, the checks before a start or stop, stopping by name, enumerator, handle and
// all, and the layout flag.
#include "scripting/ScriptCoroutine.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

// Tests here send a named operation to a BehaviourProbeScript instance through call(), which
// returns the outcome as text, then step the world with runFrame() and compare what the script
// wrote to its log. The log and the list of coroutine handles are reached without an instance, so
// they are shared by the scripts of a test, and Reset runs both before and after it. Log
// comparisons are exact and cumulative: an expected string holds everything logged since the test
// began, in order. Native state such as the coroutine count is read from the ScriptComponent to
// confirm what the script was told.
class ScriptBehaviourBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        // Needs no instance, so it can run before a test makes its first script. Entries left by
        // an earlier test would break the exact log comparisons.
        scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Reset", 0), nullptr);
    }

    // The script's coroutine handles keep their records; the test lets go of them as the script would.
    void TearDown() override {
        // Handles are released first, while the test world still exists; the base TearDown comes
        // last. With no handles the loop does nothing.
        ManagedArray* handles = reinterpret_cast<ManagedArray*>(
            scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Handles", 0), nullptr));
        for (uint32_t i = 0; i < managedArrayLength(handles); ++i) {
            scriptingTestReleaseCoroutineObject(getManagedArrayElementRef(handles, i));
        }
        scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Reset", 0), nullptr);
        ScriptComponentTestWorld::TearDown();
    }

    static ScriptCoroutine* recordOf(ManagedObject* coroutine) {
        ScriptCoroutine* record = nullptr;
        if (coroutine != nullptr) {
            std::memcpy(&record, reinterpret_cast<char*>(coroutine) + kManagedObjectHeaderSize,
                        sizeof(record));
        }
        return record;
    }

    // Runs one operation and gives its outcome as text: "done", "true" or "false", "coroutine" or
    // "null" for a start, and "!" with the exception's name, sometimes followed by ":" and a
    // message, when it raised. The target travels as an ordinary argument, which is why a
    // destroyed or unbound script can be passed as well.
    static std::string call(ManagedObject* target, const char* operation, const char* text = nullptr,
                            float first = 0.0f, float second = 0.0f, ManagedObject* value = nullptr) {
        // Objects are passed as they are and floats by address. The addresses point at this
        // function's own parameters, which live until the invoke returns. A null text stays a null
        // string, distinct from an empty one.
        void* arguments[6] = {target,
                              newManagedString(operation),
                              text != nullptr ? newManagedString(text) : nullptr,
                              &first,
                              &second,
                              value};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Call", 6), arguments));
    }

    // Reading does not clear the log, so a later expectation repeats the earlier entries.
    static std::string log() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Log", 0), nullptr));
    }

    // Makes an enumerator without running it; its first entry, label followed by 0, appears only
    // once a coroutine is started on it.
    static ManagedObject* steps(const char* label) {
        void* arguments[1] = {newManagedString(label)};
        return scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "MakeSteps", 1), arguments);
    }

    // Gives the handle of the latest start, so a test has to fetch it before starting another
    // coroutine.
    static ManagedObject* lastHandle() {
        return scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "LastHandle", 0), nullptr);
    }

    static ManagedObject* unbound() {
        return scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Unbound", 0), nullptr);
    }

    ScriptComponent* makeScript() { return addScript(makeEntity(), "BehaviourProbeScript"); }

    // A script instance whose component was destroyed.
    ManagedObject* deadScript() {
        ScriptComponent* component = makeScript();
        // The instance is fetched before the destruction, since the component goes with its entity
        // and can't be asked afterwards.
        ManagedObject* instance = component->instance();
        destroyObjectImmediately(component->getEntity(), false);
        return instance;
    }
};

TEST_F(ScriptBehaviourBindingsTest, InvokeRunsOnceAndInvokeRepeatingRepeats) {
    ManagedObject* script = makeScript()->instance();
    EXPECT_EQ(call(script, "HasTimedCall"), "false");
    EXPECT_EQ(call(script, "ScheduleCall", "Tick", 0.3f), "done");
    // A repeat rate of exactly 0 is a single call.
    EXPECT_EQ(call(script, "ScheduleRepeatingCall", "Tock", 0.3f, 0.0f), "done");
    EXPECT_EQ(call(script, "HasTimedCall"), "true");
    EXPECT_EQ(call(script, "HasTimedCallByName", "Tick"), "true");
    // The first frame does not reach the 0.3 delay and the second does. Both calls then run in the
    // order they were scheduled.
    runFrame();
    EXPECT_EQ(log(), "");
    runFrame();
    EXPECT_EQ(log(), "Tick;Tock;");
    EXPECT_EQ(call(script, "HasTimedCall"), "false");
    // Further frames add nothing, which shows that the 0 rate did not turn Tock into a repeating
    // call.
    for (int i = 0; i < 4; ++i) {
        runFrame();
    }
    EXPECT_EQ(log(), "Tick;Tock;");

    // With delay 0 and rate 0.5, four frames bring two more Ticks. Unlike a single call it is
    // still pending afterwards, until it is cancelled by name.
    EXPECT_EQ(call(script, "ScheduleRepeatingCall", "Tick", 0.0f, 0.5f), "done");
    for (int i = 0; i < 4; ++i) {
        runFrame();
    }
    EXPECT_EQ(log(), "Tick;Tock;Tick;Tick;");
    EXPECT_EQ(call(script, "HasTimedCallByName", "Tick"), "true");
    EXPECT_EQ(call(script, "CancelTimedCalls", "Tick"), "done");
    EXPECT_EQ(call(script, "HasTimedCall"), "false");
}

TEST_F(ScriptBehaviourBindingsTest, RepeatRatesAtOrBelowTheMinimumRaiseTheEngineException) {
    ManagedObject* script = makeScript()->instance();
    // The limit itself, half of it and a negative rate. Exactly 0 is left out because it is
    // accepted as a single call.
    const float rates[] = {kMinimumScriptRepeatRate, kMinimumScriptRepeatRate / 2.0f, -1.0f};
    for (const float rate : rates) {
        // rfind from position 0 compared with 0 is a prefix test: the exception type is fixed, its
        // message is not.
        EXPECT_EQ(call(script, "ScheduleRepeatingCall", "Tick", 0.0f, rate).rfind("!EngineException:", 0), 0u)
            << rate;
    }
    // A refused rate leaves no call behind, not even a first one without repeats.
    EXPECT_EQ(call(script, "HasTimedCall"), "false");
    EXPECT_EQ(call(script, "ScheduleRepeatingCall", "Tick", 0.0f, kMinimumScriptRepeatRate * 2.0f), "done");
    EXPECT_EQ(call(script, "HasTimedCall"), "true");
}

TEST_F(ScriptBehaviourBindingsTest, CancelAndIsInvokingMatchByNameOrTakeAll) {
    ManagedObject* script = makeScript()->instance();
    // A second script with a call of the same name shows that cancelling reaches only the script
    // it is asked on.
    ManagedObject* other = makeScript()->instance();
    EXPECT_EQ(call(script, "ScheduleCall", "Tick", 1.0f), "done");
    EXPECT_EQ(call(script, "ScheduleCall", "Tock", 1.0f), "done");
    EXPECT_EQ(call(other, "ScheduleCall", "Tick", 1.0f), "done");

    struct Case {
        const char* name;
        const char* pending;
    };
    // Names match by exact letter case, and an empty name matches nothing instead of standing for
    // any call.
    const Case before[] = {{"Tick", "true"}, {"Tock", "true"}, {"tick", "false"}, {"", "false"}};
    for (const Case& c : before) {
        EXPECT_EQ(call(script, "HasTimedCallByName", c.name), c.pending) << c.name;
    }
    EXPECT_EQ(call(script, "CancelTimedCalls", "Tick"), "done");
    EXPECT_EQ(call(script, "HasTimedCallByName", "Tick"), "false");
    EXPECT_EQ(call(script, "HasTimedCallByName", "Tock"), "true");
    EXPECT_EQ(call(other, "HasTimedCallByName", "Tick"), "true");
    EXPECT_EQ(call(script, "CancelAllTimedCalls"), "done");
    EXPECT_EQ(call(script, "HasTimedCall"), "false");
    EXPECT_EQ(call(other, "HasTimedCall"), "true");
    // Five frames are enough for the 1.0 delay. The one Tick logged is the other script's; the
    // cancelled Tick and Tock stay silent.
    for (int i = 0; i < 5; ++i) {
        runFrame();
    }
    EXPECT_EQ(log(), "Tick;");
}

TEST_F(ScriptBehaviourBindingsTest, CallsOnADestroyedScriptRaiseTheNullReferenceException) {
    ManagedObject* dead = deadScript();
    // Every operation gets the same usable arguments, a name and a delay and rate of 1, so the
    // dead receiver is the only reason left to raise. The exact comparison also shows that this
    // exception carries no message.
    for (const char* operation :
         {"CancelAllTimedCalls", "HasTimedCall", "ScheduleCall", "ScheduleRepeatingCall", "CancelTimedCalls",
          "HasTimedCallByName", "StopName", "StopAll", "GetLayout", "SetLayout"}) {
        EXPECT_EQ(call(dead, operation, "Tick", 1.0f, 1.0f), "!NullReferenceException") << operation;
    }
}

TEST_F(ScriptBehaviourBindingsTest, CoroutinesStartFromAnEnumeratorOrByName) {
    ScriptComponent* component = makeScript();
    ManagedObject* script = component->instance();
    EXPECT_EQ(call(script, "StartEnumerator", nullptr, 0.0f, 0.0f, steps("e")), "coroutine");
    EXPECT_EQ(call(script, "StartName", "Steps", 0.0f, 0.0f,
                   reinterpret_cast<ManagedObject*>(newManagedString("n"))),
              "coroutine");
    // A coroutine that ends in its first step leaves nothing to hand out.
    EXPECT_EQ(call(script, "StartNameOnly", "Once"), "null");
    // The first step runs inside the start call, so three entries are there before any frame has
    // run.
    EXPECT_EQ(log(), "e0;n0;once;");
    // Only the two Steps coroutines count; Once had ended before its start returned.
    EXPECT_EQ(component->getCoroutineCount(), 2u);
    runFrame();
    EXPECT_EQ(log(), "e0;n0;once;e1;n1;");

    {
        // An unknown method name does not raise: the start gives null and reports one error
        // containing the name. The block ends the capture here, so the later cases count their own
        // reports.
        ScriptingTestReportCapture capture;
        EXPECT_EQ(call(script, "StartNameOnly", "Missing"), "null");
        ASSERT_EQ(capture.reports().size(), 1u);
        EXPECT_NE(capture.reports()[0].text.find("Missing"), std::string::npos);
        EXPECT_TRUE(capture.reports()[0].flags & kDiagnosticError);
    }

    // The entity is made inactive. Starting on it is refused with one error, by enumerator and by
    // name alike, and no coroutine is kept.
    ScriptComponent* sleeping = addScript(makeEntity(false), "BehaviourProbeScript");
    struct Case {
        const char* operation;
        const char* name;
        bool enumerator;
    };
    const Case inactive[] = {{"StartEnumerator", nullptr, true}, {"StartName", "Steps", false}};
    for (const Case& c : inactive) {
        ScriptingTestReportCapture capture;
        EXPECT_EQ(call(sleeping->instance(), c.operation, c.name, 0.0f, 0.0f,
                       c.enumerator ? steps("x") : reinterpret_cast<ManagedObject*>(newManagedString("x"))),
                  "null")
            << c.operation;
        ASSERT_EQ(capture.reports().size(), 1u) << c.operation;
        EXPECT_TRUE(capture.reports()[0].flags & kDiagnosticError);
    }
    EXPECT_EQ(sleeping->getCoroutineCount(), 0u);
}

TEST_F(ScriptBehaviourBindingsTest, StartAndStopCheckTheArgumentBeforeTheReceiver) {
    // A live script supplies a genuine handle, so the StopHandle row fails on its receiver and not
    // on its argument.
    ManagedObject* live = makeScript()->instance();
    ASSERT_EQ(
        call(live, "StartName", "Steps", 0.0f, 0.0f, reinterpret_cast<ManagedObject*>(newManagedString("h"))),
        "coroutine");
    ManagedObject* handle = lastHandle();
    ManagedObject* dead = deadScript();
    ManagedObject* notEngine = unbound();
    // The missing argument and the dead receiver raise the same exception type; only the message
    // tells which check came first.
    const std::string nullArgument = std::string("!NullReferenceException:") + kRequiredArgumentMissingText;

    struct Case {
        const char* operation;
        const char* name;
        ManagedObject* value;
    };
    // The value is the enumerator or handle the operation needs. StartName needs its name instead,
    // so its value may be null.
    const Case rows[] = {
        {"StartEnumerator", nullptr, steps("s")},
        {"StartName", "Steps", nullptr},
        {"StopEnumerator", nullptr, steps("t")},
        {"StopHandle", nullptr, handle},
    };
    for (const Case& row : rows) {
        // The null argument wins over the dead receiver.
        EXPECT_EQ(call(dead, row.operation, nullptr, 0.0f, 0.0f, nullptr), nullArgument) << row.operation;
        EXPECT_EQ(call(dead, row.operation, row.name, 0.0f, 0.0f, row.value), "!NullReferenceException")
            << row.operation;
        // With the argument in place, a receiver that was never bound to an engine object raises a
        // different type from one whose object was destroyed.
        EXPECT_EQ(
            call(notEngine, row.operation, row.name, 0.0f, 0.0f, row.value).rfind("!ArgumentException:", 0),
            0u)
            << row.operation;
    }
    // Enumerators that never ran left no trace.
    EXPECT_EQ(log(), "h0;");
}

TEST_F(ScriptBehaviourBindingsTest, StopByNameStopsOnlyTheFirstRunningCoroutineOfThatName) {
    ScriptComponent* component = makeScript();
    ManagedObject* script = component->instance();
    auto label = [](const char* text) { return reinterpret_cast<ManagedObject*>(newManagedString(text)); };
    ASSERT_EQ(call(script, "StartName", "Steps", 0.0f, 0.0f, label("a")), "coroutine");
    ManagedObject* a = lastHandle();
    ASSERT_EQ(call(script, "StartName", "Steps", 0.0f, 0.0f, label("b")), "coroutine");
    ManagedObject* b = lastHandle();
    // Two coroutines of one name, each waiting for another coroutine to finish.
    EXPECT_EQ(call(script, "StartName", "WaitsFor", 0.0f, 0.0f, a), "coroutine");
    EXPECT_EQ(call(script, "StartName", "WaitsFor", 0.0f, 0.0f, b), "coroutine");
    // The two Steps coroutines and the two waiters on them.
    EXPECT_EQ(component->getCoroutineCount(), 4u);

    EXPECT_EQ(call(script, "StopName", "WaitsFor"), "done");
    EXPECT_EQ(component->getCoroutineCount(), 3u);
    // A name that no coroutine has, and null, stop nothing.
    EXPECT_EQ(call(script, "StopName", "Other"), "done");
    // A null name is accepted here, whereas StartName raises on it.
    EXPECT_EQ(call(script, "StopName", nullptr), "done");
    EXPECT_EQ(component->getCoroutineCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        runFrame();
    }
    // The younger waiter still waited and went on once its coroutine had finished.
    EXPECT_EQ(log(), "a0;b0;w0;w0;a1;b1;a2;b2;w1;");
    EXPECT_EQ(component->getCoroutineCount(), 0u);
}

TEST_F(ScriptBehaviourBindingsTest, StopByEnumeratorHandleAndAll) {
    ScriptComponent* component = makeScript();
    ManagedObject* script = component->instance();
    // The enumerator is kept because StopEnumerator finds the coroutine by the very object it was
    // started with.
    ManagedObject* first = steps("x");
    EXPECT_EQ(call(script, "StartEnumerator", nullptr, 0.0f, 0.0f, first), "coroutine");
    EXPECT_EQ(call(script, "StartName", "Steps", 0.0f, 0.0f,
                   reinterpret_cast<ManagedObject*>(newManagedString("y"))),
              "coroutine");
    // Fetched before z starts, or it would be z's handle.
    ManagedObject* second = lastHandle();
    EXPECT_EQ(call(script, "StartEnumerator", nullptr, 0.0f, 0.0f, steps("z")), "coroutine");
    EXPECT_EQ(component->getCoroutineCount(), 3u);

    EXPECT_EQ(call(script, "StopEnumerator", nullptr, 0.0f, 0.0f, first), "done");
    EXPECT_EQ(component->getCoroutineCount(), 2u);
    EXPECT_EQ(call(script, "StopHandle", nullptr, 0.0f, 0.0f, second), "done");
    EXPECT_EQ(component->getCoroutineCount(), 1u);
    // Only z moves on; x and y were stopped after their first step and log no more.
    runFrame();
    EXPECT_EQ(log(), "x0;y0;z0;z1;");

    EXPECT_EQ(call(script, "StartNameOnly", "Once"), "null");
    EXPECT_EQ(call(script, "StartName", "Steps", 0.0f, 0.0f,
                   reinterpret_cast<ManagedObject*>(newManagedString("w"))),
              "coroutine");
    // Ends z, which is part way through, and w, which has only just started, so the next frame
    // logs nothing.
    EXPECT_EQ(call(script, "StopAll"), "done");
    EXPECT_EQ(component->getCoroutineCount(), 0u);
    runFrame();
    EXPECT_EQ(log(), "x0;y0;z0;z1;once;w0;");
}

TEST_F(ScriptBehaviourBindingsTest, LayoutFlagStartsSetAndIsStored) {
    ScriptComponent* component = makeScript();
    ManagedObject* script = component->instance();
    EXPECT_EQ(call(script, "GetLayout"), "true");
    // The operation takes the flag as a number: 0 clears it and 1 sets it. Each change is checked
    // on the component, and the cleared state is also read back through the script.
    EXPECT_EQ(call(script, "SetLayout", nullptr, 0.0f), "done");
    EXPECT_FALSE(component->getLayoutFlag());
    EXPECT_EQ(call(script, "GetLayout"), "false");
    EXPECT_EQ(call(script, "SetLayout", nullptr, 1.0f), "done");
    EXPECT_TRUE(component->getLayoutFlag());
}

} // namespace vireo
