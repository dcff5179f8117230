// Transfers of the math value types and the stream form of object references: both byte orders, the
// packed colour's byte order, type-tree shapes, converting reads with absent and converted members.
#include "StreamTestSupport.h"

#include "core/objects/PersistentObjectProvider.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/PagedSources.h"
#include "serialize/TypeConverters.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

// One field of every value type.
struct ValueTestRecord {
    Vector2 v2{1.5f, -2.5f};
    Vector3 v3{3, 4, 5};
    Vector4 v4{6, 7, 8, 9};
    Quaternion q{0.5f, -0.5f, 0.25f, 0.75f};
    Matrix4x4 m{};
    CenterExtentBox box{{1, 2, 3}, {0.5f, 0.25f, 0.125f}};
    MinMaxBox minMax{{-1, -2, -3}, {4, 5, 6}};
    Rect rect{10, 20, 300, 400};
    ColorRGBA color{0.1f, 0.2f, 0.3f, 1.0f};
    ColorRGBA32 color32{1, 2, 3, 4};

    // Gives the matrix sixteen distinct values, from -3.0 at index 0 up to 15.75 at index 15, so
    // an element that lands in the wrong place shows up in the byte comparison.
    ValueTestRecord() {
        for (int i = 0; i < 16; ++i) {
            m.m[i] = static_cast<float>(i) * 1.25f - 3.0f;
        }
    }

    // One template serves the writer, the readers, the tree builder and the converting reader, so
    // the order of these calls is both the stream layout and the order of the tree's children. The
    // round-trip test relies on a float coming first and on color32 being the last word.
    template <typename Kind> void transfer(Kind& t) {
        transferValueField(t, v2, "v2");
        transferValueField(t, v3, "v3");
        transferValueField(t, v4, "v4");
        transferValueField(t, q, "q");
        transferValueField(t, m, "m");
        transferValueField(t, box, "box");
        transferValueField(t, minMax, "minMax");
        transferValueField(t, rect, "rect");
        transferValueField(t, color, "color");
        transferValueField(t, color32, "color32");
    }

    bool operator==(const ValueTestRecord& o) const {
        // Every member is a float or a byte: compare the bytes.
        return std::memcmp(this, &o, sizeof(*this)) == 0;
    }
};

// The sum is 50 words, so 200 bytes. Padding would hold unspecified bytes, which would make the
// memcmp above unreliable, and it would also break the tests that expect the stream to be as long
// as the struct.
static_assert(sizeof(ValueTestRecord) == (2 + 3 + 4 + 4 + 16 + 6 + 6 + 4 + 4 + 1) * 4, "no padding");

// Holds the packed colour alone, so its whole stream is the four colour bytes and they can be
// checked one by one.
struct ValueTestColourOnly {
    ColorRGBA32 c{0, 0, 0, 0};
    template <typename Kind> void transfer(Kind& t) { transferValueField(t, c, "c"); }
};

// Target for data that lacks some members. The height 7, the 0.25 and the 0.5 are what must
// survive the read; they are not zero, so a kept value can be told from a cleared one.
struct ValueTestPartialTarget {
    Rect rect{0, 0, 0, 7};
    ColorRGBA color{0, 0.25f, 0, 0.5f};
    template <typename Kind> void transfer(Kind& t) {
        transferValueField(t, rect, "rect");
        transferValueField(t, color, "color");
    }
};

// A plain and a lazy reference side by side. Each takes two 32-bit words in the stream, so the
// record is 16 bytes: plain at offset 0, lazy at offset 8.
struct ValueTestRefs {
    ObjectReference plain{1234};
    LazyObjectReference lazy;
    template <typename Kind> void transfer(Kind& t) {
        transferObjectReferenceField(t, plain, "plain", "ref");
        transferObjectReferenceField(t, lazy, "lazy", "ref");
    }
};

constexpr char kValueTestRecordType[] = "ValueTestRecord";

// Writes the record into a new byte array; the flags choose the byte order and whether references
// are remapped. The failure check is an EXPECT because a gtest ASSERT can only be used in a
// function that returns void.
template <typename Record> DynamicArray<uint8_t> valueTestWrite(Record& record, uint32_t flags) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer(flags);
    writer.cursor.open(&sink);
    record.transfer(writer);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

// Here the reader's type chooses the byte order, and the reader is default-constructed, so no
// transfer flags are passed. The position returned by close must equal the stream's size, which
// catches a transfer that reads fewer or more bytes than were written.
template <typename Reader, typename Record>
void valueTestRead(const DynamicArray<uint8_t>& bytes, Record& record) {
    ByteArrayPagedInput source(&bytes);
    Reader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    record.transfer(reader);
    EXPECT_EQ(reader.cursor.close(), bytes.size());
}

// The record's transfer only adds its fields, so the root node has to be opened before it and
// closed after it. The record's address is the base from which node offsets are measured.
template <typename Record> void valueTestBuildTree(Record& record, TypeTree& tree, const char* typeName) {
    TypeTreeBuilder builder(&tree, 0, &record, sizeof(record));
    builder.beginNode(kRootFieldName, typeName, &record, 0);
    record.transfer(builder);
    builder.endNode();
}

// Unlike valueTestRead, the byte order comes from the flags. The root field must be entered before
// the members can be looked up below it. A failed ASSERT leaves only this helper, so the calling
// test goes on with a record that was not filled.
template <typename Record>
void valueTestConvertingRead(const TypeTree& tree, const DynamicArray<uint8_t>& bytes, uint32_t flags,
                             Record& record, const char* typeName) {
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    reader.initialize(&tree, 0, size, flags).open(&source, 0, size);
    ASSERT_NE(reader.beginField(kRootFieldName, typeName), kFieldMissing);
    record.transfer(reader);
    reader.endField();
    reader.cursor.close();
}

// Copies the word out because the offset need not be aligned for a uint32_t. The result is in the
// host's byte order, and the caller must make sure that four bytes exist at the offset.
uint32_t valueTestWord(const DynamicArray<uint8_t>& bytes, size_t offset) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

// A leaf converter from a stored 16-bit fixed-point value (8.8) to a float.
bool valueTestFixedToFloat(void* destination, ConvertingReader& reader) {
    // For example, a stored 896, which is 3 * 256 + 128, becomes 896 / 256 = 3.5.
    uint16_t stored = 0;
    reader.readUInt16Field(&stored);
    *static_cast<float*>(destination) = static_cast<float>(stored) / 256.0f;
    return true;
}

} // namespace

class ValueTypeTransferTest : public testing::Test {
protected:
    // Clears the report count before each test, so that the final checks for zero reports see only
    // what the current test caused.
    void SetUp() override { streamTestResetReports(); }
};

TEST_F(ValueTypeTransferTest, EveryValueTypeRoundTripsThroughBothByteOrders) {
    ValueTestRecord original;
    const DynamicArray<uint8_t> native = valueTestWrite(original, 0);
    const DynamicArray<uint8_t> swapped = valueTestWrite(original, kTransferSwapBytes);
    // These stop the test on a wrong size, since the checks below subtract 4 from the size to find
    // the last word.
    ASSERT_EQ(native.size(), sizeof(ValueTestRecord));
    ASSERT_EQ(swapped.size(), sizeof(ValueTestRecord));
    // The first float of the swapped stream is big-endian; the packed colour (last word) is not swapped.
    EXPECT_EQ(valueTestWord(swapped, 0), byteSwap32(valueTestWord(native, 0)));
    EXPECT_EQ(valueTestWord(swapped, swapped.size() - 4), valueTestWord(native, native.size() - 4));

    ValueTestRecord fromNative;
    // The default member values are the very values expected, so without this clearing a reader
    // that did nothing would still pass.
    std::memset(static_cast<void*>(&fromNative), 0, sizeof(fromNative));
    valueTestRead<StreamReader>(native, fromNative);
    EXPECT_TRUE(fromNative == original);
    ValueTestRecord fromSwapped;
    std::memset(static_cast<void*>(&fromSwapped), 0, sizeof(fromSwapped));
    valueTestRead<SwappedStreamReader>(swapped, fromSwapped);
    EXPECT_TRUE(fromSwapped == original);

    // The converting reader over the record's own tree gives the same values in both orders.
    TypeTree tree;
    valueTestBuildTree(original, tree, kValueTestRecordType);
    EXPECT_EQ(tree.byteSize, static_cast<int32_t>(sizeof(ValueTestRecord)));
    // The same tree serves both streams: it describes types and sizes, while the flag says how the
    // bytes are ordered.
    for (uint32_t flags : {0u, kTransferSwapBytes}) {
        ValueTestRecord converted;
        std::memset(static_cast<void*>(&converted), 0, sizeof(converted));
        valueTestConvertingRead(tree, flags != 0 ? swapped : native, flags, converted, kValueTestRecordType);
        EXPECT_TRUE(converted == original) << "flags " << flags;
    }
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(ValueTypeTransferTest, PackedColourKeepsItsBytesInEveryReadOfASwappedStream) {
    ValueTestColourOnly original;
    original.c = ColorRGBA32{1, 2, 3, 4};
    const DynamicArray<uint8_t> bytes = valueTestWrite(original, kTransferSwapBytes);
    ASSERT_EQ(bytes.size(), 4u);
    // The stream was written with swapping on, yet the bytes stay in r, g, b, a order. Swapped as
    // a word they would come out as 4, 3, 2, 1.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 4);

    ValueTestColourOnly streamRead;
    valueTestRead<SwappedStreamReader>(bytes, streamRead);
    EXPECT_EQ(streamRead.c.toWord(), original.c.toWord());

    // Starts from values that differ from the expected ones, so a read that leaves the colour
    // untouched fails.
    ColorRGBA32 direct{9, 9, 9, 9};
    {
        ByteArrayPagedInput source(&bytes);
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, 4);
        // Calls the unswapped word read directly on a swapping reader, without going through the
        // field transfer.
        readWordUnswapped(direct, reader);
        reader.cursor.close();
    }
    EXPECT_EQ(direct.r, 1);
    EXPECT_EQ(direct.a, 4);

    TypeTree tree;
    valueTestBuildTree(original, tree, "ColourOnly");
    // The same four bytes are read under both flags and must give the same colour. The tree stores
    // the colour as one 32-bit integer leaf, which an ordinary integer read would reverse when
    // swapping is on.
    for (uint32_t flags : {0u, kTransferSwapBytes}) {
        ValueTestColourOnly converted;
        valueTestConvertingRead(tree, bytes, flags, converted, "ColourOnly");
        EXPECT_EQ(converted.c.r, 1) << flags;
        EXPECT_EQ(converted.c.g, 2) << flags;
        EXPECT_EQ(converted.c.b, 3) << flags;
        EXPECT_EQ(converted.c.a, 4) << flags;
    }
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(ValueTypeTransferTest, TypeTreesCarryNamesFlagsAndVersions) {
    ValueTestRecord record;
    TypeTree tree;
    valueTestBuildTree(record, tree, kValueTestRecordType);

    const TypeTreeNode* v2 = findTypeTreeNodeByPath(tree, "v2");
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->typeName.view(), kVector2TypeName);
    EXPECT_NE(v2->metaFlags & kTypeNodeIsValueType, 0u);
    EXPECT_EQ(v2->byteSize, 8);
    EXPECT_EQ(v2->firstChild()->fieldName.view(), "x");
    EXPECT_EQ(v2->firstChild()->typeName.view(), kTypeNameFloat);

    const TypeTreeNode* rect = findTypeTreeNodeByPath(tree, "rect");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->version, 2);
    // A Rect is not marked as a value type, unlike the Vector2 above and the colour below.
    EXPECT_EQ(rect->metaFlags & kTypeNodeIsValueType, 0u);
    EXPECT_EQ(rect->firstChild()->fieldName.view(), v2->firstChild()->fieldName.view());
    EXPECT_EQ(rect->lastChild()->fieldName.view(), "height");

    const TypeTreeNode* color = findTypeTreeNodeByPath(tree, "color");
    const TypeTreeNode* color32 = findTypeTreeNodeByPath(tree, "color32");
    ASSERT_NE(color, nullptr);
    ASSERT_NE(color32, nullptr);
    // Both colour forms share one type name, so stored data is told apart by the version and the
    // children: the packed form has version 2 and a single 32-bit integer child.
    EXPECT_EQ(color->typeName.view(), color32->typeName.view());
    EXPECT_NE(color->metaFlags & kTypeNodeIsValueType, 0u);
    EXPECT_EQ(color->firstChild()->metaFlags & 1u, 1u);
    EXPECT_EQ(color32->version, 2);
    ASSERT_EQ(color32->childCount, 1u);
    EXPECT_EQ(color32->firstChild()->typeName.view(), kTypeNameUInt32);
    EXPECT_EQ(color32->byteSize, 4);

    const TypeTreeNode* e23 = findTypeTreeNodeByPath(tree, "m.e23");
    ASSERT_NE(e23, nullptr);
    // Element e23 is row 2, column 3 of a column-major matrix, so its index is 2 + 4 * 3 = 14 and
    // it lies 56 bytes into m. With m at byte 52 of the record, the expected offset is 108,
    // measured from the record's start and not from the matrix.
    EXPECT_EQ(e23->byteOffset, static_cast<int32_t>(offsetof(ValueTestRecord, m) + (2 + 4 * 3) * 4));
    const TypeTreeNode* extentZ = findTypeTreeNodeByPath(tree, "box.extent.z");
    ASSERT_NE(extentZ, nullptr);
    EXPECT_EQ(extentZ->parent->typeName.view(), kVector3TypeName);

    // The whole-field Vector2 entry point makes the same node as the generic one.
    Vector2 v{0, 0};
    TypeTree single;
    // No root is opened on this builder, so the Vector2 node becomes the root of its own tree and
    // can be compared with the v2 node inside the record's tree.
    TypeTreeBuilder builder(&single, 0, nullptr, 0);
    addVector2Field(builder, &v, "v2", 0);
    EXPECT_TRUE(typeTreesEqual(single, *v2));
    EXPECT_NE(single.metaFlags & kTypeNodeIsValueType, 0u);
}

TEST_F(ValueTypeTransferTest, ConvertingReadKeepsAbsentMembersAndConvertsOtherTypes) {
    // A stored Rect without its height, whose width is 8.8 fixed point, and a colour whose green channel is
    // of a type no converter knows.
    TypeTree tree;
    // The tree is built by hand with null addresses because no object in memory has this layout.
    // Its leaves must match, in order and size, the bytes appended below.
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    builder.beginNode(kRootFieldName, "Stored", nullptr, 0);
    builder.beginNode("rect", kRectTypeName, nullptr, 0);
    builder.setVersion(2);
    builder.addLeaf("x", kTypeNameFloat, nullptr, 4, 0);
    builder.addLeaf("y", kTypeNameFloat, nullptr, 4, 0);
    builder.addLeaf("width", "valueTestFixed88", nullptr, 2, 0);
    // Accounts for the two padding bytes after the 2-byte width. Without it the colour would be
    // read from offset 10 instead of 12.
    builder.align();
    builder.endNode();
    builder.beginNode("color", kColorTypeName, nullptr, 0);
    builder.addLeaf("r", kTypeNameFloat, nullptr, 4, 1);
    builder.addLeaf("g", "valueTestUnknown", nullptr, 4, 1);
    builder.endNode();
    builder.endNode();
    // The converter is looked up by the pair of stored and wanted type names. None is registered
    // for the type of the g leaf.
    registerTypeConverter("valueTestFixed88", kTypeNameFloat, valueTestFixedToFloat);

    DynamicArray<uint8_t> bytes;
    // Appends raw bytes in the host's order, which is why the read below passes no swap flag.
    auto put = [&](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            bytes.pushBack(static_cast<const uint8_t*>(p)[i]);
        }
    };
    const float x = 1.0f, y = 2.0f, r = 0.5f, g = 0.75f;
    // 896 in 8.8 fixed point, so 3.5 after conversion.
    const uint16_t width = 3 * 256 + 128;
    const uint16_t pad = 0;
    put(&x, 4);
    put(&y, 4);
    put(&width, 2);
    put(&pad, 2);
    put(&r, 4);
    // The stream does hold a value for g. As 0.75 differs from the target's 0.25, copying the
    // bytes over without a converter would be noticed.
    put(&g, 4);

    ValueTestPartialTarget target;
    valueTestConvertingRead(tree, bytes, 0, target, "Stored");
    EXPECT_EQ(target.rect.x, 1.0f);
    EXPECT_EQ(target.rect.y, 2.0f);
    EXPECT_EQ(target.rect.width, 3.5f);
    EXPECT_EQ(target.rect.height, 7.0f) << "absent: kept";
    EXPECT_EQ(target.color.r, 0.5f);
    EXPECT_EQ(target.color.g, 0.25f) << "no converter: kept";
    EXPECT_EQ(target.color.a, 0.5f);
    // Neither an absent member nor one without a converter counts as an error, so nothing is
    // reported.
    EXPECT_EQ(streamTestReports(), 0);
    // The registration outlives the test, so the converter is replaced by null here. This line is
    // reached even if the helper's ASSERT fails, since that returns only from the helper.
    registerTypeConverter("valueTestFixed88", kTypeNameFloat, nullptr);
}

namespace {

// Maps instance ids to stored pairs by plain arithmetic, so the tests can predict the bytes. The
// load calls return null because no object is needed to convert between ids and pairs.
class ValueTestProvider : public PersistentObjectProvider {
public:
    Object* loadObject(int32_t) override { return nullptr; }
    Object* loadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool isKnownInstance(int32_t) override { return false; }
    // Id 1234 becomes the pair (2, 12340) and -42 becomes (2, -420). The product must fit in 32
    // bits.
    FileReference getFileReference(int32_t instanceId) override { return FileReference{2, instanceId * 10}; }
    // The inverse of getFileReference: (2, 12340) gives 1234 again. The division is exact for
    // negative ids too, and a pair from another file index gives 0.
    int32_t instanceIdFromFileReference(int32_t fileIndex, int32_t localId) override {
        return fileIndex == 2 ? localId / 10 : 0;
    }
    void forgetInstance(int32_t, bool) override {}
};

} // namespace

TEST_F(ValueTypeTransferTest, ReferenceIsWrittenAsIdAndZeroOrAsTheStoredPairWhenRemapping) {
    ValueTestProvider provider;
    setPersistentObjectProvider(&provider);
    ValueTestRefs original;
    original.lazy.setInstanceId(-42);

    const DynamicArray<uint8_t> plainBytes = valueTestWrite(original, 0);
    // Two references of two words each; without remapping the second word of each is zero.
    ASSERT_EQ(plainBytes.size(), 16u);
    EXPECT_EQ(valueTestWord(plainBytes, 0), 1234u);
    EXPECT_EQ(valueTestWord(plainBytes, 4), 0u);
    EXPECT_EQ(static_cast<int32_t>(valueTestWord(plainBytes, 8)), -42);
    EXPECT_EQ(valueTestWord(plainBytes, 12), 0u);

    const DynamicArray<uint8_t> remapped = valueTestWrite(original, kTransferRemapReferences);
    // With remapping the words are the file index and then the local id, as the provider returned
    // them.
    EXPECT_EQ(valueTestWord(remapped, 0), 2u);
    EXPECT_EQ(valueTestWord(remapped, 4), 12340u);
    const DynamicArray<uint8_t> remappedSwapped =
        valueTestWrite(original, kTransferRemapReferences | kTransferSwapBytes);
    // The pair is looked up first and swapped afterwards, so the word is 12340 with its bytes
    // reversed.
    EXPECT_EQ(valueTestWord(remappedSwapped, 4), byteSwap32(12340u));

    // Reads: the remapping reader turns the pair back into the id; the lazy field keeps it unresolved.
    ValueTestRefs read;
    {
        ByteArrayPagedInput source(&remapped);
        // The remap flag has to be given to the reader's constructor, so valueTestRead, which
        // passes none, cannot be used here.
        StreamReader reader(kTransferRemapReferences);
        reader.cursor.open(&source, 0, 16);
        read.transfer(reader);
        reader.cursor.close();
    }
    EXPECT_EQ(read.plain.instanceId, 1234);
    EXPECT_EQ(read.lazy.getInstanceId(), -42);
    // Checked after getInstanceId, so asking a lazy reference for its id must not resolve it.
    EXPECT_FALSE(read.lazy.isResolved());
    ValueTestRefs swappedRead;
    {
        ByteArrayPagedInput source(&remappedSwapped);
        SwappedStreamReader reader(kTransferRemapReferences);
        reader.cursor.open(&source, 0, 16);
        swappedRead.transfer(reader);
        reader.cursor.close();
    }
    EXPECT_EQ(swappedRead.plain.instanceId, 1234);
    EXPECT_EQ(swappedRead.lazy.getInstanceId(), -42);

    // The converting read of the same data through the references' type tree.
    TypeTree tree;
    valueTestBuildTree(original, tree, "Refs");
    const TypeTreeNode* plainNode = findTypeTreeNodeByPath(tree, "plain");
    ASSERT_NE(plainNode, nullptr);
    // The tree describes the stored pair, file index first and local id last, and not the single
    // id held in memory.
    EXPECT_EQ(plainNode->byteSize, 8);
    EXPECT_EQ(plainNode->firstChild()->fieldName.view(), kFileIndexFieldName);
    EXPECT_EQ(plainNode->lastChild()->fieldName.view(), kLocalIdFieldName);
    ValueTestRefs converted;
    // The converting reader needs the remap flag as well, since the tree alone does not say that
    // the pair must be turned back into an id.
    valueTestConvertingRead(tree, remapped, kTransferRemapReferences, converted, "Refs");
    EXPECT_EQ(converted.plain.instanceId, 1234);
    EXPECT_EQ(converted.lazy.getInstanceId(), -42);
    EXPECT_EQ(streamTestReports(), 0);
    // The provider is a local of this test, so it must be unset before it goes out of scope or
    // later reference transfers would use a dangling pointer.
    setPersistentObjectProvider(nullptr);
}

} // namespace vireo
