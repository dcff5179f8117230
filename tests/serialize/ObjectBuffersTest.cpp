// Whole-object operations: an object with fields of every kind written into a byte array and read back,
// buffers too short for it, field copies between live objects (and the copies that are refused), and the
// stored type tree of an object class driving a converting read of the object's stream bytes.
#include "serialize/ObjectBuffers.h"
#include "StreamTestSupport.h"
#include "support/TransferTestFields.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/PagedSources.h"
#include "serialize/StringTransfers.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace vireo {

constexpr int32_t kObjectBuffersTestThingClassId = 228;
constexpr int32_t kObjectBuffersTestOtherClassId = 229;
constexpr char kObjectBuffersTestThingName[] = "ObjectBuffersTestThing";
constexpr char kObjectBuffersTestOtherName[] = "ObjectBuffersTestOther";
constexpr char kObjectBuffersTestPartType[] = "ObjectBuffersTestPart";
constexpr char kObjectBuffersTestReferenceType[] = "ref";
// A stored-tree format that keeps every node field (index and meta flags included).
constexpr int32_t kObjectBuffersTestTreeFormat = 9;

enum class ObjectBuffersTestMode : int16_t { kOff = 0, kOn = 3, kBroken = -9 };

// A nested record: its own node in the type tree, opened by name in the converting read.
struct ObjectBuffersTestPart {
    int32_t id = 0;
    String label;
    Vector3 offset{0, 0, 0};

    template <typename Kind> void transfer(Kind& t) {
        t.transfer(id, "id");
        transferStringField(t, label, "label");
        transferValueField(t, offset, "offset");
    }
};

// A class with a field of every kind. Two parts of its layout vary per instance: extraCount extra ints in
// the middle (its layout is then instance-specific when specificLayout says so), and the place field slot,
// present only when hasSlot is set and always left out of in-memory copies. Every awake is recorded.
class ObjectBuffersTestThing : public Object {
public:
    ObjectBuffersTestThing() : Object(kMemLabelObject, kCreateRegistered) {}
    int32_t getClassId() const override { return kObjectBuffersTestThingClassId; }
    bool hasInstanceSpecificLayout() const override { return specificLayout; }
    void awake(int32_t mode) override { awakeModes.push_back(mode); }
    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Distinct values in every transferred field.
    void fillSample();

    bool flag = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f32 = 0;
    double f64 = 0;
    ObjectBuffersTestMode mode = ObjectBuffersTestMode::kOff;
    int32_t extraCount = 0;
    int32_t extras[4] = {0, 0, 0, 0};
    int32_t slot = 0;
    String name;
    StringVector tags;
    DynamicArray<int32_t> numbers;
    DynamicArray<ObjectBuffersTestPart> parts;
    ObjectBuffersTestPart single;
    LazyObjectReference owner;
    ObjectReference other;
    Vector3 position{0, 0, 0};
    Quaternion rotation{0, 0, 0, 0};
    ColorRGBA32 tint{0, 0, 0, 0};
    DynamicArray<uint8_t> blob;
    uint8_t last = 0;

    bool specificLayout = false;
    bool hasSlot = true;
    std::vector<int32_t> awakeModes;
};

template <typename Kind> void ObjectBuffersTestThing::transfer(Kind& t) {
    static const char* const kExtraNames[4] = {"extra0", "extra1", "extra2", "extra3"};
    Object::transfer(t);
    t.setVersion(2);
    t.transfer(flag, "flag");
    t.transfer(i8, "i8");
    t.transfer(u8, "u8");
    t.align();
    t.transfer(i16, "i16");
    t.transfer(u16, "u16");
    t.transfer(i32, "i32");
    t.transfer(u32, "u32");
    t.transfer(i64, "i64");
    t.transfer(u64, "u64");
    t.transfer(f32, "f32");
    t.transfer(f64, "f64");
    t.transfer(mode, "mode");
    t.align();
    for (int32_t i = 0; i < extraCount && i < 4; ++i) {
        t.transfer(extras[i], kExtraNames[i]);
    }
    if (hasSlot && !t.hasFlag(kTransferInMemoryCopy)) {
        t.transfer(slot, "slot");
    }
    transferStringField(t, name, "name");
    transferStringVectorField(t, tags, "tags");
    transferTestVectorField(t, numbers, "numbers", kTypeNameSInt32);
    transferTestVectorField(t, parts, "parts", kObjectBuffersTestPartType);
    transferTestRecordField(t, single, "single", kObjectBuffersTestPartType);
    transferObjectReferenceField(t, owner, "owner", kObjectBuffersTestReferenceType, 0x1);
    transferObjectReferenceField(t, other, "other", kObjectBuffersTestReferenceType, 0x40);
    transferValueField(t, position, "position");
    transferValueField(t, rotation, "rotation");
    transferValueField(t, tint, "tint");
    uint32_t blobSize = static_cast<uint32_t>(blob.size());
    t.transferDataBlockSize(blobSize, "blob");
    if constexpr (Kind::kIsReading) {
        blob.resize(blobSize);
    }
    t.transferDataBlockBytes(blobSize, blob.data());
    t.transfer(last, "last");
    t.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ObjectBuffersTestThing, kObjectBuffersTestThingName);

void ObjectBuffersTestThing::fillSample() {
    flag = true;
    i8 = -7;
    u8 = 200;
    i16 = -30000;
    u16 = 60000;
    i32 = -2000000000;
    u32 = 0xfedcba98u;
    i64 = -9000000000000000000ll;
    u64 = 0x8877665544332211ull;
    f32 = -0.15625f;
    f64 = 6.02214076e23;
    mode = ObjectBuffersTestMode::kBroken;
    for (int32_t i = 0; i < 4; ++i) {
        extras[i] = 1000 + i;
    }
    slot = 77;
    name = "an object name longer than the in-place buffer";
    tags = StringVector{String("one"), String(""), String("three!")};
    for (int32_t i = 0; i < 5; ++i) {
        numbers.pushBack(i * i * 100 - 3);
    }
    for (int32_t i = 0; i < 3; ++i) {
        ObjectBuffersTestPart part;
        part.id = 10 + i;
        part.label = i == 1 ? "" : (i == 0 ? "a" : "third part");
        part.offset = Vector3{static_cast<float>(i), 0.5f, -2.0f};
        parts.pushBack(part);
    }
    single.id = 99;
    single.label = "single";
    single.offset = Vector3{9, 8, 7};
    owner.setInstanceId(-6);
    other.instanceId = 20002;
    position = Vector3{1.5f, -2.25f, 3.0f};
    rotation = Quaternion{0.1f, 0.2f, 0.3f, 0.9f};
    tint = ColorRGBA32{0x11, 0x22, 0x33, 0x44};
    for (uint8_t i = 0; i < 7; ++i) {
        blob.pushBack(static_cast<uint8_t>(i * 31 + 5));
    }
    last = 0xab;
}

// The other class: the same fields under another class id.
class ObjectBuffersTestOther : public ObjectBuffersTestThing {
public:
    int32_t getClassId() const override { return kObjectBuffersTestOtherClassId; }
};

// Every field that every transfer carries, except extras and slot, which the tests check themselves.
void objectBuffersTestExpectSameContent(const ObjectBuffersTestThing& a, const ObjectBuffersTestThing& b) {
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.i8, b.i8);
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.i16, b.i16);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.i32, b.i32);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.i64, b.i64);
    EXPECT_EQ(a.u64, b.u64);
    EXPECT_EQ(a.f32, b.f32);
    EXPECT_EQ(a.f64, b.f64);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.name.view(), b.name.view());
    ASSERT_EQ(a.tags.size(), b.tags.size());
    for (size_t i = 0; i < a.tags.size(); ++i) {
        EXPECT_EQ(a.tags[i].view(), b.tags[i].view()) << i;
    }
    ASSERT_EQ(a.numbers.size(), b.numbers.size());
    for (size_t i = 0; i < a.numbers.size(); ++i) {
        EXPECT_EQ(a.numbers[i], b.numbers[i]) << i;
    }
    ASSERT_EQ(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < a.parts.size(); ++i) {
        EXPECT_EQ(a.parts[i].id, b.parts[i].id) << i;
        EXPECT_EQ(a.parts[i].label.view(), b.parts[i].label.view()) << i;
        EXPECT_EQ(std::memcmp(&a.parts[i].offset, &b.parts[i].offset, sizeof(Vector3)), 0) << i;
    }
    EXPECT_EQ(a.single.id, b.single.id);
    EXPECT_EQ(a.single.label.view(), b.single.label.view());
    EXPECT_EQ(std::memcmp(&a.single.offset, &b.single.offset, sizeof(Vector3)), 0);
    EXPECT_EQ(a.owner.getInstanceId(), b.owner.getInstanceId());
    EXPECT_EQ(a.other.instanceId, b.other.instanceId);
    EXPECT_EQ(std::memcmp(&a.position, &b.position, sizeof(Vector3)), 0);
    EXPECT_EQ(std::memcmp(&a.rotation, &b.rotation, sizeof(Quaternion)), 0);
    EXPECT_EQ(a.tint.toWord(), b.tint.toWord());
    ASSERT_EQ(a.blob.size(), b.blob.size());
    EXPECT_TRUE(a.blob.empty() || std::memcmp(a.blob.data(), b.blob.data(), a.blob.size()) == 0);
    EXPECT_EQ(a.last, b.last);
}

class ObjectBuffersTest : public testing::Test {
protected:
    void SetUp() override {
        streamTestResetReports();
        createClassRegistry();
        createObjectEventCallbackPool();
        registerObjectClass();
        addClassRecord(kObjectBuffersTestThingClassId, kObjectClassId, kObjectBuffersTestThingName,
                       sizeof(ObjectBuffersTestThing), nullptr, false);
        addClassRecord(kObjectBuffersTestOtherClassId, kObjectBuffersTestThingClassId,
                       kObjectBuffersTestOtherName, sizeof(ObjectBuffersTestOther), nullptr, false);
        runClassRegistrationCallbacks();
    }
    void TearDown() override {
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
    }

    // The stored form of a tree written into a byte array and read back from a block of exactly its size.
    static bool objectBuffersTestStoreTree(const TypeTree& tree, TypeTree& back) {
        DynamicArray<uint8_t> bytes;
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer;
        writer.cursor.open(&sink);
        writeStoredTypeTree(tree, writer, kObjectBuffersTestTreeFormat);
        EXPECT_TRUE(writer.cursor.finish());
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        const uint8_t* p = exact.data();
        const bool ok =
            readStoredTypeTree(back, p, exact.data() + exact.size(), kObjectBuffersTestTreeFormat, false);
        EXPECT_EQ(p, exact.data() + exact.size());
        return ok;
    }

    // The object's stream bytes read through the converting reader over the stored tree, by the object's
    // own converting-read entry point.
    static bool objectBuffersTestConvertingRead(const TypeTree& stored, const DynamicArray<uint8_t>& bytes,
                                                Object& object) {
        ByteArrayPagedInput source(&bytes);
        ConvertingReader reader;
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        reader.initialize(&stored, 0, size, 0).open(&source, 0, size);
        object.transferConvertingRead(reader);
        reader.cursor.close();
        return !reader.hasFailed();
    }
};

TEST_F(ObjectBuffersTest, WriteThenReadIntoAFreshObjectReproducesEveryField) {
    ObjectBuffersTestThing original;
    original.fillSample();
    original.extraCount = 2;

    DynamicArray<uint8_t> bytes;
    ASSERT_TRUE(writeObjectToBuffer(bytes, original, 0));
    EXPECT_EQ(bytes.size() % 4, 0u) << "the class aligns after its last field";

    // The array is emptied first: junk already in it does not survive.
    DynamicArray<uint8_t> reused;
    for (int i = 0; i < 600; ++i) {
        reused.pushBack(0xee);
    }
    ASSERT_TRUE(writeObjectToBuffer(reused, original, 0));
    ASSERT_EQ(reused.size(), bytes.size());
    EXPECT_EQ(std::memcmp(reused.data(), bytes.data(), bytes.size()), 0);

    ObjectBuffersTestThing copy;
    copy.extraCount = 2;
    ASSERT_TRUE(readObjectFromBuffer(copy, bytes, 0));
    objectBuffersTestExpectSameContent(copy, original);
    EXPECT_EQ(copy.extras[0], original.extras[0]);
    EXPECT_EQ(copy.extras[1], original.extras[1]);
    EXPECT_EQ(copy.extras[2], 0) << "beyond extraCount: not stored";
    EXPECT_EQ(copy.slot, original.slot);
    EXPECT_TRUE(copy.awakeModes.empty()) << "a buffer read does not awaken";

    // The flags reach the class transfer: an in-memory copy leaves out the place field.
    DynamicArray<uint8_t> inMemory;
    ASSERT_TRUE(writeObjectToBuffer(inMemory, original, kTransferInMemoryCopy));
    EXPECT_EQ(inMemory.size() + 4, bytes.size());
    ObjectBuffersTestThing placed;
    placed.extraCount = 2;
    placed.slot = 5;
    ASSERT_TRUE(readObjectFromBuffer(placed, inMemory, kTransferInMemoryCopy));
    objectBuffersTestExpectSameContent(placed, original);
    EXPECT_EQ(placed.slot, 5);
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(ObjectBuffersTest, ReadThatRunsPastTheEndOfTheArrayReportsAndAnswersFalse) {
    ObjectBuffersTestThing original;
    original.fillSample();
    DynamicArray<uint8_t> full;
    ASSERT_TRUE(writeObjectToBuffer(full, original, 0));
    const size_t size = full.size();
    ASSERT_GT(size, 8u);

    struct Cut {
        size_t length;
        bool lastIsRead; // the last byte field lies before the cut
    };
    const Cut cuts[] = {
        {0, false},
        {3, false},
        {size / 2, false},
        {size - 4, false},
        // Only the padding after the last byte is missing: every field is read, but the alignment that
        // closes the object runs past the end.
        {size - 1, true},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.length);
        DynamicArray<uint8_t> bytes;
        for (size_t i = 0; i < cut.length; ++i) {
            bytes.pushBack(full[i]);
        }
        streamTestResetReports();
        ObjectBuffersTestThing read;
        EXPECT_FALSE(readObjectFromBuffer(read, bytes, 0));
        EXPECT_GE(streamTestReports(), 1);
        EXPECT_EQ(read.last, cut.lastIsRead ? original.last : 0);
        if (cut.length == 0) {
            EXPECT_FALSE(read.flag);
            EXPECT_TRUE(read.name.empty());
        }
    }

    streamTestResetReports();
    ObjectBuffersTestThing exact;
    EXPECT_TRUE(readObjectFromBuffer(exact, full, 0));
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(ObjectBuffersTest, CopyObjectFieldsCopiesContentButNotPlaceAndAwakensWithFieldsCopied) {
    for (bool specific : {false, true}) {
        SCOPED_TRACE(specific);
        ObjectBuffersTestThing source;
        source.fillSample();
        source.specificLayout = specific;
        source.extraCount = specific ? 3 : 0;
        ObjectBuffersTestThing destination;
        destination.specificLayout = specific;
        destination.extraCount = source.extraCount;
        destination.slot = 5;
        // The place field is not part of an in-memory copy's layout, so its presence does not matter.
        destination.hasSlot = !specific;
        destination.name = "to be replaced";
        for (int i = 0; i < 9; ++i) {
            destination.numbers.pushBack(-1);
        }

        EXPECT_TRUE(copyObjectFields(source, destination));
        objectBuffersTestExpectSameContent(destination, source);
        EXPECT_EQ(destination.slot, 5) << "the place field is left out";
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(destination.extras[i], i < destination.extraCount ? source.extras[i] : 0) << i;
        }
        EXPECT_EQ(destination.awakeModes, std::vector<int32_t>{kAwakeFieldsCopied});
        EXPECT_TRUE(source.awakeModes.empty());
        EXPECT_EQ(streamTestReports(), 0);
    }
}

TEST_F(ObjectBuffersTest, CopyObjectFieldsRefusesOtherClassesAndDifferingLayoutsAndChangesNothing) {
    enum class Refusal { kOtherClass, kOtherExtraFields };
    for (Refusal refusal : {Refusal::kOtherClass, Refusal::kOtherExtraFields}) {
        SCOPED_TRACE(static_cast<int>(refusal));
        streamTestResetReports();
        ObjectBuffersTestThing source;
        source.fillSample();
        ObjectBuffersTestThing sameClass;
        ObjectBuffersTestOther otherClass;
        ObjectBuffersTestThing& destination =
            refusal == Refusal::kOtherClass ? static_cast<ObjectBuffersTestThing&>(otherClass) : sameClass;
        if (refusal == Refusal::kOtherExtraFields) {
            source.specificLayout = true;
            destination.specificLayout = true;
            source.extraCount = 2;
            destination.extraCount = 1;
        }
        destination.name = "kept";
        destination.i32 = 12;

        EXPECT_FALSE(copyObjectFields(source, destination));
        EXPECT_EQ(streamTestReports(), 1);
        EXPECT_EQ(destination.name.view(), "kept");
        EXPECT_EQ(destination.i32, 12);
        EXPECT_EQ(destination.extras[0], 0);
        EXPECT_EQ(destination.numbers.size(), 0u);
        EXPECT_TRUE(destination.awakeModes.empty());
    }
}

TEST_F(ObjectBuffersTest, StoredTypeTreeOfTheClassDrivesAConvertingReadThroughTheObjectEntryPoint) {
    ObjectBuffersTestThing original;
    original.fillSample();
    TypeTree tree;
    generateTypeTree(original, tree, 0);
    EXPECT_EQ(tree.fieldName.view(), kRootFieldName);
    EXPECT_EQ(tree.typeName.view(), kObjectBuffersTestThingName);
    EXPECT_EQ(tree.version, 2);
    EXPECT_EQ(tree.byteSize, -1);
    EXPECT_NE(findTypeTreeNodeByPath(tree, "parts.array.item.label"), nullptr);

    TypeTree stored;
    ASSERT_TRUE(objectBuffersTestStoreTree(tree, stored));
    EXPECT_TRUE(typeTreesEqual(tree, stored));
    EXPECT_EQ(stored.typeName.view(), kObjectBuffersTestThingName);

    DynamicArray<uint8_t> bytes;
    ASSERT_TRUE(writeObjectToBuffer(bytes, original, 0));
    ObjectBuffersTestThing fresh;
    EXPECT_TRUE(objectBuffersTestConvertingRead(stored, bytes, fresh));
    objectBuffersTestExpectSameContent(fresh, original);
    EXPECT_EQ(fresh.slot, original.slot);
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(ObjectBuffersTest, ConvertingReadOfAnotherLayoutSkipsFieldsTheObjectLacksAndFindsTheRestByName) {
    // Stored with three extra fields and without the place field; read by objects that want fewer extras
    // and the place field.
    ObjectBuffersTestThing original;
    original.fillSample();
    original.extraCount = 3;
    original.hasSlot = false;
    TypeTree tree;
    generateTypeTree(original, tree, 0);
    TypeTree stored;
    ASSERT_TRUE(objectBuffersTestStoreTree(tree, stored));
    DynamicArray<uint8_t> bytes;
    ASSERT_TRUE(writeObjectToBuffer(bytes, original, 0));

    for (int32_t wanted : {0, 1}) {
        SCOPED_TRACE(wanted);
        ObjectBuffersTestThing fresh;
        fresh.extraCount = wanted;
        fresh.slot = 5;
        EXPECT_TRUE(objectBuffersTestConvertingRead(stored, bytes, fresh));
        objectBuffersTestExpectSameContent(fresh, original);
        EXPECT_EQ(fresh.extras[0], wanted > 0 ? original.extras[0] : 0);
        EXPECT_EQ(fresh.extras[1], 0);
        EXPECT_EQ(fresh.slot, 5) << "not stored: keeps its value";
    }
    EXPECT_EQ(streamTestReports(), 0);
}

} // namespace vireo
