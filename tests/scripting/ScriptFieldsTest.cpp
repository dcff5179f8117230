/*
 * Round-trip tests for the transfer of managed script fields to and from byte streams. A fixture
 * creates an object of a probe class and writes it through a handler list, then reads the bytes
 * into an object and compares fields. One fixture runs with entities and wrappers in both byte
 * orders; the other uses smaller classes to pin down field order, exact bytes, limits and caching.
 * Both own a cache cell that transfers fill on first use and that TearDown destroys. Objects held
 * across a transfer have strong handles, because native locals are not a guaranteed root for the
 * collector.
 */
#include "scripting/ScriptFields.h"

#include "ScriptFieldTestAccess.h"
#include "core/objects/ScriptObjectHooks.h"
#include "core/threads/Thread.h"
#include "scripting/ScriptMethods.h"
#include "scripting/ScriptWrappers.h"
#include "support/EntityTestWorld.h"
#include "world/entities/Entity.h"

#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

std::string scriptFieldsTestString(ManagedObject* object, const char* name) {
    return scriptingTestText(scriptFieldTestGet<ManagedObject*>(object, name));
}

// Input and result of the second thread in the cache race. The thread writes seen without a lock,
// so the starting thread may read it only after waiting for the other to exit.
struct ScriptFieldsCacheRace {
    ManagedHandlerCacheCell* cell;
    ManagedClass* managedClass;
    ManagedDomain* domain;
    const ManagedFieldHandlerList* seen;
};

// The thread must be attached to the managed runtime before the lookup touches a managed class,
// and detached before it ends. The reported flag is local, so the two racing threads share only
// the cell and the class.
uint32_t scriptFieldsCacheRaceEntry(void* userData) {
    ScriptFieldsCacheRace& race = *static_cast<ScriptFieldsCacheRace*>(userData);
    attachThreadToRuntime(race.domain);
    bool reported = false;
    race.seen = findManagedFieldHandlers(race.cell, race.managedClass, kManagedKindStreamRead, reported);
    detachThreadFromRuntime();
    return 0;
}

} // namespace

// The bool parameter selects the byte order: true writes with the swap flag and reads with
// swapping, false uses the native order for both.
class ScriptFieldsRoundTripTest : public testing::TestWithParam<bool> {
protected:
    // The order matters: wrappers are made for registered entities, so the world, the class id
    // maps and the script object hooks have to be in place before the loop. A missing probe class
    // stops the setup early.
    void SetUp() override {
        ScriptingTestRuntime& runtime = scriptingTestRuntime();
        resetScriptFieldClasses();
        probeClass = scriptingTestClass("FieldProbeAll");
        ASSERT_NE(probeClass, nullptr);
        startEntityTestWorld(nullptr, nullptr);
        buildClassIdMaps(*runtime.holder);
        installScriptObjectHooks();
        // Starts at 1, so slot 0 of both arrays stays null and the indices match the entity
        // numbers used in the tests.
        for (int32_t i = 1; i < 4; ++i) {
            entities[i] = produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered);
            wrappers[i] = asManagedObject(getOrCreateScriptWrapper(entities[i]));
            ASSERT_NE(wrappers[i], nullptr);
        }
    }
    // The cell holds a plain pointer, so the cache has to be destroyed by hand; it is null when no
    // cached transfer ran. The class tables live in the runtime holder, which outlasts the test,
    // and are cleared so that the next setup can build them again.
    void TearDown() override {
        if (ManagedClassHandlerCache* cache = cell.load()) {
            destroyManagedClassHandlerCache(cache);
        }
        stopEntityTestWorld();
        setScriptObjectHooks(nullptr);
        ScriptingTestRuntime& runtime = scriptingTestRuntime();
        runtime.holder->classIdTable().clear();
        runtime.holder->managedClassMap().clear();
    }

    ManagedObject* makeObject() {
        ManagedObject* object = newManagedObject(probeClass);
        runDefaultConstructor(object);
        return object;
    }

    // Gives the fields values that would expose a wrong width, sign or byte order. The returned
    // object has no handle yet; the caller takes a strong one before doing anything else with it.
    ManagedObject* makeSample() {
        ManagedObject* o = makeObject();
        scriptFieldTestSet<int32_t>(o, "baseValue", 77);
        scriptFieldTestSet<uint8_t>(o, "flag", 1);
        scriptFieldTestSet<int32_t>(o, "number", -123456);
        // 250 does not fit a signed byte: read with the wrong sign it would come back as -6.
        scriptFieldTestSet<uint8_t>(o, "small", 250);
        scriptFieldTestSet<int8_t>(o, "signedSmall", -7);
        scriptFieldTestSet<float>(o, "single", 3.25f);
        scriptFieldTestSet<double>(o, "wide", -2.5e100);
        scriptFieldTestSet<uint8_t>(o, "byteMode", 7);
        // 90000 is above 65535, so an enum cut to 16 bits would come back as 24464.
        scriptFieldTestSet<int32_t>(o, "intMode", 90000);
        // The accented letter takes two bytes in UTF-8, so the stored length is 6 for 5 characters
        // and a mix-up of the two counts would show.
        scriptFieldTestSetRef(o, "text", newManagedString("h\xc3\xa9llo"));
        const float v2[2] = {1.5f, -2};
        scriptFieldTestSet(o, "v2", v2);
        const float v3[3] = {1, 2, 3};
        scriptFieldTestSet(o, "v3", v3);
        const float v4[4] = {4, 5, 6, 7};
        scriptFieldTestSet(o, "v4", v4);
        scriptFieldTestSet(o, "rotation", v4);
        scriptFieldTestSet(o, "rect", v4);
        scriptFieldTestSet(o, "color", v4);
        const uint8_t c32[4] = {1, 2, 3, 4};
        scriptFieldTestSet(o, "color32", c32);
        float m[16];
        for (int i = 0; i < 16; ++i) {
            m[i] = static_cast<float>(i) * 0.5f;
        }
        scriptFieldTestSet(o, "matrix", m);
        const float box[6] = {1, 2, 3, 0.5f, 0.25f, 0.125f};
        scriptFieldTestSet(o, "bounds", box);
        // Sets bits 0, 8 and 31. With its bytes reversed the value would be 0x01010080, so a
        // missed swap cannot go unnoticed.
        scriptFieldTestSet<uint32_t>(o, "mask", 0x80000101u);
        scriptFieldTestSetRef(o, "target", wrappers[2]);
        // Works whether or not the constructor has already filled the nested object.
        ManagedObject* inner = scriptFieldTestGet<ManagedObject*>(o, "inner");
        if (inner == nullptr) {
            inner = newManagedObject(scriptingTestClass("FieldProbeInner"));
            scriptFieldTestSetRef(o, "inner", inner);
        }
        scriptFieldTestSet<int32_t>(inner, "g", 4242);
        scriptFieldTestSetRef(inner, "label", newManagedString("inner"));
        // Raw little-endian bytes of a value type: 0x3f800000, which is the bit pattern of 1.0f,
        // followed by 9.
        const uint8_t point[8] = {0, 0, 0x80, 0x3f, 9, 0, 0, 0};
        scriptFieldTestSet(o, "point", point);
        ManagedArray* ints = newManagedArray(getManagedRuntimeApi().getCoreInt32Class(), 4, 3);
        for (int32_t i = 0; i < 3; ++i) {
            // The elements are -1, 999 and 1999, so a negative value is covered too.
            const int32_t v = i * 1000 - 1;
            std::memcpy(managedArrayElementAddress(ints, i, 4), &v, 4);
        }
        scriptFieldTestSetRef(o, "ints", ints);
        ManagedArray* bytes = newManagedArray(getManagedRuntimeApi().getCoreByteClass(), 1, 5);
        for (int32_t i = 0; i < 5; ++i) {
            *managedArrayElementAddress(bytes, i, 1) = static_cast<char>(i + 10);
        }
        scriptFieldTestSetRef(o, "bytes", bytes);
        // Only element 0 is set. The null at index 1 must read back with empty text and must not
        // shorten the array.
        ManagedArray* texts = newManagedArray(getManagedRuntimeApi().getCoreStringClass(), 8, 2);
        setManagedArrayElementRef(texts, 0, reinterpret_cast<ManagedObject*>(newManagedString("one")));
        scriptFieldTestSetRef(o, "texts", texts);
        // Index 1 stays null and index 2 refers to entities[1], which the tests destroy after
        // writing. Both must read back as null while index 0 still finds its wrapper.
        ManagedArray* targets = newManagedArray(scriptingEngineClass("Object"), 8, 3);
        setManagedArrayElementRef(targets, 0, wrappers[3]);
        setManagedArrayElementRef(targets, 2, wrappers[1]);
        scriptFieldTestSetRef(o, "targets", targets);
        // Both elements stay null; reading has to put new objects in their place.
        ManagedArray* inners = newManagedArray(scriptingTestClass("FieldProbeInner"), 8, 2);
        scriptFieldTestSetRef(o, "inners", inners);
        scriptFieldTestSet<int32_t>(o, "hidden", 31);
        // These two fields are not stored. They get nonzero values here so that a leak into the
        // stream would show as something other than 0 in the target.
        scriptFieldTestSet<int32_t>(o, "skippedPrivate", 5);
        scriptFieldTestSet<int64_t>(o, "skippedLong", 5);
        return o;
    }

    // Serializes through the fixture's cell, so a later read in the same test works with the same
    // cache. finish() has to succeed before the bytes in out count as complete.
    DynamicArray<uint8_t> write(ManagedObject* object, bool swapped) {
        DynamicArray<uint8_t> out;
        ByteArrayPagedOutput sink(&out);
        StreamWriter writer(swapped ? kTransferSwapBytes : 0);
        writer.cursor.open(&sink);
        transferManagedFieldsStreamWrite(writer, object, probeClass, &cell);
        EXPECT_TRUE(writer.cursor.finish());
        return out;
    }

    // The byte order is part of the reader's type here, so swapped must match the value given to
    // write(). The length passed to open() limits the cursor to the bytes that were written.
    void read(const DynamicArray<uint8_t>& bytes, ManagedObject* object, bool swapped) {
        ByteArrayPagedInput source(&bytes);
        if (swapped) {
            SwappedStreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
            transferManagedFieldsStreamReadSwapped(reader, object, probeClass, &cell);
            EXPECT_FALSE(reader.cursor.hasFailed());
        } else {
            StreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
            transferManagedFieldsStreamRead(reader, object, probeClass, &cell);
            EXPECT_FALSE(reader.cursor.hasFailed());
        }
    }

    // The fields of a sample read back into target (entities[1] was destroyed in between).
    void expectSampleValues(ManagedObject* source, ManagedObject* target) {
        EXPECT_EQ(scriptFieldTestGet<int32_t>(target, "baseValue"), 77);
        EXPECT_EQ(scriptFieldTestGet<uint8_t>(target, "flag"), 1);
        EXPECT_EQ(scriptFieldTestGet<int32_t>(target, "number"), -123456);
        EXPECT_EQ(scriptFieldTestGet<uint8_t>(target, "small"), 250);
        EXPECT_EQ(scriptFieldTestGet<int8_t>(target, "signedSmall"), -7);
        EXPECT_EQ(scriptFieldTestGet<float>(target, "single"), 3.25f);
        EXPECT_EQ(scriptFieldTestGet<double>(target, "wide"), -2.5e100);
        EXPECT_EQ(scriptFieldTestGet<uint8_t>(target, "byteMode"), 7);
        EXPECT_EQ(scriptFieldTestGet<int32_t>(target, "intMode"), 90000);
        EXPECT_EQ(scriptFieldsTestString(target, "text"), "h\xc3\xa9llo");
        EXPECT_EQ(scriptFieldsTestString(target, "nullText"), "");
        for (const char* name : {"v2", "v3", "v4", "rotation", "rect", "color", "color32", "matrix", "bounds",
                                 "mask", "point"}) {
            // These are value types without a single comparable scalar, so their raw memory is
            // compared over the size that an array element of the field's class takes. This needs
            // source to be still alive and unchanged.
            ManagedField* field = findManagedField(probeClass, name);
            const int32_t size = managedArrayElementSize(managedTypeClass(managedFieldType(field)));
            EXPECT_EQ(std::memcmp(scriptFieldTestAddress(source, name), scriptFieldTestAddress(target, name),
                                  static_cast<size_t>(size)),
                      0)
                << name;
        }
        EXPECT_EQ(scriptFieldTestGet<ManagedObject*>(target, "target"), wrappers[2]);
        EXPECT_EQ(scriptFieldTestGet<ManagedObject*>(target, "nullTarget"), nullptr);
        ManagedObject* inner = scriptFieldTestGet<ManagedObject*>(target, "inner");
        // An ASSERT here returns only from this helper; the calling test goes on and still frees
        // its handles.
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(scriptFieldTestGet<int32_t>(inner, "g"), 4242);
        EXPECT_EQ(scriptFieldsTestString(inner, "label"), "inner");
        // A null class-typed field comes back as a new object.
        EXPECT_NE(scriptFieldTestGet<ManagedObject*>(target, "nullInner"), nullptr);

        ManagedArray* ints = scriptFieldTestGet<ManagedArray*>(target, "ints");
        ASSERT_NE(ints, nullptr);
        ASSERT_EQ(managedArrayLength(ints), 3u);
        for (int32_t i = 0; i < 3; ++i) {
            int32_t v;
            std::memcpy(&v, managedArrayElementAddress(ints, i, 4), 4);
            EXPECT_EQ(v, i * 1000 - 1);
        }
        ManagedArray* byteArray = scriptFieldTestGet<ManagedArray*>(target, "bytes");
        ASSERT_EQ(managedArrayLength(byteArray), 5u);
        // The last element was written as 4 + 10.
        EXPECT_EQ(*managedArrayElementAddress(byteArray, 4, 1), 14);
        ManagedArray* texts = scriptFieldTestGet<ManagedArray*>(target, "texts");
        ASSERT_EQ(managedArrayLength(texts), 2u);
        EXPECT_EQ(scriptingTestText(getManagedArrayElementRef(texts, 0)), "one");
        EXPECT_EQ(scriptingTestText(getManagedArrayElementRef(texts, 1)), "");
        ManagedArray* targets = scriptFieldTestGet<ManagedArray*>(target, "targets");
        ASSERT_EQ(managedArrayLength(targets), 3u);
        EXPECT_EQ(getManagedArrayElementRef(targets, 0), wrappers[3]);
        EXPECT_EQ(getManagedArrayElementRef(targets, 1), nullptr);
        // The source still had a wrapper in this slot when it was written; it is null because
        // entities[1] has been deleted since.
        EXPECT_EQ(getManagedArrayElementRef(targets, 2), nullptr);
        ManagedArray* inners = scriptFieldTestGet<ManagedArray*>(target, "inners");
        ASSERT_EQ(managedArrayLength(inners), 2u);
        EXPECT_NE(getManagedArrayElementRef(inners, 0), nullptr);
        // Fields without an array are stored as empty arrays.
        ManagedArray* points = scriptFieldTestGet<ManagedArray*>(target, "points");
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(managedArrayLength(points), 0u);
        EXPECT_NE(scriptFieldTestGet<ManagedObject*>(target, "nullList"), nullptr);

        EXPECT_EQ(scriptFieldTestGet<int32_t>(target, "hidden"), 31);
        // The target was made without running its constructor, so 0 here means the read left the
        // field alone. The source held 5 in both.
        EXPECT_EQ(scriptFieldTestGet<int32_t>(target, "skippedPrivate"), 0);
        EXPECT_EQ(scriptFieldTestGet<int64_t>(target, "skippedLong"), 0);
    }

    ManagedClass* probeClass = nullptr;
    // Shared by the transfers of one test. It starts empty and is filled by the first transfer
    // that needs a handler list.
    ManagedHandlerCacheCell cell{nullptr};
    Object* entities[4] = {};
    ManagedObject* wrappers[4] = {};
};

// Writes with one reader kind's counterpart and reads straight back, with the field order taken
// from the class and not from the data. The entity is deleted between the two steps, so its
// reference is stored while it is valid and resolved when it is gone.
TEST_P(ScriptFieldsRoundTripTest, EveryCategoryReadsBackWhatWasWritten) {
    const bool swapped = GetParam();
    ManagedObject* source = makeSample();
    const uint32_t sourceHandle = newStrongGcHandle(source);
    const DynamicArray<uint8_t> bytes = write(source, swapped);
    // A reference to an object destroyed since reads as null.
    deleteObject(entities[1]);
    entities[1] = nullptr;
    // No constructor runs, so the fields start as zero or null and a value found later must come
    // from the read.
    ManagedObject* target = newManagedObject(probeClass);
    const uint32_t targetHandle = newStrongGcHandle(target);
    read(bytes, target, swapped);

    expectSampleValues(source, target);
    freeGcHandle(targetHandle);
    freeGcHandle(sourceHandle);
}

// Same data as the direct round trip, but the reader is guided by a type tree that describes the
// stored layout. The tree has to be built from the same class that wrote the bytes.
TEST_P(ScriptFieldsRoundTripTest, ConvertingReadWithTheWrittenTreeGivesEveryValue) {
    const bool swapped = GetParam();
    ManagedObject* source = makeSample();
    const uint32_t sourceHandle = newStrongGcHandle(source);
    const DynamicArray<uint8_t> bytes = write(source, swapped);
    TypeTreeNode tree;
    {
        // The transfer adds only the fields, so the root node is opened and closed around it by
        // hand. The builder goes out of scope before the tree is used.
        TypeTreeBuilder builder(&tree, 0, nullptr, 0);
        builder.beginNode(kRootFieldName, "FieldProbeAll", nullptr, 0);
        transferManagedFieldsTypeTree(builder, source, probeClass, &cell);
        builder.endNode();
    }
    deleteObject(entities[1]);
    entities[1] = nullptr;
    ManagedObject* target = newManagedObject(probeClass);
    const uint32_t targetHandle = newStrongGcHandle(target);
    {
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        ByteArrayPagedInput input(&bytes);
        ConvertingReader reader;
        // Unlike the stream readers, this one takes the byte order as a run-time flag.
        reader.initialize(&tree, 0, length, swapped ? kTransferSwapBytes : 0).open(&input, 0, length);
        // Name and type must equal those given to beginNode() above, otherwise the root is
        // reported missing and nothing below it can be matched.
        ASSERT_NE(reader.beginField(kRootFieldName, "FieldProbeAll", nullptr, true), kFieldMissing);
        transferManagedFieldsConvertingRead(reader, target, probeClass, &cell);
        reader.endField();
        // Depth 0 shows that each field opened during the read was closed again.
        EXPECT_EQ(reader.getDepth(), 0u);
        EXPECT_FALSE(reader.hasFailed());
        reader.cursor.close();
    }
    expectSampleValues(source, target);
    freeGcHandle(targetHandle);
    freeGcHandle(sourceHandle);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ScriptFieldsRoundTripTest, testing::Values(false, true));

// Writes and reads objects of one class with a fresh cache per test.
class ScriptFieldsClassTest : public testing::Test {
protected:
    // No entities are needed here, so only the runtime is started. The script class state is reset
    // so that one test's lookups do not carry over into the next.
    void SetUp() override {
        scriptingTestRuntime();
        resetScriptFieldClasses();
    }
    void TearDown() override {
        if (ManagedClassHandlerCache* cache = cell.load()) {
            destroyManagedClassHandlerCache(cache);
        }
    }

    ManagedObject* make(const char* className) {
        ManagedObject* object = newManagedObject(scriptingTestClass(className));
        runDefaultConstructor(object);
        return object;
    }

    // Builds the list directly, past the cell, so calling it neither fills nor reads the cache.
    // Callback entries have no field name and are told apart by which callback they carry.
    std::vector<std::string> fieldNames(const char* className, ManagedTransferKindCode kind) {
        ManagedFieldHandlerList list;
        buildManagedFieldHandlers(scriptingTestClass(className), kind, list);
        std::vector<std::string> names;
        for (const ManagedFieldHandler& entry : list.handlers) {
            names.push_back(entry.info.fieldName != nullptr  ? entry.info.fieldName
                            : entry.info.callbackBefore != 0 ? "(before)"
                                                             : "(after)");
        }
        return names;
    }

    // Uses the native byte order and takes the class from the object itself, so one helper serves
    // different probe classes. A cell belongs to one class, so a test should not write objects of
    // two classes with it.
    std::vector<uint8_t> write(ManagedObject* object) {
        DynamicArray<uint8_t> out;
        ByteArrayPagedOutput sink(&out);
        StreamWriter writer;
        writer.cursor.open(&sink);
        transferManagedFieldsStreamWrite(writer, object, managedObjectClass(object), &cell);
        EXPECT_TRUE(writer.cursor.finish());
        return std::vector<uint8_t>(out.begin(), out.end());
    }

    // Returns the cursor's state instead of expecting success, because some tests feed damaged
    // bytes and want the failure.
    bool read(const std::vector<uint8_t>& stored, ManagedObject* object) {
        DynamicArray<uint8_t> bytes;
        for (uint8_t b : stored) {
            bytes.pushBack(b);
        }
        ByteArrayPagedInput source(&bytes);
        StreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        transferManagedFieldsStreamRead(reader, object, managedObjectClass(object), &cell);
        return !reader.cursor.hasFailed();
    }

    ManagedHandlerCacheCell cell{nullptr};
};

// The entry "f" is followed by "g", a member of the nested object: nested fields are flattened
// into the same list, and "f" itself adds no bytes. The private field p is absent, so its 99 is
// never stored.
TEST_F(ScriptFieldsClassTest, BaseFieldsComeFirstAndCallbacksFrameTheClass) {
    const std::vector<std::string> expected = {"(before)", "a", "b",           "c",          "v",      "e",
                                               "f",        "g", "beforeCalls", "afterCalls", "(after)"};
    EXPECT_EQ(fieldNames("FieldProbeWalk", kManagedKindStreamWrite), expected);

    ManagedObject* object = make("FieldProbeWalk");
    const uint32_t handle = newStrongGcHandle(object);
    scriptFieldTestSet<int32_t>(object, "a", 1);
    scriptFieldTestSet<float>(object, "b", 2.0f);
    scriptFieldTestSet<int32_t>(object, "c", 3);
    scriptFieldTestSet<int32_t>(object, "p", 99);
    const std::vector<uint8_t> stored = write(object);
    // a, b, c, v (12), e (null: count 0), g, beforeCalls, afterCalls.
    EXPECT_EQ(stored.size(), 4u + 4 + 4 + 12 + 4 + 4 + 4 + 4);
    // The before callback runs ahead of the fields, so the stored count is already 1. The write
    // list also has an after entry, yet writing leaves afterCalls at 0.
    EXPECT_EQ(scriptFieldTestGet<int32_t>(object, "beforeCalls"), 1);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(object, "afterCalls"), 0);
    // The null nested field received a new object before its fields were written.
    EXPECT_NE(scriptFieldTestGet<ManagedObject*>(object, "f"), nullptr);

    // Created without a constructor. beforeCalls becomes 1 from the stream alone, while afterCalls
    // is first read as 0 and then set to 100 by the callback that ends the read.
    ManagedObject* copy = newManagedObject(scriptingTestClass("FieldProbeWalk"));
    const uint32_t copyHandle = newStrongGcHandle(copy);
    EXPECT_TRUE(read(stored, copy));
    EXPECT_EQ(scriptFieldTestGet<int32_t>(copy, "a"), 1);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(copy, "c"), 3);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(copy, "p"), 0);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(copy, "beforeCalls"), 1);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(copy, "afterCalls"), 100);
    freeGcHandle(copyHandle);
    freeGcHandle(handle);
}

TEST_F(ScriptFieldsClassTest, FilterKeepsOnlyStorableFields) {
    const std::vector<std::string> names = fieldNames("FieldProbeAll", kManagedKindStreamRead);
    // Nested members are part of the flat list, which is why "label" from the inner class can be
    // found next to the outer names.
    auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    for (const char* kept :
         {"baseValue", "flag", "hidden", "intList", "shortList", "inner", "target", "label"}) {
        EXPECT_TRUE(has(kept)) << kept;
    }
    for (const char* dropped : {"skippedPrivate", "skippedStatic", "skippedReadOnly", "skippedNonSerialized",
                                "skippedLong", "skippedShort", "skippedShortArray", "skippedUnsigned",
                                "skippedChar", "skippedSelf", "skippedCallback"}) {
        EXPECT_FALSE(has(dropped)) << dropped;
    }
    // A class with nothing to store gives an empty list, without callback entries.
    EXPECT_TRUE(fieldNames("FieldProbeEmpty", kManagedKindStreamWrite).empty());
}

TEST_F(ScriptFieldsClassTest, BooleanEntriesCarryTheBooleanMetaFlag) {
    ManagedFieldHandlerList list;
    buildManagedFieldHandlers(scriptingTestClass("FieldProbeLayout"), kManagedKindStreamWrite, list);
    // The five entries are flag, number, bytes, empty and shorts, in that order; the checks below
    // rely on flag being at index 0 and number at index 1.
    ASSERT_EQ(list.handlers.size(), 5u);
    EXPECT_EQ(list.handlers[0].info.metaFlags, kScriptFieldMetaFlags | kScriptFieldBooleanMetaFlag);
    EXPECT_EQ(list.handlers[1].info.metaFlags, kScriptFieldMetaFlags);
}

TEST_F(ScriptFieldsClassTest, StoredLayoutPadsSmallValuesAndCountsArrays) {
    ManagedObject* object = make("FieldProbeLayout");
    const uint32_t handle = newStrongGcHandle(object);
    scriptFieldTestSet<uint8_t>(object, "flag", 1);
    scriptFieldTestSet<int32_t>(object, "number", 0x01020304);
    ManagedArray* bytes = newManagedArray(getManagedRuntimeApi().getCoreByteClass(), 1, 5);
    for (int32_t i = 0; i < 5; ++i) {
        *managedArrayElementAddress(bytes, i, 1) = static_cast<char>(0xb0 + i);
    }
    scriptFieldTestSetRef(object, "bytes", bytes);
    // 28 bytes: the flag with 3 bytes of padding, the number in little-endian order, count 5, five
    // bytes with 3 of padding, then two zero counts for empty and shorts. Changing any of this
    // changes the stored format.
    const std::vector<uint8_t> expected = {1,    0,    0,    0, 4, 3, 2, 1, 5, 0, 0, 0, 0xb0, 0xb1,
                                           0xb2, 0xb3, 0xb4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0};
    EXPECT_EQ(write(object), expected);
    freeGcHandle(handle);
}

TEST_F(ScriptFieldsClassTest, ListsAndArraysReadBackWithTheStoredCounts) {
    ManagedObject* object = make("FieldProbeLayout");
    const uint32_t handle = newStrongGcHandle(object);
    // Has the same length as the stored array, so the read should fill this very object; the
    // pointer comparison below checks that no new one was made.
    ManagedArray* existing = newManagedArray(getManagedRuntimeApi().getCoreByteClass(), 1, 2);
    scriptFieldTestSetRef(object, "bytes", existing);
    // flag, number, bytes (2, same length: reused), empty (0), shorts (3 elements and padding).
    const std::vector<uint8_t> stored = {1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 7, 8, 0, 0,
                                         0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0};
    // The 32 bytes are used up exactly: 16 up to the padded byte array, 4 for the zero count, 4
    // for the count of shorts and 8 for three shorts plus 2 bytes of padding.
    EXPECT_TRUE(read(stored, object));
    EXPECT_EQ(scriptFieldTestGet<ManagedArray*>(object, "bytes"), existing);
    EXPECT_EQ(*managedArrayElementAddress(existing, 1, 1), 8);
    ManagedArray* empty = scriptFieldTestGet<ManagedArray*>(object, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(managedArrayLength(empty), 0u);
    ManagedObject* list = scriptFieldTestGet<ManagedObject*>(object, "shorts");
    ASSERT_NE(list, nullptr);
    // A list keeps its element count apart from its backing array, so both are checked. Here the
    // backing array has no spare room: 3 elements and length 3.
    const int32_t count = scriptFieldTestGet<int32_t>(list, "_size");
    ManagedArray* items = scriptFieldTestGet<ManagedArray*>(list, "_items");
    EXPECT_EQ(count, 3);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(managedArrayLength(items), 3u);
    int16_t third;
    std::memcpy(&third, managedArrayElementAddress(items, 2, 2), 2);
    EXPECT_EQ(third, 3);
    freeGcHandle(handle);
}

TEST_F(ScriptFieldsClassTest, ACountBeyondTheStreamIsRefusedWithoutACrash) {
    ScriptingTestReportCapture capture;
    ManagedObject* object = make("FieldProbeLayout");
    const uint32_t handle = newStrongGcHandle(object);
    // The last four bytes are the count 0x7fffffff with no data behind it. The read must fail
    // without allocating that much, keep the number read before it, and leave an empty array
    // instead of null.
    const std::vector<uint8_t> stored = {1, 0, 0, 0, 9, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f};
    EXPECT_FALSE(read(stored, object));
    ManagedArray* bytes = scriptFieldTestGet<ManagedArray*>(object, "bytes");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(managedArrayLength(bytes), 0u);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(object, "number"), 9);
    freeGcHandle(handle);
}

// When an element stores no bytes, dividing the remaining length by the element size cannot limit
// the count, so these arrays need a bound of their own.
TEST_F(ScriptFieldsClassTest, ArraysOfRecordsThatStoreNothingAreBoundedByTheBytesPresent) {
    ScriptingTestReportCapture capture;
    ManagedObject* object = make("FieldProbeEmptyRecords");
    const uint32_t handle = newStrongGcHandle(object);
    scriptFieldTestSetRef(object, "nothings", newManagedArray(scriptingTestClass("FieldProbeNothing"), 1, 3));
    scriptFieldTestSetRef(object, "nothingObjects",
                          newManagedArray(scriptingTestClass("FieldProbeNothingObject"), sizeof(void*), 2));
    scriptFieldTestSet<int32_t>(object, "after", 7);
    const std::vector<uint8_t> stored = write(object);
    // Only the counts 3 and 2 and the trailing 7 are stored. After the first count 8 bytes remain
    // and after the second 4, so even one element per remaining byte would admit both arrays.
    EXPECT_EQ(stored, (std::vector<uint8_t>{3, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0}));

    ManagedObject* copy = make("FieldProbeEmptyRecords");
    const uint32_t copyHandle = newStrongGcHandle(copy);
    EXPECT_TRUE(read(stored, copy));
    ASSERT_NE(scriptFieldTestGet<ManagedArray*>(copy, "nothings"), nullptr);
    EXPECT_EQ(managedArrayLength(scriptFieldTestGet<ManagedArray*>(copy, "nothings")), 3u);
    ASSERT_NE(scriptFieldTestGet<ManagedArray*>(copy, "nothingObjects"), nullptr);
    EXPECT_EQ(managedArrayLength(scriptFieldTestGet<ManagedArray*>(copy, "nothingObjects")), 2u);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(copy, "after"), 7);

    // A damaged count asks for two billion elements that no byte of the stream stands for.
    for (const std::vector<uint8_t>& damaged : {std::vector<uint8_t>{0xff, 0xff, 0xff, 0x7f},
                                                std::vector<uint8_t>{0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}}) {
        // A new object for each damaged stream. The first stream breaks the count of the value
        // records; the second passes a zero count there and breaks the count of the object array.
        ManagedObject* target = make("FieldProbeEmptyRecords");
        const uint32_t targetHandle = newStrongGcHandle(target);
        EXPECT_FALSE(read(damaged, target));
        for (const char* field : {"nothings", "nothingObjects"}) {
            ManagedArray* array = scriptFieldTestGet<ManagedArray*>(target, field);
            ASSERT_NE(array, nullptr) << field;
            EXPECT_EQ(managedArrayLength(array), 0u) << field;
        }
        freeGcHandle(targetHandle);
    }
    freeGcHandle(copyHandle);
    freeGcHandle(handle);
}

// An enum that cannot be stored costs only its own field: the one after it is still listed, and
// the single report names the field left out.
TEST_F(ScriptFieldsClassTest, UnsupportedEnumIsReportedAndLeftOut) {
    ScriptingTestReportCapture capture;
    EXPECT_EQ(fieldNames("FieldProbeUnsupportedEnum", kManagedKindStreamWrite),
              std::vector<std::string>{"after"});
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_NE(capture.reports()[0].text.find("mode"), std::string::npos);
}

TEST_F(ScriptFieldsClassTest, NestingLimitIsReportedOncePerCacheAndAtEverySwappedRead) {
    ScriptingTestReportCapture capture;
    ManagedObject* object = make("FieldProbeDeep");
    const uint32_t handle = newStrongGcHandle(object);
    // The first write builds and caches the list, which is when the nesting report is made.
    write(object);
    EXPECT_EQ(capture.reports().size(), 1u);
    ASSERT_NE(cell.load(), nullptr);
    const ManagedFieldHandlerList* list = cell.load()->find(kManagedKindStreamWrite);
    ASSERT_NE(list, nullptr);
    int levels = 0;
    for (const ManagedFieldHandler& entry : list->handlers) {
        // Callback entries have a null name that strcmp must not get, so this loop depends on the
        // probe class having no callbacks.
        levels += std::strcmp(entry.info.fieldName, "level") == 0 ? 1 : 0;
    }
    // Records at depths 1 to 8 keep their integer; the class field at depth 8 is dropped.
    EXPECT_EQ(levels, 8);
    // The list now comes from the cache, so the report count stays at 1.
    write(object);
    EXPECT_EQ(capture.reports().size(), 1u);

    DynamicArray<uint8_t> bytes;
    // Eight integers need 32 bytes, so 64 zeros are enough and the read does not run out of data.
    for (int i = 0; i < 64; ++i) {
        bytes.pushBack(0);
    }
    ByteArrayPagedInput source(&bytes);
    SwappedStreamReader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    // This kind of read has no cached list, so it builds one again and reports the limit a second
    // time.
    transferManagedFieldsStreamReadSwapped(reader, object, managedObjectClass(object), &cell);
    EXPECT_EQ(capture.reports().size(), 2u);
    freeGcHandle(handle);
}

TEST_F(ScriptFieldsClassTest, NoCacheCellGivesTheSameBytes) {
    ManagedObject* object = make("FieldProbeWalk");
    const uint32_t handle = newStrongGcHandle(object);
    scriptFieldTestSet<int32_t>(object, "a", 5);
    const std::vector<uint8_t> cached = write(object);
    DynamicArray<uint8_t> out;
    ByteArrayPagedOutput sink(&out);
    StreamWriter writer;
    writer.cursor.open(&sink);
    // A null cell is allowed: the handler list is then made for this call alone.
    transferManagedFieldsStreamWrite(writer, object, managedObjectClass(object), nullptr);
    ASSERT_TRUE(writer.cursor.finish());
    // The before-store callback ran once more in between.
    std::vector<uint8_t> uncached(out.begin(), out.end());
    // The first 28 bytes are a, b, c, v and the count of e. beforeCalls, at offset 32, is 1 in the
    // first write and 2 in this one, so the full streams cannot be equal.
    ASSERT_EQ(uncached.size(), cached.size());
    EXPECT_EQ(std::vector<uint8_t>(uncached.begin(), uncached.begin() + 28),
              std::vector<uint8_t>(cached.begin(), cached.begin() + 28));
    freeGcHandle(handle);
}

TEST_F(ScriptFieldsClassTest, ConcurrentFirstTransfersInstallOneCache) {
    ScriptFieldsCacheRace race{&cell, scriptingTestClass("FieldProbeLayout"), getRuntimeDomain(), nullptr};
    Thread other;
    // The thread gets a pointer to a local, so this function must not return before the thread has
    // ended.
    other.run(scriptFieldsCacheRaceEntry, &race, 0, -1);
    bool reported = false;
    const ManagedFieldHandlerList* mine =
        findManagedFieldHandlers(&cell, race.managedClass, kManagedKindStreamRead, reported);
    // Has to come before the ASSERT below, which could leave the function while the thread still
    // uses race, and before seen is read.
    other.waitForExit(false);
    ASSERT_NE(mine, nullptr);
    // Equal pointers mean that both threads ended up with the list of one installed cache,
    // whichever of them built it first.
    EXPECT_EQ(mine, race.seen);
    // The byte-swapped read has no cached list.
    EXPECT_EQ(findManagedFieldHandlers(&cell, race.managedClass, kManagedKindStreamReadSwapped, reported),
              nullptr);
}

TEST_F(ScriptFieldsClassTest, SwappedReadKeepsPackedColourBytesAndSwapsTheRest) {
    ManagedObject* object = make("FieldProbeSwapped");
    const uint32_t handle = newStrongGcHandle(object);
    // The field is given an object first, so the null found at the end must have come from the
    // read.
    scriptFieldTestSetRef(object, "unknown", newManagedObject(scriptingEngineClass("Object")));
    DynamicArray<uint8_t> bytes;
    // Colour bytes, a big-endian mask, a big-endian double (1.5), a reference to an unknown object.
    for (uint8_t b : {1, 2, 3, 4, 0, 0, 1, 2, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0}) {
        bytes.pushBack(b);
    }
    // The 24 bytes split into 4 for the colour, 4 for the mask, 8 for the double and 8 for the
    // reference.
    ByteArrayPagedInput source(&bytes);
    SwappedStreamReader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    transferManagedFieldsStreamReadSwapped(reader, object, managedObjectClass(object), &cell);
    EXPECT_FALSE(reader.cursor.hasFailed());
    // The colour is four separate bytes, so swapping it as one 32-bit value would give 4, 3, 2, 1.
    // Comparing memory instead of a number keeps the check free of the host's byte order.
    const uint32_t colour = scriptFieldTestGet<uint32_t>(object, "color32");
    const uint8_t expectedColour[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(&colour, expectedColour, 4), 0);
    EXPECT_EQ(scriptFieldTestGet<uint32_t>(object, "mask"), 0x102u);
    EXPECT_EQ(scriptFieldTestGet<double>(object, "wide"), 1.5);
    EXPECT_EQ(scriptFieldTestGet<ManagedObject*>(object, "unknown"), nullptr);
    freeGcHandle(handle);
}

} // namespace vireo
