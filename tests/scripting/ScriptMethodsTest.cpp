/*
 * Exercises script method lookup, constructor runs, exception reports and thread attachment
 * against a live managed runtime. Most tests fetch a class from the shared test runtime, run one
 * engine function on it, and compare the handle, object or captured report that results. Report
 * captures are scoped objects, so a test creates one just before the calls whose reports it
 * counts. The thread tests share a probe struct between test and worker: an atomic step counter
 * orders the two sides, and the plain fields are read only after the step or join that follows
 * their writing.
 */
#include "scripting/ScriptMethods.h"

#include "core/threads/Thread.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace vireo {
namespace {

// Works through the method's signature, so the handle must not be empty; callers assert that
// first.
int32_t methodsTestParameterCount(const ScriptMethodHandle& handle) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    return static_cast<int32_t>(api.getParameterCount(api.getMethodSignature(handle.method)));
}

// Returns the exception that the managed method raised, or null if the call came back normally.
// The message is a reference type, so its object pointer goes straight into the argument array,
// whereas the integers in runtimeAttachProbeEntry are passed by address.
ManagedObject* methodsTestThrow(const char* message) {
    void* arguments[1] = {newManagedString(message)};
    ManagedObject* exception = nullptr;
    getManagedRuntimeApi().invokeMethod(scriptingTestMethod("Thrower", "Throw", 1), nullptr, arguments,
                                        &exception);
    return exception;
}

} // namespace

// Fetching the runtime in SetUp starts it before a test looks up its first class.
class ScriptMethodLookupTest : public testing::Test {
protected:
    void SetUp() override { scriptingTestRuntime(); }
};

TEST_F(ScriptMethodLookupTest, ParameterlessFilterSkipsAnEarlierOverload) {
    ManagedClass* derived = scriptingTestClass("LookupDerived");
    ScriptMethodHandle first;
    // A count of -1 accepts an overload with any number of parameters, so the one-parameter Pick
    // wins here by coming first.
    findMethodInClass(first, derived, "Pick", -1, 0);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(methodsTestParameterCount(first), 1);
    EXPECT_TRUE(first.isInstance);

    ScriptMethodHandle parameterless;
    findMethodInClass(parameterless, derived, "Pick", -1, kMethodFilterNoParameters);
    ASSERT_FALSE(parameterless.isEmpty());
    EXPECT_EQ(methodsTestParameterCount(parameterless), 0);

    ScriptMethodHandle statics;
    findMethodInClass(statics, derived, "Pick", -1, kMethodFilterStaticOnly);
    ASSERT_FALSE(statics.isEmpty());
    EXPECT_FALSE(statics.isInstance);

    ScriptMethodHandle counted;
    // An exact count of 0 has to reach the same method as the no-parameters filter, which ties the
    // two ways of asking together.
    findMethodByName(counted, derived, "Pick", 0);
    EXPECT_EQ(counted.method, parameterless.method);
}

TEST_F(ScriptMethodLookupTest, BaseClassesAreSearchedUnlessForbidden) {
    ManagedClass* derived = scriptingTestClass("LookupDerived");
    ScriptMethodHandle inherited;
    findMethodInClassChain(inherited, derived, "Inherited", 0);
    EXPECT_FALSE(inherited.isEmpty());
    // Starts with a made-up non-null method, so an empty handle afterwards proves that a failed
    // lookup clears its output. The pointer is never dereferenced.
    ScriptMethodHandle ownOnly{reinterpret_cast<ManagedMethod*>(1), true};
    findMethodInClassChain(ownOnly, derived, "Inherited", kMethodFilterNoBaseClasses);
    EXPECT_TRUE(ownOnly.isEmpty());
    ScriptMethodHandle none;
    findMethodInClassChain(none, nullptr, "Inherited", 0);
    EXPECT_TRUE(none.isEmpty());

    ScriptMethodHandle named;
    findMethodInNamedClass(named, kScriptingTestAssemblyName, kScriptingTestNamespace, "LookupDerived",
                           "BaseStatic");
    EXPECT_FALSE(named.isEmpty());
    // The handle still holds BaseStatic from the call above. Finding nothing with base classes
    // forbidden shows both that the method belongs to a base and that the old result is wiped.
    findMethodInNamedClassWithFlags(named, kScriptingTestAssemblyName, kScriptingTestNamespace,
                                    "LookupDerived", "BaseStatic", kMethodFilterNoBaseClasses);
    EXPECT_TRUE(named.isEmpty());
    findMethodInNamedClass(named, kScriptingTestAssemblyName, kScriptingTestNamespace, "NoSuchClass", "Pick");
    EXPECT_TRUE(named.isEmpty());
    // Abstract methods cannot be run and are not found.
    findMethodByName(named, scriptingTestClass("LookupAbstract"), "Run", -1);
    EXPECT_TRUE(named.isEmpty());
}

TEST_F(ScriptMethodLookupTest, MethodWhoseSignatureCannotLoadIsAbsentWithOneReport) {
    ManagedClass* broken = scriptingTestClass("BrokenSignatures");
    ScriptingTestReportCapture capture;
    // Both members start with values that a failed lookup must reset: a non-null method and a true
    // instance flag.
    ScriptMethodHandle handle{reinterpret_cast<ManagedMethod*>(1), true};
    findMethodByName(handle, broken, "Take", -1);
    EXPECT_TRUE(handle.isEmpty());
    EXPECT_FALSE(handle.isInstance);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].flags, kDiagnosticException | 0x100u | kDiagnosticLog);
    EXPECT_NE(capture.reports()[0].text.find("Take"), std::string::npos) << capture.reports()[0].text;

    // The capture is still active, so an unchanged count of one shows that a sibling with a
    // loadable signature is found without a further report. One bad method does not spoil the
    // class.
    findMethodByName(handle, broken, "Fine", -1);
    EXPECT_FALSE(handle.isEmpty());
    EXPECT_EQ(capture.reports().size(), 1u);
}

TEST_F(ScriptMethodLookupTest, FilterFlagsAcceptOnlyTheirKind) {
    // This flag governs the walk up the class chain, not the choice of a method within one class,
    // so alone it does not count as an active filter.
    EXPECT_FALSE(methodFilterActive(kMethodFilterNoBaseClasses));
    EXPECT_TRUE(methodFilterActive(kMethodFilterNoParameters));
    EXPECT_FALSE(methodFilterAccepts(kMethodFilterStaticOnly, true, 0));
    EXPECT_TRUE(methodFilterAccepts(kMethodFilterStaticOnly, false, 3));
    EXPECT_FALSE(methodFilterAccepts(kMethodFilterInstanceOnly, false, 0));
    EXPECT_FALSE(methodFilterAccepts(kMethodFilterNoParameters, true, 1));
    // Combined flags must all be met: an instance method with 0 parameters passes both, while one
    // with 1 parameter would fail the second.
    EXPECT_TRUE(methodFilterAccepts(kMethodFilterInstanceOnly | kMethodFilterNoParameters, true, 0));
}

TEST_F(ScriptMethodLookupTest, ClassMethodsAndFieldsAreCollectedInTemporaryVectors) {
    DynamicArray<ScriptMethodHandle> methods(kMemLabelTemp);
    collectClassMethods(scriptingTestClass("LookupDerived"), methods);
    int picks = 0;
    for (const ScriptMethodHandle& handle : methods) {
        picks += std::string(managedMethodName(handle.method)) == "Pick" ? 1 : 0;
    }
    // Three Pick overloads plus the constructor make 4. The inherited methods are absent, so
    // collection stays within the class itself.
    EXPECT_EQ(picks, 3);
    EXPECT_EQ(methods.size(), 4u); // and the constructor

    DynamicArray<ManagedField*> fields(kMemLabelTemp);
    collectClassFields(scriptingTestClass("WithConstructor"), fields);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_STREQ(managedFieldName(fields[0]), "value");

    // Growth goes to exactly the requested 16. The later request for 4 neither shrinks the storage
    // nor disturbs the element, and a negative request throws instead of being converted to a huge
    // size.
    reserveTempWordVector(fields, 16);
    EXPECT_EQ(fields.capacity(), 16u);
    reserveTempWordVector(fields, 4);
    EXPECT_EQ(fields.capacity(), 16u);
    EXPECT_STREQ(managedFieldName(fields[0]), "value");
    EXPECT_THROW(reserveTempWordVector(fields, -1), std::length_error);
}

TEST_F(ScriptMethodLookupTest, DefaultConstructorRunsOnlyTheParameterlessOne) {
    ManagedClass* withConstructor = scriptingTestClass("WithConstructor");
    ManagedObject* object = newManagedObject(withConstructor);
    // Preset to -1 so that reading 0 shows the field was really fetched. Creating the object only
    // zeroes it; the 42 appears once the constructor has been run separately.
    int32_t value = -1;
    getManagedRuntimeApi().getFieldValue(object, findManagedField(withConstructor, "value"), &value);
    EXPECT_EQ(value, 0);
    runDefaultConstructor(object);
    getManagedRuntimeApi().getFieldValue(object, findManagedField(withConstructor, "value"), &value);
    EXPECT_EQ(value, 42);

    ScriptingTestReportCapture capture;
    ManagedObject* refused = newManagedObject(scriptingTestClass("ThrowingConstructor"));
    ManagedObject* exception = nullptr;
    // This variant hands the exception to the caller and logs nothing, hence the empty capture.
    // The plain variant below has nowhere to return it, so it reports it instead.
    runDefaultConstructorReturningException(refused, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(managedClassName(managedObjectClass(exception)), "NotSupportedException");
    EXPECT_TRUE(capture.reports().empty());
    runDefaultConstructor(refused);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_NE(capture.reports()[0].text.find("constructor refused"), std::string::npos);

    // A class without a parameterless constructor of its own runs nothing.
    exception = reinterpret_cast<ManagedObject*>(1);
    // The output starts as a non-null marker, so null afterwards proves that it is written even
    // when no constructor runs.
    runDefaultConstructorReturningException(newManagedObject(scriptingTestClass("OnlyCountedConstructor")),
                                            &exception);
    EXPECT_EQ(exception, nullptr);
}

class ManagedExceptionReportTest : public testing::Test {
protected:
    void SetUp() override { scriptingTestRuntime(); }
};

TEST_F(ManagedExceptionReportTest, DetailsCarryMessageAndBothStackTexts) {
    ManagedObject* exception = methodsTestThrow("boom");
    ASSERT_NE(exception, nullptr);
    ExceptionDetails details;
    extractExceptionDetails(exception, details);
    // The message joins the exception's class name without its namespace, a colon and a space, and
    // the thrown text.
    EXPECT_STREQ(details.message.c_str(), "InvalidOperationException: boom");
    EXPECT_NE(std::string(details.rawStack.c_str()).find("VireoEngineTests.Thrower.Inner"), std::string::npos)
        << details.rawStack.c_str();
    // The processed text has one line per frame, innermost first, without the runtime's offsets.
    const std::string processed(details.processedStack.c_str());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // the innermost frame must open the text.
    EXPECT_EQ(processed.rfind("VireoEngineTests.Thrower.Inner", 0), 0u) << processed;
    EXPECT_NE(processed.find("\nVireoEngineTests.Thrower.Throw"), std::string::npos) << processed;
    EXPECT_EQ(processed.find("[0x"), std::string::npos) << processed;
    EXPECT_EQ(details.reserved, 0);
    // With no source position taken from the stack, the line is -1 and the file is empty, the same
    // pair that parseStackPosition gives when it finds none.
    EXPECT_EQ(details.line, -1);
    EXPECT_TRUE(details.file.empty());
}

TEST_F(ManagedExceptionReportTest, PrefixGoesBeforeTheMessageOnly) {
    ManagedObject* exception = methodsTestThrow("broken state");
    ScriptingTestReportCapture capture;
    // The same exception is logged twice, so the second text must equal the prefix followed by the
    // whole first text, stack included.
    logManagedException(exception, -10006, "");
    logManagedException(exception, -10006, "While updating: ");
    ASSERT_EQ(capture.reports().size(), 2u);
    const ScriptingTestReport& plain = capture.reports()[0];
    const ScriptingTestReport& prefixed = capture.reports()[1];
    EXPECT_EQ(plain.flags, 0x20104u);
    EXPECT_EQ(plain.instanceId, -10006);
    EXPECT_EQ(plain.text.rfind("InvalidOperationException: broken state", 0), 0u) << plain.text;
    EXPECT_EQ(prefixed.text, "While updating: " + plain.text);
    EXPECT_NE(plain.text.find("VireoEngineTests.Thrower.Inner"), std::string::npos) << plain.text;
}

TEST(ScriptStackPositionTest, FirstSourcePositionGivesFileAndLine) {
    int32_t line = 0;
    // Both outputs are reused across the three calls, so each call has to overwrite what the one
    // before left behind.
    String file("stale");
    // The first frame has no position and is passed over, the second gives /src/Game/Player.cs and
    // 42, and the third is ignored because the search stops at the first hit.
    parseStackPosition(String("A.B ()\nC.D () (at /src/Game/Player.cs:42)\nE.F () (at /src/Other.cs:7)\n"),
                       line, file);
    EXPECT_EQ(line, 42);
    EXPECT_STREQ(file.c_str(), "/src/Game/Player.cs");
    parseStackPosition(String("A.B ()\n"), line, file);
    EXPECT_EQ(line, -1);
    EXPECT_TRUE(file.empty());
    // A marker without a line number does not end the search. In C:/x.cs:3 the drive colon must
    // stay in the path, so the number is what follows the last colon.
    parseStackPosition(String("A.B () (at broken)\nC.D () (at C:/x.cs:3)\n"), line, file);
    EXPECT_EQ(line, 3);
    EXPECT_STREQ(file.c_str(), "C:/x.cs");
}

// Threads that attach, optionally run a script method, and wait for the test's word before detaching.
struct RuntimeAttachProbe {
    ManagedDomain* domain = nullptr;
    // Set to 1 once the attach and script call are done, and to 2 at the end; the reattach worker
    // uses 3 as the test's signal and 4 as its end. Storing it atomically also publishes the plain
    // fields written before it.
    std::atomic<int> step{0};
    std::atomic<bool> release{false};
    ThreadId attached = 0;
    int32_t sum = 0;
    // This flag and the two below start with the opposite of what the tests expect, so a worker
    // that never reaches the assignment fails the test.
    bool mayRunAfterFirstDetach = false;
    bool mayRunAfterLastDetach = true;
    bool detachedUnattached = true;
    int attachCount = 1;
};

// Attaches, runs one script method, parks until released, then detaches as often as it attached.
// The probe belongs to the test and must outlive the thread.
uint32_t runtimeAttachProbeEntry(void* userData) {
    auto* probe = static_cast<RuntimeAttachProbe*>(userData);
    for (int i = 0; i < probe->attachCount; ++i) {
        probe->attached = attachThreadToRuntime(probe->domain);
    }
    // An id of 0 means the attach was refused. Such a thread must not enter managed code, so its
    // sum stays 0.
    if (probe->attached != 0) {
        int32_t a = 20;
        int32_t b = 22;
        void* arguments[2] = {&a, &b};
        ManagedObject* exception = nullptr;
        ManagedObject* result = getManagedRuntimeApi().invokeMethod(scriptingTestMethod("Thrower", "Add", 2),
                                                                    nullptr, arguments, &exception);
        // A failed call gives -1, which differs both from the correct 20 + 22 = 42 and from the 0
        // of a thread that never called.
        probe->sum = exception == nullptr && result != nullptr ? scriptingTestUnboxInt(result) : -1;
    }
    probe->step.store(1);
    // Holding here keeps the runtime entry occupied, which lets a test have several threads
    // attached at once.
    while (!probe->release.load()) {
        usleep(1000);
    }
    if (probe->attached != 0) {
        // Detaches must balance attaches. With a count of 2, managed code is still permitted after
        // the first and no longer after the second; with a count of 1, both samples see the same
        // state.
        for (int i = 0; i < probe->attachCount; ++i) {
            detachThreadFromRuntime();
            if (i == 0) {
                probe->mayRunAfterFirstDetach = getManagedRuntimeApi().threadMayRunManagedCode() != 0;
            }
        }
        probe->mayRunAfterLastDetach = getManagedRuntimeApi().threadMayRunManagedCode() != 0;
    }
    // One detach more than there were attaches, which is expected to return false.
    probe->detachedUnattached = detachThreadFromRuntime();
    probe->step.store(2);
    return 0;
}

class RuntimeThreadAttachTest : public testing::Test {
protected:
    void SetUp() override {
        scriptingTestRuntime();
        domain = getRuntimeDomain();
    }

    // Returns only after the worker has tried to attach, so successive calls make their attempts
    // in a fixed order.
    void start(Thread& thread, RuntimeAttachProbe& probe) {
        probe.domain = domain;
        thread.run(runtimeAttachProbeEntry, &probe, 0, -1);
        while (probe.step.load() < 1) {
            usleep(1000);
        }
    }
    // Release comes before the wait, since the worker loops until it sees the flag. After the
    // join, the fields written during detaching can be read.
    static void finish(Thread& thread, RuntimeAttachProbe& probe) {
        probe.release.store(true);
        thread.waitForExit(false);
    }

    ManagedDomain* domain = nullptr;
};

TEST_F(RuntimeThreadAttachTest, AttachedThreadRunsScriptsAndNestedAttachesShareOneEntry) {
    Thread thread;
    RuntimeAttachProbe probe;
    probe.attachCount = 2;
    start(thread, probe);
    EXPECT_NE(probe.attached, 0u);
    EXPECT_EQ(probe.sum, 42);
    finish(thread, probe);
    EXPECT_TRUE(probe.mayRunAfterFirstDetach);
    EXPECT_FALSE(probe.mayRunAfterLastDetach);
    EXPECT_FALSE(probe.detachedUnattached);
}

TEST_F(RuntimeThreadAttachTest, FifthThreadIsRefused) {
    Thread threads[5];
    RuntimeAttachProbe probes[5];
    // Since start waits each time and no thread is released yet, probe 4 is certain to ask while
    // the four earlier threads still hold their entries.
    for (int i = 0; i < 5; ++i) {
        start(threads[i], probes[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(probes[i].attached, 0u) << i;
        EXPECT_EQ(probes[i].sum, 42) << i;
    }
    EXPECT_EQ(probes[4].attached, 0u);
    for (int i = 0; i < 5; ++i) {
        finish(threads[i], probes[i]);
    }
    // Every entry is free again.
    Thread again;
    RuntimeAttachProbe later;
    // A new attach succeeds only if the joined threads gave their entries back.
    start(again, later);
    EXPECT_NE(later.attached, 0u);
    finish(again, later);
}

uint32_t runtimeAttachReattachEntry(void* userData) {
    // Attached once already (entry 1); attaches again after entry 0 was freed, then detaches once.
    auto* probe = static_cast<RuntimeAttachProbe*>(userData);
    probe->attached = attachThreadToRuntime(probe->domain);
    probe->step.store(1);
    while (probe->step.load() < 3) {
        usleep(1000);
    }
    // Two attaches and one detach leave one outstanding. The nested attach has to count on the
    // thread's existing entry, not on the free one before it, for managed code to remain allowed.
    attachThreadToRuntime(probe->domain);
    detachThreadFromRuntime();
    probe->mayRunAfterFirstDetach = getManagedRuntimeApi().threadMayRunManagedCode() != 0;
    detachThreadFromRuntime();
    probe->mayRunAfterLastDetach = getManagedRuntimeApi().threadMayRunManagedCode() != 0;
    probe->step.store(4);
    return 0;
}

TEST_F(RuntimeThreadAttachTest, NestedAttachAfterAnEarlierEntryWasFreedKeepsTheThreadAttached) {
    Thread first;
    RuntimeAttachProbe firstProbe;
    // The first thread attaches before the second exists, so its entry comes earlier.
    start(first, firstProbe);
    Thread second;
    RuntimeAttachProbe secondProbe;
    secondProbe.domain = domain;
    second.run(runtimeAttachReattachEntry, &secondProbe, 0, -1);
    while (secondProbe.step.load() < 1) {
        usleep(1000);
    }
    finish(first, firstProbe); // frees the entry before the second thread's
    // Sent only after the first thread has been joined; sooner, the second attach could run while
    // the earlier entry was still taken.
    secondProbe.step.store(3);
    second.waitForExit(false);
    EXPECT_TRUE(secondProbe.mayRunAfterFirstDetach);
    EXPECT_FALSE(secondProbe.mayRunAfterLastDetach);
}

} // namespace vireo
