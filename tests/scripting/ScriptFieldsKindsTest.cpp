/*
 * Runs the script field transfers over managed probe objects and checks the type tree, the bytes,
 * the converting read and the reference remap they produce. The usual path is to fill an object of
 * an old class, write it to bytes, build the type tree that describes those bytes, and read both
 * into an object of the current class. Each transfer goes through a handler list kept in a cache
 * cell, and a test that uses two classes gives each its own cell. Converters and field renames are
 * global tables, so they must be registered before the read and are destroyed after each test.
 */
#include "scripting/ScriptFields.h"

#include "ScriptFieldTestAccess.h"
#include "core/objects/ScriptObjectHooks.h"
#include "scripting/ScriptMethods.h"
#include "scripting/ScriptWrappers.h"
#include "support/EntityTestWorld.h"
#include "world/entities/Entity.h"

#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeConverters.h"
#include "serialize/TypeTree.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

namespace {

// Allocation and construction are separate calls, so the constructor must be run by hand. Nothing
// roots the result yet; the tests pass it straight to keep().
ManagedObject* scriptFieldsKindsTestMake(const char* className) {
    ManagedObject* object = newManagedObject(scriptingTestClass(className));
    runDefaultConstructor(object);
    return object;
}

// One line per node: indentation, field name, type name, byte size, flags, then the array mark and a
// version other than 1.
void scriptFieldsKindsTestDump(const TypeTreeNode& node, int depth, std::string& out) {
    // Flags are printed in hexadecimal without a prefix, so "800" in the expected text is 0x800.
    char flags[16];
    std::snprintf(flags, sizeof(flags), "%x", node.metaFlags);
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + node.fieldName.c_str() + " " +
           node.typeName.c_str() + " " + std::to_string(node.byteSize) + " " + flags;
    if (node.isArray != 0) {
        out += " array";
    }
    if (node.version != 1) {
        out += " v" + std::to_string(node.version);
    }
    out += "\n";
    // A node is printed before its children, in stored order, so a moved field changes the dump as
    // surely as a changed type.
    for (const TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        scriptFieldsKindsTestDump(*child, depth + 1, out);
    }
}

// A new list object of the field's list class, stored into the field.
ManagedObject* scriptFieldsKindsTestNewList(ManagedObject* owner, const char* name) {
    // The class comes from the field's declared type, so this works for a list of any element
    // type. The constructed list is empty; the tests then fill _items and _size themselves.
    ManagedField* field = findManagedField(managedObjectClass(owner), name);
    ManagedObject* list = newManagedObject(managedTypeClass(managedFieldType(field)));
    runDefaultConstructor(list);
    scriptFieldTestSetRef(owner, name, list);
    return list;
}

// Builds the handler list afresh, without a cache cell, and reduces it to names. Members of a
// nested record stand in the same flat list, right after the field that holds the record.
std::vector<std::string> scriptFieldsKindsTestNames(const char* className, ManagedTransferKindCode kind) {
    ManagedFieldHandlerList list;
    buildManagedFieldHandlers(scriptingTestClass(className), kind, list);
    std::vector<std::string> names;
    for (const ManagedFieldHandler& entry : list.handlers) {
        // An entry without a field name is a callback; a nonzero callbackBefore tells the one
        // before the fields from the one after them.
        names.push_back(entry.info.fieldName != nullptr  ? entry.info.fieldName
                        : entry.info.callbackBefore != 0 ? "(before)"
                                                         : "(after)");
    }
    return names;
}

// Records every reference it is given and answers from its table (unlisted ids stay).
class ScriptFieldsKindsTestRemap : public ReferenceRemapFunctor {
public:
    int32_t remap(int32_t instanceId, uint32_t metaFlags) override {
        // Recorded before the lookup, so null references, which arrive as id 0, and unlisted ids
        // count as visits too. Repeats are kept, in call order.
        visits.emplace_back(instanceId, metaFlags);
        const auto found = mapping.find(instanceId);
        return found != mapping.end() ? found->second : instanceId;
    }

    std::vector<std::pair<int32_t, uint32_t>> visits;
    std::map<int32_t, int32_t> mapping;
};

} // namespace

// Provides three registered entities with their managed wrappers as reference targets, plus
// helpers that run one transfer each and check that it left its reader, writer or remapper
// balanced.
class ScriptFieldsKindsTest : public testing::Test {
protected:
    void SetUp() override {
        ScriptingTestRuntime& runtime = scriptingTestRuntime();
        resetScriptFieldClasses();
        startEntityTestWorld(nullptr, nullptr);
        buildClassIdMaps(*runtime.holder);
        installScriptObjectHooks();
        // Slot 0 stays empty, so ids[0] is 0 and wrappers[0] is null, and the tests number their
        // targets from 1. Wrappers are created last, once the entity world, the class id maps and
        // the object hooks are in place.
        for (int32_t i = 1; i < 4; ++i) {
            entities[i] = produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered);
            wrappers[i] = asManagedObject(getOrCreateScriptWrapper(entities[i]));
            ASSERT_NE(wrappers[i], nullptr);
            ids[i] = entities[i]->getInstanceId();
        }
    }
    void TearDown() override {
        for (ManagedHandlerCacheCell* c : {&cell, &otherCell}) {
            // A cell that the test never used is still null and has nothing to destroy.
            if (ManagedClassHandlerCache* cache = c->load()) {
                destroyManagedClassHandlerCache(cache);
            }
        }
        for (uint32_t handle : handles) {
            freeGcHandle(handle);
        }
        // Without this, a converter or rename registered by one test would still act in the next,
        // and the tests that expect unconverted fields to stay unchanged would depend on the order
        // of running.
        destroyTypeConverterTable();
        destroyOldFieldNameTable();
        stopEntityTestWorld();
        // The hooks stay installed while the world is stopped and are removed only afterwards.
        setScriptObjectHooks(nullptr);
        ScriptingTestRuntime& runtime = scriptingTestRuntime();
        // These maps belong to the runtime's holder, not to the fixture, so they are emptied here
        // and the next SetUp fills them again.
        runtime.holder->classIdTable().clear();
        runtime.holder->managedClassMap().clear();
    }

    // The strong handle keeps the object alive until TearDown, and with it everything reachable
    // through its fields. That is why lists, arrays and holders stored into a kept object need no
    // handle of their own.
    ManagedObject* keep(ManagedObject* object) {
        handles.push_back(newStrongGcHandle(object));
        return object;
    }

    // Wraps the fields in one root node whose name is the one convert() asks for. Without that
    // node the fields would have no common parent to enter.
    void typeTree(ManagedObject* object, const char* className, TypeTreeNode& root,
                  ManagedHandlerCacheCell* c) {
        TypeTreeBuilder builder(&root, 0, nullptr, 0);
        builder.beginNode(kRootFieldName, className, nullptr, 0);
        transferManagedFieldsTypeTree(builder, object, managedObjectClass(object), c);
        builder.endNode();
    }

    // The result holds bare values without names or types, so it can be read by convert() only
    // together with a tree built from the same object's class.
    DynamicArray<uint8_t> write(ManagedObject* object, ManagedHandlerCacheCell* c) {
        DynamicArray<uint8_t> out;
        ByteArrayPagedOutput sink(&out);
        StreamWriter writer;
        writer.cursor.open(&sink);
        transferManagedFieldsStreamWrite(writer, object, managedObjectClass(object), c);
        // Finishing comes before the array is returned, so that everything written through the
        // cursor has reached it.
        EXPECT_TRUE(writer.cursor.finish());
        return out;
    }

    // The damaged argument is the expected outcome, not a mode: it is compared with hasFailed()
    // after the read. Depth and open arrays must be back to nothing in either case, so a failed
    // read has to unwind as cleanly as a good one.
    void convert(const TypeTreeNode& tree, const DynamicArray<uint8_t>& bytes, ManagedObject* object,
                 const char* className, ManagedHandlerCacheCell* c, bool damaged = false) {
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        ByteArrayPagedInput input(&bytes);
        ConvertingReader reader;
        reader.initialize(&tree, 0, length, 0).open(&input, 0, length);
        // The root may be stored under another type name, FieldProbeConvertOld against
        // FieldProbeConvert for example; the field must merely be found. If it is not, this
        // returns from the helper and the test goes on with an unread object.
        ASSERT_NE(reader.beginField(kRootFieldName, className, nullptr, true), kFieldMissing);
        transferManagedFieldsConvertingRead(reader, object, managedObjectClass(object), c);
        reader.endField();
        EXPECT_EQ(reader.getDepth(), 0u);
        EXPECT_TRUE(reader.arrays.empty());
        EXPECT_EQ(reader.hasFailed(), damaged);
        reader.cursor.close();
    }

    // The functor must be set before the transfer, which calls it for each reference. One entry
    // left in the meta flag stack is the base level: whatever the fields pushed has been popped
    // again.
    void remap(ManagedObject* object, ScriptFieldsKindsTestRemap& functor, bool writeBack) {
        ReferenceRemapper remapper(0, writeBack);
        remapper.functor = &functor;
        transferManagedFieldsRemapReferences(remapper, object, managedObjectClass(object), &cell);
        EXPECT_EQ(remapper.metaFlagDepth(), 1u);
    }

    // Both start null and are filled by the first transfer that uses them. A cell holds the
    // handlers of one class, so the tests never share one between the old and the current class.
    ManagedHandlerCacheCell cell{nullptr};
    ManagedHandlerCacheCell otherCell{nullptr};
    std::vector<uint32_t> handles;
    Object* entities[4] = {};
    ManagedObject* wrappers[4] = {};
    int32_t ids[4] = {};
};

TEST_F(ScriptFieldsKindsTest, TypeTreeOfEveryCategoryHasTheStoredLayout) {
    ManagedObject* object = keep(scriptFieldsKindsTestMake("FieldProbeTree"));
    TypeTreeNode root;
    typeTree(object, "FieldProbeTree", root, &cell);
    std::string dump;
    scriptFieldsKindsTestDump(root, 0, dump);
    // Each row gives name, type, byte size and flags; size -1 marks data of variable length, and a
    // trailing "v2" is a version, unlike the field named v2. Fixed sizes add up from the children:
    // bounds is 12 + 12 = 24, and a holders item is 4 + 8 = 12. In this dump every node with a
    // 0x4000 flag somewhere below it carries 0x8000, up to the root, so changing one leaf can
    // change the rows above it.
    const char* expected = "root FieldProbeTree -1 8000\n"
                           "  flag unsigned char 1 4900\n"
                           "  signedSmall signed char 1 4800\n"
                           "  number int 4 800\n"
                           "  byteMode unsigned char 1 4800\n"
                           "  single float 4 800\n"
                           "  wide double 8 800\n"
                           "  text text -1 c800\n"
                           "    array array -1 4801 array\n"
                           "      count int 4 801\n"
                           "      item char 1 801\n"
                           "  v2 Vector2 8 200800\n"
                           "    x float 4 200800\n"
                           "    y float 4 200800\n"
                           "  v3 Vector3 12 200800\n"
                           "    x float 4 200800\n"
                           "    y float 4 200800\n"
                           "    z float 4 200800\n"
                           "  rotation Quaternion 16 200800\n"
                           "    x float 4 200800\n"
                           "    y float 4 200800\n"
                           "    z float 4 200800\n"
                           "    w float 4 200800\n"
                           "  rect Rect 16 800 v2\n"
                           "    x float 4 800\n"
                           "    y float 4 800\n"
                           "    width float 4 800\n"
                           "    height float 4 800\n"
                           "  color32 Color 4 800 v2\n"
                           "    rgba unsigned int 4 801\n"
                           "  mask LayerMask 4 800 v2\n"
                           "    bits unsigned int 4 400801\n"
                           "  bounds CenterExtentBox 24 800\n"
                           "    center Vector3 12 200800\n"
                           "      x float 4 200800\n"
                           "      y float 4 200800\n"
                           "      z float 4 200800\n"
                           "    extent Vector3 12 200800\n"
                           "      x float 4 200800\n"
                           "      y float 4 200800\n"
                           "      z float 4 200800\n"
                           "  target Link<$Object> 8 800\n"
                           "    fileIndex int 4 801\n"
                           "    localId int 4 801\n"
                           "  point FieldProbePoint 8 800\n"
                           "    px float 4 800\n"
                           "    py int 4 800\n"
                           "  bytes vector -1 4800\n"
                           "    array array -1 800 array\n"
                           "      count int 4 800\n"
                           "      item unsigned char 1 800\n"
                           "  unsignedList vector -1 800\n"
                           "    array array -1 800 array\n"
                           "      count int 4 800\n"
                           "      item unsigned int 4 800\n"
                           "  texts vector -1 8800\n"
                           "    array array -1 8800 array\n"
                           "      count int 4 800\n"
                           "      item text -1 8800\n"
                           "        array array -1 4801 array\n"
                           "          count int 4 801\n"
                           "          item char 1 801\n"
                           "  targets vector -1 800\n"
                           "    array array -1 800 array\n"
                           "      count int 4 800\n"
                           "      item Link<$Object> 8 800\n"
                           "        fileIndex int 4 801\n"
                           "        localId int 4 801\n"
                           "  holders FieldProbeRefHolder -1 800\n"
                           "    array array -1 800 array\n"
                           "      count int 4 800\n"
                           "      item FieldProbeRefHolder 12 800\n"
                           "        tag int 4 800\n"
                           "        held Link<$Object> 8 800\n"
                           "          fileIndex int 4 801\n"
                           "          localId int 4 801\n";
    EXPECT_EQ(dump, expected);
    // The cached list builds the same tree again.
    TypeTreeNode again;
    typeTree(object, "FieldProbeTree", again, &cell);
    EXPECT_TRUE(typeTreesEqual(root, again));
}

// Every difference between the two classes is given a value that would come out wrong if it were
// mishandled. Numbers change type, oldRatio becomes ratio, a byte list becomes an int array, and
// fresh exists in the current class without stored data.
TEST_F(ScriptFieldsKindsTest, ConvertingReadFollowsReorderedRenamedAndRetypedFields) {
    ManagedObject* old = keep(scriptFieldsKindsTestMake("FieldProbeConvertOld"));
    const float position[3] = {1, 2, 3};
    scriptFieldTestSet(old, "position", position);
    ManagedObject* oldHolder = newManagedObject(scriptingTestClass("FieldProbeRefHolder"));
    scriptFieldTestSetRef(old, "holder", oldHolder);
    scriptFieldTestSet<int32_t>(oldHolder, "tag", 9);
    scriptFieldTestSetRef(oldHolder, "held", wrappers[2]);
    scriptFieldTestSetRef(old, "title", newManagedString("old title"));
    scriptFieldTestSet<int32_t>(old, "extra", 77);
    // Above 127, so that a conversion treating the byte as signed would give -56 instead of 200.
    scriptFieldTestSet<uint8_t>(old, "count", 200);
    scriptFieldTestSet<int32_t>(old, "oldRatio", 7);
    scriptFieldTestSetRef(old, "target", wrappers[1]);
    ManagedObject* list = scriptFieldsKindsTestNewList(old, "values");
    // Capacity 4 but _size 2: the stored vector must end after the two used elements, 3 and 250.
    // As with count, 250 would turn into -6 if read as signed.
    ManagedArray* items = newManagedArray(getManagedRuntimeApi().getCoreByteClass(), 1, 4);
    *managedArrayElementAddress(items, 0, 1) = 3;
    *managedArrayElementAddress(items, 1, 1) = static_cast<char>(250);
    scriptFieldTestSetRef(list, "_items", items);
    scriptFieldTestSet<int32_t>(list, "_size", 2);
    const DynamicArray<uint8_t> bytes = write(old, &otherCell);
    TypeTreeNode tree;
    typeTree(old, "FieldProbeConvertOld", tree, &otherCell);

    registerPrimitiveConverters();
    // The rename is registered for the class that reads, not the one that was written: its field
    // ratio may be found under the stored name oldRatio.
    registerRenamedField("FieldProbeConvert", "oldRatio", "ratio");
    ManagedObject* current = keep(scriptFieldsKindsTestMake("FieldProbeConvert"));
    scriptFieldTestSet<int32_t>(current, "fresh", 5);
    convert(tree, bytes, current, "FieldProbeConvert", &cell);

    EXPECT_EQ(scriptFieldTestGet<int32_t>(current, "count"), 200); // byte to int
    EXPECT_EQ(scriptFieldTestGet<float>(current, "ratio"), 7.0f);  // renamed, int to float
    EXPECT_EQ(scriptingTestText(scriptFieldTestGet<ManagedObject*>(current, "title")), "old title");
    EXPECT_EQ(std::memcmp(scriptFieldTestAddress(current, "position"), position, sizeof(position)), 0);
    // The old field was a list object, the current one is a plain array; both are stored as a
    // count followed by elements. The length is therefore the list's size of 2, not its capacity
    // of 4.
    ManagedArray* values = scriptFieldTestGet<ManagedArray*>(current, "values");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(managedArrayLength(values), 2u); // elements converted one by one
    int32_t value;
    std::memcpy(&value, managedArrayElementAddress(values, 1, 4), 4);
    EXPECT_EQ(value, 250);
    // The stored link resolves back to the very same wrapper, so pointers can be compared.
    EXPECT_EQ(scriptFieldTestGet<ManagedObject*>(current, "target"), wrappers[1]);
    ManagedObject* holder = scriptFieldTestGet<ManagedObject*>(current, "holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(holder, "tag"), 9);
    EXPECT_EQ(scriptFieldTestGet<ManagedObject*>(holder, "held"), wrappers[2]);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(current, "fresh"), 5); // not stored: unchanged
}

// No converters and no rename are registered, so count and ratio cannot be matched either. Each of
// the three fields starts with a value that the stored data would not produce, which makes an
// unwanted write visible.
TEST_F(ScriptFieldsKindsTest, ConvertingReadLeavesAnArrayStoredUnderAnotherNameUnchanged) {
    ManagedObject* old = keep(scriptFieldsKindsTestMake("FieldProbeConvertOld"));
    scriptFieldTestSet<uint8_t>(old, "count", 3);
    const DynamicArray<uint8_t> bytes = write(old, &otherCell);
    TypeTreeNode tree;
    typeTree(old, "FieldProbeConvertOld", tree, &otherCell);
    // Without the rename and the converters: oldRatio is another field, count is of another type.
    TypeTreeNode* valuesNode = findTypeTreeNodeByPath(tree, "values");
    ASSERT_NE(valuesNode, nullptr);
    // Changes the description alone; the bytes still contain the array, and the reader simply
    // finds no field called values.
    valuesNode->fieldName = "renamedValues";
    ManagedObject* current = keep(scriptFieldsKindsTestMake("FieldProbeConvert"));
    ManagedArray* existing = newManagedArray(getManagedRuntimeApi().getCoreInt32Class(), 4, 1);
    scriptFieldTestSetRef(current, "values", existing);
    scriptFieldTestSet<int32_t>(current, "count", -4);
    scriptFieldTestSet<float>(current, "ratio", 0.5f);
    convert(tree, bytes, current, "FieldProbeConvert", &cell);
    // Compares the pointer, so replacing the array by an equal or empty one would fail as well.
    EXPECT_EQ(scriptFieldTestGet<ManagedArray*>(current, "values"), existing);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(current, "count"), -4);
    EXPECT_EQ(scriptFieldTestGet<float>(current, "ratio"), 0.5f);
}

TEST_F(ScriptFieldsKindsTest, ConvertingReadOfTruncatedDataReportsAndReadsZeros) {
    ScriptingTestReportCapture capture;
    ManagedObject* old = keep(scriptFieldsKindsTestMake("FieldProbeConvertOld"));
    scriptFieldTestSetRef(old, "title", newManagedString("a title long enough"));
    const DynamicArray<uint8_t> bytes = write(old, &otherCell);
    TypeTreeNode tree;
    typeTree(old, "FieldProbeConvertOld", tree, &otherCell);
    // The stream ends inside the title.
    DynamicArray<uint8_t> cut;
    // 12 bytes of position, 4 + 8 of the holder's tag and link, then 8 of the title: its 4-byte
    // length, which promises 19 characters, and the first four of them. The title is thus cut
    // after "a ti".
    for (size_t i = 0; i < 12 + 4 + 8 + 8; ++i) {
        cut.pushBack(bytes[i]);
    }
    // Needed for the check at the end: without a byte to int converter count would be left at -1,
    // just as an unmatched field is.
    registerPrimitiveConverters();
    ManagedObject* current = keep(scriptFieldsKindsTestMake("FieldProbeConvert"));
    // A nonzero start value, so that the 0 expected below proves the field was written rather than
    // skipped.
    scriptFieldTestSet<int32_t>(current, "count", -1);
    convert(tree, cut, current, "FieldProbeConvert", &cell, true);
    EXPECT_FALSE(capture.reports().empty());
    // Fields stored past the end read as zeros.
    EXPECT_EQ(scriptFieldTestGet<int32_t>(current, "count"), 0);
}

TEST_F(ScriptFieldsKindsTest, RemapListHoldsOnlyWhatCanReachAReference) {
    // "held" appears twice because holder and holders each bring their record's member along. The
    // array field points is left out, as its elements cannot lead to a reference.
    EXPECT_EQ(scriptFieldsKindsTestNames("FieldProbeRemap", kManagedKindRemapReferences),
              (std::vector<std::string>{"single", "holder", "held", "array", "list", "holders", "held"}));
    // No reference-bearing field: only the callbacks remain.
    EXPECT_EQ(scriptFieldsKindsTestNames("FieldProbeWalk", kManagedKindRemapReferences),
              (std::vector<std::string>{"(before)", "(after)"}));
}

// The parameter is writeBack: each test runs once merely visiting the references and once storing
// the answers.
class ScriptFieldsKindsRemapTest : public ScriptFieldsKindsTest, public testing::WithParamInterface<bool> {};

TEST_P(ScriptFieldsKindsRemapTest, RemapVisitsEveryReferenceAndStoresAnswersOnlyWhenWritingBack) {
    const bool writeBack = GetParam();
    ManagedObject* object = keep(scriptFieldsKindsTestMake("FieldProbeRemap"));
    ManagedClass* holderClass = scriptingTestClass("FieldProbeRefHolder");
    ManagedClass* objectClass = scriptingEngineClass("Object");
    scriptFieldTestSetRef(object, "single", wrappers[1]);
    ManagedObject* holder = newManagedObject(holderClass);
    scriptFieldTestSetRef(object, "holder", holder);
    scriptFieldTestSetRef(holder, "held", wrappers[2]);
    // Element size 8 is that of a reference. Index 1 stays null on purpose, to be visited as id 0.
    ManagedArray* array = newManagedArray(objectClass, 8, 3);
    setManagedArrayElementRef(array, 0, wrappers[1]);
    setManagedArrayElementRef(array, 2, wrappers[3]);
    scriptFieldTestSetRef(object, "array", array);
    ManagedObject* list = scriptFieldsKindsTestNewList(object, "list");
    // Four slots with two in use; the unused two must not show up among the visits.
    ManagedArray* items = newManagedArray(objectClass, 8, 4);
    setManagedArrayElementRef(items, 0, wrappers[2]);
    setManagedArrayElementRef(items, 1, wrappers[3]);
    scriptFieldTestSetRef(list, "_items", items);
    scriptFieldTestSet<int32_t>(list, "_size", 2);
    // The second record is left null to see what the remap makes of a missing element.
    ManagedArray* holders = newManagedArray(holderClass, 8, 2);
    ManagedObject* first = newManagedObject(holderClass);
    scriptFieldTestSetRef(first, "held", wrappers[3]);
    setManagedArrayElementRef(holders, 0, first);
    scriptFieldTestSetRef(object, "holders", holders);

    ScriptFieldsKindsTestRemap functor;
    // A cycle without a fixed point: each id gets a different answer, so a stored reference
    // differs from an untouched one. A reference remapped twice would end at the third entity and
    // be noticed too.
    functor.mapping = {{ids[1], ids[2]}, {ids[2], ids[3]}, {ids[3], ids[1]}};
    remap(object, functor, writeBack);
    // In order: single; the holder's held; three array elements with the null as 0; two list
    // elements; then held of the first record and of the newly made second one. The visits are the
    // same in both modes.
    const std::vector<std::pair<int32_t, uint32_t>> visits = {
        {ids[1], 0x800}, {ids[2], 0x800}, {ids[1], 0x800}, {0, 0x800}, {ids[3], 0x800},
        {ids[2], 0x800}, {ids[3], 0x800}, {ids[3], 0x800}, {0, 0x800}};
    EXPECT_EQ(functor.visits, visits);

    // Takes the index expected after writing back first and the original index second. For single,
    // which held wrapper 1, that is 2 and 1.
    auto expect = [&](ManagedObject* actual, int changed, int same) {
        EXPECT_EQ(actual, writeBack ? wrappers[changed] : wrappers[same]);
    };
    expect(scriptFieldTestGet<ManagedObject*>(object, "single"), 2, 1);
    expect(scriptFieldTestGet<ManagedObject*>(holder, "held"), 3, 2);
    expect(getManagedArrayElementRef(array, 0), 2, 1);
    // Id 0 has no entry in the mapping, so the functor returns it as it is and null stays null in
    // both modes.
    EXPECT_EQ(getManagedArrayElementRef(array, 1), nullptr);
    expect(getManagedArrayElementRef(array, 2), 1, 3);
    expect(getManagedArrayElementRef(items, 0), 3, 2);
    expect(getManagedArrayElementRef(items, 1), 1, 3);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(list, "_size"), 2);
    expect(scriptFieldTestGet<ManagedObject*>(first, "held"), 1, 3);
    // The null record element was replaced by a new one, whose null reference was visited as 0.
    ManagedObject* second = getManagedArrayElementRef(holders, 1);
    // Expected without writing back as well, so a remap that stores no answers can still alter the
    // object by filling in missing records.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(scriptFieldTestGet<ManagedObject*>(second, "held"), nullptr);
    // An array field that cannot hold references is not visited.
    EXPECT_EQ(scriptFieldTestGet<ManagedArray*>(object, "points"), nullptr);
}

// The class has no field that can hold a reference, so nothing is visited, yet its callbacks still
// run. The one before the fields runs once in both modes; the one after leaves 100 in afterCalls
// when writing back, and does not run otherwise.
TEST_P(ScriptFieldsKindsRemapTest, RemapRunsTheAfterLoadCallbackOnlyWhenWritingBack) {
    const bool writeBack = GetParam();
    ManagedObject* object = keep(scriptFieldsKindsTestMake("FieldProbeWalk"));
    ScriptFieldsKindsTestRemap functor;
    remap(object, functor, writeBack);
    EXPECT_TRUE(functor.visits.empty());
    EXPECT_EQ(scriptFieldTestGet<int32_t>(object, "beforeCalls"), 1);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(object, "afterCalls"), writeBack ? 100 : 0);
}

INSTANTIATE_TEST_SUITE_P(WriteBack, ScriptFieldsKindsRemapTest, testing::Values(false, true));

} // namespace vireo
