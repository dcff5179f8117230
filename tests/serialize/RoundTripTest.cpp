// A record with fields of every primitive kind, strings, arrays, nested records, object references and
// value types, transferred by one template through every kind: written and read back in both byte orders,
// its type tree through the stored form, the converting reader over that stored tree, the reference
// remapper, and damaged streams (cuts anywhere, counts far larger than the data).
#include "StreamTestSupport.h"
#include "support/TransferTestFields.h"

#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/PagedSources.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace vireo {

// Writes in the opposite byte order: primitives and counts are swapped here, and the string, value-type
// and reference transfers swap because the flags hold kTransferSwapBytes.
class RoundTripSwappingWriter : public StreamWriter {
public:
    static constexpr bool kSwapsBytes = true;
    RoundTripSwappingWriter() : StreamWriter(kTransferSwapBytes) {}
    // Swaps a copy, because value is a field of the caller's record. Swapping in place would spoil
    // the original that the tests later compare with.
    template <typename T> void transfer(T& value, const char* = nullptr, uint32_t = 0) {
        T copy = value;
        byteSwapValue(copy);
        writeValue(copy);
    }
    // Array counts arrive here and not through transfer, so they need their own swap. The caller's
    // count is left as it was, since byteSwap32 returns the new value.
    void transferElementCount(uint32_t& count, uint32_t) { writeValue(byteSwap32(count)); }
};

namespace {

constexpr char kRoundTripRecordType[] = "RoundTripRecord";
constexpr char kRoundTripChildType[] = "RoundTripChild";
constexpr char kRoundTripReferenceType[] = "ref";
// The writer and the reader of the stored tree must be given the same format number.
constexpr int32_t kRoundTripStoredFormat = 9;

template <typename Kind>
constexpr bool kRoundTripIsStreamKind =
    !std::is_same_v<Kind, TypeTreeBuilder> && !std::is_same_v<Kind, ConvertingReader> &&
    !std::is_same_v<Kind, ReferenceRemapper>;

// The element type of the array and also a nested field, so one transfer function is exercised in
// both places.
struct RoundTripChild {
    int32_t id = 0;
    String label;
    Vector3 offset{0, 0, 0};
    ObjectReference target;

    template <typename Kind> void transfer(Kind& t) {
        t.transfer(id, "id");
        transferStringField(t, label, "label");
        transferValueField(t, offset, "offset");
        transferObjectReferenceField(t, target, "target", kRoundTripReferenceType, 0x40);
    }
    // References are compared by instance id; no object is looked up.
    bool operator==(const RoundTripChild& o) const {
        return id == o.id && label == o.label && offset == o.offset &&
               target.instanceId == o.target.instanceId;
    }
};

// All fields start as zero or empty. After a damaged read, a field that was never reached can be
// told from one that was, because the sample gives the record's fields other values.
struct RoundTripRecord {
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
    String name;
    StringVector tags;
    DynamicArray<int32_t> numbers;
    DynamicArray<RoundTripChild> children;
    RoundTripChild single;
    LazyObjectReference owner;
    ObjectReference other;
    Quaternion rotation{0, 0, 0, 0};
    ColorRGBA32 tint{0, 0, 0, 0};
    MinMaxBox bounds{{0, 0, 0}, {0, 0, 0}};
    uint8_t last = 0;

    // The order of these calls is the stream layout, so writers and readers cannot disagree on it.
    // Changing or moving a field before the numbers also shifts the offsets that the helpers below
    // compute by hand.
    template <typename Kind> void transfer(Kind& t) {
        t.setVersion(3);
        t.transfer(flag, "flag");
        t.transfer(i8, "i8");
        t.transfer(u8, "u8");
        // The three single bytes before this are padded to 4. The name then begins at 4 + 2 + 2 +
        // 4 + 4 + 8 + 8 + 4 + 8 = 44.
        t.align();
        t.transfer(i16, "i16");
        t.transfer(u16, "u16");
        t.transfer(i32, "i32");
        t.transfer(u32, "u32");
        t.transfer(i64, "i64");
        t.transfer(u64, "u64");
        t.transfer(f32, "f32");
        t.transfer(f64, "f64");
        transferStringField(t, name, "name");
        transferStringVectorField(t, tags, "tags");
        transferTestVectorField(t, numbers, "numbers", kTypeNameSInt32);
        transferTestVectorField(t, children, "children", kRoundTripChildType);
        transferTestRecordField(t, single, "single", kRoundTripChildType);
        transferObjectReferenceField(t, owner, "owner", kRoundTripReferenceType, 0x1);
        transferObjectReferenceField(t, other, "other", kRoundTripReferenceType, 0x40);
        transferValueField(t, rotation, "rotation");
        transferValueField(t, tint, "tint");
        transferValueField(t, bounds, "bounds");
        t.transfer(last, "last");
        // Pads the final byte with three more, so the stream length is a multiple of 4 and the
        // last field sits 4 bytes before the end.
        t.align();
    }

    // Values are picked so that mistakes show: negative and large numbers for sign and width, and
    // unequal bytes in u32 and u64 for byte order.
    static RoundTripRecord sample() {
        RoundTripRecord r;
        r.flag = true;
        r.i8 = -7;
        r.u8 = 200;
        r.i16 = -30000;
        r.u16 = 60000;
        r.i32 = -2000000000;
        r.u32 = 0xfedcba98u;
        r.i64 = -9000000000000000000ll;
        r.u64 = 0x8877665544332211ull;
        r.f32 = -0.15625f;
        r.f64 = 6.02214076e23;
        r.name = "a record name longer than the in-place buffer";
        // The empty string in the middle checks that a length of 0 takes just its 4 bytes and does
        // not disturb the next tag.
        r.tags = StringVector{String("one"), String(""), String("three!")};
        for (int32_t i = 0; i < 7; ++i) {
            r.numbers.pushBack(i * i * 1000 - 5);
        }
        for (int32_t i = 0; i < 3; ++i) {
            RoundTripChild c;
            c.id = 10 + i;
            // Gives "a", an empty string and fifteen times 'c', so the elements differ in stored
            // size and the reader must find each one by its length.
            c.label = i == 1 ? String("") : String(std::string(static_cast<size_t>(i * 7 + 1), 'a' + i));
            c.offset = Vector3{static_cast<float>(i), 0.5f, -1.0f * static_cast<float>(i)};
            c.target.instanceId = -100 - 2 * i;
            r.children.pushBack(c);
        }
        r.single.id = 99;
        r.single.label = "single";
        r.single.offset = Vector3{9, 8, 7};
        r.single.target.instanceId = 4242;
        r.owner.setInstanceId(-6);
        r.other.instanceId = 20002;
        r.rotation = Quaternion{0.1f, 0.2f, 0.3f, 0.9f};
        r.tint = ColorRGBA32{0x11, 0x22, 0x33, 0x44};
        r.bounds = MinMaxBox{{-1, -2, -3}, {1, 2, 3}};
        // Not zero, so a zero read here means that the stream ended before this byte.
        r.last = 0xab;
        return r;
    }

    bool operator==(const RoundTripRecord& o) const {
        // Sizes are compared first, which keeps the loops below inside both arrays.
        if (tags.size() != o.tags.size() || numbers.size() != o.numbers.size() ||
            children.size() != o.children.size()) {
            return false;
        }
        for (size_t i = 0; i < tags.size(); ++i) {
            if (!(tags[i] == o.tags[i])) {
                return false;
            }
        }
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (numbers[i] != o.numbers[i]) {
                return false;
            }
        }
        for (size_t i = 0; i < children.size(); ++i) {
            if (!(children[i] == o.children[i])) {
                return false;
            }
        }
        // Floating-point fields are compared exactly, since a round trip copies their bits and
        // computes nothing. The rotation and the box are compared as raw bytes for the same
        // reason.
        return flag == o.flag && i8 == o.i8 && u8 == o.u8 && i16 == o.i16 && u16 == o.u16 && i32 == o.i32 &&
               u32 == o.u32 && i64 == o.i64 && u64 == o.u64 && f32 == o.f32 && f64 == o.f64 &&
               name == o.name && single == o.single && owner.getInstanceId() == o.owner.getInstanceId() &&
               other.instanceId == o.other.instanceId && std::memcmp(&rotation, &o.rotation, 16) == 0 &&
               tint.toWord() == o.tint.toWord() && std::memcmp(&bounds, &o.bounds, sizeof(bounds)) == 0 &&
               last == o.last;
    }
};

// Takes the record by non-const reference because the transfer function is shared with the
// readers, which do change it.
template <typename Writer> DynamicArray<uint8_t> roundTripWrite(RoundTripRecord& record) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    Writer writer;
    writer.cursor.open(&sink);
    record.transfer(writer);
    // Has to run before the bytes are returned, as it completes the output and tells whether
    // writing succeeded.
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

// The length is separate from the array's size so that a test can cut the stream short without
// copying it. The optional end receives the position where reading stopped.
template <typename Reader>
RoundTripRecord roundTripRead(const DynamicArray<uint8_t>& bytes, uint32_t length, uint32_t* end = nullptr) {
    ByteArrayPagedInput source(&bytes);
    Reader reader;
    reader.cursor.open(&source, 0, length);
    RoundTripRecord record;
    record.transfer(reader);
    const uint32_t position = reader.cursor.close();
    if (end != nullptr) {
        *end = position;
    }
    return record;
}

// The builder gets the record's address and size along with the tree. The record's transfer visits
// its members alone, so the root node around them is opened and closed here.
void roundTripBuildTree(RoundTripRecord& record, TypeTree& tree) {
    TypeTreeBuilder builder(&tree, 0, &record, sizeof(record));
    builder.beginNode(kRootFieldName, kRoundTripRecordType, &record, 0);
    record.transfer(builder);
    builder.endNode();
}

// The tree written in its stored form (in the given byte order) and read back.
bool roundTripStoredTree(const TypeTree& tree, bool swap, TypeTree& back) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    // Here the flag alone selects the byte order; the swapping writer above is not involved.
    StreamWriter writer(swap ? kTransferSwapBytes : 0);
    writer.cursor.open(&sink);
    writeStoredTypeTree(tree, writer, kRoundTripStoredFormat);
    EXPECT_TRUE(writer.cursor.finish());
    // Holds just the written bytes. The reader moves p forward, and p must end exactly at the end,
    // so both unread and overrun bytes would fail the check.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    const uint8_t* p = exact.data();
    const bool ok = readStoredTypeTree(back, p, exact.data() + exact.size(), kRoundTripStoredFormat, swap);
    EXPECT_EQ(p, exact.data() + exact.size());
    return ok;
}

// Swap describes the data, not the tree, which is already in memory in native form. That lets the
// test pair either kind of stored tree with either kind of data.
RoundTripRecord roundTripConvertingRead(const TypeTree& tree, const DynamicArray<uint8_t>& bytes, bool swap) {
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    reader.initialize(&tree, 0, size, swap ? kTransferSwapBytes : 0).open(&source, 0, size);
    RoundTripRecord record;
    // The root node has to be entered before its members, matching the node that
    // roundTripBuildTree opened. If it is missing, the record keeps its defaults and the
    // comparison fails.
    if (reader.beginField(kRootFieldName, kRoundTripRecordType) != kFieldMissing) {
        record.transfer(reader);
        reader.endField();
    }
    reader.cursor.close();
    return record;
}

// The position of the numbers' count in the written record: found through the stored name's length.
uint32_t roundTripNumbersCountOffset(const RoundTripRecord& r) {
    // Rounds up to a multiple of 4: the name's 4 + 45 = 49 bytes become 52, and a length that is
    // already a multiple stays as it is.
    auto aligned = [](uint32_t n) { return (n + 3) & ~3u; };
    uint32_t p = 4 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8; // primitives
    p += aligned(4 + static_cast<uint32_t>(r.name.size()));
    // The count of the tags.
    p += 4;
    for (const String& s : r.tags) {
        p += aligned(4 + static_cast<uint32_t>(s.size()));
    }
    // For the sample this gives 44 + 52 + 4 + 8 + 4 + 12 = 124.
    return p;
}

// Offset of the name's length word.
constexpr uint32_t kRoundTripNameOffset = 44;

} // namespace

class RoundTripTest : public testing::Test {
protected:
    void SetUp() override { streamTestResetReports(); }
};

TEST_F(RoundTripTest, RecordRoundTripsThroughWriteAndReadInBothByteOrders) {
    RoundTripRecord original = RoundTripRecord::sample();
    const DynamicArray<uint8_t> native = roundTripWrite<StreamWriter>(original);
    const DynamicArray<uint8_t> swapped = roundTripWrite<RoundTripSwappingWriter>(original);
    // Swapping changes the order of bytes and never their number, so the same offsets hold in both
    // streams.
    ASSERT_EQ(native.size(), swapped.size());
    ASSERT_EQ(native.size() % 4, 0u);

    uint32_t end = 0;
    EXPECT_TRUE(roundTripRead<StreamReader>(native, static_cast<uint32_t>(native.size()), &end) == original);
    // The reader must also consume the padding after the last byte, not just stop at the final
    // field.
    EXPECT_EQ(end, native.size());
    EXPECT_TRUE(roundTripRead<SwappedStreamReader>(swapped, static_cast<uint32_t>(swapped.size()), &end) ==
                original);
    EXPECT_EQ(end, swapped.size());

    // The two streams differ exactly where multi-byte numbers are: the name's length is swapped, its
    // characters are not, and the packed colour's bytes are the same in both.
    uint32_t nameLength;
    std::memcpy(&nameLength, swapped.data() + kRoundTripNameOffset, 4);
    // The length is 45, or 0x2d, so the swapped stream reads as 0x2d000000 without a swap.
    EXPECT_EQ(nameLength, byteSwap32(static_cast<uint32_t>(original.name.size())));
    EXPECT_EQ(
        std::memcmp(native.data() + kRoundTripNameOffset + 4, original.name.data(), original.name.size()), 0);
    EXPECT_EQ(
        std::memcmp(swapped.data() + kRoundTripNameOffset + 4, original.name.data(), original.name.size()),
        0);
    // Counted back from the end: 4 for the last byte with its padding, 24 for the box's six
    // floats, 4 for the colour itself.
    const size_t tintOffset = native.size() - 4 - 24 - 4; // then the box (24 bytes) and the last byte
    EXPECT_EQ(std::memcmp(native.data() + tintOffset, &original.tint, 4), 0);
    EXPECT_EQ(std::memcmp(swapped.data() + tintOffset, &original.tint, 4), 0);
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(RoundTripTest, TypeTreeSurvivesItsStoredFormAndDrivesTheConvertingReader) {
    RoundTripRecord original = RoundTripRecord::sample();
    TypeTree tree;
    roundTripBuildTree(original, tree);
    // Strings and arrays vary in length, so the record has no fixed size and the root holds -1.
    EXPECT_EQ(tree.byteSize, -1);
    // Comes from the setVersion call in the record's transfer.
    EXPECT_EQ(tree.version, 3);
    const DynamicArray<uint8_t> native = roundTripWrite<StreamWriter>(original);
    const DynamicArray<uint8_t> swapped = roundTripWrite<RoundTripSwappingWriter>(original);

    // Runs all four pairings of tree order and data order. The tree read back must equal the built
    // one either way, so its byte order can have no effect on how the data is read.
    for (bool treeSwapped : {false, true}) {
        TypeTree stored;
        ASSERT_TRUE(roundTripStoredTree(tree, treeSwapped, stored));
        EXPECT_TRUE(typeTreesEqual(tree, stored));
        for (bool dataSwapped : {false, true}) {
            const RoundTripRecord read =
                roundTripConvertingRead(stored, dataSwapped ? swapped : native, dataSwapped);
            EXPECT_TRUE(read == original) << "tree " << treeSwapped << " data " << dataSwapped;
        }
    }
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(RoundTripTest, RemapperVisitsEveryReferenceOfTheRecordAndNothingElse) {
    class Shift : public ReferenceRemapFunctor {
    public:
        int32_t remap(int32_t id, uint32_t metaFlags) override {
            ++calls;
            followed += (metaFlags & kMetaFollowDependency) != 0 ? 1 : 0;
            // Subtracting 2 keeps even ids even, which the lazy reference needs for its marked
            // form.
            return id - 2;
        }
        int calls = 0;
        int followed = 0;
    } shift;
    RoundTripRecord record = RoundTripRecord::sample();
    // A fresh sample with the same values, since the remapper writes into the other one.
    const RoundTripRecord before = RoundTripRecord::sample();
    ReferenceRemapper remapper(0, true);
    remapper.functor = &shift;
    record.transfer(remapper);
    EXPECT_EQ(shift.calls, 6); // three children, the nested record, the owner, the other
    // The owner is transferred with 0x1 and the other five references with 0x40, so it is the one
    // that is not followed.
    EXPECT_EQ(shift.followed, 5);
    EXPECT_EQ(record.owner.getInstanceId(), before.owner.getInstanceId() - 2);
    EXPECT_EQ(record.other.instanceId, before.other.instanceId - 2);
    EXPECT_EQ(record.single.target.instanceId, before.single.target.instanceId - 2);
    // The last child goes from -104 to -106, which shows that array elements are changed in place.
    EXPECT_EQ(record.children[2].target.instanceId, before.children[2].target.instanceId - 2);
    EXPECT_TRUE(record.name == before.name);
    EXPECT_EQ(record.u64, before.u64);
}

TEST_F(RoundTripTest, CutAnywhereReportsOnceAndReadsZerosAfterTheCut) {
    RoundTripRecord original = RoundTripRecord::sample();
    for (bool swap : {false, true}) {
        const DynamicArray<uint8_t> bytes =
            swap ? roundTripWrite<RoundTripSwappingWriter>(original) : roundTripWrite<StreamWriter>(original);
        // The last byte's position: a cut in the padding after it still reads it.
        const uint32_t lastAt = static_cast<uint32_t>(bytes.size()) - 4;
        // The full length is left out, so each pass is a real cut. One report is expected even
        // though many later reads fail too: the first failure is reported and the rest stay
        // silent.
        for (uint32_t length = 0; length < bytes.size(); ++length) {
            streamTestResetReports();
            const RoundTripRecord read = swap ? roundTripRead<SwappedStreamReader>(bytes, length)
                                              : roundTripRead<StreamReader>(bytes, length);
            ASSERT_EQ(streamTestReports(), 1) << "cut at " << length << (swap ? " swapped" : "");
            // With length equal to lastAt the last byte is just missing and reads as 0. From one
            // byte more it is read, while the missing padding still causes the report.
            EXPECT_EQ(read.last, length > lastAt ? original.last : 0) << "cut at " << length;
        }
    }
}

TEST_F(RoundTripTest, CutInsideTheNameLengthLeavesEverythingAfterItEmpty) {
    RoundTripRecord original = RoundTripRecord::sample();
    const DynamicArray<uint8_t> bytes = roundTripWrite<StreamWriter>(original);
    // Two of the length's four bytes are present. The partial length must not be used, so the name
    // stays empty, and the counts that follow read as zero and give empty arrays.
    const RoundTripRecord read = roundTripRead<StreamReader>(bytes, kRoundTripNameOffset + 2);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_EQ(read.f64, original.f64) << "fields before the cut are read";
    EXPECT_TRUE(read.name.empty());
    EXPECT_EQ(read.tags.size(), 0u);
    EXPECT_EQ(read.numbers.size(), 0u);
    EXPECT_EQ(read.children.size(), 0u);
    EXPECT_EQ(read.single.id, 0);
    EXPECT_TRUE(read.single.label.empty());
    EXPECT_EQ(read.other.instanceId, 0);
    EXPECT_EQ(read.tint.toWord(), 0u);
}

TEST_F(RoundTripTest, ArrayCountFarLargerThanTheDataReportsOnceInEveryReader) {
    RoundTripRecord original = RoundTripRecord::sample();
    TypeTree tree;
    roundTripBuildTree(original, tree);
    // The name and tags are the same in both byte orders, so one offset serves both passes.
    const uint32_t countAt = roundTripNumbersCountOffset(original);
    for (bool swap : {false, true}) {
        DynamicArray<uint8_t> bytes =
            swap ? roundTripWrite<RoundTripSwappingWriter>(original) : roundTripWrite<StreamWriter>(original);
        uint32_t count;
        std::memcpy(&count, bytes.data() + countAt, 4);
        // Confirms the computed offset before it is overwritten. Otherwise a layout change could
        // damage some other field and the test would check the wrong thing.
        ASSERT_EQ(count, swap ? byteSwap32(7u) : 7u) << "the count is where the layout puts it";
        // Swapped when the stream is, so the reader sees 0x3fffffff either way. Times 4 bytes per
        // number this is 0xfffffffc, which still fits in 32 bits, so the size does not wrap to
        // something small.
        const uint32_t huge = swap ? byteSwap32(0x3fffffffu) : 0x3fffffffu;
        std::memcpy(bytes.data() + countAt, &huge, 4);

        const uint32_t size = static_cast<uint32_t>(bytes.size());
        streamTestResetReports();
        const RoundTripRecord streamRead =
            swap ? roundTripRead<SwappedStreamReader>(bytes, size) : roundTripRead<StreamReader>(bytes, size);
        EXPECT_EQ(streamTestReports(), 1);
        EXPECT_EQ(streamRead.numbers.size(), 0u);
        // The tags come before the damaged count and must be complete. The size is asserted first
        // because the loop indexes by the original's size.
        ASSERT_EQ(streamRead.tags.size(), original.tags.size());
        for (size_t i = 0; i < original.tags.size(); ++i) {
            EXPECT_TRUE(streamRead.tags[i] == original.tags[i]);
        }
        // The fields after the refused count come out empty or zero, as after a cut.
        EXPECT_EQ(streamRead.children.size(), 0u);
        EXPECT_EQ(streamRead.last, 0);

        // The converting reader is judged by its own count of reports, not added to the stream
        // reader's.
        streamTestResetReports();
        // Uses the tree straight from the builder; the damage is in the data alone.
        const RoundTripRecord converted = roundTripConvertingRead(tree, bytes, swap);
        EXPECT_EQ(streamTestReports(), 1);
        EXPECT_EQ(converted.numbers.size(), 0u);
        EXPECT_TRUE(converted.name == original.name) << "fields before the count are read";
    }
}

} // namespace vireo
