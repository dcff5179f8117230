// Calls into script code: typed arguments, results, validity checks, exception reports, static calls and
// the method lists of a class, all through the real runtime.
#include "scripting/ManagedInvocation.h"

#include "scripting/ManagedObjects.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vireo {

// Gives each test a fresh InvocationTarget object and shortcuts for looking up its methods and
// reading its call counter. The target is used through a raw pointer, which the handle keeps valid
// until TearDown frees it; nothing may touch target after that.
class ManagedInvocationTest : public testing::Test {
protected:
    void SetUp() override {
        scriptingTestRuntime();
        targetClass = scriptingTestClass("InvocationTarget");
        ASSERT_NE(targetClass, nullptr);
        target = newManagedObject(targetClass);
        // Kept alive across the test's calls by a pinning handle.
        targetHandle = newStrongGcHandle(target);
    }
    void TearDown() override { freeGcHandle(targetHandle); }

    // An unknown name or parameter count is recorded as a failure but does not stop the test: the
    // empty handle is still returned, and an invocation built from it refuses to run.
    ScriptMethodHandle method(const char* name, int32_t parameterCount) {
        ScriptMethodHandle handle;
        findMethodByName(handle, targetClass, name, parameterCount);
        EXPECT_FALSE(handle.isEmpty()) << name;
        return handle;
    }
    int32_t calls() {
        ManagedField* field = findManagedField(targetClass, "calls");
        int32_t value = 0;
        // Reads the field straight from the object's memory: the offset counts from the start of
        // the object, header included. The tests use the counter to tell a refused invocation,
        // which leaves it at 0, from one that reached the script.
        std::memcpy(&value, reinterpret_cast<char*>(target) + managedFieldOffset(field), sizeof(value));
        return value;
    }
    // Counts reports, not occurrences: a report that holds the text twice counts once.
    static size_t errorsContaining(const ScriptingTestReportCapture& capture, const char* text) {
        return std::count_if(
            capture.reports().begin(), capture.reports().end(),
            [&](const ScriptingTestReport& r) { return r.text.find(text) != std::string::npos; });
    }

    ManagedClass* targetClass = nullptr;
    ManagedObject* target = nullptr;
    uint32_t targetHandle = 0;
};

TEST_F(ManagedInvocationTest, ArgumentsOfEveryKindReachTheMethodAndTheResultComesBack) {
    ScriptInvocationWithArguments call(method("Describe", 4));
    call.target = target;
    call.arguments.addInt(-7);
    // The float and bool adds return the index of the slot they filled, 1 and 2 here, after -7
    // took slot 0.
    EXPECT_EQ(call.arguments.addFloat(2.5f), 1);
    EXPECT_EQ(call.arguments.addBool(true), 2);
    call.arguments.addString("t\xc3\xa9xt");
    EXPECT_EQ(call.arguments.values[2], 1u);
    EXPECT_EQ(call.arguments.count(), 4);
    ASSERT_TRUE(call.isValid());
    // The script writes 2.5 as 25 in its answer, so a float passed with the wrong bits would show.
    EXPECT_EQ(scriptingTestText(call.invokeIfValid()), "-7|25|True|t\xc3\xa9xt");
    EXPECT_EQ(calls(), 1);

    // A value given by address, and the static form.
    ScriptInvocationWithArguments twice(method("Twice", 1));
    int32_t value = 21;
    twice.arguments.addValueAddress(&value);
    ASSERT_TRUE(twice.isValid());
    ManagedObject* exception = nullptr;
    EXPECT_EQ(scriptingTestUnboxInt(twice.invoke(&exception)), 42);
    EXPECT_EQ(exception, nullptr);
}

// Three arguments for the two parameters of Pair make the invocation invalid, and invokeIfValid
// then returns null without entering the script, so calls stays 0. Dropping trims the list to the
// parameter count and changes nothing when repeated: 3 arguments become 2, then stay 2, and the
// remaining 3 and 4 give 34.
TEST_F(ManagedInvocationTest, SurplusArgumentsMustBeDroppedBeforeTheCall) {
    ScriptInvocationWithArguments call(method("Pair", 2));
    call.target = target;
    call.arguments.addInt(3);
    call.arguments.addInt(4);
    call.arguments.addInt(5);
    EXPECT_FALSE(call.isValid());
    EXPECT_EQ(call.invokeIfValid(), nullptr);
    EXPECT_EQ(calls(), 0);
    call.dropSurplusArguments();
    EXPECT_EQ(call.arguments.count(), 2);
    call.dropSurplusArguments();
    EXPECT_EQ(call.arguments.count(), 2);
    EXPECT_EQ(scriptingTestUnboxInt(call.invokeIfValid()), 34);
}

TEST_F(ManagedInvocationTest, ObjectArgumentsMustDeriveFromTheParameterClass) {
    ScriptInvocationWithArguments matching(method("TakeTarget", 1));
    matching.target = target;
    matching.arguments.addObject(target);
    EXPECT_TRUE(matching.isValid());

    // Null fits a class parameter: there is no object whose class could be rejected, and the
    // script receives null.
    ScriptInvocationWithArguments nullArgument(method("TakeTarget", 1));
    nullArgument.target = target;
    nullArgument.arguments.addObject(nullptr);
    ASSERT_TRUE(nullArgument.isValid());
    EXPECT_EQ(scriptingTestText(nullArgument.invokeIfValid()), "null");

    ScriptInvocationWithArguments wrong(method("TakeTarget", 1));
    wrong.target = target;
    // An object of an unrelated class has to be stopped here, before the call, because the script
    // would otherwise use it as the parameter's class.
    wrong.arguments.addObject(newManagedObject(scriptingTestClass("InvocationOther")));
    EXPECT_FALSE(wrong.isValid());
    // The unchecked kind passes the same object without the class test.
    ScriptInvocationWithArguments unchecked(method("TakeTarget", 1));
    unchecked.target = target;
    unchecked.arguments.addManagedObject(target);
    EXPECT_TRUE(unchecked.isValid());
}

TEST_F(ManagedInvocationTest, ValidityChecksReportMissingMethodsAndWrongTargets) {
    ScriptingTestReportCapture capture;
    // Both isValid and invokeIfValid write a report when the check fails, which fixes the order
    // read below: two for the empty invocation, then the missing instance, then the needless one.
    ScriptInvocation empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.invokeIfValid(), nullptr);

    ScriptInvocation instanceWithout(method("IsTrue", 0));
    // A different id for each refused invocation lets its report be traced back to it.
    instanceWithout.contextInstanceId = -10002;
    EXPECT_EQ(instanceWithout.invokeIfValid(), nullptr);

    ScriptInvocationWithArguments staticWith(method("Twice", 1));
    staticWith.target = target;
    staticWith.contextInstanceId = -10004;
    staticWith.arguments.addInt(1);
    EXPECT_FALSE(staticWith.isValid());

    // The empty invocation was checked twice.
    ASSERT_EQ(capture.reports().size(), 4u);
    EXPECT_NE(capture.reports()[0].text.find("no script method"), std::string::npos);
    EXPECT_EQ(capture.reports()[0].text, capture.reports()[1].text);
    EXPECT_NE(capture.reports()[2].text.find("IsTrue needs an instance"), std::string::npos);
    EXPECT_EQ(capture.reports()[2].instanceId, -10002);
    EXPECT_NE(capture.reports()[3].text.find("Twice is static"), std::string::npos);
    EXPECT_EQ(capture.reports()[3].instanceId, -10004);
}

TEST_F(ManagedInvocationTest, ThrownExceptionIsStoredAndReportedWithItsStackOnlyWhenAsked) {
    for (const bool log : {true, false}) {
        SCOPED_TRACE(log ? "logged" : "quiet");
        // Made anew in each pass, so the count of one pass does not include the reports of the
        // other.
        ScriptingTestReportCapture capture;
        ScriptInvocation call(method("Fail", 0));
        call.target = target;
        call.contextInstanceId = -10006;
        call.logExceptions = log;
        ManagedObject* exception = nullptr;
        // The exception comes out twice, through the pointer and in call.exception, whether or not
        // it is logged; the null result alone would not show a throw.
        EXPECT_EQ(call.run(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(call.exception, exception);
        EXPECT_STREQ(managedClassName(managedObjectClass(exception)), "InvalidOperationException");
        if (!log) {
            EXPECT_TRUE(capture.reports().empty());
            continue;
        }
        ASSERT_EQ(capture.reports().size(), 1u);
        const ScriptingTestReport& report = capture.reports()[0];
        EXPECT_NE(report.text.find("invocation probe failed"), std::string::npos);
        EXPECT_NE(report.text.find("InvocationTarget.Fail"), std::string::npos) << report.text;
        EXPECT_EQ(report.instanceId, -10006);
        EXPECT_NE(report.flags & 0x20000, 0u);
    }
}

TEST_F(ManagedInvocationTest, BoolResultsAreUnboxedAndFalseOnException) {
    ScriptInvocation yes(method("IsTrue", 0));
    yes.target = target;
    EXPECT_TRUE(yes.invokeReturningBoolQuietly());
    ScriptInvocation fails(method("Fail", 0));
    fails.target = target;
    fails.logExceptions = false;
    ManagedObject* exception = nullptr;
    // False also stands for a method that threw, so a caller that must tell the two apart has to
    // look at the exception.
    EXPECT_FALSE(fails.invokeReturningBool(&exception));
    EXPECT_NE(exception, nullptr);
}

TEST_F(ManagedInvocationTest, InvocationByNamesFindsTheMethodOrStaysEmpty) {
    // This form looks the method up by four names, without a parameter count. A class or method
    // that is not found leaves an empty handle, which method.isEmpty() tells before any call is
    // made.
    ScriptInvocationWithArguments named(kScriptingTestAssemblyName, kScriptingTestNamespace,
                                        "InvocationTarget", "Twice");
    ASSERT_FALSE(named.method.isEmpty());
    named.arguments.addInt(8);
    EXPECT_EQ(scriptingTestUnboxInt(named.invokeIfValid()), 16);
    ScriptInvocationWithArguments missingClass(kScriptingTestAssemblyName, kScriptingTestNamespace,
                                               "NoSuchClass", "Twice");
    EXPECT_TRUE(missingClass.method.isEmpty());
    ScriptInvocationWithArguments missingMethod(kScriptingTestAssemblyName, kScriptingTestNamespace,
                                                "InvocationTarget", "NoSuchMethod");
    EXPECT_TRUE(missingMethod.method.isEmpty());
}

TEST_F(ManagedInvocationTest, StaticCallsByNameReportMissingMethodsAndExceptions) {
    ScriptingTestReportCapture capture;
    int32_t value = 5;
    void* arguments[1] = {&value};
    ManagedObject* exception = nullptr;
    EXPECT_EQ(
        scriptingTestUnboxInt(invokeStaticManagedMethodByName(targetClass, "Twice", arguments, &exception)),
        10);
    EXPECT_TRUE(capture.reports().empty());

    // Null alone would not say why the call failed; the report names both the method and the class
    // that was searched.
    EXPECT_EQ(invokeStaticManagedMethodByName(targetClass, "Absent", arguments, &exception), nullptr);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_NE(capture.reports()[0].text.find("Absent"), std::string::npos);
    EXPECT_NE(capture.reports()[0].text.find("InvocationTarget"), std::string::npos);

    // This form has no exception parameter, so the report is the only trace of the throw; its
    // Quietly does not mean that nothing is logged.
    EXPECT_EQ(invokeStaticManagedMethodByNameQuietly(targetClass, "Boom", nullptr), nullptr);
    ASSERT_EQ(capture.reports().size(), 2u);
    EXPECT_NE(capture.reports()[1].text.find("static probe failed"), std::string::npos);
    EXPECT_EQ(errorsContaining(capture, "Boom"), 1u);
}

TEST_F(ManagedInvocationTest, MethodListsPutTheClassBeforeItsBasesAndHonourTheFilter) {
    ManagedClass* derived = scriptingTestClass("MethodListDerived");
    // Flags narrow the list; the names stay in the order in which the lookup collected the
    // methods, which the position checks below rely on.
    auto names = [&](uint32_t flags) {
        DynamicArray<ScriptMethodHandle> handles;
        scriptMethodLookup().collectMethods(derived, handles, flags);
        std::vector<std::string> out;
        for (const ScriptMethodHandle& handle : handles) {
            out.emplace_back(managedMethodName(handle.method));
        }
        return out;
    };
    const std::vector<std::string> own = names(kMethodFilterNoBaseClasses);
    EXPECT_NE(std::find(own.begin(), own.end(), "Own"), own.end());
    EXPECT_EQ(std::find(own.begin(), own.end(), "BaseOnly"), own.end());

    const std::vector<std::string> all = names(0);
    const auto ownAt = std::find(all.begin(), all.end(), "Own");
    const auto baseAt = std::find(all.begin(), all.end(), "BaseOnly");
    ASSERT_NE(ownAt, all.end());
    ASSERT_NE(baseAt, all.end());
    EXPECT_LT(ownAt, baseAt);
    // The core library's root class comes last.
    EXPECT_NE(std::find(baseAt, all.end(), "ToString"), all.end());

    const std::vector<std::string> parameterless =
        names(kMethodFilterNoParameters | kMethodFilterInstanceOnly);
    // Both flags apply together: a method is left out if it takes parameters or if it is static.
    // BaseOnly passes both, which shows that the filtered list still covers the base class.
    EXPECT_EQ(std::find(parameterless.begin(), parameterless.end(), "OwnWithParameter"), parameterless.end());
    EXPECT_EQ(std::find(parameterless.begin(), parameterless.end(), "BaseStatic"), parameterless.end());
    EXPECT_NE(std::find(parameterless.begin(), parameterless.end(), "BaseOnly"), parameterless.end());

    ScriptMethodHandle found;
    scriptMethodLookup().findMethod(found, kScriptingTestAssemblyName, kScriptingTestNamespace,
                                    "MethodListDerived", "BaseStatic", kMethodFilterStaticOnly);
    EXPECT_FALSE(found.isEmpty());
    // found still holds the method from the lookup before, so a failed search must clear the
    // handle and not merely leave it alone.
    scriptMethodLookup().findMethod(found, kScriptingTestAssemblyName, kScriptingTestNamespace, "NoSuchClass",
                                    "BaseStatic", 0);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(scriptObjectHelper().parameterCount(method("Pair", 2).method), 2);
    EXPECT_EQ(scriptObjectHelper().objectClass(target), targetClass);
}

} // namespace vireo
