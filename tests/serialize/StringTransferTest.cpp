// String and StringVector transfers: stored sizes, resizing on read, byte-swapped lengths, type trees,
// converting reads (with converters per character) and damaged lengths and counts.
#include "StreamTestSupport.h"

#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeConverters.h"
#include "serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The captureless lambdas of the two callers convert to this plain function pointer, and the value
// travels as void* that each lambda casts back to its own type. finish() is checked before the
// bytes are returned, so a failed write shows up here and not as a puzzling read later.
DynamicArray<uint8_t> stringTestWrite(bool swap, void (*write)(StreamWriter&, void*), void* value) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer(swap ? kTransferSwapBytes : 0);
    writer.cursor.open(&sink);
    write(writer, value);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

// The const_cast only fits the value through the void* parameter; the lambda must cast back to
// exactly String*.
DynamicArray<uint8_t> stringTestWriteString(const String& s, bool swap = false) {
    return stringTestWrite(
        swap, [](StreamWriter& w, void* v) { transferStringStreamWrite(w, *static_cast<String*>(v)); },
        const_cast<String*>(&s));
}

DynamicArray<uint8_t> stringTestWriteVector(const StringVector& v, bool swap = false) {
    return stringTestWrite(
        swap,
        [](StreamWriter& w, void* p) { transferStringVectorStreamWrite(w, *static_cast<StringVector*>(p)); },
        const_cast<StringVector*>(&v));
}

// Reads with the plain or the swapped reader and gives the position reached.
template <typename Value>
uint32_t stringTestRead(const DynamicArray<uint8_t>& bytes, Value& target, bool swap, uint32_t region = ~0u) {
    // The source keeps the address of the array, so bytes has to outlive the reader. A region of
    // ~0u stands for the whole array; a smaller one makes the object end before the array does,
    // which the damaged-data test uses.
    ByteArrayPagedInput source(&bytes);
    StreamReader reader(swap ? kTransferSwapBytes : 0);
    reader.cursor.open(&source, 0, region != ~0u ? region : static_cast<uint32_t>(bytes.size()));
    // The choice is made at compile time because each transfer function accepts only one of the
    // two target types.
    if constexpr (std::is_same_v<Value, String>) {
        swap ? transferStringStreamReadSwapped(reader, target) : transferStringStreamRead(reader, target);
    } else {
        swap ? transferStringVectorStreamReadSwapped(reader, target)
             : transferStringVectorStreamRead(reader, target);
    }
    return reader.cursor.close();
}

// Copies by size and not up to a terminator, so a wrong length makes a comparison fail even when
// the leading characters match.
std::string stringTestText(const String& s) {
    return std::string(s.data(), s.size());
}

// A record holding a string and a string vector, transferred at the root of a stored object.
struct StringTestRecord {
    String name;
    StringVector tags;
    uint32_t tail = 0;

    // stringTestWriteRecord writes these fields by hand in the same order, so the two must be
    // changed together.
    template <typename Kind> void transfer(Kind& t) {
        transferStringField(t, name, "name");
        transferStringVectorField(t, tags, "tags");
        t.transfer(tail, "tail");
    }
};

// Building the tree and reading the root both use this name.
constexpr char kStringTestRecordType[] = "StringTestRecord";

// The root node must be open before the record adds its fields, and closed after them, so that
// they become its children.
void stringTestBuildTree(StringTestRecord& record, TypeTree& tree) {
    TypeTreeBuilder builder(&tree, 0, &record, sizeof(record));
    builder.beginNode(kRootFieldName, kStringTestRecordType, &record, 0);
    record.transfer(builder);
    builder.endNode();
}

// Writes the record field by field instead of calling record.transfer, because the tail needs its
// own step for the swapped order. The string functions take the order from the writer's flag.
DynamicArray<uint8_t> stringTestWriteRecord(StringTestRecord& record, bool swap) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer(swap ? kTransferSwapBytes : 0);
    writer.cursor.open(&sink);
    transferStringField(writer, record.name, "name");
    transferStringVectorField(writer, record.tags, "tags");
    // writer.transfer stores the number as it stands, so the swap is done beforehand: 0x01020304
    // becomes 0x04030201, which a little-endian host stores as 01 02 03 04.
    uint32_t tail = swap ? byteSwap32(record.tail) : record.tail;
    writer.transfer(tail);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

// Opens the root, lets the record ask for its fields by name, then closes the root and the cursor
// in that order. A failed ASSERT_NE returns from this helper only, leaving the record as the
// caller prepared it.
void stringTestConvertingRead(const TypeTree& tree, const DynamicArray<uint8_t>& bytes, bool swap,
                              StringTestRecord& record) {
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    reader.initialize(&tree, 0, size, swap ? kTransferSwapBytes : 0).open(&source, 0, size);
    ASSERT_NE(reader.beginField(kRootFieldName, kStringTestRecordType), kFieldMissing);
    record.transfer(reader);
    reader.endField();
    reader.cursor.close();
}

// Counts its calls and stores each stored byte upper-cased.
int g_stringTestConverterCalls = 0;
// Takes the byte through the reader, so that the reader finds the stored character and moves on,
// and writes exactly one byte to the destination. For example 's' (115) becomes 115 - 97 + 65 =
// 83, 'S'; bytes outside a to z pass unchanged.
bool stringTestUpperCaseConverter(void* destination, ConvertingReader& reader) {
    ++g_stringTestConverterCalls;
    uint8_t byte = 0;
    reader.readUInt8Field(&byte);
    if (byte >= 'a' && byte <= 'z') {
        byte = static_cast<uint8_t>(byte - 'a' + 'A');
    }
    *static_cast<uint8_t*>(destination) = byte;
    return true;
}

} // namespace

class StringTransferTest : public testing::Test {
protected:
    // Starts each test from a count of zero; tests that expect a report in each round of a loop
    // reset it again themselves.
    void SetUp() override { streamTestResetReports(); }
};

TEST_F(StringTransferTest, EmptyStringTakesFourBytesAndEmptiesTheTarget) {
    const DynamicArray<uint8_t> bytes = stringTestWriteString(String());
    ASSERT_EQ(bytes.size(), 4u);
    // The OR is zero only when all four bytes are, so this holds in either byte order.
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
    // The target starts with text, since an empty one could not show that a stored length of zero
    // clears it.
    String target("previous text");
    EXPECT_EQ(stringTestRead(bytes, target, false), 4u);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(StringTransferTest, StreamReadTakesTheStoredLengthFromLongerAndShorterTargets) {
    // The pairs cover shrinking, growing, filling an empty target and replacing text of equal
    // length.
    const struct {
        const char* before;
        const char* stored;
    } cases[] = {
        {"a much longer existing text than stored", "short"},
        {"ab", "a stored text longer than sixteen characters"},
        {"", "x"},
        {"same", "text"},
    };
    for (const auto& c : cases) {
        for (bool swap : {false, true}) {
            const DynamicArray<uint8_t> bytes = stringTestWriteString(String(c.stored), swap);
            String target(c.before);
            // A string transferred on its own has no padding after it: "short" ends at 4 + 5 = 9,
            // not at 12.
            EXPECT_EQ(stringTestRead(bytes, target, swap), 4 + std::strlen(c.stored));
            EXPECT_EQ(stringTestText(target), c.stored) << c.before << (swap ? " swapped" : "");
            // The terminator is not among the stored bytes, so the read has to leave one after the
            // last character itself.
            EXPECT_EQ(target.c_str()[target.size()], '\0');
        }
    }
    EXPECT_EQ(streamTestReports(), 0);
}

// Only the length word is reversed. Characters are single bytes, so "abc" must not come out as
// "cba".
TEST_F(StringTransferTest, SwappedLengthIsBigEndianAndCharactersKeepTheirOrder) {
    const DynamicArray<uint8_t> bytes = stringTestWriteString(String("abc"), true);
    ASSERT_EQ(bytes.size(), 7u);
    const uint8_t expected[7] = {0, 0, 0, 3, 'a', 'b', 'c'};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 7), 0);
    String target;
    stringTestRead(bytes, target, true);
    EXPECT_EQ(stringTestText(target), "abc");
}

TEST_F(StringTransferTest, StringVectorLayoutAlignsEachStringAndRoundTripsInBothOrders) {
    const StringVector original{String("a"), String("abcd"), String("abcde")};
    for (bool swap : {false, true}) {
        const DynamicArray<uint8_t> bytes = stringTestWriteVector(original, swap);
        // 4 + (4+1+3) + (4+4) + (4+5+3)
        ASSERT_EQ(bytes.size(), 32u);
        // The swapped count is stored as 00 00 00 03, which a little-endian host loads as
        // 0x03000000.
        const uint32_t countWord = swap ? 0x03000000u : 3u;
        uint32_t stored;
        std::memcpy(&stored, bytes.data(), 4);
        EXPECT_EQ(stored, countWord);
        // Bytes 4 to 7 hold the first string's length and byte 8 its 'a', so 9 to 11 fill up to
        // the next multiple of four. "abcd" ends on such a boundary and gets no padding.
        EXPECT_EQ(bytes[9] | bytes[10] | bytes[11], 0) << "padding after the first string";

        // The target has five elements against three stored ones, so the read must drop the
        // surplus as well as replace the texts.
        StringVector read{String("old"), String("values"), String("to"), String("replace"), String("x")};
        EXPECT_EQ(stringTestRead(bytes, read, swap), 32u);
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(read.capacity(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(stringTestText(read[i]), stringTestText(original[i]));
        }
    }
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(StringTransferTest, ResizeExactMakesCapacityEqualTheSizeAndKeepsThePrefix) {
    StringVector v{String("one"), String("two"), String("three is longer than fifteen")};
    // Capacity is now above the wanted size while the size is below it, so the next call has to
    // add two empty strings and give up spare room at once.
    v.reserve(10);
    v.resizeExact(5);
    EXPECT_EQ(v.size(), 5u);
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_EQ(stringTestText(v[2]), "three is longer than fifteen");
    EXPECT_TRUE(v[3].empty());
    EXPECT_TRUE(v[4].empty());
    EXPECT_EQ(v.label(), kMemLabelString);

    // An unchanged address shows that no new storage was taken; comparing sizes and capacities
    // alone would miss a needless reallocation.
    const String* storage = v.data();
    v.resizeExact(5); // the capacity is right already: nothing moves
    EXPECT_EQ(v.data(), storage);

    v.resizeExact(2);
    EXPECT_EQ(v.capacity(), 2u);
    EXPECT_EQ(stringTestText(v[1]), "two");
    v.resizeExact(0);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 0u);
}

TEST_F(StringTransferTest, TypeTreeOfAStringIsAnAlignedVariableArrayOfCharacters) {
    String s;
    TypeTree tree;
    // No object is given to the builder, because only the shape of the resulting nodes is checked.
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    transferStringTypeTree(builder, &s, "label", 0);

    EXPECT_EQ(tree.fieldName.view(), "label");
    EXPECT_EQ(tree.typeName.view(), kStringTypeName);
    // A byteSize of -1 marks a node whose length varies with the data. It appears on the string
    // and on the array below it, while the length and the character have the fixed sizes 4 and 1.
    EXPECT_EQ(tree.byteSize, -1);
    EXPECT_NE(tree.metaFlags & kMetaContainsAligned, 0u);
    ASSERT_EQ(tree.childCount, 1u);
    const TypeTreeNode* array = tree.firstChild();
    EXPECT_EQ(array->fieldName.view(), kArrayNodeName);
    EXPECT_EQ(array->typeName.view(), kArrayNodeName);
    EXPECT_EQ(array->isArray, 1);
    EXPECT_EQ(array->byteSize, -1);
    // The array itself asks for the alignment, and the string node above only records that
    // something inside it is aligned.
    EXPECT_NE(array->metaFlags & kMetaAlignAfter, 0u);
    ASSERT_EQ(array->childCount, 2u);
    EXPECT_EQ(array->firstChild()->byteSize, 4);
    const TypeTreeNode* element = array->lastChild();
    EXPECT_EQ(element->fieldName.view(), kArrayElementName);
    EXPECT_EQ(element->typeName.view(), kCharTypeName);
    EXPECT_EQ(element->byteSize, 1);

    StringVector v;
    TypeTree vectorTree;
    TypeTreeBuilder vectorBuilder(&vectorTree, 0, nullptr, 0);
    transferStringVectorTypeTree(vectorBuilder, &v, 0);
    // A vector is itself the array node, without the extra level a string has; its element is a
    // whole string.
    EXPECT_EQ(vectorTree.isArray, 1);
    EXPECT_EQ(vectorTree.byteSize, -1);
    ASSERT_EQ(vectorTree.childCount, 2u);
    EXPECT_EQ(vectorTree.lastChild()->fieldName.view(), kArrayElementName);
    EXPECT_EQ(vectorTree.lastChild()->typeName.view(), kStringTypeName);
}

TEST_F(StringTransferTest, ConvertingReadOfTheSameLayoutReadsStringsAndVectorsInBothOrders) {
    StringTestRecord original;
    original.name = "a name of more than fifteen characters";
    original.tags = StringVector{String("first"), String(""), String("third tag")};
    // The four bytes all differ, so a wrong offset or a missing swap changes the value. The
    // 38-character name ends at 4 + 38 = 42 and the tags begin at 44, so the tail is right only if
    // padding is skipped.
    original.tail = 0x01020304u;
    TypeTree tree;
    stringTestBuildTree(original, tree);
    for (bool swap : {false, true}) {
        const DynamicArray<uint8_t> bytes = stringTestWriteRecord(original, swap);
        StringTestRecord read;
        read.name = "old";
        // Four old tags against three stored ones make the read shrink the vector.
        read.tags = StringVector{String("x"), String("y"), String("z"), String("w")};
        stringTestConvertingRead(tree, bytes, swap, read);
        EXPECT_EQ(stringTestText(read.name), stringTestText(original.name));
        ASSERT_EQ(read.tags.size(), 3u);
        EXPECT_EQ(read.tags.capacity(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(stringTestText(read.tags[i]), stringTestText(original.tags[i]));
        }
        EXPECT_EQ(read.tail, original.tail) << "alignment after the strings is followed";
    }
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(StringTransferTest, ConvertingReadRunsTheConverterOncePerCharacterOfAnotherElementType) {
    StringTestRecord original;
    original.name = "shout";
    original.tail = 9;
    TypeTree tree;
    stringTestBuildTree(original, tree);
    // The stored string's characters are of a type of their own.
    const std::string path = std::string("name.") + kArrayNodeName + "." + kArrayElementName;
    TypeTreeNode* element = findTypeTreeNodeByPath(tree, path.c_str());
    ASSERT_NE(element, nullptr);
    element->typeName = "stringTestLowerChar";
    registerTypeConverter("stringTestLowerChar", kCharTypeName, stringTestUpperCaseConverter);

    const DynamicArray<uint8_t> bytes = stringTestWriteRecord(original, false);
    StringTestRecord read;
    g_stringTestConverterCalls = 0;
    stringTestConvertingRead(tree, bytes, false, read);
    // One call for each character of "shout". The length word goes through no converter, and tags
    // is empty.
    EXPECT_EQ(g_stringTestConverterCalls, 5);
    EXPECT_EQ(stringTestText(read.name), "SHOUT");
    EXPECT_EQ(read.tail, 9u);
    // The table outlives this test, so the entry is overwritten with null to keep the converter
    // from later tests.
    registerTypeConverter("stringTestLowerChar", kCharTypeName, nullptr);
}

TEST_F(StringTransferTest, ConvertingReadLeavesAbsentFieldsUnchanged) {
    // The stored object has only the tail.
    struct TailOnly {
        uint32_t tail = 77;
    } stored;
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    builder.beginNode(kRootFieldName, kStringTestRecordType, nullptr, 0);
    builder.transfer(stored.tail, "tail");
    builder.endNode();
    // The tail is the first and only field here, at offset 0, although the record asks for two
    // other fields before it. Fields are found by name in the tree, so the missing ones do not
    // shift it.
    DynamicArray<uint8_t> bytes{77, 0, 0, 0};

    StringTestRecord read;
    read.name = "kept";
    read.tags = StringVector{String("kept too")};
    stringTestConvertingRead(tree, bytes, false, read);
    EXPECT_EQ(stringTestText(read.name), "kept");
    ASSERT_EQ(read.tags.size(), 1u);
    EXPECT_EQ(stringTestText(read.tags[0]), "kept too");
    EXPECT_EQ(read.tail, 77u);
    EXPECT_EQ(streamTestReports(), 0);
}

// The first four cases damage a length or count directly. In the fifth, three strings need at
// least 3 * 4 = 12 bytes for their length words, but 8 follow the count. In the last, the count of
// one is good and the string claims 9 characters with 2 left.
TEST_F(StringTransferTest, DamagedLengthsAndCountsReportOnceReadZerosAndAllocateNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool vector;
    };
    const Case cases[] = {
        {"cut inside the length", {5, 0}, false},
        {"length far beyond the data", {0xff, 0xff, 0xff, 0x7f, 'a', 'b'}, false},
        {"length one beyond the data", {4, 0, 0, 0, 'a', 'b', 'c'}, false},
        {"count far beyond the data", {0xff, 0xff, 0xff, 0x0f, 1, 0, 0, 0, 'a', 0, 0, 0}, true},
        {"count needing more than the bytes hold", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"string inside the vector cut short", {1, 0, 0, 0, 9, 0, 0, 0, 'a', 'b'}, true},
    };
    for (const Case& c : cases) {
        for (bool swap : {false, true}) {
            streamTestResetReports();
            std::vector<uint8_t> data = c.bytes;
            if (swap) {
                // Reverses each complete group of four bytes, which turns the length and count
                // words around. Characters in a complete group are reversed too, which does not
                // matter because these reads fail before their text is compared.
                for (size_t i = 0; i + 4 <= data.size(); i += 4) {
                    std::swap(data[i], data[i + 3]);
                    std::swap(data[i + 1], data[i + 2]);
                }
                // Only the two-byte case gets here: {5, 0} becomes {0, 5}.
                if (data.size() < 4) {
                    std::swap(data[0], data[1]);
                }
            }
            // The damaged bytes are the region of a larger source, as an object inside a package.
            DynamicArray<uint8_t> bytes;
            for (uint8_t b : data) {
                bytes.pushBack(b);
            }
            const uint32_t region = static_cast<uint32_t>(bytes.size());
            // The filler is readable data, so a read that ignored the region would take it as text
            // or length bytes instead of stopping at the end of the array.
            for (int i = 0; i < 16; ++i) {
                bytes.pushBack(0x5a);
            }
            // Taken before the target is built, so the difference below also includes whatever
            // allocations String("old") makes.
            const size_t callsBefore = MemoryManager::allocationCallCount();
            if (c.vector) {
                StringVector target{String("old")};
                stringTestRead(bytes, target, swap, region);
                // A refused count leaves no elements. The cut string inside a good count of one
                // leaves its single element, which must then be empty and not hold the old text.
                EXPECT_LE(target.size(), 1u) << c.what;
                if (target.size() == 1) {
                    EXPECT_TRUE(target[0].empty()) << c.what;
                }
            } else {
                String target("old");
                stringTestRead(bytes, target, swap, region);
                EXPECT_TRUE(target.empty()) << c.what;
                // Nothing was allocated for the claimed length (a report's own texts aside).
                EXPECT_LT(MemoryManager::allocationCallCount() - callsBefore, 64u) << c.what;
            }
            // Exactly one report: the failure must be noticed, and what is read after it must not
            // report again.
            EXPECT_EQ(streamTestReports(), 1) << c.what << (swap ? " swapped" : "");
        }
    }
}

// In resident-reference mode a string or vector read takes (count, offset) from the stream instead of the
// elements; on a stream without resident data the cursor reports once, the target stays as it was, the
// one-shot flag is cleared and the next read continues after the two words.
TEST_F(StringTransferTest, ResidentReferenceReadOnAStreamWithoutResidentDataReportsAndKeepsTheTarget) {
    for (bool vector : {false, true}) {
        DynamicArray<uint8_t> bytes;
        const uint32_t words[3] = {5, 64, 0xabcd1234u};
        for (uint32_t w : words) {
            for (int b = 0; b < 4; ++b) {
                // Takes the lowest byte first, so the words are stored in little-endian order.
                bytes.pushBack(static_cast<uint8_t>(w >> (8 * b)));
            }
        }
        ByteArrayPagedInput source(&bytes);
        StreamReader reader(0);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        streamTestResetReports();
        String text("kept");
        StringVector list;
        // Two elements differ both from the stored count of 5 and from an emptied vector, so
        // either kind of change would show.
        list.resizeExact(2);
        reader.residentReference = true;
        if (vector) {
            transferStringVectorStreamRead(reader, list);
        } else {
            transferStringStreamRead(reader, text);
        }
        EXPECT_EQ(streamTestReports(), 1) << vector;
        EXPECT_FALSE(reader.residentReference);
        EXPECT_EQ(stringTestText(text), "kept");
        EXPECT_EQ(list.size(), 2u);
        // The marker word lies at offset 8. Had the read consumed only the count, this would give
        // 64.
        uint32_t after = 0;
        reader.transfer(after);
        EXPECT_EQ(after, 0xabcd1234u);
        reader.cursor.close();
    }
}

} // namespace vireo
