/*
 * Checks the parsers of the streamed archive header and of its file table against bytes from
 * StreamedArchiveWriter, whole, cut short or patched. Most tests fill a writer with one fixed set
 * of texts, files and parts, turn it into bytes and hand the parser an exactly sized copy. Header
 * tests look at one of three results (complete, needs more bytes, not an archive) and the parsed
 * fields; table tests look at a bool, an error text and the entries a callback collects. The
 * patched offsets follow from the fixed texts, so fill data, offset helper and expected numbers
 * must change together.
 */
#include "resources/StreamedArchive.h"

#include "core/containers/DynamicArray.h"
#include "support/StreamedArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace vireo {

namespace {

// One call of the table parser's callback, kept for later comparison. The range is half open and
// counts from the start of the decoded payload, table included, so an empty file has start equal
// to end.
struct StreamedArchiveTestEntry {
    std::string path;
    uint32_t start;
    uint32_t end;
};

// The callback has no return value and so cannot stop the parse. The context must be the entries
// vector that streamedArchiveTestTable passes, since the cast is unchecked; entries stay in the
// order of the calls.
void streamedArchiveTestCollect(void* context, const String& path, uint32_t start, uint32_t end) {
    static_cast<std::vector<StreamedArchiveTestEntry>*>(context)->push_back(
        {std::string(path.view()), start, end});
}

// Parses [data, data + length) from its own exactly sized copy, so that a read past the end is caught by
// the address sanitizer.
int streamedArchiveTestParse(StreamedArchiveHeader& header, const uint8_t* data, size_t length,
                             uint32_t* fileTableSize = nullptr) {
    std::vector<uint8_t> copy(data, data + length);
    // For empty input this pointer may be null; begin and end are then equal, which the parser has
    // to take as zero bytes.
    const uint8_t* begin = copy.data();
    return parseStreamedArchiveHeader(header, begin, begin + copy.size(), fileTableSize);
}

// Runs the table parser over an exactly sized copy, for the same reason as
// streamedArchiveTestParse. Entries are appended, so a caller that compares counts passes a fresh
// vector.
bool streamedArchiveTestTable(const uint8_t* data, size_t length, bool normalize,
                              std::vector<StreamedArchiveTestEntry>& entries, String& errorText) {
    std::vector<uint8_t> copy(data, data + length);
    // data() of an empty vector may or may not be null, so null is passed explicitly to make the
    // zero-length case the same everywhere.
    return parseArchiveFileTable(copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(copy.size()),
                                 normalize, streamedArchiveTestCollect, &entries, errorText);
}

// Overwrites four bytes in place, highest byte first, as the archive stores its words: 0x01020304
// becomes 01 02 03 04. The array does not grow, so offset + 4 must not exceed its size.
void streamedArchiveTestSetWord(DynamicArray<uint8_t>& bytes, size_t offset, uint32_t value) {
    bytes[offset] = static_cast<uint8_t>(value >> 24);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 16);
    bytes[offset + 2] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 3] = static_cast<uint8_t>(value);
}

// A writer with three files and three parts.
void streamedArchiveTestFill(StreamedArchiveWriter& writer) {
    writer.header.text1 = "first";
    writer.header.text2 = "second text";
    writer.header.word1 = 0xDEADBEEFu;
    const char a[] = "package one";
    const char b[] = "two";
    // sizeof counts the terminating zero, so the files hold 12, 0 and 4 bytes. The empty one in
    // the middle covers a range without bytes, and the last path has a '..' for the normalising
    // test.
    writer.addFile("scenes/level.pkg", a, sizeof(a));
    writer.addFile("empty", nullptr, 0);
    writer.addFile("data/../shared.res", b, sizeof(b));
    // Two is below the three parts added next, which leaves room for the damage cases to raise it
    // to exactly the part count and then one above.
    writer.header.minimumParts = 2;
    writer.header.parts.pushBack(ArchivePart{10, 20});
    writer.header.parts.pushBack(ArchivePart{30, 40});
    // The largest possible word and a zero show that part sizes are carried through as plain
    // numbers, without being checked against the payload.
    writer.header.parts.pushBack(ArchivePart{0xFFFFFFFFu, 0});
}

// Offset of the partCount word in a header written with the texts of streamedArchiveTestFill.
size_t streamedArchiveTestPartCountAt(const StreamedArchiveHeader& header) {
    // With "first" (5) and "second text" (11) this is 8 + 1 + 4 + 6 + 12 + 12 = 43. The damage
    // cases rely on the two words just before it: minimum parts at 43 - 4 = 39 and header size at
    // 43 - 8 = 35.
    return kArchiveSignatureLength + 1 + 4 + header.text1.size() + 1 + header.text2.size() + 1 + 4 + 4 + 4;
}

} // namespace

// The parameters are the format version and whether the payload is LZMA (true) or stored (false).
class StreamedArchiveHeaderRoundTripTest : public ::testing::TestWithParam<std::tuple<uint32_t, bool>> {};

TEST_P(StreamedArchiveHeaderRoundTripTest, WrittenHeaderParsesBackAndEveryShorterPrefixAsksForMore) {
    const auto [version, lzma] = GetParam();
    StreamedArchiveWriter writer;
    streamedArchiveTestFill(writer);
    writer.header.formatVersion = version;
    writer.header.isLzma = lzma;
    if (lzma) {
        // Filler behind the header that is never decoded here; it only makes the total size differ
        // from the header size.
        writer.lzmaPayload.resize(kArchiveLzmaStreamHeaderSize + 20, 0x5D);
    }
    const DynamicArray<uint8_t> bytes = writer.write();
    const uint32_t tableSize = static_cast<uint32_t>(writeArchiveFileTable(writer.rows).size());

    StreamedArchiveHeader header;
    // A value the parser must overwrite: versions below 3 have no such word, and the result then
    // has to be 0, not the 77 left from before.
    uint32_t fileTableSize = 77;
    ASSERT_EQ(streamedArchiveTestParse(header, bytes.data(), bytes.size(), &fileTableSize),
              kArchiveHeaderComplete);
    EXPECT_TRUE(header.isComplete);
    EXPECT_EQ(header.isLzma, lzma);
    EXPECT_EQ(header.formatVersion, version);
    EXPECT_EQ(std::string(header.text1.view()), "first");
    EXPECT_EQ(std::string(header.text2.view()), "second text");
    EXPECT_EQ(header.word1, 0xDEADBEEFu);
    EXPECT_EQ(header.minimumParts, 2u);
    ASSERT_EQ(header.parts.size(), 3u);
    EXPECT_EQ(header.parts[1].payloadBytes, 30u);
    EXPECT_EQ(header.parts[1].decodedBytes, 40u);
    EXPECT_EQ(header.parts[2].payloadBytes, 0xFFFFFFFFu);
    // Version 1 carries no total size, which the parser reports as 0 and not as the number of
    // bytes it was given.
    EXPECT_EQ(header.totalSize, version >= 2 ? bytes.size() : 0u);
    EXPECT_EQ(fileTableSize, version >= 3 ? tableSize : 0u);
    // The part count word, three rows of two words, then one more word from version 2 and another
    // from version 3: 43 + 4 + 24 = 71 bytes for version 1, 75 for version 2 and 79 for version 3.
    const size_t headerLength =
        streamedArchiveTestPartCountAt(header) + 4 + 3 * 8 + (version >= 2 ? 4 : 0) + (version >= 3 ? 4 : 0);
    EXPECT_EQ(header.headerSize, headerLength);

    // The header alone is enough; any byte less is not.
    StreamedArchiveHeader again;
    EXPECT_EQ(streamedArchiveTestParse(again, bytes.data(), header.headerSize), kArchiveHeaderComplete);
    // Starts at zero bytes and stops one short of the full header, so each field is cut at each of
    // its bytes. A caller that receives the archive piece by piece depends on this: a short prefix
    // must not be taken for a foreign file.
    for (size_t cut = 0; cut < header.headerSize; ++cut) {
        StreamedArchiveHeader partial;
        EXPECT_EQ(streamedArchiveTestParse(partial, bytes.data(), cut), kArchiveHeaderNeedsMoreBytes)
            << "cut at " << cut;
        EXPECT_FALSE(partial.isComplete);
    }
    // Each call starts afresh: parsing into the same header again leaves the same fields.
    ASSERT_EQ(streamedArchiveTestParse(again, bytes.data(), bytes.size()), kArchiveHeaderComplete);
    // readCString appends to the text it is given, so without a reset a second parse could leave
    // "firstfirst" here and six rows in parts.
    EXPECT_EQ(std::string(again.text1.view()), "first");
    EXPECT_EQ(again.parts.size(), 3u);
}

// Version 1 with a stored payload is left out because the parser rejects that pair; the damage
// cases below cover it.
INSTANTIATE_TEST_SUITE_P(VersionsAndForms, StreamedArchiveHeaderRoundTripTest,
                         ::testing::Values(std::make_tuple(1u, true), std::make_tuple(2u, true),
                                           std::make_tuple(3u, true), std::make_tuple(2u, false),
                                           std::make_tuple(3u, false)));

namespace {

struct StreamedArchiveSignatureCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int expected;
};

// strlen leaves out the terminating zero, so it is added only on request. That tells a finished
// signature from one whose end has not arrived yet.
std::vector<uint8_t> streamedArchiveTestText(const char* text, bool terminate) {
    std::vector<uint8_t> bytes(text, text + std::strlen(text));
    if (terminate) {
        bytes.push_back(0);
    }
    return bytes;
}

} // namespace

// The text is judged once its terminating zero is there. "VireoLz" with a zero is one character
// short and is refused, while "VireoLzm" without one may still turn out right and asks for more
// bytes.
TEST(StreamedArchiveHeaderTest, SignatureMustBeOneOfTheTwoEightCharacterTexts) {
    const StreamedArchiveSignatureCase cases[] = {
        {"seven characters of the LZMA signature", streamedArchiveTestText("VireoLz", true),
         kArchiveHeaderNotAnArchive},
        {"nine characters starting with the raw signature", streamedArchiveTestText("VireoRawX", true),
         kArchiveHeaderNotAnArchive},
        {"other eight characters", streamedArchiveTestText("VireoZip", true), kArchiveHeaderNotAnArchive},
        {"empty text", streamedArchiveTestText("", true), kArchiveHeaderNotAnArchive},
        {"signature without its terminator yet", streamedArchiveTestText("VireoLzm", false),
         kArchiveHeaderNeedsMoreBytes},
        {"nothing", {}, kArchiveHeaderNeedsMoreBytes},
        {"signature and nothing else", streamedArchiveTestText(kArchiveSignatureRaw, true),
         kArchiveHeaderNeedsMoreBytes},
    };
    for (const StreamedArchiveSignatureCase& row : cases) {
        StreamedArchiveHeader header;
        EXPECT_EQ(streamedArchiveTestParse(header, row.bytes.data(), row.bytes.size()), row.expected)
            << row.name;
        EXPECT_FALSE(header.isComplete) << row.name;
    }
}

namespace {

// One patch to a good archive and the result it must give. damage is a plain function pointer, so
// its lambdas cannot capture; what they need for finding an offset comes in through written.
struct StreamedArchiveDamageCase {
    const char* name;
    bool lzma;
    uint32_t version;
    void (*damage)(DynamicArray<uint8_t>& bytes, const StreamedArchiveHeader& written);
    int expected;
};

} // namespace

// Each case writes a fresh archive, parses it once undamaged to learn its header size, patches it
// and parses it again. Sizes that are too large give "needs more bytes", because the parser cannot
// tell them from an archive still arriving; contradictions between fields give "not an archive".
TEST(StreamedArchiveHeaderTest, DamagedHeaderFieldsGiveTheirResultWithoutAllocatingForThem) {
    const StreamedArchiveDamageCase cases[] = {
        {"minimum parts equal to the part count", false, 3,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             // Equality is the last allowed value: three parts needed, three listed.
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h) - 4, 3);
         },
         kArchiveHeaderComplete},
        {"minimum parts one above the part count", false, 3,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h) - 4, 4);
         },
         kArchiveHeaderNotAnArchive},
        {"header size one past the bytes given", false, 3,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             // The parser compares the stored header size with the bytes it has, so claiming a
             // single byte more than the whole file is enough to make it wait.
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h) - 8,
                                        static_cast<uint32_t>(b.size()) + 1);
         },
         kArchiveHeaderNeedsMoreBytes},
        {"header size all ones", true, 3,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h) - 8, 0xFFFFFFFFu);
         },
         kArchiveHeaderNeedsMoreBytes},
        {"part count 2^32-1", true, 3,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             // No input here could hold that many rows, so the count must be compared with the
             // remaining bytes before memory is reserved for it.
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h), 0xFFFFFFFFu);
         },
         kArchiveHeaderNeedsMoreBytes},
        {"part count 2^29, minimum parts too", true, 2,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             // At 8 bytes a row, 2^29 rows take 2^32 bytes, which wraps to 0 in 32 bits. A size
             // check done in 32-bit arithmetic would let this count through.
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h) - 4, 0x20000000u);
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h), 0x20000000u);
         },
         kArchiveHeaderNeedsMoreBytes},
        {"part count one more than the rows present", true, 1,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             // The LZMA payload was left empty, so in version 1 no bytes follow the third row from
             // which a fourth could be read by mistake.
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h), 4);
         },
         kArchiveHeaderNeedsMoreBytes},
        {"stored payload in version 1", false, 1, [](DynamicArray<uint8_t>&, const StreamedArchiveHeader&) {},
         kArchiveHeaderNotAnArchive},
        {"stored payload with a total size below the header size", false, 2,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             // In version 2 the total size word lies at 43 + 28 = 71, and the header is 75 bytes
             // long. A total of 74 would give the stored payload a length of minus one.
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h) + 4 + 3 * 8, h.headerSize - 1);
         },
         kArchiveHeaderNotAnArchive},
        {"stored payload of zero bytes", false, 2,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h) + 4 + 3 * 8, h.headerSize);
         },
         kArchiveHeaderComplete},
        {"LZMA payload with a total size below the header size", true, 2,
         [](DynamicArray<uint8_t>& b, const StreamedArchiveHeader& h) {
             // Only a stored payload has its total size held against the header size; with LZMA
             // even a total of 0 is accepted.
             streamedArchiveTestSetWord(b, streamedArchiveTestPartCountAt(h) + 4 + 3 * 8, 0);
         },
         kArchiveHeaderComplete},
    };
    for (const StreamedArchiveDamageCase& row : cases) {
        StreamedArchiveWriter writer;
        streamedArchiveTestFill(writer);
        writer.header.isLzma = row.lzma;
        writer.header.formatVersion = row.version;
        DynamicArray<uint8_t> bytes = writer.write();
        StreamedArchiveHeader written;
        // Only "needs more bytes" is ruled out, because the stored version 1 archive is already
        // refused before any damage is done.
        ASSERT_NE(streamedArchiveTestParse(written, bytes.data(), bytes.size()), kArchiveHeaderNeedsMoreBytes)
            << row.name;
        // A refused header may lack its texts, yet the offset helper needs their lengths, so they
        // are taken from the writer.
        written.text1 = writer.header.text1;
        written.text2 = writer.header.text2;
        row.damage(bytes, written);
        StreamedArchiveHeader header;
        EXPECT_EQ(streamedArchiveTestParse(header, bytes.data(), bytes.size()), row.expected) << row.name;
        EXPECT_EQ(header.isComplete, row.expected == kArchiveHeaderComplete) << row.name;
        // Three is the number of rows really written. A larger capacity would mean that the parser
        // reserved memory on the word of a damaged count.
        EXPECT_LE(header.parts.capacity(), 3u) << row.name;
    }
}

TEST(StreamedArchiveHeaderTest, VersionOneStopsAfterThePartTable) {
    StreamedArchiveWriter writer;
    streamedArchiveTestFill(writer);
    writer.header.isLzma = true;
    writer.header.formatVersion = 1;
    const DynamicArray<uint8_t> bytes = writer.write();
    StreamedArchiveHeader header;
    // The header of version 1 ends with the last part row: nothing more is read.
    const size_t end = streamedArchiveTestPartCountAt(writer.header) + 4 + 3 * 8;
    // The input stops at byte 71, right behind the last row, so an attempt to read a total size
    // would show up as "needs more bytes".
    ASSERT_EQ(streamedArchiveTestParse(header, bytes.data(), end), kArchiveHeaderComplete);
    EXPECT_EQ(header.headerSize, end);
    EXPECT_EQ(header.totalSize, 0u);
}

TEST(StreamedArchiveHeaderTest, TextAndWordReadersLeaveTheCursorAloneWhenCutOff) {
    // One complete text, then four bytes without a zero: too few for another text, but exactly one
    // word.
    const uint8_t bytes[] = {'a', 'b', 0, 'c', 0x01, 0x02, 0x03};
    const uint8_t* cursor = bytes;
    String text("x");
    EXPECT_TRUE(readCString(cursor, bytes + sizeof(bytes), text));
    // The text is appended to what the string held before, and the cursor moves past the zero as
    // well.
    EXPECT_EQ(std::string(text.view()), "xab");
    EXPECT_EQ(cursor, bytes + 3);
    EXPECT_FALSE(readCString(cursor, bytes + sizeof(bytes), text));
    EXPECT_EQ(cursor, bytes + 3);
    // The failed read must not have added the 'c' it passed while looking for a zero.
    EXPECT_EQ(std::string(text.view()), "xab");
    uint32_t word = 9;
    EXPECT_TRUE(readUInt32BigEndian(cursor, bytes + 7, word));
    // The 'c' (0x63) is now read as the highest byte of the word, which shows that the failed text
    // read consumed nothing.
    EXPECT_EQ(word, 0x63010203u);
    EXPECT_FALSE(readUInt32BigEndian(cursor, bytes + 7, word));
    EXPECT_EQ(word, 0x63010203u);
    EXPECT_EQ(cursor, bytes + 7);
}

// ---- file table -------------------------------------------------------------------------------------------

TEST(StreamedArchiveFileTableTest, DecodedPayloadListsEveryFileAtItsBytes) {
    StreamedArchiveWriter writer;
    streamedArchiveTestFill(writer);
    const DynamicArray<uint8_t> payload = writer.decodedPayload();
    std::vector<StreamedArchiveTestEntry> entries;
    String error;
    ASSERT_TRUE(streamedArchiveTestTable(payload.data(), payload.size(), true, entries, error));
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, "scenes/level.pkg");
    EXPECT_EQ(entries[1].path, "empty");
    EXPECT_EQ(entries[2].path, "shared.res"); // the '..' removed the folder before it
    // The table is 4 + 25 + 14 + 27 = 70 bytes: a count, then path, zero and two words per file.
    // The ranges are therefore 70 to 82, 82 to 82 and 82 to 86.
    const uint32_t tableSize = static_cast<uint32_t>(writeArchiveFileTable(writer.rows).size());
    EXPECT_EQ(entries[0].start, tableSize);
    EXPECT_EQ(entries[1].start, entries[0].end);
    EXPECT_EQ(entries[1].end, entries[1].start);
    EXPECT_EQ(entries[2].end, payload.size());
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(entries[i].end - entries[i].start, writer.files[i].size());
        // The empty file may have a null data pointer, which memcmp must not be given even for
        // zero bytes.
        if (!writer.files[i].empty()) {
            EXPECT_EQ(std::memcmp(payload.data() + entries[i].start, writer.files[i].data(),
                                  writer.files[i].size()),
                      0);
        }
    }
}

// With normalising on, empty and '.' segments and a leading slash go away, and a '..' takes the
// folder before it or, with none left, is dropped, so no path leads out of the root. With it off,
// the stored text comes back unchanged.
TEST(StreamedArchiveFileTableTest, PathsAreNormalisedAndConfinedOnlyWhenAsked) {
    DynamicArray<ArchiveFileTableRow> rows;
    const char* paths[] = {"folder/../file.pkg", "a//b.pkg", "../../escape.pkg", "/rooted/x", "./here"};
    for (const char* path : paths) {
        ArchiveFileTableRow& row = rows.emplaceBack();
        row.path = path;
        row.offset = 1;
        row.size = 2;
    }
    const DynamicArray<uint8_t> table = writeArchiveFileTable(rows);
    std::vector<StreamedArchiveTestEntry> normalised;
    std::vector<StreamedArchiveTestEntry> stored;
    String error;
    ASSERT_TRUE(streamedArchiveTestTable(table.data(), table.size(), true, normalised, error));
    ASSERT_TRUE(streamedArchiveTestTable(table.data(), table.size(), false, stored, error));
    const char* expected[] = {"file.pkg", "a/b.pkg", "escape.pkg", "rooted/x", "here"};
    ASSERT_EQ(normalised.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(normalised[i].path, expected[i]) << paths[i];
        EXPECT_EQ(stored[i].path, paths[i]);
        EXPECT_EQ(normalised[i].start, 1u);
        EXPECT_EQ(normalised[i].end, 3u);
    }
}

TEST(StreamedArchiveFileTableTest, EmptyTableParsesAndListsNothing) {
    const uint8_t table[] = {0, 0, 0, 0};
    std::vector<StreamedArchiveTestEntry> entries;
    String error;
    EXPECT_TRUE(streamedArchiveTestTable(table, sizeof(table), true, entries, error));
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(error.empty());
}

// Entries are reported while the table is being read, so a failed parse has already called back
// for the complete ones. Code that uses the callback must be ready to discard them.
TEST(StreamedArchiveFileTableTest, TableCutAtAnyByteFailsWithTheTableErrorAfterTheEntriesBeforeIt) {
    StreamedArchiveWriter writer;
    streamedArchiveTestFill(writer);
    const DynamicArray<uint8_t> table = writeArchiveFileTable(writer.rows);
    EXPECT_EQ(std::strlen(kArchiveFileTableErrorText), 46u);
    // Where each entry ends in the table.
    std::vector<size_t> entryEnds;
    size_t at = 4;
    for (const ArchiveFileTableRow& row : writer.rows) {
        // The path, its zero and two words, which puts the ends at 29, 43 and 70.
        at += row.path.size() + 1 + 8;
        entryEnds.push_back(at);
    }
    ASSERT_EQ(at, table.size());
    for (size_t cut = 0; cut < table.size(); ++cut) {
        std::vector<StreamedArchiveTestEntry> entries;
        String error;
        EXPECT_FALSE(streamedArchiveTestTable(table.data(), cut, true, entries, error)) << "cut at " << cut;
        EXPECT_EQ(std::string(error.view()), kArchiveFileTableErrorText) << "cut at " << cut;
        size_t complete = 0;
        // An entry counts once its last byte is inside the cut: 42 bytes give one entry, 43 give
        // two.
        while (complete < entryEnds.size() && entryEnds[complete] <= cut) {
            ++complete;
        }
        EXPECT_EQ(entries.size(), complete) << "cut at " << cut;
    }
}

TEST(StreamedArchiveFileTableTest, DamagedCountsAndRangesFailWithTheTableError) {
    struct Row {
        const char* name;
        uint32_t count;
        uint32_t offset;
        uint32_t size;
        bool parsed;
    };
    // The end of a range must fit 32 bits: 0xFFFFFFF0 + 0xF is the largest that does, while adding
    // 0x10 wraps to 0, as does 1 + 0xFFFFFFFF. The accepted row also shows that ranges are not
    // compared with the length of the 17-byte table.
    const Row rows[] = {
        {"count far above the entries present", 0xFFFFFFFFu, 4, 4, false},
        {"end exactly at 2^32 - 1", 1, 0xFFFFFFF0u, 0xF, true},
        {"end that would wrap past 2^32", 1, 0xFFFFFFF0u, 0x10, false},
        {"size that wraps from the start", 1, 1, 0xFFFFFFFFu, false},
    };
    for (const Row& row : rows) {
        DynamicArray<ArchiveFileTableRow> tableRows;
        ArchiveFileTableRow& entry = tableRows.emplaceBack();
        entry.path = "file";
        entry.offset = row.offset;
        entry.size = row.size;
        DynamicArray<uint8_t> table = writeArchiveFileTable(tableRows);
        // The writer stores the true count of 1, so a false one has to be patched in afterwards.
        streamedArchiveTestSetWord(table, 0, row.count);
        std::vector<StreamedArchiveTestEntry> entries;
        String error;
        EXPECT_EQ(streamedArchiveTestTable(table.data(), table.size(), true, entries, error), row.parsed)
            << row.name;
        EXPECT_EQ(error.empty(), row.parsed) << row.name;
    }
}

} // namespace vireo
