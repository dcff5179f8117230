/*
 * Compares the native view of managed strings, arrays, fields and type objects with what the
 * runtime's own functions and script methods report about the same objects. The string fixture
 * swaps the runtime's stringToUtf8 entry for a counting wrapper, so a test can tell whether a
 * conversion went through the runtime or was done natively. The array fixture lends the table of
 * common classes and also carries the tests of fields, object walks and collector regions. Where a
 * test forces a collection, it holds its array by a strong handle and fetches it from there again
 * afterwards.
 */
#include "scripting/ManagedObjects.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vireo {
namespace {

// Counts the runtime's conversions of managed strings to UTF-8.
int g_objectsTestConversions = 0;
// Holds the real entry while the wrapper is installed; the wrapper must forward to this and not to
// the table, where it would find itself and recurse without end.
char* (*g_objectsTestOriginalToUtf8)(ManagedString*) = nullptr;

char* objectsTestCountingToUtf8(ManagedString* string) {
    ++g_objectsTestConversions;
    return g_objectsTestOriginalToUtf8(string);
}

ManagedString* objectsTestMakeString(const char* method, char unit, int32_t count) {
    // Through unsigned char first: where char is signed, 0xE9 would otherwise widen to 0xFFE9
    // instead of 0x00E9.
    uint16_t wide = static_cast<uint16_t>(static_cast<unsigned char>(unit));
    void* arguments[2] = {&wide, &count};
    return reinterpret_cast<ManagedString*>(
        scriptingTestInvoke(scriptingTestMethod("Strings", method, 2), arguments));
}

} // namespace

class ManagedStringTest : public testing::Test {
protected:
    void SetUp() override {
        scriptingTestRuntime();
        g_objectsTestConversions = 0;
        // Saved before the entry is replaced; the other way round the wrapper would be stored as
        // its own original.
        g_objectsTestOriginalToUtf8 = getManagedRuntimeApi().stringToUtf8;
        getManagedRuntimeApi().stringToUtf8 = objectsTestCountingToUtf8;
    }
    void TearDown() override { getManagedRuntimeApi().stringToUtf8 = g_objectsTestOriginalToUtf8; }

    static std::string convert(const ManagedString* string) {
        // Starts with text so that a conversion that leaves its output untouched, for null for
        // instance, shows up as a failure.
        String out("stale");
        managedStringToString(out, string);
        return std::string(out.c_str(), out.size());
    }
};

TEST_F(ManagedStringTest, TextCrossesToScriptsAndBackUnchanged) {
    const char* text = "na\xC3\xAFve \xE2\x9C\x93 caf\xC3\xA9";
    ManagedString* managed = newManagedString(text);
    ASSERT_NE(managed, nullptr);
    void* arguments[1] = {managed};
    // 12 UTF-16 units in the script's view.
    EXPECT_EQ(
        scriptingTestUnboxInt(scriptingTestInvoke(scriptingTestMethod("Strings", "Length", 1), arguments)),
        12);
    EXPECT_EQ(managed->length, 12);
    ManagedObject* echoed = scriptingTestInvoke(scriptingTestMethod("Strings", "Echo", 1), arguments);
    EXPECT_EQ(convert(reinterpret_cast<ManagedString*>(echoed)), text);
    EXPECT_EQ(g_objectsTestConversions, 1);
}

TEST_F(ManagedStringTest, ShortAsciiStringsSkipTheRuntimeAndLongerOnesDoNot) {
    // The limit is inclusive: 256 ASCII units are converted natively with no runtime call, and one
    // more unit costs one call.
    const std::string at256 = convert(objectsTestMakeString("Repeat", 'x', 256));
    EXPECT_EQ(at256, std::string(256, 'x'));
    EXPECT_EQ(g_objectsTestConversions, 0);
    const std::string at257 = convert(objectsTestMakeString("Repeat", 'x', 257));
    EXPECT_EQ(at257, std::string(257, 'x'));
    EXPECT_EQ(g_objectsTestConversions, 1);
}

TEST_F(ManagedStringTest, NonAsciiLastUnitGoesThroughTheRuntimeAndIsKept) {
    // Nine letters and U+00E9 as the tenth unit. A scan for ASCII that stopped one unit early
    // would take the native path and damage the last character.
    ManagedString* managed = objectsTestMakeString("WithLastUnit", static_cast<char>(0xE9), 10);
    EXPECT_EQ(convert(managed), std::string(9, 'a') + "\xC3\xA9");
    EXPECT_EQ(g_objectsTestConversions, 1);
}

TEST_F(ManagedStringTest, NullAndRefusedTextGiveEmptyStrings) {
    EXPECT_EQ(convert(nullptr), "");
    // Bytes that are not UTF-8 give an empty string object and not null. A null text does the
    // same, and so does the single byte C3, the start of a two-byte character without its second
    // byte.
    ManagedString* invalid = newManagedString("bad \xFF\xFE bytes");
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->length, 0);
    ManagedString* fromNull = newManagedString(nullptr);
    ASSERT_NE(fromNull, nullptr);
    EXPECT_EQ(fromNull->length, 0);
    ManagedString* invalidBytes = newManagedStringUtf8("\xC3", 1);
    ASSERT_NE(invalidBytes, nullptr);
    EXPECT_EQ(invalidBytes->length, 0);
}

TEST_F(ManagedStringTest, StringRefCopiesUpToTheFirstNul) {
    // The length is given, so the NUL in the middle is kept and the managed string has 5 units.
    // Reading it back stops at that NUL and yields "ab" with size 2: text after a NUL is lost on
    // this path.
    ManagedString* managed = newManagedStringUtf8("ab\0cd", 5);
    ASSERT_EQ(managed->length, 5);
    ManagedStringRef ref{managed};
    EXPECT_FALSE(ManagedStringRef::isNull(ref));
    EXPECT_EQ(ManagedStringRef::length(ref), 5);
    String out;
    readManagedStringRef(ref, out);
    EXPECT_STREQ(out.c_str(), "ab");
    EXPECT_EQ(out.size(), 2u);
    ManagedStringRef::set(ref, nullptr);
    EXPECT_TRUE(ManagedStringRef::isNull(ref));
    // out still holds "ab" here, so the empty result shows that a null reference clears the
    // output.
    managedStringRefToString(ref, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(ManagedStringTest, LayoutMatchesTheRuntime) {
    ManagedString* managed = newManagedString("layout");
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // ManagedString is read as a plain struct, without calls into the runtime; these checks catch
    // a runtime whose strings are laid out differently.
    EXPECT_EQ(managed->length, api.getStringLength(managed));
    EXPECT_EQ(managed->characters(), api.getStringChars(managed));
    EXPECT_EQ(managed->characters()[0], 'l');
}

class ManagedArrayTest : public testing::Test {
protected:
    void SetUp() override { runtime = &scriptingTestRuntime(); }
    const CommonScriptClassTable& cache() const { return runtime->holder->commonClasses(); }
    ScriptingTestRuntime* runtime = nullptr;
};

TEST_F(ManagedArrayTest, ScriptArraysReadInPlaceAtTheRuntimesAddresses) {
    int32_t count = 5;
    void* arguments[1] = {&count};
    auto* array = reinterpret_cast<ManagedArray*>(
        scriptingTestInvoke(scriptingTestMethod("Arrays", "MakeInts", 1), arguments));
    ASSERT_NE(array, nullptr);
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    EXPECT_EQ(managedArrayLength(array), 5u);
    EXPECT_EQ(managedArrayLengthUnchecked(array), api.getArrayLength(array));
    for (uint32_t i = 0; i < 5; ++i) {
        char* address = managedArrayElementAddress(array, i, sizeof(int32_t));
        // The runtime takes the element size before the index, the helper the other way round.
        // Swapped arguments would still compile.
        EXPECT_EQ(address, api.getArrayElementAddress(array, sizeof(int32_t), i));
        int32_t value = 0;
        std::memcpy(&value, address, sizeof(value));
        EXPECT_EQ(value, static_cast<int32_t>(i * 3 + 1));
    }
    EXPECT_EQ(managedArrayLength(nullptr), 0u);
}

TEST_F(ManagedArrayTest, EngineFilledArraysReachScripts) {
    ManagedArray* values = newManagedArray(cache().int32Class, sizeof(int32_t), 4);
    ASSERT_NE(values, nullptr);
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t value = (i + 1) * 10;
        // Plain numbers may be copied into the array's memory directly: 10, 20, 30 and 40 sum to
        // 100. The references below go through setManagedArrayElementRef, which also records the
        // store for the collector.
        std::memcpy(managedArrayElementAddress(values, static_cast<uintptr_t>(i), sizeof(int32_t)), &value,
                    sizeof(value));
    }
    void* sumArguments[1] = {values};
    EXPECT_EQ(
        scriptingTestUnboxInt(scriptingTestInvoke(scriptingTestMethod("Arrays", "Sum", 1), sumArguments)),
        100);

    ManagedArray* names = newManagedArray(cache().stringClass, sizeof(void*), 3);
    ManagedString* first = newManagedString("a");
    EXPECT_EQ(setManagedArrayElementRef(names, 0, reinterpret_cast<ManagedObject*>(first)),
              managedArrayElementRef(names, 0));
    setManagedArrayElementRef(names, 2, reinterpret_cast<ManagedObject*>(newManagedString("c")));
    EXPECT_EQ(getManagedArrayElementRef(names, 0), reinterpret_cast<ManagedObject*>(first));
    // Element 1 was not set and reads as null, which Join writes as nothing between the two
    // commas.
    EXPECT_EQ(getManagedArrayElementRef(names, 1), nullptr);
    void* joinArguments[1] = {names};
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(scriptingTestMethod("Arrays", "Join", 1), joinArguments)),
              "a,,c");
}

TEST_F(ManagedArrayTest, ReferencesStoredIntoAnOldArraySurviveCollections) {
    ManagedArray* keep = newManagedArray(cache().coreObjectClass, sizeof(void*), 8);
    const uint32_t handle = newStrongGcHandle(reinterpret_cast<ManagedObject*>(keep));
    // The full collection makes the array old before the strings are stored, and may move it in
    // memory as well; that is why keep is fetched again from the handle.
    collectManagedGarbage(maxManagedGcGeneration());
    keep = reinterpret_cast<ManagedArray*>(gcHandleTarget(handle));
    for (uintptr_t i = 0; i < 8; ++i) {
        char text[16];
        std::snprintf(text, sizeof(text), "item%d", static_cast<int>(i));
        setManagedArrayElementRef(keep, i, reinterpret_cast<ManagedObject*>(newManagedString(text)));
    }
    // Young collections find the new strings only through the barrier's records.
    collectManagedGarbage(0);
    collectManagedGarbage(0);
    keep = reinterpret_cast<ManagedArray*>(gcHandleTarget(handle));
    for (uintptr_t i = 0; i < 8; ++i) {
        char text[16];
        std::snprintf(text, sizeof(text), "item%d", static_cast<int>(i));
        EXPECT_EQ(scriptingTestText(getManagedArrayElementRef(keep, i)), text);
    }
    freeGcHandle(handle);
}

TEST_F(ManagedArrayTest, MultiDimensionalArraysTakeTheirLengthsInOrder) {
    // Describe answers with the rank and then each length. The lengths all differ, so two of them
    // swapped would change the text: 2 by 3 gives "2:2:3", 2 by 3 by 4 gives "3:2:3:4".
    ManagedArray* grid = newManagedArray2D(cache().int32Class, sizeof(int32_t), 2, 3);
    void* gridArguments[1] = {grid};
    EXPECT_EQ(
        scriptingTestText(scriptingTestInvoke(scriptingTestMethod("Arrays", "Describe", 1), gridArguments)),
        "2:2:3");
    ManagedArray* cube = newManagedArray3D(cache().singleClass, sizeof(float), 2, 3, 4);
    void* cubeArguments[1] = {cube};
    EXPECT_EQ(
        scriptingTestText(scriptingTestInvoke(scriptingTestMethod("Arrays", "Describe", 1), cubeArguments)),
        "3:2:3:4");
    EXPECT_EQ(managedArrayClass(cache().stringClass, 1), cache().stringArrayClass);
}

TEST_F(ManagedArrayTest, TypeObjectsTurnBackIntoTheirClasses) {
    ManagedClass* helper = scriptingTestClass("PlainHelper");
    ASSERT_NE(helper, nullptr);
    ManagedObject* typeObject = managedTypeObjectForClass(helper);
    ASSERT_NE(typeObject, nullptr);
    EXPECT_EQ(managedObjectClass(typeObject) != nullptr, true);
    EXPECT_EQ(classFromTypeObject(typeObject), helper);
    EXPECT_EQ(getManagedRuntimeApi().getClassOfTypeObject(typeObject), helper);
    // Null passes through in both directions, so callers may convert first and test the result.
    EXPECT_EQ(managedTypeObjectForClass(nullptr), nullptr);
    EXPECT_EQ(classFromTypeObject(nullptr), nullptr);
}

TEST_F(ManagedArrayTest, WrapperFieldsLieRightAfterTheHeader) {
    ManagedClass* root = cache().engineObjectClass;
    ASSERT_NE(root, nullptr);
    ManagedField* instanceId = findManagedField(root, "instanceId");
    ManagedField* cachedPointer = findManagedField(root, "cachedObject");
    ASSERT_NE(instanceId, nullptr);
    ASSERT_NE(cachedPointer, nullptr);
    // Native code can reach both fields at fixed offsets only while this holds. On a 64-bit
    // platform the 32-bit id takes a whole pointer's width, because the pointer after it has to be
    // aligned.
    EXPECT_EQ(managedFieldOffset(instanceId), kManagedObjectHeaderSize);
    EXPECT_EQ(managedFieldOffset(cachedPointer), kManagedObjectHeaderSize + sizeof(void*));
    EXPECT_FALSE(isPublicFieldFlags(managedFieldFlags(instanceId)));
    String description;
    describeManagedField(description, instanceId);
    EXPECT_STREQ(description.c_str(), "System.Int32 instanceId (in Object)");
}

TEST_F(ManagedArrayTest, CoreListClassAndItsItemsField) {
    ManagedClass* list = cache().listClass;
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(isCoreListClass(list));
    EXPECT_FALSE(isCoreListClass(scriptingTestClass("PlainHelper")));
    // The items field is the list's internal one, _items; for a class that is not the core list
    // the answer is null and not some other field.
    ManagedField* items = coreListItemsField(list);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(managedFieldName(items), "_items");
    EXPECT_EQ(coreListItemsField(cache().stringClass), nullptr);
}

} // namespace vireo

namespace vireo {
namespace {

struct ObjectWalkTestSeen {
    std::vector<ManagedObject*> objects;
    int batches = 0;
    int largestBatch = 0;
};

// Runs once per batch and may run many times in one walk, so it appends. largestBatch records
// whether the batch limit given to the walk was reached and kept.
void objectWalkTestCollect(ManagedObject** objects, int32_t count, void* userData) {
    auto* seen = static_cast<ObjectWalkTestSeen*>(userData);
    ++seen->batches;
    seen->largestBatch = std::max(seen->largestBatch, static_cast<int>(count));
    seen->objects.insert(seen->objects.end(), objects, objects + count);
}

} // namespace

TEST_F(ManagedArrayTest, ObjectWalksReportMatchingObjectsInBatches) {
    ManagedClass* helperClass = scriptingTestClass("PlainHelper");
    uint32_t handles[5] = {};
    for (uint32_t& handle : handles) {
        handle = newStrongGcHandle(newManagedObject(helperClass));
    }
    ObjectWalkTestSeen seen;
    ManagedObjectWalk* walk = beginManagedObjectWalk(helperClass, 2, objectWalkTestCollect, &seen);
    walkManagedRoots(walk);
    // At least 5, not exactly 5, as helper objects from elsewhere may still be alive. With that
    // many matches and a limit of 2, some batch must be full, so the largest is exactly 2.
    EXPECT_GE(seen.objects.size(), 5u);
    EXPECT_EQ(seen.largestBatch, 2);
    for (ManagedObject* object : seen.objects) {
        EXPECT_EQ(managedObjectClass(object), helperClass);
    }
    for (const uint32_t handle : handles) {
        EXPECT_NE(std::find(seen.objects.begin(), seen.objects.end(), gcHandleTarget(handle)),
                  seen.objects.end());
    }

    // From one object: the objects its fields or elements refer to, filtered by class.
    seen = ObjectWalkTestSeen{};
    // The walk was begun with the address of seen, so the variable was reset in place and the same
    // walk now reports into an empty record.
    ManagedObject* text = reinterpret_cast<ManagedObject*>(newManagedString("held"));
    void* arguments[2] = {text, gcHandleTarget(handles[0])};
    ManagedObject* pair = scriptingTestInvoke(scriptingTestMethod("Arrays", "Pair", 2), arguments);
    walkManagedObject(pair, walk);
    // pair refers to a string and a helper object; the string is dropped by the class filter,
    // which leaves one.
    ASSERT_EQ(seen.objects.size(), 1u);
    EXPECT_EQ(seen.objects[0], gcHandleTarget(handles[0]));
    endManagedObjectWalk(walk);
    for (const uint32_t handle : handles) {
        freeGcHandle(handle);
    }
}

TEST_F(ManagedArrayTest, CollectorRegionsNestAroundNativeWork) {
    // Native code runs in a safe region: it enters an unsafe one to touch managed memory, and inside that
    // a safe one again around work that may block.
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // The regions are left in the reverse order of entry, each with its own cookie and the address
    // of its own data variable, so the two pairs must not be mixed up.
    void* unsafeData = nullptr;
    void* unsafeCookie = api.gcUnsafeRegionEnter(&unsafeData);
    void* safeData = nullptr;
    void* safeCookie = api.gcSafeRegionEnter(&safeData);
    api.gcSafeRegionLeave(safeCookie, &safeData);
    api.gcUnsafeRegionLeave(unsafeCookie, &unsafeData);
    // Managed code still runs afterwards.
    int32_t a = 1;
    int32_t b = 2;
    void* arguments[2] = {&a, &b};
    EXPECT_EQ(scriptingTestUnboxInt(scriptingTestInvoke(scriptingTestMethod("Thrower", "Add", 2), arguments)),
              3);
}

TEST_F(ManagedArrayTest, SafeRegionEnteredInsideAnotherLeavesTheProcessRunning) {
    // A helper that marks its wait as safe may be called from code that has marked its own: the runtime
    // must not end the process for a wait entered while the thread already waits.
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // Once both regions are left, the thread must be able to run managed code again, which the
    // addition 20 + 22 = 42 confirms.
    void* outerData = nullptr;
    void* outerCookie = api.gcSafeRegionEnter(&outerData);
    void* innerData = nullptr;
    void* innerCookie = api.gcSafeRegionEnter(&innerData);
    api.gcSafeRegionLeave(innerCookie, &innerData);
    api.gcSafeRegionLeave(outerCookie, &outerData);
    int32_t a = 20;
    int32_t b = 22;
    void* arguments[2] = {&a, &b};
    EXPECT_EQ(scriptingTestUnboxInt(scriptingTestInvoke(scriptingTestMethod("Thrower", "Add", 2), arguments)),
              42);
}

} // namespace vireo
