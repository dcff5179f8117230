// Script coroutines on a real script component: starting by name and from enumerators, what each yield
// waits for, waiting for other coroutines, stopping, argument conversion and the managed coroutine object.
#include "scripting/ScriptCoroutine.h"

#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptComponent.h"

#include "ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

// Each test gets a fresh entity carrying one CoroutineScript component. The script's coroutines
// append to a text that the tests read through coroutineLog(), so the order of steps can be
// checked as one string. startCoroutineByName gives the native record, while
// startCoroutineByNameForScript and startCoroutineFromObject give the managed object that refers
// to it.
class ScriptCoroutineTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        entity = makeEntity();
        component = addScript(entity, "CoroutineScript");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // component without its managed instance.
        ASSERT_TRUE(component->isInstanceBound());
    }

    // The record pointer is the first thing after the object header. It is copied out by bytes, so
    // the argument must really be a coroutine object; another object would yield a meaningless
    // pointer without an error.
    static ScriptCoroutine* recordOf(ManagedObject* coroutineObject) {
        ScriptCoroutine* record = nullptr;
        std::memcpy(&record, reinterpret_cast<const char*>(coroutineObject) + kManagedObjectHeaderSize,
                    sizeof(record));
        return record;
    }
    static ManagedObject* text(const char* value) {
        return reinterpret_cast<ManagedObject*>(newManagedString(value));
    }
    // The runtime gets the address of the value and no size, so T must have the layout of
    // managedClass: int32_t with int32Class, float with singleClass, double with doubleClass.
    template <typename T> static ManagedObject* boxed(ManagedClass* managedClass, T value) {
        return getManagedRuntimeApi().boxValue(getRuntimeDomain(), managedClass, &value);
    }
    static const CommonScriptClassTable& common() { return getScriptClassHandleHolder()->commonClasses(); }
    // Calls MakeSteps directly, so the component knows nothing of the enumerator until a test
    // starts it. The argument array must hold as many entries as the parameter count used in the
    // lookup, here one.
    static ManagedObject* enumeratorFor(const char* label) {
        void* arguments[1] = {newManagedString(label)};
        return scriptingTestInvoke(scriptingTestMethod("CoroutineScript", "MakeSteps", 1), arguments);
    }

    Entity* entity = nullptr;
    ScriptComponent* component = nullptr;
};

// The first step runs inside the start call itself. A null result therefore also means "already
// finished", and the log is what tells this apart from a refused start.
TEST_F(ScriptCoroutineTest, AnEnumeratorThatFinishesInItsFirstStepGivesNoRecord) {
    EXPECT_EQ(component->startCoroutineByName("Immediate", nullptr), nullptr);
    EXPECT_EQ(coroutineLog(), "immediate;");
    EXPECT_EQ(component->getCoroutineCount(), 0u);
}

// afterOneFrame holds just the text the second step appends, not the whole log.
struct ScriptCoroutineYieldCase {
    const char* method;
    const char* firstStep;
    const char* afterOneFrame;
};

class ScriptCoroutineYieldTest : public ScriptCoroutineTest,
                                 public testing::WithParamInterface<ScriptCoroutineYieldCase> {};

// For "ZeroSeconds" the log is "zero0;" after the start, is still "zero0;" after all three passes
// have been run by hand, and becomes "zero0;zero1;" after runFrame(). The final count of 0 shows
// that the second step also ended the coroutine.
TEST_P(ScriptCoroutineYieldTest, ResumesInTheNextFrameAfterWhatItYielded) {
    ASSERT_NE(component->startCoroutineByName(GetParam().method, nullptr), nullptr);
    EXPECT_EQ(coroutineLog(), GetParam().firstStep);
    // Not within the frame that started it, whatever pass runs.
    for (uint32_t phase :
         {kDelayedCallPhaseUpdate, kDelayedCallPhaseFixedStep, kDelayedCallPhaseEndOfFrame}) {
        calls->update(phase);
    }
    EXPECT_EQ(coroutineLog(), GetParam().firstStep);
    runFrame();
    EXPECT_EQ(coroutineLog(), std::string(GetParam().firstStep) + GetParam().afterOneFrame);
    EXPECT_EQ(component->getCoroutineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Yields, ScriptCoroutineYieldTest,
                         testing::Values(ScriptCoroutineYieldCase{"ZeroSeconds", "zero0;", "zero1;"},
                                         ScriptCoroutineYieldCase{"EndOfFrame", "end0;", "end1;"},
                                         ScriptCoroutineYieldCase{"FixedStep", "fixed0;", "fixed1;"}));

// "Steps" logs its label with 0 during the start, then with 1 and 2 in the next two frames. It
// ends in the same step that logs 2, so no further frame is needed for the count to drop to 0.
TEST_F(ScriptCoroutineTest, YieldingNullResumesOncePerFrame) {
    ASSERT_NE(component->startCoroutineByName("Steps", text("s")), nullptr);
    EXPECT_EQ(component->getCoroutineCount(), 1u);
    runFrame();
    EXPECT_EQ(coroutineLog(), "s0;s1;");
    runFrame();
    EXPECT_EQ(coroutineLog(), "s0;s1;s2;");
    EXPECT_EQ(component->getCoroutineCount(), 0u);
}

TEST_F(ScriptCoroutineTest, AnExceptionInAStepIsReportedAndEndsTheCoroutine) {
    ASSERT_NE(component->startCoroutineByName("ThrowsInAdvance", nullptr), nullptr);
    // Capturing begins after the start, so the single report expected below comes from the resume.
    ScriptingTestReportCapture capture;
    runFrame();
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_NE(capture.reports()[0].flags & kDiagnosticException, 0u);
    EXPECT_NE(capture.reports()[0].text.find("coroutine failed"), std::string::npos);
    EXPECT_NE(capture.reports()[0].text.find("ThrowsInAdvance"), std::string::npos)
        << capture.reports()[0].text;
    EXPECT_EQ(component->getCoroutineCount(), 0u);
    // One more frame shows that the failed coroutine is not resumed: the log still holds its first
    // step alone.
    runFrame();
    EXPECT_EQ(coroutineLog(), "throws0;");
}

// Every refusal gives null and a report. A missing method or argument is reported as an error, a
// non-enumerator with the warning flags. The empty log at the end shows that no refused start ran
// any step.
TEST_F(ScriptCoroutineTest, StartingRefusesMissingMethodsInactiveOwnersAndNonEnumerators) {
    ScriptingTestReportCapture capture;
    EXPECT_EQ(component->startCoroutineByName("NoSuchMethod", nullptr), nullptr);
    EXPECT_EQ(capture.reports().back().flags, kDiagnosticError);
    EXPECT_NE(capture.reports().back().text.find("NoSuchMethod"), std::string::npos);

    ManagedObject* notEnumerator =
        scriptingTestInvoke(scriptingTestMethod("CoroutineScript", "NotAnEnumerator", 0), nullptr);
    EXPECT_EQ(component->startCoroutineFromObject(notEnumerator), nullptr);
    EXPECT_EQ(capture.reports().back().flags, kScriptCoroutineWarningFlags);

    // A parameter without an argument, and more than one parameter's worth of arguments are refused.
    EXPECT_EQ(component->startCoroutineByName("TakesInt", nullptr), nullptr);
    EXPECT_EQ(capture.reports().back().flags, kDiagnosticError);

    entity->deactivate(kDeactivateLeftHierarchy);
    // Taken after the earlier refusals, so that the two starts on the inactive entity must add
    // exactly one report each. enumeratorFor() still succeeds here, and making the enumerator logs
    // nothing, because its body does not run until it is stepped.
    const size_t before = capture.reports().size();
    EXPECT_EQ(component->startCoroutineByName("Steps", text("x")), nullptr);
    EXPECT_EQ(component->startCoroutineFromObject(enumeratorFor("e")), nullptr);
    EXPECT_EQ(capture.reports().size(), before + 2);
    EXPECT_EQ(coroutineLog(), "");
}

// Numbers are truncated toward zero: 2.75 arrives as 2 and -7.5 as -7, where rounding down would
// give -8. The int 3 reaches the float parameter and is logged as 300.
TEST_F(ScriptCoroutineTest, ArgumentsAreConvertedOrPassedThroughTheFallback) {
    ScriptingTestReportCapture capture;
    component->startCoroutineByName("TakesFloat", boxed<int32_t>(common().int32Class, 3));
    component->startCoroutineByName("TakesInt", boxed<float>(common().singleClass, 2.75f));
    component->startCoroutineByName("TakesInt", boxed<double>(common().doubleClass, -7.5));
    // A string for an int goes through the engine's fallback, which converts it.
    component->startCoroutineByName("TakesInt", text("5"));
    EXPECT_EQ(coroutineLog(), "float:300;int:2;int:-7;int:5;");
    EXPECT_TRUE(capture.reports().empty());
    // A value no int can hold is not converted here; the fallback's failure is reported.
    EXPECT_EQ(component->startCoroutineByName("TakesInt", boxed<double>(common().doubleClass, 1e12)),
              nullptr);
    EXPECT_EQ(component->startCoroutineByName("TakesInt", text("x")), nullptr);
    EXPECT_EQ(capture.reports().size(), 2u);
    EXPECT_EQ(coroutineLog(), "float:300;int:2;int:-7;int:5;");
}

// A coroutine can have one waiter. The second one still runs its first step, hence "waiter0;"
// twice, and is dropped with a warning when it tries to wait. The first continues in the very
// frame in which the awaited coroutine ends, so "waiter1;" directly follows "a2;".
TEST_F(ScriptCoroutineTest, AWaiterContinuesWhenTheAwaitedCoroutineFinishesAndASecondWaiterIsDropped) {
    ManagedObject* awaited = component->startCoroutineByNameForScript("Steps", text("a"));
    ASSERT_NE(awaited, nullptr);
    ASSERT_NE(component->startCoroutineByName("WaitsFor", awaited), nullptr);
    ScriptingTestReportCapture capture;
    EXPECT_EQ(component->startCoroutineByName("WaitsFor", awaited), nullptr);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].flags, kScriptCoroutineWarningFlags);
    EXPECT_EQ(coroutineLog(), "a0;waiter0;waiter0;");
    runFrame();
    runFrame();
    EXPECT_EQ(coroutineLog(), "a0;waiter0;waiter0;a1;a2;waiter1;");
    EXPECT_EQ(component->getCoroutineCount(), 0u);

    // Waiting for a coroutine that is already done goes on within the same step.
    ScriptCoroutine* record = recordOf(awaited);
    EXPECT_TRUE(record->done);
    // Null here means finished, not refused: both "waiter0;" and "waiter1;" are logged during the
    // call.
    EXPECT_EQ(component->startCoroutineByName("WaitsFor", awaited), nullptr);
    EXPECT_EQ(coroutineLog(), "a0;waiter0;waiter0;a1;a2;waiter1;waiter0;waiter1;");
    // The finished record lives until its managed object goes.
    scriptingTestReleaseCoroutineObject(awaited);
}

TEST_F(ScriptCoroutineTest, StopByNameStopsTheOldestAndCancelsEveryPendingResumeOfThatName) {
    ManagedObject* first = component->startCoroutineByNameForScript("Steps", text("a"));
    ManagedObject* second = component->startCoroutineByNameForScript("Steps", text("b"));
    ASSERT_NE(component->startCoroutineByName("WaitsFor", first), nullptr);
    ASSERT_NE(component->startCoroutineByName("WaitsFor", second), nullptr);
    // The waiters hang on other coroutines and have no queued resume, so this ends the older one
    // alone. Had it survived, the log would read "a2;waiter1;b2;"; the lone "waiter1;" after "b2;"
    // belongs to the younger.
    component->stopCoroutineByName("WaitsFor");
    runFrame();
    runFrame();
    // Only the younger waiter still waited.
    EXPECT_EQ(coroutineLog(), "a0;b0;waiter0;waiter0;a1;b1;a2;b2;waiter1;");

    // Stopping "Steps" cancels both pending resumes; neither steps again.
    ManagedObject* third = component->startCoroutineByNameForScript("Steps", text("c"));
    ManagedObject* fourth = component->startCoroutineByNameForScript("Steps", text("d"));
    component->stopCoroutineByName("Steps");
    runFrame();
    EXPECT_EQ(coroutineLog(), "a0;b0;waiter0;waiter0;a1;b1;a2;b2;waiter1;c0;d0;");
    EXPECT_EQ(component->getCoroutineCount(), 0u);
    for (ManagedObject* object : {first, second, third, fourth}) {
        scriptingTestReleaseCoroutineObject(object);
    }
}

// The enumerator passed to the stop must be the same object the coroutine was started from. Two
// frames are run because either coroutine, if still alive, would have logged two more steps by
// then.
TEST_F(ScriptCoroutineTest, StopByEnumeratorAndByRecordEndTheirCoroutine) {
    ManagedObject* enumerator = enumeratorFor("e");
    ManagedObject* fromObject = component->startCoroutineFromObject(enumerator);
    ASSERT_NE(fromObject, nullptr);
    ScriptCoroutine* byName = component->startCoroutineByName("Steps", text("s"));
    ASSERT_NE(byName, nullptr);
    component->stopCoroutineByEnumerator(enumerator);
    component->stopCoroutine(byName);
    // Stopping a null record is allowed and does nothing.
    component->stopCoroutine(nullptr);
    runFrame();
    runFrame();
    EXPECT_EQ(coroutineLog(), "e0;s0;");
    EXPECT_EQ(component->getCoroutineCount(), 0u);
    scriptingTestReleaseCoroutineObject(fromObject);
}

TEST_F(ScriptCoroutineTest, AResumeForAComponentThatDoesNotOwnTheRecordIsRefused) {
    ScriptCoroutine* record = component->startCoroutineByName("Steps", text("s"));
    ASSERT_NE(record, nullptr);
    // Same entity and same script class, so ownership of the record is the one thing that differs.
    ScriptComponent* other = addScript(entity, "CoroutineScript");
    ScriptingTestReportCapture capture;
    resumeScriptCoroutine(other, record);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].flags, kDiagnosticError);
    EXPECT_EQ(coroutineLog(), "s0;");
}

// Three cases are covered at once: a coroutine with a managed object, one without, and one waiting
// for another. No delayed call may remain, since it would resume a coroutine of a destroyed
// component.
TEST_F(ScriptCoroutineTest, DestroyingTheComponentStopsItsCoroutinesAndFreesTheirRecords) {
    ManagedObject* kept = component->startCoroutineByNameForScript("Steps", text("k"));
    ASSERT_NE(component->startCoroutineByName("Steps", text("s")), nullptr);
    ASSERT_NE(component->startCoroutineByName("WaitsFor", kept), nullptr);
    destroyObjectImmediately(component, true);
    runFrame();
    runFrame();
    EXPECT_EQ(coroutineLog(), "k0;s0;waiter0;");
    EXPECT_EQ(calls->getCallCount(), 0u);
    // The record outlives its component because the managed object still refers to it; the cleared
    // owner marks it as orphaned. It must be read before the release below.
    ScriptCoroutine* record = recordOf(kept);
    EXPECT_EQ(record->owner, nullptr);
    scriptingTestReleaseCoroutineObject(kept);
}

// Started in a frame of its own, so that no stack slot of the test keeps the managed object alive.
[[gnu::noinline]] void scriptCoroutineTestStartAndDrop(ScriptComponent* component, ManagedObject* argument) {
    // A failed ASSERT returns from this helper alone; the calling test continues.
    ASSERT_NE(component->startCoroutineByNameForScript("Steps", argument), nullptr);
}

// A managed coroutine object that nothing refers to any more is finalized on the runtime's finalizer
// thread; its record is freed on the main thread when the queued releases are carried out.
TEST_F(ScriptCoroutineTest, AFinalizedCoroutineObjectFreesItsRecordOnTheMainThread) {
    // The count covers records of other tests too, so it is compared with this starting value
    // rather than with 0.
    const size_t before = getScriptCoroutineRecordCount();
    scriptCoroutineTestStartAndDrop(component, text("f"));
    EXPECT_EQ(getScriptCoroutineRecordCount(), before + 1);
    for (int frame = 0; frame < 4; ++frame) {
        runFrame();
    }
    EXPECT_EQ(component->getCoroutineCount(), 0u);
    // Finished, the record waits for its managed object.
    EXPECT_EQ(getScriptCoroutineRecordCount(), before + 1);
    // One collection may not be enough to finalize the object, so up to three rounds are tried.
    // The drain comes after the finalizers, because they only queue the release and the count
    // falls when it is carried out here.
    for (int round = 0; round < 3 && getScriptCoroutineRecordCount() != before; ++round) {
        scriptingTestCollectAndFinalize();
        drainCoroutineManagedReleases();
    }
    EXPECT_EQ(getScriptCoroutineRecordCount(), before);
}

} // namespace vireo
