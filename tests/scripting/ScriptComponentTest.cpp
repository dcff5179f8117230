// Script components with real script instances: the order of their events through the frame, enabling
// and disabling, messages, destruction from script, exceptions thrown by any event, and the queued-render
// event through the render callback list.
#include "scripting/ScriptComponent.h"

#include "scripting/ManagedInvocation.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptCoroutine.h"

#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "world/RenderCallbackList.h"

#include "ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vireo {

// Drives script components through simulated frames and compares the text log that the test
// scripts write, entry by entry, with the expected order. A test adds a component, calls runFrame,
// which moves the clock on by 0.25 seconds and runs the delayed calls and update lists, and then
// reads the log back. The log and the throw and destroy settings live in the script class, not in
// the component, so one log gathers the entries of several scripts and configure has to come
// before the events it affects. The later tests leave the frame aside and check binding, storing
// and creation from the script side.
MessageIdentifier kScriptComponentTestPing("ScriptPing", kMessageDefaultFlags | kMessageScriptVisible,
                                           kMessageParameterInt);
MessageIdentifier kScriptComponentTestTake("ScriptTake", kMessageDefaultFlags, kMessageParameterAnyObject);
MessageIdentifier kScriptComponentTestRoutine("ScriptRoutine");

// The entries of a log that belong to one script name, in order.
std::string scriptComponentTestEntriesOf(const std::string& log, const std::string& name) {
    // Splitting on ';' drops the separator, so it is put back on each kept entry and the result
    // compares directly with a slice of the log. The dot belongs to the prefix, so "A" matches
    // "A.OnFrame" but not "AB.OnFrame". For "A.x;B.y;A.z;" and "A" the result is "A.x;A.z;".
    std::string out;
    std::stringstream stream(log);
    std::string entry;
    while (std::getline(stream, entry, ';')) {
        if (entry.rfind(name + ".", 0) == 0) {
            out += entry + ";";
        }
    }
    return out;
}

// What one script of the exception scenario records when nothing throws, without the events listed.
std::string scriptComponentTestScenario(const std::string& name,
                                        const std::vector<std::string>& without = {}) {
    // The order is that of a fixed script of steps: created and activated on attach, frame 1 from
    // OnStart to OnFrameEnd, frame 2 with AfterFrame, a ping of 3, frames 3 and 4 with AfterTime
    // in the latter, then disabling. A test that compares against this list has to run these same
    // steps, or filter out the events it does not cause.
    const char* events[] = {"OnCreated",   "OnActivated",  "OnStart",     "OnLateStart", "OnFixedStep",
                            "OnFrame",     "OnFrameEnd",   "OnFixedStep", "OnFrame",     "AfterFrame",
                            "OnFrameEnd",  "ScriptPing:3", "OnFixedStep", "OnFrame",     "OnFrameEnd",
                            "OnFixedStep", "OnFrame",      "AfterTime",   "OnFrameEnd",  "OnDeactivated",
                            "OnReleased"};
    std::string out;
    for (const char* event : events) {
        bool skipped = false;
        // Matching is by whole name, and every occurrence goes: leaving out "OnFrame" would drop
        // all four of its entries but keep "OnFrameEnd".
        for (const std::string& left : without) {
            skipped = skipped || left == event;
        }
        if (!skipped) {
            out += name + "." + event + ";";
        }
    }
    return out;
}

class ScriptComponentTest : public ScriptComponentTestWorld {
protected:
    void sendPing(Entity* entity, int32_t value) {
        MessageData data = MessageData::fromInt(kMessageParameterInt, value);
        entity->sendMessage(kScriptComponentTestPing, &data);
    }
};

// Attaching runs only the first two events; the start events wait for the next frame's first
// delayed-call pass. OnStart begins a coroutine whose steps show up between OnFrame and
// OnFrameEnd, because a delayed-call pass sits between the update and post-update lists.
// AfterFrame comes in frame 2 at 0.5 seconds. The timed wait that follows is not over in frame 3
// at 0.75 and ends in frame 4 at 1.0, which gives AfterTime.
TEST_F(ScriptComponentTest, EventsArriveInFrameOrderAndStartWaitsOneFrameThenATime) {
    Entity* entity = makeEntity();
    ScriptComponent* component = addScript(entity, "LifecycleScript");
    ASSERT_TRUE(component->isInstanceBound());
    EXPECT_EQ(component->scriptType(), kScriptTypeBehaviour);
    EXPECT_EQ(lifecycleLog(), "L.OnCreated;L.OnActivated;");

    // Each step appends to the expected text and compares the whole log, so an event that is
    // repeated, early or extra fails at the frame where it happens.
    std::string expected = lifecycleLog();
    runFrame();
    expected += "L.OnStart;L.OnLateStart;L.OnFixedStep;L.OnFrame;L.OnFrameEnd;";
    EXPECT_EQ(lifecycleLog(), expected);
    EXPECT_EQ(component->getCoroutineCount(), 1u);
    runFrame();
    expected += "L.OnFixedStep;L.OnFrame;L.AfterFrame;L.OnFrameEnd;";
    EXPECT_EQ(lifecycleLog(), expected);
    runFrame();
    expected += "L.OnFixedStep;L.OnFrame;L.OnFrameEnd;";
    EXPECT_EQ(lifecycleLog(), expected);
    runFrame();
    expected += "L.OnFixedStep;L.OnFrame;L.AfterTime;L.OnFrameEnd;";
    EXPECT_EQ(lifecycleLog(), expected);
    // A coroutine that has run to its end is removed from its component, so the count falls from 1
    // back to 0.
    EXPECT_EQ(component->getCoroutineCount(), 0u);
}

// A joins the entity first but has the higher order value, so attach order and execution order
// disagree and the log shows which one each kind of call follows.
TEST_F(ScriptComponentTest, ListsRunScriptsByTheirAssetsExecutionOrder) {
    ScriptAsset* late = createScriptAssetForClass(testClass("LifecycleScriptA"));
    ScriptAsset* early = createScriptAssetForClass(testClass("LifecycleScriptB"));
    ASSERT_NE(late, nullptr);
    ASSERT_NE(early, nullptr);
    late->executionOrder = 10;
    // The field is unsigned, so -5 is held as 4294967291. The order has to be compared as a signed
    // number: an unsigned comparison would place this script after the one with 10.
    early->executionOrder = static_cast<uint32_t>(-5);
    Entity* entity = makeEntity();
    for (ScriptAsset* asset : {late, early}) {
        auto* component = static_cast<ScriptComponent*>(
            produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The script is set before the component is attached, so the instance and its asset's
        // order are already known when the component joins the update lists.
        component->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
        entity->attachComponent(component);
    }
    runFrame();
    // The start events are delayed calls and keep the attach order, A before B. The fixed-step,
    // update and post-update lists sort by execution order, so from OnFixedStep on B at -5 runs
    // before A at 10.
    EXPECT_EQ(lifecycleLog(), "A.OnCreated;A.OnActivated;B.OnCreated;B.OnActivated;"
                              "A.OnStart;A.OnLateStart;B.OnStart;B.OnLateStart;"
                              "B.OnFixedStep;A.OnFixedStep;B.OnFrame;A.OnFrame;B.OnFrameEnd;A.OnFrameEnd;");
}

// The coroutine begun by OnStart in frame 1 is used to tell the two ways of stopping apart:
// disabling the component leaves it running, while deactivating the entity ends it. Enabling again
// repeats OnActivated but neither OnCreated nor the start events.
TEST_F(ScriptComponentTest, DisablingLeavesTheListsAndEnablingAgainDoesNotAwakeTwice) {
    Entity* entity = makeEntity();
    ScriptComponent* component = addScript(entity, "LifecycleScript");
    runFrame();
    const std::string before = lifecycleLog();
    component->setEnabled(false);
    EXPECT_EQ(lifecycleLog(), before + "L.OnDeactivated;L.OnReleased;");
    // The coroutine goes on while the component is disabled; the lists no longer call it.
    runFrame();
    EXPECT_EQ(lifecycleLog(), before + "L.OnDeactivated;L.OnReleased;L.AfterFrame;");
    component->setEnabled(true);
    runFrame();
    EXPECT_EQ(
        lifecycleLog(),
        before +
            "L.OnDeactivated;L.OnReleased;L.AfterFrame;L.OnActivated;L.OnFixedStep;L.OnFrame;L.OnFrameEnd;");

    // The entity leaving the hierarchy stops the coroutines as well.
    entity->deactivate(kDeactivateLeftHierarchy);
    // The count is already 0 before another frame runs, so the coroutines end during the
    // deactivation itself. Three frames have passed by now; the two that follow reach 1.25
    // seconds, beyond the 1.0 at which AfterTime would otherwise be logged.
    EXPECT_EQ(component->getCoroutineCount(), 0u);
    runFrame();
    runFrame();
    EXPECT_EQ(lifecycleLog().find("AfterTime"), std::string::npos);
}

TEST_F(ScriptComponentTest, AnUpdateOnlyScriptRunsWithoutAScheduledStart) {
    Entity* entity = makeEntity();
    ScriptComponent* component = addScript(entity, "FrameOnlyScript");
    // This has to be checked before the first frame, because a pending start call would be used up
    // by that frame's first pass and the check would then pass for any script.
    EXPECT_FALSE(hasDelayedCall(calls, component->getInstanceId(), runScriptStartDelayed, nullptr, nullptr));
    runFrame();
    runFrame();
    // The count is read through a method invoked without a target object, so it belongs to the
    // script class. Two frames give 2: the script is in the update list from its first frame even
    // though no start call was scheduled.
    EXPECT_EQ(scriptingTestUnboxInt(
                  scriptingTestInvoke(scriptingTestMethod("FrameOnlyScript", "Frames", 0), nullptr)),
              2);
}

TEST_F(ScriptComponentTest, AQueuedRenderScriptIsCalledByTheRenderCallbacksWhileItIsEnabled) {
    RenderCallbackList list;
    // The list has to be in place before the script is added, since enabling the component is what
    // enters it there. No frame is run in this test, so the calls counted below come from the list
    // alone.
    setRenderCallbackList(&list);
    Entity* entity = makeEntity();
    ScriptComponent* component = addScript(entity, "QueuedRenderScript");
    EXPECT_EQ(list.size(), 1u);
    list.run();
    list.run();
    // Asks the script anew at each use, so the same lambda gives the count before and after
    // disabling.
    const auto renders = [] {
        return scriptingTestUnboxInt(
            scriptingTestInvoke(scriptingTestMethod("QueuedRenderScript", "Renders", 0), nullptr));
    };
    EXPECT_EQ(renders(), 2);
    component->setEnabled(false);
    EXPECT_EQ(list.size(), 0u);
    list.run();
    EXPECT_EQ(renders(), 2);
    // The list is a local object, so the global pointer to it is cleared before it goes out of
    // scope; the component has already left it by being disabled.
    setRenderCallbackList(nullptr);
}

TEST_F(ScriptComponentTest, MessagesReachTheScriptAndAnEnumeratorResultRunsAsACoroutine) {
    Entity* entity = makeEntity();
    ScriptComponent* component = addScript(entity, "LifecycleScript");
    ScriptingTestReportCapture capture;
    const std::string before = lifecycleLog();

    sendPing(entity, 7);
    EXPECT_EQ(lifecycleLog(), before + "L.ScriptPing:7;");
    // A disabled component is not sent the messages that scripts see only while enabled.
    component->setEnabled(false);
    // The ping is sent between disabling and enabling, and the log is searched only after
    // enabling, so a message that was kept back and delivered late would be found as well.
    sendPing(entity, 8);
    component->setEnabled(true);
    EXPECT_EQ(lifecycleLog().find("ScriptPing:8"), std::string::npos);

    // The message slot is typed as a native Object pointer but carries a managed wrapper here,
    // hence the cast. Whoever receives this parameter kind must treat the pointer as a managed
    // object and not read it as a native one.
    MessageData take =
        MessageData::fromObject(kMessageParameterAnyObject,
                                reinterpret_cast<Object*>(getOrCreateScriptWrapper(entity->getTransform())));
    entity->sendMessage(kScriptComponentTestTake, &take);
    EXPECT_NE(lifecycleLog().find("L.ScriptTake:transform;"), std::string::npos);
    // An object of a class the parameter does not accept is not delivered.
    MessageData wrong = MessageData::fromObject(kMessageParameterAnyObject,
                                                reinterpret_cast<Object*>(newManagedString("text")));
    // The count is taken just before the send, so the one added report can only come from the
    // refused string. Its text names Transform, the class the script's parameter accepts.
    const size_t reportsBefore = capture.reports().size();
    entity->sendMessage(kScriptComponentTestTake, &wrong);
    EXPECT_EQ(capture.reports().size(), reportsBefore + 1);
    EXPECT_EQ(capture.reports().back().flags, kDiagnosticError);
    EXPECT_NE(capture.reports().back().text.find("Transform"), std::string::npos);

    const size_t length = lifecycleLog().size();
    // The body of the enumerator runs up to its first wait during the send, so Routine0 is logged
    // before any frame. No frame has run yet, so OnStart has not begun its own coroutine and the
    // count of 1 is this routine alone.
    entity->sendMessage(kScriptComponentTestRoutine, nullptr);
    EXPECT_EQ(lifecycleLog().substr(length), "L.Routine0;");
    EXPECT_EQ(component->getCoroutineCount(), 1u);
    runFrame();
    runFrame();
    EXPECT_NE(lifecycleLog().find("L.Routine1;"), std::string::npos);
}

// The script asks for its own destruction with a delay of 0 in the middle of the update list. The
// component is disabled there and then, so OnFrameEnd is already missing in frame 1. The object
// itself lives until the first delayed-call pass of frame 2, which comes before the coroutine
// pass, so AfterFrame is never logged.
TEST_F(ScriptComponentTest, ScriptDestroyingItsComponentEndsItsEventsAndCoroutines) {
    configure("", "", "L", "OnFrame", 0.0f);
    Entity* entity = makeEntity();
    ScriptComponent* component = addScript(entity, "LifecycleScript");
    // The id is kept because the component pointer is no longer valid after frame 2; looking the
    // id up is the way to ask whether the object still exists.
    const int32_t id = component->getInstanceId();
    runFrame();
    // Destruction from script disables the component at once; it goes in the next frame's first pass.
    EXPECT_EQ(lifecycleLog(), "L.OnCreated;L.OnActivated;L.OnStart;L.OnLateStart;L.OnFixedStep;L.OnFrame;"
                              "L.OnDeactivated;L.OnReleased;");
    EXPECT_NE(findObjectByInstanceId(id), nullptr);
    runFrame();
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    runFrame();
    runFrame();
    EXPECT_EQ(lifecycleLog(), "L.OnCreated;L.OnActivated;L.OnStart;L.OnLateStart;L.OnFixedStep;L.OnFrame;"
                              "L.OnDeactivated;L.OnReleased;");
    // Only the transform that makeEntity attached is left, so destruction also took the component
    // off its entity.
    EXPECT_EQ(entity->getComponentCount(), 1u);
}

// A component destroyed at once from inside each kind of call: nothing of it runs afterwards.
class ScriptComponentImmediateDestroyTest : public ScriptComponentTest,
                                            public testing::WithParamInterface<const char*> {};

// The parameter names the event in which script A destroys itself; script B on the same entity
// shows that the list or pass being run at that moment carries on correctly with its remaining
// entries.
TEST_P(ScriptComponentImmediateDestroyTest, NothingRunsAfterTheCallThatDestroyedIt) {
    configure("", "", "A", GetParam(), -1.0f);
    Entity* entity = makeEntity();
    ScriptComponent* first = addScript(entity, "LifecycleScriptA");
    addScript(entity, "LifecycleScriptB");
    const int32_t id = first->getInstanceId();
    // Four frames are needed for B to reach AfterTime. A's last possible event, AfterFrame, falls
    // in frame 2, so at least two more frames follow in which a leftover call to A would show.
    for (int i = 0; i < 4; ++i) {
        runFrame();
    }
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    const std::string entries = scriptComponentTestEntriesOf(lifecycleLog(), "A");
    const std::string last = std::string("A.") + GetParam() + ";A.OnDeactivated;A.OnReleased;";
    // The guard has to stop the test here: with a shorter log the subtraction below would wrap
    // around to a huge position and substr would throw. For "OnFrame" the log has to end in
    // "A.OnFrame;A.OnDeactivated;A.OnReleased;".
    ASSERT_GE(entries.size(), last.size()) << entries;
    EXPECT_EQ(entries.substr(entries.size() - last.size()), last) << entries;
    // The other script goes on untouched.
    EXPECT_EQ(scriptComponentTestEntriesOf(lifecycleLog(), "B"),
              scriptComponentTestEntriesOf(
                  scriptComponentTestScenario("B", {"ScriptPing:3", "OnDeactivated", "OnReleased"}), "B"));
}

INSTANTIATE_TEST_SUITE_P(Calls, ScriptComponentImmediateDestroyTest,
                         testing::Values("OnStart", "OnLateStart", "OnFixedStep", "OnFrame", "OnFrameEnd",
                                         "AfterFrame"));

// An exception in one event of one script: reported with the script's stack text, and the frame goes on
// for every other call.
struct ScriptComponentThrowCase {
    // Serves three purposes: it tells the script where to throw, it is searched for in the report
    // after "thrown in ", and it names the test. It therefore has to be spelled as the script logs
    // it, with the value in "ScriptPing:3".
    const char* event;
    std::vector<std::string> missing; // events of the throwing script that no longer happen
    bool disables;                    // a throwing awake disables its component
};

class ScriptComponentExceptionTest : public ScriptComponentTest,
                                     public testing::WithParamInterface<ScriptComponentThrowCase> {};

// Runs exactly the steps behind scriptComponentTestScenario, with A throwing and B undisturbed.
// The ping has to come between frames 2 and 3 and the disabling after frame 4, or the expected
// order no longer fits.
TEST_P(ScriptComponentExceptionTest, IsReportedWithItsStackAndTheFrameGoesOn) {
    const ScriptComponentThrowCase& c = GetParam();
    configure("A", c.event, "", "", 0.0f);
    // Capturing starts before the scripts are added, because OnCreated and OnActivated run, and
    // may throw, inside addScript.
    ScriptingTestReportCapture capture;
    Entity* entity = makeEntity();
    ScriptComponent* throwing = addScript(entity, "LifecycleScriptA");
    ScriptComponent* other = addScript(entity, "LifecycleScriptB");
    runFrame();
    runFrame();
    sendPing(entity, 3);
    runFrame();
    runFrame();
    // This is what brings on the leaving events and so the OnDeactivated case. When OnCreated
    // threw, the component is already disabled and the call must not log a second pair of them.
    throwing->setEnabled(false);
    other->setEnabled(false);

    bool reported = false;
    for (const ScriptingTestReport& report : capture.reports()) {
        // Tests the exception bit rather than the whole value, so other flags may be set too. The
        // text search ties the report to this case's event, and the instance id has to lead to the
        // throwing component and not to B.
        if ((report.flags & kDiagnosticException) != 0 &&
            report.text.find(std::string("thrown in ") + c.event) != std::string::npos) {
            reported = true;
            EXPECT_EQ(report.instanceId, throwing->getInstanceId());
            EXPECT_NE(report.text.find("ThrowFrom"), std::string::npos) << report.text;
        }
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(scriptComponentTestEntriesOf(lifecycleLog(), "B"), scriptComponentTestScenario("B"));
    if (c.disables) {
        EXPECT_FALSE(throwing->isEnabled());
        // Disabling after awake runs the two leaving events.
        EXPECT_EQ(scriptComponentTestEntriesOf(lifecycleLog(), "A"),
                  "A.OnCreated;A.OnDeactivated;A.OnReleased;");
    } else {
        // The event that throws still appears in the log, so it is listed as missing in no case.
        // An exception does not take the script off the lists either: with OnFrame throwing, all
        // four OnFrame entries are expected.
        EXPECT_EQ(scriptComponentTestEntriesOf(lifecycleLog(), "A"),
                  scriptComponentTestScenario("A", c.missing));
    }
}

// The missing events follow the coroutine. A throw in OnStart comes before the coroutine is begun,
// so both of its steps are lost, while OnLateStart still runs. A throw in AfterFrame ends the
// coroutine there, so only AfterTime is lost. A throw in OnDeactivated does not hold back
// OnReleased.
INSTANTIATE_TEST_SUITE_P(Events, ScriptComponentExceptionTest,
                         testing::Values(ScriptComponentThrowCase{"OnCreated", {}, true},
                                         ScriptComponentThrowCase{"OnActivated", {}, false},
                                         ScriptComponentThrowCase{
                                             "OnStart", {"AfterFrame", "AfterTime"}, false},
                                         ScriptComponentThrowCase{"OnLateStart", {}, false},
                                         ScriptComponentThrowCase{"OnFixedStep", {}, false},
                                         ScriptComponentThrowCase{"OnFrame", {}, false},
                                         ScriptComponentThrowCase{"OnFrameEnd", {}, false},
                                         ScriptComponentThrowCase{"AfterFrame", {"AfterTime"}, false},
                                         ScriptComponentThrowCase{"ScriptPing:3", {}, false},
                                         ScriptComponentThrowCase{"OnDeactivated", {}, false}),
                         [](const testing::TestParamInfo<ScriptComponentThrowCase>& info) {
                             // GoogleTest does not accept a colon in a parameter name, so
                             // "ScriptPing:3" becomes "ScriptPing_3".
                             std::string name = info.param.event;
                             for (char& ch : name) {
                                 if (ch == ':') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST_F(ScriptComponentTest, BindingTheSameScriptTwiceKeepsTheInstanceAndAMissingScriptWarns) {
    ScriptAsset* asset = createScriptAssetForClass(testClass("LifecycleScript"));
    auto* component = static_cast<ScriptComponent*>(
        produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // This component is bound but never attached to an entity. Binding makes the instance without
    // running OnCreated, which is why the log can still be empty at the end of the test.
    component->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
    ManagedObject* instance = component->instance();
    ASSERT_NE(instance, nullptr);
    // Setting the same script again must not build a new instance, since that would throw away the
    // field values the first one holds.
    component->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
    EXPECT_EQ(component->instance(), instance);

    ScriptingTestReportCapture capture;
    auto* missing = static_cast<ScriptComponent*>(
        produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // Both ways of binding are tried with nothing to bind, a null class and an empty reference.
    // Each gives one warning, which makes the 2 expected below.
    missing->setScriptByClass(nullptr, nullptr);
    missing->setScript(ObjectReference{}, nullptr);
    EXPECT_EQ(missing->instance(), nullptr);
    int warnings = 0;
    for (const ScriptingTestReport& report : capture.reports()) {
        // The warning flag has to be the only one set, and the message has to stand at the very
        // start of the text, so other reports are not counted.
        warnings +=
            report.flags == kDiagnosticWarning && report.text.find(kMissingScriptMessage) == 0 ? 1 : 0;
    }
    EXPECT_EQ(warnings, 2);
    // Without a script every event is skipped.
    Entity* entity = makeEntity();
    entity->attachComponent(missing);
    runFrame();
    EXPECT_EQ(lifecycleLog(), "");
}

// Runs a method of the script without arguments, or with an int and a string.
std::string scriptComponentTestCall(ScriptComponent* component, const char* method,
                                    const int32_t* number = nullptr, const char* text = nullptr) {
    // The text is used only when a number is given, so pass both or neither. A null result, as
    // from a method that returns nothing, becomes an empty string; the caller of such a method has
    // to check its effect with a second call.
    ScriptInvocationWithArguments call(component->findMethod(method));
    call.target = component->instance();
    if (number != nullptr) {
        call.arguments.addInt(*number);
        call.arguments.addString(text);
    }
    ManagedObject* result = call.invokeIfValid();
    return result != nullptr ? scriptingTestText(result) : std::string();
}

// The fields are changed from their constructed values before writing. A target that merely got a
// fresh instance would answer "3:constructed", so "41:stored" proves that the values travelled
// through the bytes.
TEST_F(ScriptComponentTest, StoredFormCarriesTheScriptTheNameAndTheInstanceFields) {
    ScriptAsset* asset = createScriptAssetForClass(testClass("StoredScript"));
    auto* source = static_cast<ScriptComponent*>(
        produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    source->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
    source->setName("standalone");
    ASSERT_EQ(scriptComponentTestCall(source, "Describe"), "3:constructed");
    const int32_t value = 41;
    scriptComponentTestCall(source, "Set", &value, "stored");
    ASSERT_EQ(scriptComponentTestCall(source, "Describe"), "41:stored");

    DynamicArray<uint8_t> bytes;
    {
        ByteArrayPagedOutput sink(&bytes);
        // Writer and reader get the same flag, so both sides leave out the entity link and agree
        // on the layout.
        StreamWriter writer(kTransferSkipEntityLinks);
        writer.cursor.open(&sink);
        source->transferStreamWrite(writer);
        // The output has to be finished before the bytes are read, and the enclosing block ends
        // the writer and its sink before the reading starts.
        ASSERT_TRUE(writer.cursor.finish());
    }
    auto* target = static_cast<ScriptComponent*>(
        produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    {
        ByteArrayPagedInput input(&bytes);
        StreamReader reader(kTransferSkipEntityLinks);
        reader.cursor.open(&input, 0, static_cast<uint32_t>(bytes.size()));
        target->transferStreamRead(reader);
        // Closing gives the number of bytes read. Its equality with the full size shows that
        // reading and writing walked the same fields with nothing left over.
        EXPECT_EQ(reader.cursor.close(), bytes.size());
    }
    EXPECT_EQ(target->script.instanceId, asset->getInstanceId());
    EXPECT_STREQ(target->getName(), "standalone");
    // No script was set on the target, so reading alone has to resolve the stored reference and
    // build the instance. It is a separate instance from the source's, so the fields compared
    // below are not shared.
    ASSERT_TRUE(target->isInstanceBound());
    EXPECT_NE(target->instance(), source->instance());
    EXPECT_EQ(scriptComponentTestCall(target, "Describe"), "41:stored");
}

// ---- script components made from the script side ----

// The live script component that a wrapper made by the creation functions names, bound to that wrapper.
ScriptComponent* scriptComponentTestCreated(ScriptWrapper* wrapper) {
    // Gives null for each way the link can fail: no wrapper, an id without a live object, an
    // object of another class, or a component bound to a different wrapper. The class is checked
    // before the cast, which would otherwise be invalid.
    if (wrapper == nullptr) {
        return nullptr;
    }
    Object* object = findObjectByInstanceId(wrapper->instanceId);
    if (object == nullptr || object->getClassId() != ScriptComponent::kClassId) {
        return nullptr;
    }
    auto* component = static_cast<ScriptComponent*>(object);
    return component->getScriptWrapper() == wrapper ? component : nullptr;
}

// A script object of this kind has no entity, so nothing will activate it later; its awake has to
// be done by the time the creation function returns.
TEST_F(ScriptComponentTest, ATypeObjectMakesABoundAwakeScriptComponentAndNoTypeMakesNothing) {
    ScriptWrapper* wrapper =
        createScriptComponentOfType(managedTypeObjectForClass(testClass("SettingsData")));
    ScriptComponent* component = scriptComponentTestCreated(wrapper);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->scriptClass(), testClass("SettingsData"));
    EXPECT_EQ(component->scriptType(), kScriptTypeObject);
    EXPECT_TRUE(component->awakeDone);
    EXPECT_EQ(component->getEntity(), nullptr);
    EXPECT_EQ(createScriptComponentOfType(nullptr), nullptr);
}

TEST_F(ScriptComponentTest, AClassNameMakesAScriptObjectOnlyForALoadedScriptObjectClass) {
    ScriptAsset* settings = createScriptAssetForClass(testClass("SettingsData"));
    // This asset exists so that "PlayerScript" is refused for its kind and not because it is
    // unknown, which is the case "NoSuchScriptObject" covers.
    ScriptAsset* behaviour = createScriptAssetForClass(testClass("PlayerScript"));
    {
        ScriptingTestReportCapture capture;
        ScriptComponent* component =
            scriptComponentTestCreated(createScriptComponentByClassName("SettingsData"));
        ASSERT_NE(component, nullptr);
        // The lookup by name has to find the asset made above and refer to it, which is more than
        // finding the right class.
        EXPECT_EQ(component->script.instanceId, settings->getInstanceId());
        EXPECT_EQ(component->scriptClass(), testClass("SettingsData"));
        EXPECT_TRUE(component->awakeDone);
        EXPECT_TRUE(capture.reports().empty());
    }
    // Each refusal is one error that names the class; the two kinds of refusal have different texts.
    std::vector<std::string> texts;
    for (const char* name : {"NoSuchScriptObject", "PlayerScript"}) {
        SCOPED_TRACE(name);
        ScriptingTestReportCapture capture;
        EXPECT_EQ(createScriptComponentByClassName(name), nullptr);
        ASSERT_EQ(capture.reports().size(), 1u);
        EXPECT_EQ(capture.reports()[0].flags, kDiagnosticError);
        EXPECT_NE(capture.reports()[0].text.find(name), std::string::npos) << capture.reports()[0].text;
        // Keeps just the part of the text in front of the class name. Whole messages would differ
        // through the name alone, which would say nothing about the two kinds of refusal.
        texts.push_back(capture.reports()[0].text.substr(0, capture.reports()[0].text.find(name)));
    }
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(behaviour, nullptr);
}

TEST_F(ScriptComponentTest, AnInstanceMadeByScriptsIsAdoptedOnceWithAWarningNamingItsClass) {
    ManagedObject* instance = newManagedObject(testClass("SettingsData"));
    // The instance is held here only by a native pointer, so the strong handle keeps the garbage
    // collector from taking it during the test. It is released at the end.
    const uint32_t handle = newStrongGcHandle(instance);
    int32_t id = 0;
    {
        ScriptingTestReportCapture capture;
        // Adoption builds a native component around the given instance and does not make a new
        // one: the instance's wrapper then carries the returned id, and the component hands back
        // the same pointer.
        id = adoptScriptInstance(instance);
        ASSERT_EQ(capture.reports().size(), 1u);
        EXPECT_EQ(capture.reports()[0].flags, kDiagnosticWarning);
        EXPECT_NE(capture.reports()[0].text.find("VireoEngineTests.SettingsData"), std::string::npos)
            << capture.reports()[0].text;
    }
    EXPECT_NE(id, 0);
    ScriptComponent* component = scriptComponentTestCreated(asScriptWrapper(instance));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getInstanceId(), id);
    EXPECT_EQ(component->instance(), instance);
    EXPECT_TRUE(component->awakeDone);
    // It belongs to an engine object now: a second adoption changes nothing.
    {
        ScriptingTestReportCapture capture;
        // An instance that already has a component returns the same id with no further warning, so
        // a repeated call cannot give it a second owner.
        EXPECT_EQ(adoptScriptInstance(instance), id);
        EXPECT_TRUE(capture.reports().empty());
    }
    freeGcHandle(handle);
}

} // namespace vireo
