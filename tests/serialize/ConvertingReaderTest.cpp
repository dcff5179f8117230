/*
 * Stores objects as a type tree plus bytes and reads them back through ConvertingReader, into the
 * same layout or a newer one and in either byte order. A record's single transfer template serves
 * several kinds: run with the tree builder it describes the fields, run with a writer it produces
 * the bytes, and run with the reader it looks fields up by name. The first two runs must visit
 * fields in the same order, or the tree would not match the bytes. Other tests drive beginField
 * and beginArray by hand, where whatever was found must be ended and a missing field must not.
 * Converter and old-name tables are process-wide and rebuilt for each test.
 */
#include "serialize/ConvertingReader.h"

#include "StreamTestSupport.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "serialize/ByteSwap.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeConverters.h"
#include "serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>

namespace vireo {

// ---- writing "stored" objects ---------------------------------------------------------------------------

// A stream writer that writes every number in the opposite byte order: the data of a package made on a
// machine of the other byte order.
class ConvertingReaderTestSwappedWriter {
public:
    static constexpr bool kIsReading = false;
    // Selects the writing overload of convertingReaderTestText, whose constraint tests this flag.
    static constexpr bool kIsWriting = true;
    static constexpr bool kSwapsBytes = true;

    template <typename T> void transfer(T& value, const char* = nullptr, uint32_t = 0) {
        // Reversed in a copy, so the record being stored keeps its values and can be compared or
        // stored again.
        T copy = value;
        if constexpr (sizeof(T) > 1) {
            byteSwapValue(copy);
        }
        writer.writeValue(copy);
    }
    void align() { writer.align(); }
    // The bytes carry no version. It reaches the reader through the type tree, where the builder's
    // run of the same transfer puts it.
    void setVersion(int32_t) {}
    void transferDataBlockSize(uint32_t& count, const char* = nullptr, uint32_t = 0) {
        // Only the count is a number to reverse; the block's contents go out unchanged in either
        // byte order.
        uint32_t swapped = byteSwap32(count);
        writer.writeValue(swapped);
    }
    void transferDataBlockBytes(uint32_t count, const void* buffer) {
        writer.transferDataBlockBytes(count, buffer);
    }

    StreamWriter writer;
};

// A string field in every kind: a string node holding its character array, aligned after the characters.
void convertingReaderTestText(TypeTreeBuilder& builder, String& text, const char* fieldName) {
    // Describes the layout that the writing overload produces: a count, the characters, then
    // padding. The two have to change together.
    builder.beginNode(fieldName, kStringTypeName, &text, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, &text, 0);
    builder.addLeaf(kArrayElementName, kCharTypeName, nullptr, 1, 0);
    builder.endNodeVariableSize();
    builder.align();
    builder.endNode();
}

template <typename Writer>
requires Writer::kIsWriting void convertingReaderTestText(Writer& writer, String& text, const char*) {
    // "x" becomes 8 bytes: a 4-byte count, one character and 3 bytes of padding.
    uint32_t count = static_cast<uint32_t>(text.size());
    writer.transfer(count);
    for (char c : text) {
        // Passed as a single byte, which the swapping writer leaves as it is.
        uint8_t byte = static_cast<uint8_t>(c);
        writer.transfer(byte);
    }
    writer.align();
}

// The converting read of a string's contents inside its open field, in the array pattern: the fixed-size
// fast path when the element answers 2, else element by element (the first begin being element 0).
void convertingReaderTestTextContents(ConvertingReader& reader, String& text) {
    int32_t count = 0;
    // False means that no array was opened, so the text stays untouched and endArray must not be
    // called.
    if (!reader.beginArray(kArrayNodeName, kArrayNodeName, &count)) {
        return;
    }
    text.resize(static_cast<size_t>(count));
    if (count > 0) {
        TypeConverterFn converter = nullptr;
        // This begin already stands on element 0; both paths below build on that.
        int32_t found = reader.beginField(kArrayElementName, kCharTypeName, &converter);
        if (found == kFieldFixedSize) {
            // One open field serves the whole run: the elements have equal size, so element k lies
            // at first + k * size and needs no search of its own.
            const uint64_t first = reader.getCurrentDataPosition();
            const uint32_t size = static_cast<uint32_t>(reader.getCurrentByteSize());
            for (int32_t k = 0; k < count; ++k) {
                // The read takes its data from the current position, so this has to be set before
                // each one.
                reader.setCurrentDataPosition(first + static_cast<uint64_t>(k) * size);
                uint8_t c = 0;
                reader.readUInt8Field(&c);
                text[static_cast<size_t>(k)] = static_cast<char>(c);
            }
            // Matches the one beginField above, however many characters were read.
            reader.endField();
        } else {
            for (int32_t k = 0; k < count; ++k) {
                // Each begin inside an array moves on to the next element, so a second one for k =
                // 0 would skip the first character.
                if (k > 0) {
                    found = reader.beginField(kArrayElementName, kCharTypeName, &converter);
                }
                // Starts from the character already there, which is what remains if the element is
                // missing or has no converter.
                uint8_t c = static_cast<uint8_t>(text[static_cast<size_t>(k)]);
                // Positive answers mean the stored type matches and can be read directly. A
                // negative one means another type, readable only through a converter.
                if (found > 0) {
                    reader.readUInt8Field(&c);
                } else if (found < 0 && converter != nullptr) {
                    converter(&c, reader);
                }
                // A field of another type was opened as well, even without a converter, so only a
                // missing one is left unended.
                if (found != kFieldMissing) {
                    reader.endField();
                }
                text[static_cast<size_t>(k)] = static_cast<char>(c);
            }
        }
    }
    reader.endArray();
}

void convertingReaderTestText(ConvertingReader& reader, String& text, const char* fieldName) {
    // Only a missing field returns early. A field stored under another type name is open at this
    // point and still has to be ended below.
    if (reader.beginField(fieldName, kStringTypeName, nullptr, false) == kFieldMissing) {
        return;
    }
    convertingReaderTestTextContents(reader, text);
    reader.endField();
}

// A stored object: its type tree and its bytes.
struct ConvertingReaderTestStored {
    TypeTreeNode tree;
    DynamicArray<uint8_t> bytes;
};

template <typename Record>
void convertingReaderTestStore(Record& record, const char* className, bool swap,
                               ConvertingReaderTestStored& out) {
    TypeTreeBuilder builder(&out.tree, 0, &record, sizeof(record));
    builder.beginNode(kRootFieldName, className, &record, 0);
    // Runs with the root node open, so the version the record sets belongs to the root, where the
    // reader later compares it.
    record.transfer(builder);
    builder.endNode();

    ByteArrayPagedOutput sink(&out.bytes);
    if (swap) {
        ConvertingReaderTestSwappedWriter writer;
        writer.writer.cursor.open(&sink);
        record.transfer(writer);
        // A failed ASSERT leaves only this helper; the calling test carries on with whatever has
        // been stored.
        ASSERT_TRUE(writer.writer.cursor.finish());
    } else {
        StreamWriter writer;
        writer.cursor.open(&sink);
        record.transfer(writer);
        ASSERT_TRUE(writer.cursor.finish());
    }
}

// Reads bytes [0, size) as the root object into record through its converting transfer; size -1 means all
// bytes. Returns the depth left open (0 when every begin was ended).
template <typename Record>
size_t convertingReaderTestRead(const TypeTreeNode& tree, const DynamicArray<uint8_t>& bytes, Record& record,
                                const char* className, uint32_t flags, int64_t size = -1,
                                const OldFieldNameTable* ownNames = nullptr) {
    // A size below the stored length makes the object's region end early while the source behind
    // it stays complete.
    const uint32_t length = size < 0 ? static_cast<uint32_t>(bytes.size()) : static_cast<uint32_t>(size);
    ByteArrayPagedInput input(&bytes);
    ConvertingReader reader;
    reader.initialize(&tree, 0, length, flags).open(&input, 0, length);
    // With null, renamed fields can be found only through the process-wide table.
    reader.oldFieldNames = ownNames;
    // The type is ignored for the root, so a different class name does not keep the object from
    // opening.
    if (reader.beginField(kRootFieldName, className, nullptr, true) != kFieldMissing) {
        record.transfer(reader);
        reader.endField();
    }
    // Fields and arrays are kept on separate stacks, so both are added; a forgotten endArray shows
    // up here as well as a forgotten endField.
    const size_t depth = reader.getDepth() + reader.arrays.size();
    // The cursor reads from the local input, so it is closed while that still exists.
    reader.cursor.close();
    return depth;
}

// ---- the two layouts of one class -----------------------------------------------------------------------

constexpr char kConvertingReaderTestClass[] = "ConvertingReaderTestSettings";

// The layout the package was written with (version 1).
struct ConvertingReaderTestOld {
    int16_t level = 0;
    uint32_t hits = 0;
    float dropped = 0;
    String label;
    uint8_t enabled = 0;
    uint32_t trailer = 0;

    template <typename Kind> void transfer(Kind& t) {
        t.setVersion(1);
        t.transfer(level, "level");
        t.transfer(hits, "hits");
        t.transfer(dropped, "dropped");
        convertingReaderTestText(t, label, "label");
        t.transfer(enabled, "enabled");
        // Recorded in the tree and written as padding, so the trailer starts on a 4-byte boundary
        // whatever the label's length. A reader that skips fields has to count this padding.
        t.align();
        t.transfer(trailer, "trailer");
    }
};

// The current layout (version 2): level widened to 32 bits, hits renamed score, dropped removed, added new,
// and the fields visited in another order. A version-1 level counted tens.
struct ConvertingReaderTestNew {
    // The initial values differ from the ones the tests store, so a field that was not read can be
    // told from one that was.
    int32_t level = -1;
    uint32_t score = 0;
    int32_t added = 77;
    String label;
    bool enabled = false;
    uint32_t trailer = 0;

    template <typename Kind> void transfer(Kind& t) {
        // On a reader this declares the version of the code, not of the data. It has to come
        // before isCurrentVersion is asked below.
        t.setVersion(2);
        // Stored last but asked for first, so the reader must step over the variable-size label to
        // reach it, and then go back for the other fields.
        t.transfer(trailer, "trailer");
        t.transfer(enabled, "enabled");
        convertingReaderTestText(t, label, "label");
        t.transfer(score, "score");
        t.transfer(added, "added");
        t.transfer(level, "level");
        // The swapping writer has no version queries, so this branch must not be compiled for it.
        if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            if (!t.isCurrentVersion() && t.isVersionAtMost(1)) {
                // Runs after level has been read: a stored -300 becomes -3000. Data of version 2
                // skips it.
                level *= 10;
            }
        }
    }
};

class ConvertingReaderTestFixture : public testing::Test {
protected:
    void SetUp() override {
        streamTestResetReports();
        // Fresh tables: other tests of this process may have left entries in theirs.
        destroyTypeConverterTable();
        createTypeConverterTable();
        // Goes into the table created just above, so the order matters.
        registerPrimitiveConverters();
        destroyOldFieldNameTable();
        createOldFieldNameTable();
        // Class, stored name, current name: a request for "score" in this class may also match a
        // stored "hits".
        registerRenamedField(kConvertingReaderTestClass, "hits", "score");
    }
    void TearDown() override {
        destroyOldFieldNameTable();
        destroyTypeConverterTable();
    }

    static ConvertingReaderTestOld sampleOld() {
        ConvertingReaderTestOld old;
        // Negative and wider than one byte, so both a lost sign and a wrong byte order would
        // change the result.
        old.level = -300;
        // Four different bytes, so any wrong order of them gives another number.
        old.hits = 0xa1b2c3d4u;
        old.dropped = 2.5f;
        old.label = "renamed fields";
        old.enabled = 1;
        old.trailer = 0x01020304u;
        return old;
    }
};

class ConvertingReaderTestByteOrder : public ConvertingReaderTestFixture,
                                      public testing::WithParamInterface<bool> {};

TEST_P(ConvertingReaderTestByteOrder, OldLayoutReadsIntoCurrentLayoutByName) {
    const bool swap = GetParam();
    ConvertingReaderTestOld old = sampleOld();
    ConvertingReaderTestStored stored;
    convertingReaderTestStore(old, kConvertingReaderTestClass, swap, stored);

    ConvertingReaderTestNew current;
    EXPECT_EQ(convertingReaderTestRead(stored.tree, stored.bytes, current, kConvertingReaderTestClass,
                                       swap ? kTransferSwapBytes : 0),
              0u);
    EXPECT_EQ(current.level, -3000); // widened from 16 bits (sign kept), then the version-1 rule
    EXPECT_EQ(current.score, 0xa1b2c3d4u);
    EXPECT_EQ(current.added, 77); // not stored: keeps its constructed value
    EXPECT_EQ(current.label, "renamed fields");
    EXPECT_TRUE(current.enabled);
    EXPECT_EQ(current.trailer, 0x01020304u); // after the alignment that follows enabled
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_P(ConvertingReaderTestByteOrder, SameLayoutReadsBackAtTheCurrentVersion) {
    const bool swap = GetParam();
    ConvertingReaderTestNew written;
    written.level = 123456;
    written.score = 9;
    written.added = -4;
    written.label = "a longer text than fits in place";
    written.enabled = true;
    written.trailer = 0xfeedfaceu;
    ConvertingReaderTestStored stored;
    convertingReaderTestStore(written, kConvertingReaderTestClass, swap, stored);

    ConvertingReaderTestNew current;
    convertingReaderTestRead(stored.tree, stored.bytes, current, kConvertingReaderTestClass,
                             swap ? kTransferSwapBytes : 0);
    EXPECT_EQ(current.level, 123456); // version 2 is current: no version-1 rule
    EXPECT_EQ(current.score, 9u);
    EXPECT_EQ(current.added, -4);
    EXPECT_EQ(current.label, "a longer text than fits in place");
    EXPECT_TRUE(current.enabled);
    EXPECT_EQ(current.trailer, 0xfeedfaceu);
    EXPECT_EQ(streamTestReports(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders, ConvertingReaderTestByteOrder, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Swapped") : std::string("Native");
                         });

// ---- field search ---------------------------------------------------------------------------------------

// Stored fields a, b, c (4 bytes each) with an array of three 4-byte words and an array of three strings.
struct ConvertingReaderTestAbc {
    // With the texts "x", "yyyyy" and "zz" the object takes 60 bytes: a, b, c at 0, 4 and 8, the
    // word count at 12, words from 16, the text count at 28, and texts at 32, 40 and 52.
    uint32_t a = 0x0a;
    uint32_t b = 0x0b;
    uint32_t c = 0x0c;
    uint32_t words[3] = {100, 200, 300};
    String texts[3];

    template <typename Kind> void transfer(Kind& t) {
        t.setVersion(2);
        t.transfer(a, "a");
        t.transfer(b, "b");
        t.transfer(c, "c");
        // The tree describes one element per array, whatever the count, while the writers put out
        // the count and then each element. That is why the two branches differ.
        if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
            t.beginArrayNode("words", kArrayNodeName, words, 0);
            t.addLeaf(kArrayElementName, kTypeNameUInt32, nullptr, 4, 0);
            t.endNodeVariableSize();
            t.beginArrayNode("texts", kArrayNodeName, texts, 0);
            convertingReaderTestText(t, texts[0], kArrayElementName);
            t.endNodeVariableSize();
        } else {
            uint32_t n = 3;
            t.transfer(n);
            for (uint32_t& w : words) {
                t.transfer(w);
            }
            t.transfer(n);
            for (String& s : texts) {
                convertingReaderTestText(t, s, kArrayElementName);
            }
        }
    }
};

// Its address serves as a non-null start value, so a test can see that beginField replaced it with
// null.
bool convertingReaderTestNeverCalled(void*, ConvertingReader&) {
    ADD_FAILURE() << "a converter was called";
    return false;
}

class ConvertingReaderTestSearch : public ConvertingReaderTestFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, since it builds the tables and clears the report counter.
        ConvertingReaderTestFixture::SetUp();
        ConvertingReaderTestAbc record;
        record.texts[0] = "x";
        record.texts[1] = "yyyyy";
        record.texts[2] = "zz";
        convertingReaderTestStore(record, "Abc", false, stored);
        input = new ByteArrayPagedInput(&stored.bytes);
        const uint32_t size = static_cast<uint32_t>(stored.bytes.size());
        reader.initialize(&stored.tree, 0, size, 0).open(input, 0, size);
        // The root stays open for the whole test, so tests work among its children and a depth of
        // 1 means that nothing else is open.
        ASSERT_EQ(reader.beginField(kRootFieldName, "Abc", nullptr, true), kFieldVariableSize);
    }
    void TearDown() override {
        // Closed before the input it reads from is deleted.
        reader.cursor.close();
        delete input;
        ConvertingReaderTestFixture::TearDown();
    }
    uint32_t readWord(const char* name) {
        // No stored field holds this value, so getting it back means that nothing was read.
        uint32_t value = 0xffffffffu;
        reader.transferUInt32(&value, name);
        return value;
    }

    ConvertingReaderTestStored stored;
    ByteArrayPagedInput* input = nullptr;
    ConvertingReader reader;
};

TEST_F(ConvertingReaderTestSearch, FieldsAreFoundInAnyOrderAndTwiceInARow) {
    EXPECT_EQ(readWord("c"), 0x0cu);
    EXPECT_EQ(readWord("a"), 0x0au); // not found forward: found again from the first child
    EXPECT_EQ(readWord("a"), 0x0au); // the search starts at the field found last
    EXPECT_EQ(readWord("b"), 0x0bu);
    EXPECT_EQ(readWord("missing"), 0xffffffffu);
    EXPECT_FALSE(reader.wasFieldRead());
    EXPECT_EQ(readWord("c"), 0x0cu);
    EXPECT_TRUE(reader.wasFieldRead());
}

TEST_F(ConvertingReaderTestSearch, MissingFieldLeavesTheFrameAsItWas) {
    EXPECT_EQ(readWord("b"), 0x0bu);
    // A copy taken after finding b, when the search position is no longer at the start; a failed
    // search that went past the end or back to the first child would show.
    const ReadFrame before = *reader.currentFrame;
    EXPECT_EQ(reader.beginField("nothing", kTypeNameUInt32), kFieldMissing);
    EXPECT_EQ(reader.currentFrame->nextChild, before.nextChild);
    EXPECT_EQ(reader.currentFrame->childPos, before.childPos);
    EXPECT_EQ(reader.getDepth(), 1u);
}

TEST_F(ConvertingReaderTestSearch, FixedElementsLieAtTheirStride) {
    int32_t count = -1;
    ASSERT_TRUE(reader.beginArray("words", kArrayNodeName, &count));
    ASSERT_EQ(count, 3);
    uint32_t first = 0;
    for (int32_t k = 0; k < 3; ++k) {
        // The same call for each element: in an open array a begin goes to the next element, not
        // to a field of that name.
        ASSERT_EQ(reader.beginField(kArrayElementName, kTypeNameUInt32), kFieldFixedSize);
        if (k == 0) {
            first = reader.getCurrentDataPosition();
            EXPECT_EQ(first, 12u + 4u); // after a, b, c and the count
        }
        EXPECT_EQ(reader.getCurrentDataPosition(), first + 4u * static_cast<uint32_t>(k));
        uint32_t w = 0;
        reader.readUInt32Field(&w);
        EXPECT_EQ(w, 100u * static_cast<uint32_t>(k + 1));
        reader.endField();
    }
    reader.endArray();
    EXPECT_EQ(reader.getDepth(), 1u);
    EXPECT_EQ(readWord("a"), 0x0au);
}

TEST_F(ConvertingReaderTestSearch, VariableElementsAreFoundBySkippingTheOnesBefore) {
    int32_t count = -1;
    ASSERT_TRUE(reader.beginArray("texts", kArrayNodeName, &count));
    ASSERT_EQ(count, 3);
    // Each stored string is a 4-byte count, its characters and alignment to 4.
    const uint32_t first = 12 + 4 + 12 + 4;
    // 32, 40 and 52: "x" fills 8 bytes, and "yyyyy" takes 4 + 5 characters padded to 12.
    const uint32_t expected[3] = {first, first + 8, first + 8 + 12};
    const char* texts[3] = {"x", "yyyyy", "zz"};
    for (int32_t k = 0; k < 3; ++k) {
        String text;
        ASSERT_EQ(reader.beginField(kArrayElementName, kStringTypeName), kFieldVariableSize);
        EXPECT_EQ(reader.getCurrentDataPosition(), expected[k]);
        // The array frame records which element was found last.
        EXPECT_EQ(reader.currentArray->cachedIndex, k);
        convertingReaderTestTextContents(reader, text);
        reader.endField();
        EXPECT_EQ(text, texts[k]);
    }
    reader.endArray();
    EXPECT_EQ(readWord("c"), 0x0cu);
}

TEST_F(ConvertingReaderTestSearch, OtherTypeWithoutConverterLeavesTheValue) {
    TypeConverterFn converter = &convertingReaderTestNeverCalled;
    ASSERT_EQ(reader.beginField("a", "UnknownType", &converter), kFieldOtherType);
    EXPECT_EQ(converter, nullptr);
    // The field was opened although its type differs, so it needs its end.
    reader.endField();
    // With ignoreType the names are not compared.
    EXPECT_EQ(reader.beginField("a", "UnknownType", &converter, true), kFieldFixedSize);
    reader.endField();
    // A stored 32-bit unsigned field read as a float: no converter, the value stays.
    float f = 1.25f;
    reader.transferFloat(&f, "b");
    EXPECT_EQ(f, 1.25f);
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(ConvertingReaderTestSearch, VersionsCompareTheStoredVersion) {
    EXPECT_TRUE(reader.isVersion(2));
    EXPECT_TRUE(reader.isVersionAtMost(2));
    EXPECT_TRUE(reader.isVersionAtMost(3));
    EXPECT_FALSE(reader.isVersionAtMost(1));
    EXPECT_FALSE(reader.isCurrentVersion()); // declared 1 until set
    reader.setVersion(2);
    EXPECT_TRUE(reader.isCurrentVersion());
    reader.setVersion(3);
    EXPECT_FALSE(reader.isCurrentVersion());
}

TEST_F(ConvertingReaderTestSearch, AbsentDataBlockReadsNothing) {
    uint32_t count = 99;
    // The start value 99 shows that an absent block sets the count to zero and does not merely
    // leave it alone.
    reader.readArraySize(&count, "absentBlock");
    EXPECT_EQ(count, 0u);
    uint8_t buffer[4] = {7, 7, 7, 7};
    reader.readRawBytes(count, buffer);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(reader.getDepth(), 1u);
}

// ---- renamed fields and data blocks ---------------------------------------------------------------------

struct ConvertingReaderTestBlockOld {
    uint8_t tag = 0;
    DynamicArray<uint8_t> blob;
    uint16_t after = 0;

    template <typename Kind> void transfer(Kind& t) {
        t.transfer(tag, "tag");
        uint32_t count = static_cast<uint32_t>(blob.size());
        // The size comes first and the bytes second; a reader learns how much room to make from
        // the first call.
        t.transferDataBlockSize(count, "payload", 0);
        t.transferDataBlockBytes(count, blob.data());
        t.transfer(after, "after");
    }
};

struct ConvertingReaderTestBlockNew {
    uint8_t tag = 0;
    DynamicArray<uint8_t> blob;
    uint16_t after = 0;

    template <typename Kind> void transfer(Kind& t) {
        // Asked for first although stored last, so the reader has to get past a block whose length
        // is known only from the data.
        t.transfer(after, "after");
        uint32_t count = 0;
        t.transferDataBlockSize(count, "data", 0);
        // Has to stand between the two calls: the count is known only now, and the buffer must
        // have room for it before the bytes arrive. An absent block gives 0 and an empty blob.
        blob.resize(count);
        t.transferDataBlockBytes(count, blob.data());
        t.transfer(tag, "tag");
    }
};

TEST_F(ConvertingReaderTestFixture, RenamedDataBlockIsFoundThroughTheReadersOwnTable) {
    // Both orders store the same payload bytes; only the count and the two-byte field differ.
    for (bool swap : {false, true}) {
        ConvertingReaderTestBlockOld old;
        old.tag = 0x42;
        // Seven bytes do not fill a 4-byte unit, so padding follows the block.
        for (uint8_t i = 0; i < 7; ++i) {
            old.blob.pushBack(static_cast<uint8_t>(0x30 + i));
        }
        old.after = 0xbeef;
        ConvertingReaderTestStored stored;
        convertingReaderTestStore(old, "Block", swap, stored);

        // Without the old name the block stays empty; with the reader's own table it is found.
        ConvertingReaderTestBlockNew plain;
        // No table of its own is passed, and the process-wide one has no entry for this class, so
        // "data" is not found.
        convertingReaderTestRead(stored.tree, stored.bytes, plain, "Block", swap ? kTransferSwapBytes : 0);
        EXPECT_EQ(plain.blob.size(), 0u);
        EXPECT_EQ(plain.after, 0xbeef);

        // The name array below is overwritten and goes out of scope before the read, so the table
        // must not depend on it.
        OldFieldNameTable own(true);
        {
            char oldName[] = "payload";
            own.add("Block", oldName, "data");
            std::memset(oldName, 'x', 7); // the table keeps a copy
        }
        ConvertingReaderTestBlockNew current;
        EXPECT_EQ(convertingReaderTestRead(stored.tree, stored.bytes, current, "Block",
                                           swap ? kTransferSwapBytes : 0, -1, &own),
                  0u);
        ASSERT_EQ(current.blob.size(), 7u);
        for (uint8_t i = 0; i < 7; ++i) {
            EXPECT_EQ(current.blob[i], 0x30 + i);
        }
        EXPECT_EQ(current.tag, 0x42);
        EXPECT_EQ(current.after, 0xbeef); // found after skipping the block and its alignment
    }
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(ConvertingReaderTestFixture, RenamedFieldsAreLookedUpByClassAndCurrentName) {
    EXPECT_NE(lookupRenamedFields(getOldFieldNameTable(), kConvertingReaderTestClass, "score"), nullptr);
    EXPECT_EQ(lookupRenamedFields(getOldFieldNameTable(), "OtherClass", "score"), nullptr);
    // The lookup goes from the current name to old ones, never the other way.
    EXPECT_EQ(lookupRenamedFields(getOldFieldNameTable(), kConvertingReaderTestClass, "hits"), nullptr);
    EXPECT_EQ(lookupRenamedFields(nullptr, kConvertingReaderTestClass, "score"), nullptr);
    // Keys and old names are compared by their text, not their address.
    static const char kOldName[] = "points";
    // A second old name for the same field joins the first one, so the set then holds two.
    registerRenamedField(kConvertingReaderTestClass, kOldName, "score");
    const std::string className(kConvertingReaderTestClass);
    const OldFieldNameSet* names = lookupRenamedFields(getOldFieldNameTable(), className.c_str(), "score");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->size(), 2u);
    EXPECT_EQ(names->count(std::string("points")), 1u);
    EXPECT_EQ(names->count("hits"), 1u);
}

TEST_F(ConvertingReaderTestFixture, RootNameMismatchIsReportedAndReadingGoesOn) {
    ConvertingReaderTestOld old = sampleOld();
    ConvertingReaderTestStored stored;
    convertingReaderTestStore(old, kConvertingReaderTestClass, false, stored);
    // Only the root's own field name is changed; its children stay intact and are still found.
    stored.tree.fieldName = "notTheRoot";
    ConvertingReaderTestNew current;
    convertingReaderTestRead(stored.tree, stored.bytes, current, kConvertingReaderTestClass, 0);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_EQ(current.score, 0xa1b2c3d4u);
}

// ---- damaged stored data --------------------------------------------------------------------------------

TEST_F(ConvertingReaderTestFixture, TruncatedObjectsReportOnceAndReadZeros) {
    ConvertingReaderTestOld old = sampleOld();
    ConvertingReaderTestStored stored;
    convertingReaderTestStore(old, kConvertingReaderTestClass, false, stored);
    const int64_t full = static_cast<int64_t>(stored.bytes.size());
    // Goes through each shorter length, so the cut falls once at every byte of the object, inside
    // numbers, counts, characters and padding alike.
    for (int64_t size = 0; size < full; ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly size bytes, so that ASan sees any read past them.
        DynamicArray<uint8_t> cut;
        for (int64_t i = 0; i < size; ++i) {
            cut.pushBack(stored.bytes[static_cast<size_t>(i)]);
        }
        // The cursor names each limit a read passes (here the region and the source end), in one failure.
        streamTestResetReports();
        ConvertingReaderTestNew current;
        // The depth must return to 0 even after failed reads, since the callers still end whatever
        // was opened.
        EXPECT_EQ(convertingReaderTestRead(stored.tree, cut, current, kConvertingReaderTestClass, 0), 0u);
        EXPECT_GE(streamTestReports(), 1);
        EXPECT_LE(streamTestReports(), 2);
        // Even a cut of one byte takes part of the trailer, and a partly available number reads as
        // zero.
        EXPECT_EQ(current.trailer, 0u); // the last stored field lies beyond the cut
        // Has no stored node, so it keeps its constructed value, whereas fields that exist but lie
        // past the cut become zero.
        EXPECT_EQ(current.added, 77);

        // An object region that ends early inside a longer source: one report.
        streamTestResetReports();
        ConvertingReaderTestNew inside;
        // The source still has all its bytes here, so only the region's limit can be passed.
        EXPECT_EQ(
            convertingReaderTestRead(stored.tree, stored.bytes, inside, kConvertingReaderTestClass, 0, size),
            0u);
        EXPECT_EQ(streamTestReports(), 1);
        EXPECT_EQ(inside.trailer, 0u);
        EXPECT_EQ(inside.added, 77);
    }
}

// Corruptions of the stored tree or of the counts in the data, each applied to a fresh copy of the "Abc"
// object; reading all of its fields must report once and not crash.
struct ConvertingReaderTestDamage {
    const char* name;
    // Run on the stored object after writing and before reading.
    std::function<void(ConvertingReaderTestStored&)> apply;
};

class ConvertingReaderTestDamaged : public ConvertingReaderTestFixture,
                                    public testing::WithParamInterface<ConvertingReaderTestDamage> {};

void convertingReaderTestPutWord(DynamicArray<uint8_t>& bytes, size_t at, uint32_t value) {
    // Stores in the machine's own byte order, which fits because these objects are written without
    // swapping.
    std::memcpy(bytes.data() + at, &value, 4);
}

// Reads every field of the "Abc" object, the arrays element by element.
struct ConvertingReaderTestAbcReader {
    uint32_t a = 1, b = 1, c = 1;
    uint32_t words[3] = {1, 1, 1};
    String texts[3];

    void transfer(ConvertingReader& r) {
        // Read first, because the corruptions below touch b or something stored after it; a is
        // therefore expected intact each time.
        r.transferUInt32(&a, "a");
        int32_t count = 0;
        if (r.beginArray("words", kArrayNodeName, &count)) {
            // A damaged count must not come through larger than the real one. The second loop
            // condition keeps the accesses within the array even if this check fails.
            EXPECT_LE(count, 3);
            for (int32_t k = 0; k < count && k < 3; ++k) {
                r.transferUInt32(&words[k], kArrayElementName);
            }
            r.endArray();
        }
        count = 0;
        if (r.beginArray("texts", kArrayNodeName, &count)) {
            EXPECT_LE(count, 3);
            for (int32_t k = 0; k < count && k < 3; ++k) {
                convertingReaderTestText(r, texts[k], kArrayElementName);
            }
            r.endArray();
        }
        r.transferUInt32(&c, "c");
        // Read last though stored second, so its damaged size is first met while the reader is
        // passing over it to find the words.
        r.transferUInt32(&b, "b");
    }
};

TEST_P(ConvertingReaderTestDamaged, ReportsOnceAndCompletes) {
    ConvertingReaderTestAbc record;
    record.texts[0] = "x";
    record.texts[1] = "yyyyy";
    record.texts[2] = "zz";
    ConvertingReaderTestStored stored;
    convertingReaderTestStore(record, "Abc", false, stored);
    GetParam().apply(stored);
    // Clears reports made while storing, so the count below belongs to the read alone.
    streamTestResetReports();
    ConvertingReaderTestAbcReader reader;
    EXPECT_EQ(convertingReaderTestRead(stored.tree, stored.bytes, reader, "Abc", 0), 0u);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_EQ(reader.a, 0x0au); // the fields before the damage are read
}

// Byte offsets in the "Abc" data: a, b, c, the word count (12), the words, the text count (28), the texts.
INSTANTIATE_TEST_SUITE_P(
    Corruptions, ConvertingReaderTestDamaged,
    testing::Values(ConvertingReaderTestDamage{"HugeWordCount",
                                               [](ConvertingReaderTestStored& s) {
                                                   // 0x40000000 elements of 4 bytes make exactly 2^32
                                                   // bytes, which wraps to 0 in 32-bit arithmetic and
                                                   // would then seem to fit.
                                                   convertingReaderTestPutWord(s.bytes, 12, 0x40000000u);
                                               }},
                    ConvertingReaderTestDamage{"NegativeTextCount",
                                               [](ConvertingReaderTestStored& s) {
                                                   // Read as a signed count this is -1.
                                                   convertingReaderTestPutWord(s.bytes, 28, 0xffffffffu);
                                               }},
                    ConvertingReaderTestDamage{"HugeStringLength",
                                               [](ConvertingReaderTestStored& s) {
                                                   // Offset 32 is the character count of the first
                                                   // text. The value is still positive as a signed
                                                   // number, so a test for negative counts does not
                                                   // catch it.
                                                   convertingReaderTestPutWord(s.bytes, 32, 0x7ffffff0u);
                                               }},
                    ConvertingReaderTestDamage{"ArrayWithoutElementNode",
                                               [](ConvertingReaderTestStored& s) {
                                                   TypeTreeNode* texts =
                                                       findTypeTreeNodeByPath(s.tree, "texts");
                                                   // Copied before the children are cleared, as the
                                                   // original goes with them. Only the count node is
                                                   // put back, leaving the array with no description of
                                                   // its elements.
                                                   TypeTreeNode keep(*texts->firstChild());
                                                   texts->clearChildren();
                                                   // The copy is a new child, so its parent link is set
                                                   // to the array node explicitly.
                                                   texts->appendChild(keep)->parent = texts;
                                               }},
                    ConvertingReaderTestDamage{"NegativeByteSize",
                                               [](ConvertingReaderTestStored& s) {
                                                   findTypeTreeNodeByPath(s.tree, "b")->byteSize = -7;
                                               }},
                    ConvertingReaderTestDamage{"FieldLargerThanTheObject",
                                               [](ConvertingReaderTestStored& s) {
                                                   // Added to b's position, 4, this passes the largest
                                                   // signed 32-bit number.
                                                   findTypeTreeNodeByPath(s.tree, "b")->byteSize = 0x7fffffff;
                                               }},
                    ConvertingReaderTestDamage{
                        "HugeFixedElement",
                        [](ConvertingReaderTestStored& s) {
                            // Child 0 is the count and child 1 the element. Three elements of this
                            // size come to 0xC0000000 bytes, beyond the signed 32-bit range.
                            findTypeTreeNodeByPath(s.tree, "words")->childAt(1)->byteSize = 0x40000000;
                        }}),
    [](const testing::TestParamInfo<ConvertingReaderTestDamage>& info) {
        return std::string(info.param.name);
    });

TEST_F(ConvertingReaderTestFixture, ReaderWithoutStreamOrTreeReportsAndReadsZeros) {
    ConvertingReader reader;
    TypeTreeNode root;
    root.fieldName = kRootFieldName;
    // The tree and region are set but no stream is opened, so fields can be found while their data
    // cannot be read.
    reader.initialize(&root, 0, 16, 0);
    ASSERT_EQ(reader.beginField(kRootFieldName, "Anything", nullptr, true), kFieldVariableSize);
    uint32_t value = 5;
    reader.readUInt32Field(&value);
    // The failed read stores zero; it does not leave the 5 in place.
    EXPECT_EQ(value, 0u);
    reader.endField();
    EXPECT_EQ(streamTestReports(), 1);

    ConvertingReader empty;
    empty.initialize(nullptr, 0, 0, 0);
    // Without a tree there is nothing to find, so no field is opened and none needs ending.
    EXPECT_EQ(empty.beginField(kRootFieldName, "Anything"), kFieldMissing);
    EXPECT_EQ(empty.getDepth(), 0u);
}

} // namespace vireo
