// The small runtime routines: ASCII checks of UTF-16 units, strings, objects of type objects, the wrapper
// liveness test, the fixed-name method call and the script location of a stack text.
#include "scripting/ScriptRuntimeSupport.h"

#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappers.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

TEST(ScriptRuntimeSupportTest, AsciiCopyStopsAtTheFirstUnitAbove127) {
    // The unit 0x00e9 at index 1 makes the copy return false after writing only 'a'. The dashes
    // left at indexes 1 and 2 show that nothing, not even a terminator, is written from the
    // failing unit on, and the zero in the last slot keeps the string comparison inside the
    // buffer.
    const uint16_t units[] = {'a', 0x00e9, 'b'};
    char out[4] = {'-', '-', '-', '\0'};
    EXPECT_FALSE(copyAsciiUtf16(out, units, 3));
    EXPECT_STREQ(out, "a--");
    EXPECT_FALSE(isAsciiUtf16(units, 3));
    // 127 is the highest unit accepted, and a zero unit counts as ASCII instead of ending the
    // check, so the length argument alone sets the range.
    const uint16_t ascii[] = {'x', 127, 0};
    EXPECT_TRUE(isAsciiUtf16(ascii, 3));
    EXPECT_TRUE(copyAsciiUtf16(out, ascii, 2));
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(out[1], 127);
    // With length 0 no unit is looked at, so the same array that failed above passes.
    EXPECT_TRUE(isAsciiUtf16(units, 0));
}

TEST(ScriptRuntimeSupportTest, ParsesLocationsAfterTheMarkerKeepingDriveLetters) {
    struct Case {
        const char* text;
        bool found;
        const char* path;
        int32_t line;
    };
    // In the first case the colon after C is taken as part of the path, backslashes become
    // slashes, and the later colon splits off 42. The path "ab" puts its colon at index 2, one
    // past where a drive colon would stand, so it must already count as the separator.
    const Case cases[] = {
        {"at A.B () (at C:\\game\\Mover.cs:42)", true, "C:/game/Mover.cs", 42},
        {"(at Assets/Mover.cs:7)", true, "Assets/Mover.cs", 7},
        {"(at ab:1)", true, "ab", 1},
        {"no location here", false, "", 0},
        {"(at nocolon)", false, "", 0},
        {"(at", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const String text(c.text);
        size_t position = 0;
        int32_t line = 0;
        String path;
        EXPECT_EQ(parseStackLocation(text, position, line, path), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(path.c_str()), c.path);
            EXPECT_EQ(line, c.line);
            // The position goes in as the place to start and comes back on the colon before the
            // line number, not past it.
            EXPECT_EQ(text[position], ':');
        }
    }
}

TEST(ScriptRuntimeSupportTest, ScriptFrameIsTheFirstRelativeLocationAfterAnOutsideAbsoluteOne) {
    // This text is global to the process and decides which absolute paths count as outside the
    // project: C:/engine does, D:/project does not.
    setProjectFolderText(String("D:/project"));
    struct Case {
        const char* text;
        bool found;
        const char* path;
        int32_t line;
    };
    // In the first case Core.cs lies outside the project, so the next relative location,
    // Mover.cs:20, wins and Other.cs:30 is ignored. With no relative location after it, the first
    // outside one is the answer, hence Core.cs:10 and not More.cs:11. A relative location alone,
    // or one that follows an absolute path inside the project, gives nothing.
    const Case cases[] = {
        {"(at C:/engine/Core.cs:10) (at Scripts/Mover.cs:20) (at Scripts/Other.cs:30)", true,
         "Scripts/Mover.cs", 20},
        {"(at C:/engine/Core.cs:10) (at C:/engine/More.cs:11)", true, "C:/engine/Core.cs", 10},
        {"(at Scripts/Mover.cs:20)", false, "", 0},
        {"(at D:/project/Mover.cs:5) (at Scripts/Mover.cs:20)", false, "", 0},
        {"nothing", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t line = 0;
        String path;
        EXPECT_EQ(findScriptFrameLocation(String(c.text), line, path), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(path.c_str()), c.path);
            EXPECT_EQ(line, c.line);
        }
    }
    setProjectFolderText(String());
}

TEST(ScriptRuntimeSupportTest, StringsObjectsAndWrapperLiveness) {
    ScriptingTestRuntime& runtime = scriptingTestRuntime();
    // Two characters stored in three UTF-8 bytes: a conversion that copied byte by byte would not
    // come back as the same text.
    EXPECT_EQ(
        scriptingTestText(reinterpret_cast<ManagedObject*>(newManagedStringFromString(String("h\xc3\xa9")))),
        "h\xc3\xa9");
    // No length is passed along, so the closing zero is what ends the text.
    const uint16_t wide[] = {'o', 'k', 0};
    EXPECT_EQ(scriptingTestText(reinterpret_cast<ManagedObject*>(newManagedStringFromSlot61(wide))), "ok");
    EXPECT_EQ(scriptingTestText(reinterpret_cast<ManagedObject*>(newManagedStringFromSlot61(nullptr))), "");

    EXPECT_EQ(newManagedObjectOfType(nullptr), nullptr);
    ManagedClass* helper = scriptingTestClass("PlainHelper");
    ManagedObject* made = newManagedObjectOfType(managedTypeObjectForClass(helper));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(managedObjectClass(made), helper);

    EXPECT_FALSE(isLiveEngineObjectWrapper(nullptr));
    EXPECT_FALSE(isLiveEngineObjectWrapper(made)); // not a wrapper class: its fields are never read
    EXPECT_FALSE(isLiveEngineObjectWrapper(reinterpret_cast<ManagedObject*>(newManagedString("text"))));
    ManagedObject* wrapper = newManagedObject(runtime.holder->commonClasses().transformClass);
    ASSERT_NE(wrapper, nullptr);
    // A new wrapper object holds instance id 0, which stands for no engine object.
    EXPECT_FALSE(isLiveEngineObjectWrapper(wrapper));
    // Negative ids count as live too. No native object is made for this id, so the answer comes
    // from the wrapper's own field and not from finding the object.
    ScriptWrapper::setInstanceId(asScriptWrapper(wrapper), -1234);
    EXPECT_TRUE(isLiveEngineObjectWrapper(wrapper));
    // 0x16 is 0x10 plus 6, so the higher bit must be ignored. 0x7 contains both bits of 6, so
    // testing for those bits without comparing the whole low part would accept it by mistake.
    EXPECT_TRUE(isTypeCode6(0x16));
    EXPECT_FALSE(isTypeCode6(0x7));
}

TEST(ScriptRuntimeSupportTest, FixedNamedMethodRunsTheParameterlessOverloadAndHandsBackItsException) {
    scriptingTestRuntime();
    ManagedClass* target = scriptingTestClass("FixedMethodTarget");
    ManagedField* calls = findManagedField(target, "Calls");
    ASSERT_NE(calls, nullptr);
    // A non-null start value, never dereferenced, proves that the call itself writes null when
    // nothing was thrown.
    ManagedObject* exception = reinterpret_cast<ManagedObject*>(1);
    invokeFixedNamedMethod(newManagedObject(target), &exception);
    EXPECT_EQ(exception, nullptr);
    int32_t count = 0;
    // Static fields belong to a class's runtime record in a domain, so the record has to be
    // fetched before the counter can be read.
    getManagedRuntimeApi().getStaticFieldValue(
        getManagedRuntimeApi().getClassRuntimeRecord(getManagedRuntimeApi().getDomain(), target), calls,
        &count);
    EXPECT_EQ(count, 1);

    invokeFixedNamedMethod(newManagedObject(scriptingTestClass("FixedMethodThrower")), &exception);
    EXPECT_NE(exception, nullptr);
    // Seeded again so that the null below must come from this call.
    exception = reinterpret_cast<ManagedObject*>(1);
    invokeFixedNamedMethod(newManagedObject(scriptingTestClass("PlainHelper")), &exception);
    EXPECT_EQ(exception, nullptr);
}

TEST(ScriptRuntimeSupportTest, MethodRecordHelpersCompareTheStoredHandle) {
    scriptingTestRuntime();
    ManagedMethod* method = scriptingTestMethod("Strings", "Echo", 1);
    ScriptMethodHandle record = g_emptyScriptMethodHandle;
    // The empty record matches no name, and it does not equal a null argument either.
    EXPECT_FALSE(isMethodNamed(record, "Echo"));
    EXPECT_FALSE(sameHandle(record, nullptr));
    setHandlerPair(record, method, false);
    EXPECT_TRUE(isMethodNamed(record, "Echo"));
    // A prefix of the name is not enough.
    EXPECT_FALSE(isMethodNamed(record, "Ech"));
    // The second argument is the address of a handle, and the comparison is with the handle stored
    // there.
    EXPECT_TRUE(sameHandle(record, &method));
    EXPECT_FALSE(sameHandle(record, nullptr));
    // This method has the same class and parameter count as the first, so only the handle tells
    // them apart.
    ManagedMethod* other = scriptingTestMethod("Strings", "Length", 1);
    EXPECT_FALSE(sameHandle(record, &other));
}

} // namespace vireo
