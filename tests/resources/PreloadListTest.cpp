// The preload list: its stored form in both byte orders, its type tree, the converting read of its own
// tree and of data without the list, the reference walk, truncated and corrupted data, and its class.
#include "resources/PreloadList.h"

#include "SettingsTestSupport.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeConverters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

// Given as the object's extent when the test tree is built, in the same role as sizeof(older) for
// the name-only struct below.
constexpr uint32_t kPreloadListTestSize = static_cast<uint32_t>(sizeof(PreloadList));

// Replaces whatever the list held, so a target can be filled with stale ids first and must lose
// them in the read under test.
void preloadListTestFill(PreloadList& list, const char* name, std::initializer_list<int32_t> ids) {
    list.setName(name);
    list.objectList.clear();
    for (int32_t id : ids) {
        ObjectReference reference;
        reference.instanceId = id;
        list.objectList.pushBack(reference);
    }
}

// The size assertion returns from this helper before the loop can index past the end. It ends only
// the helper: the calling test goes on with the failure recorded.
void preloadListTestExpect(const PreloadList& list, const char* name, std::initializer_list<int32_t> ids) {
    EXPECT_STREQ(list.getName(), name);
    ASSERT_EQ(list.objectList.size(), ids.size());
    size_t k = 0;
    for (int32_t id : ids) {
        EXPECT_EQ(list.objectList[k].instanceId, id) << "reference " << k;
        ++k;
    }
}

// Adds 1000 to every id and records the meta flags it was given.
class PreloadListTestShift : public ReferenceRemapFunctor {
public:
    int32_t remap(int32_t instanceId, uint32_t metaFlags) override {
        ++calls;
        lastFlags = metaFlags;
        return instanceId + 1000;
    }
    int calls = 0;
    // Starts at a value no test expects, so the later check for 0 cannot pass unless remap really
    // ran.
    uint32_t lastFlags = 0xffffffffu;
};

// Data of a layout without the list: the named-asset base alone.
struct PreloadListTestNameOnly {
    String name{"older"};
    // One template serves both the tree builder and the stream writer, so the tree and the bytes
    // made from this struct describe the same single field.
    template <typename Kind> void transfer(Kind& kind) { transferStringField(kind, name, kNameFieldName, 1); }
};

} // namespace

class PreloadListTestFixture : public testing::Test {
protected:
    // Tests compare the report count with exact values, so each has to start from a fresh count.
    void SetUp() override { settingsTestResetReports(); }
    void TearDown() override {
        destroyOldFieldNameTable();
        destroyTypeConverterTable();
    }
};

TEST_F(PreloadListTestFixture, StoredFormIsTheNameThenACountAndTwoWordsPerReference) {
    PreloadList list(kMemLabelObject, kCreateRegistered);
    preloadListTestFill(list, "abc", {10002, 10004});
    const SettingsTestBytes bytes = settingsTestWrite(list);
    // "abc" (4 + 3, aligned to 8), the count, two pairs (id, 0).
    ASSERT_EQ(bytes.size(), 8u + 4u + 16u);
    EXPECT_EQ(settingsTestInt32At(bytes, 0), 3);
    // The length word and three characters end at byte 6; byte 7 is the padding that brings the
    // count to offset 8.
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(settingsTestInt32At(bytes, 8), 2);
    EXPECT_EQ(settingsTestInt32At(bytes, 12), 10002);
    EXPECT_EQ(settingsTestInt32At(bytes, 16), 0);
    EXPECT_EQ(settingsTestInt32At(bytes, 20), 10004);
    EXPECT_EQ(settingsTestInt32At(bytes, 24), 0);
}

TEST_F(PreloadListTestFixture, ReadsBackInBothByteOrdersAndThroughTheConvertingReader) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> ids;
    };
    // The braces initialise each Case in place, which ties the backing arrays of the id lists to
    // the lifetime of cases. The ids cover an empty list, a negative number and 0x01020304, whose
    // four bytes all differ, so a missed swap would read it as 0x04030201.
    const Case cases[] = {{"empty", {}}, {"three", {10002, -4, 0x01020304}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreloadList stored(kMemLabelObject, kCreateRegistered);
        preloadListTestFill(stored, c.name, c.ids);
        const SettingsTestBytes native = settingsTestWrite(stored);
        TypeTree tree;
        settingsTestBuildTree(stored, tree, kPreloadListTestSize);
        // The swap needs the tree as well as the bytes, because the bytes alone do not tell which
        // of them form words and which are characters of the name.
        const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
        // Guards against a swap that does nothing, which would make the swapped passes repeat the
        // native ones. Even the empty list differs, since its name length of 5 is a nonzero word.
        EXPECT_FALSE(settingsTestSameBytes(native, swapped));

        for (const bool swap : {false, true}) {
            SCOPED_TRACE(swap ? "swapped" : "native");
            PreloadList streamed(kMemLabelObject, kCreateRegistered);
            // Four stale ids are more than either case stores, so the read has to shrink the list
            // to three or to none.
            preloadListTestFill(streamed, "old", {77, 78, 79, 80});
            EXPECT_EQ(settingsTestRead(streamed, swap ? swapped : native, swap), native.size());
            preloadListTestExpect(streamed, c.name, c.ids);

            PreloadList converted(kMemLabelObject, kCreateRegistered);
            // One stale id makes the converting read grow the list for one case and empty it for
            // the other.
            preloadListTestFill(converted, "old", {77});
            settingsTestConvertingRead(converted, tree, swap ? swapped : native, swap);
            preloadListTestExpect(converted, c.name, c.ids);
        }
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(PreloadListTestFixture, TypeTreeHoldsTheNameThenAVectorOfReferences) {
    PreloadList list(kMemLabelObject, kCreateRegistered);
    TypeTree tree;
    settingsTestBuildTree(list, tree, kPreloadListTestSize);
    EXPECT_STREQ(tree.fieldName.c_str(), kRootFieldName);
    EXPECT_STREQ(tree.typeName.c_str(), PreloadList::kClassName);
    // The root has no fixed size, since both the name and the list vary in length.
    EXPECT_EQ(tree.byteSize, -1);
    ASSERT_EQ(tree.childCount, 2);
    EXPECT_STREQ(tree.firstChild()->fieldName.c_str(), kNameFieldName);
    const TypeTreeNode* vector = findTypeTreeNodeByPath(tree, kPreloadListObjectsFieldName);
    ASSERT_NE(vector, nullptr);
    EXPECT_STREQ(vector->typeName.c_str(), kVectorTypeName);
    const TypeTreeNode* element = findTypeTreeNodeByPath(tree, "objectList.array.item");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->typeName.c_str(), kPreloadListElementTypeName);
    // Eight bytes in two children match the id and the zero word that the stored form holds for
    // each reference.
    EXPECT_EQ(element->byteSize, 8);
    EXPECT_EQ(element->childCount, 2);
}

TEST_F(PreloadListTestFixture, ConvertingReadOfDataWithoutTheListReadsTheNameAndKeepsTheList) {
    PreloadListTestNameOnly older;
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, &older, sizeof(older));
    // The root node is opened by hand under the real class name, because transfer on the struct
    // adds only the name field.
    builder.beginNode(kRootFieldName, PreloadList::kClassName, &older, 0);
    older.transfer(builder);
    builder.endNode();
    SettingsTestBytes bytes;
    {
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer;
        writer.cursor.open(&sink);
        older.transfer(writer);
        ASSERT_TRUE(writer.cursor.finish());
    }
    PreloadList list(kMemLabelObject, kCreateRegistered);
    // The name must change to the stored one while id 10002 stays, because the stored tree has no
    // field for the list.
    preloadListTestFill(list, "current", {10002});
    settingsTestConvertingRead(list, tree, bytes, false);
    preloadListTestExpect(list, "older", {10002});
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(PreloadListTestFixture, ConvertingReadWithoutAStoredTreeLeavesTheObjectUnchanged) {
    PreloadList list(kMemLabelObject, kCreateRegistered);
    preloadListTestFill(list, "kept", {10002, 10004});
    // The bytes are a valid package of name and ids, so only the null tree can explain a target
    // that stays as it was.
    const SettingsTestBytes bytes = settingsTestWrite(list);
    PreloadList target(kMemLabelObject, kCreateRegistered);
    preloadListTestFill(target, "mine", {6});
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    reader.initialize(nullptr, 0, size, 0).open(&source, 0, size);
    target.transferConvertingRead(reader);
    reader.cursor.close();
    preloadListTestExpect(target, "mine", {6});
}

TEST_F(PreloadListTestFixture, RemapVisitsEveryReferenceAndWritesBackWhenAsked) {
    PreloadList list(kMemLabelObject, kCreateRegistered);
    preloadListTestFill(list, "refs", {2, 4, 6});
    for (const bool writeBack : {false, true}) {
        SCOPED_TRACE(writeBack ? "write back" : "look only");
        // A new functor for each pass keeps the expected count at 3 for both.
        PreloadListTestShift shift;
        ReferenceRemapper remapper(0, writeBack);
        remapper.functor = &shift;
        list.transferRemapReferences(remapper);
        EXPECT_EQ(shift.calls, 3);
        EXPECT_EQ(shift.lastFlags, 0u);
    }
    // Each id moved by 1000 once, though the walk ran twice: had the look-only pass stored its
    // results, the first would be 2002.
    preloadListTestExpect(list, "refs", {1002, 1004, 1006});
}

TEST_F(PreloadListTestFixture, TruncatedOrCorruptedDataIsReportedAndNeverReadPastItsEnd) {
    PreloadList stored(kMemLabelObject, kCreateRegistered);
    preloadListTestFill(stored, "name", {10002, 10004, 10006});
    const SettingsTestBytes bytes = settingsTestWrite(stored);
    // Every cut short of the whole.
    for (uint32_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        settingsTestResetReports();
        PreloadList list(kMemLabelObject, kCreateRegistered);
        settingsTestRead(list, bytes, false, length);
        EXPECT_GE(settingsTestReports(), 1);
        // A cut inside the pairs leaves the count of 3 readable, so the list may have grown, but
        // never beyond that count.
        EXPECT_LE(list.objectList.size(), 3u);
    }
    // A count far beyond the bytes present is refused before the list grows.
    for (const uint32_t count : {4u, 0x10000000u, 0xffffffffu}) {
        SCOPED_TRACE(count);
        settingsTestResetReports();
        SettingsTestBytes corrupt(bytes);
        // The count sits at offset 8 because "name" fills its 4 + 4 bytes without padding. It is
        // copied in native order, matching the unswapped read below.
        std::memcpy(corrupt.data() + 8, &count, 4);
        PreloadList list(kMemLabelObject, kCreateRegistered);
        settingsTestRead(list, corrupt, false);
        EXPECT_GE(settingsTestReports(), 1);
        EXPECT_EQ(list.objectList.size(), 0u);
    }
}

class PreloadListRegistryTestFixture : public PreloadListTestFixture {
protected:
    // The registry has to exist before the registration callbacks run, and the list's callbacks
    // must be added before that run to take part in it.
    void SetUp() override {
        PreloadListTestFixture::SetUp();
        createClassRegistry();
        registerPreloadListClassCallbacks();
        runClassRegistrationCallbacks();
    }
    // Undoes the setup in reverse: cleanup callbacks run while the registry still exists, and the
    // base fixture's tables go last.
    void TearDown() override {
        runClassCleanupCallbacks();
        destroyClassRegistry();
        PreloadListTestFixture::TearDown();
    }
};

TEST_F(PreloadListRegistryTestFixture, ClassIsANamedAssetMadeByItsFactory) {
    const ClassRecord* record = findClassRecord(PreloadList::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(getClassName(PreloadList::kClassId).c_str(), "PreloadList");
    EXPECT_TRUE(isDerivedFrom(PreloadList::kClassId, NamedAsset::kClassId));
    Object* object = produceObject(PreloadList::kClassId, 0, kMemLabelObject, kCreateRegistered);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getClassId(), PreloadList::kClassId);
    EXPECT_TRUE(static_cast<PreloadList*>(object)->objectList.empty());
    // Unlike the lists on the stack in the other tests, this one came from the factory and has to
    // be destroyed explicitly, while its class is still registered.
    destroyObject(object);
}

} // namespace vireo
