/*
 * Builds packages in memory with PackageWriter, reads them back and compares the two, then repeats
 * this with altered headers, shortened metadata blocks and out-of-range values. Reading takes two
 * steps in a fixed order: readPackageLayout judges the header and fills a PackageLayout, and the
 * metadata parser then relies on that layout for the version, byte order and data bounds. The
 * fixture's helpers run both steps or just one of them. A refused header comes back as a status
 * alone, while failed metadata also posts an error report, which a hook records in two globals
 * that SetUp and clearErrors reset.
 */
#include "resources/PackageFormat.h"

#include "core/Version.h"
#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/TypeTree.h"
#include "support/PackageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace vireo {

namespace {

// These live at namespace scope because the report hook is a plain function with no context
// argument, so it has nowhere else to leave its result for the fixture.
int g_packageFormatTestErrors = 0;
std::string g_packageFormatTestLastError;

// Reports without the error bit are ignored, so a warning would not disturb a test that expects
// zero errors. The text is copied by pointer and length, and a later error replaces it:
// lastError() shows the newest one, while the counter keeps the total.
void packageFormatTestPostReport(const String& fullText, const char*, const char*, int, DiagnosticFlags flags,
                                 int32_t, int32_t) {
    if ((flags & kDiagnosticError) != 0) {
        ++g_packageFormatTestErrors;
        g_packageFormatTestLastError.assign(fullText.data(), fullText.size());
    }
}

// Sweeps that provoke thousands of reports keep them out of the test log.
bool packageFormatTestSwallowLine(int, const char*, va_list) {
    return false;
}

// A small stored tree: a class node with an int, an aligned bool and an array of floats.
void packageFormatTestFillTree(TypeTree& root, const char* className, int32_t version) {
    root.typeName = className;
    root.fieldName = kRootFieldName;
    root.byteSize = -1;
    root.index = 0;
    root.version = version;
    // Goes with the kMetaAlignAfter set on the bool below: the parent says that something inside
    // it is aligned.
    root.metaFlags = kMetaContainsAligned;
    TypeTreeNode* count = root.appendFreshChild();
    count->typeName = kTypeNameSInt32;
    count->fieldName = "count";
    count->byteSize = 4;
    count->index = 1;
    TypeTreeNode* flag = root.appendFreshChild();
    flag->typeName = kTypeNameBool;
    flag->fieldName = "enabled";
    flag->byteSize = 1;
    flag->index = 2;
    // The extra bit beside the align flag shows that the whole word is kept. A reader that stored
    // just the known flag would fail the comparison.
    flag->metaFlags = kMetaAlignAfter | 0x800;
    TypeTreeNode* values = root.appendFreshChild();
    values->typeName = kTypeNameArray;
    values->fieldName = "values";
    values->byteSize = -1;
    values->index = 3;
    values->isArray = 1;
    TypeTreeNode* size = values->appendFreshChild();
    size->typeName = kTypeNameSInt32;
    size->fieldName = kFieldNameArraySize;
    size->byteSize = 4;
    size->index = 4;
    TypeTreeNode* item = values->appendFreshChild();
    item->typeName = kTypeNameFloat;
    item->fieldName = kFieldNameArrayData;
    item->byteSize = 4;
    item->index = 5;
}

// The fields a stored tree keeps in a format version: index and metaFlags are not stored in version 3.
bool packageFormatTestTreesMatch(const TypeTreeNode& read, const TypeTreeNode& written,
                                 uint32_t formatVersion) {
    if (read.typeName != written.typeName || read.fieldName != written.fieldName ||
        read.byteSize != written.byteSize || read.isArray != written.isArray ||
        read.version != written.version || read.childCount != written.childCount) {
        return false;
    }
    // Version 3 trees are expected to come back with the defaults -1 and 0 even though the written
    // tree has real values, so the comparison is made against what the format can hold rather than
    // against the input.
    const int32_t index = formatVersion == 3 ? -1 : written.index;
    const uint32_t metaFlags = formatVersion == 3 ? 0 : written.metaFlags;
    if (read.index != index || read.metaFlags != metaFlags) {
        return false;
    }
    const TypeTreeNode* a = read.firstChild();
    const TypeTreeNode* b = written.firstChild();
    for (; a != nullptr && b != nullptr; a = a->nextSibling(), b = b->nextSibling()) {
        // The parent link is not stored data but something the reader builds. Checking it at each
        // level catches a tree whose fields are right but whose nodes are attached to the wrong
        // owner.
        if (a->parent != &read || !packageFormatTestTreesMatch(*a, *b, formatVersion)) {
            return false;
        }
    }
    // Both sibling lists must run out together. The childCount comparison above looks at a stored
    // number only; this confirms that the linked nodes agree with each other too.
    return a == nullptr && b == nullptr;
}

// Byte i is seed + 7 * i modulo 256, so 13 bytes from seed 1 run 1, 8, 15 up to 85. Neighbouring
// bytes differ and the seeds differ between objects, so data read from a shifted offset or from
// another object does not match. A count of 0 gives an empty vector.
std::vector<uint8_t> packageFormatTestBytes(uint32_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

// A package with two types, three objects (one destroyed), two externals and a trailing text.
void packageFormatTestFillWriter(PackageWriter& writer) {
    writer.metadata.versionText = "Vireo.1\nbuilder";
    writer.metadata.targetPlatform = 21;
    writer.metadata.trailingText = "end";
    TypeTree first;
    packageFormatTestFillTree(first, "PackageFormatTestThing", 3);
    TypeTree second;
    packageFormatTestFillTree(second, "PackageFormatTestOther", 1);
    writer.addType(114, first);
    writer.addType(-7, second);
    const std::vector<uint8_t> a = packageFormatTestBytes(13, 1);
    const std::vector<uint8_t> b = packageFormatTestBytes(0, 2);
    const std::vector<uint8_t> c = packageFormatTestBytes(40, 3);
    writer.addObject(-3, 114, 114, a.data(), static_cast<uint32_t>(a.size()));
    // addObject returns a reference to the new entry, which is used at once to mark it destroyed.
    // This object is also the one with size 0.
    writer.addObject(2, -7, 43, b.data(), static_cast<uint32_t>(b.size())).entry.destroyed = 1;
    writer.addObject(90, 114, 1, c.data(), static_cast<uint32_t>(c.size()));
    PackageExternal& shared = writer.addExternal("library/shared.pkg", 3);
    shared.text = "shared";
    // The four words differ and the first two have four different bytes, so a word that is
    // skipped, swapped or read in the wrong byte order changes the result. The writes through
    // shared are finished before the next addExternal, so nothing depends on the reference
    // outliving that call.
    shared.guid[0] = 0x01020304u;
    shared.guid[1] = 0xA0B0C0D0u;
    shared.guid[2] = 5;
    shared.guid[3] = 0xFFFFFFFFu;
    writer.addExternal("other", -2);
}

} // namespace

// Captures error reports and silences the log for the test's duration.
class PackageFormatTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_packageFormatTestErrors = 0;
        g_packageFormatTestLastError.clear();
        // The counters are reset before the hook goes in, so the test starts from zero whatever
        // the previous one left behind.
        setDiagnosticPostReportHook(packageFormatTestPostReport);
    }
    void TearDown() override {
        setDiagnosticPostReportHook(nullptr);
        // Restores the log even if the test did not silence it. Both hooks are process-wide, so
        // leaving one in place would affect the tests that run next.
        setLogHook(nullptr);
    }
    // This is opt-in: SetUp leaves the log alone, and only tests that call this lose their log
    // lines, until TearDown. Error counting is unaffected because it uses the other hook.
    static void silenceLog() { setLogHook(packageFormatTestSwallowLine); }
    static int errors() { return g_packageFormatTestErrors; }
    static const std::string& lastError() { return g_packageFormatTestLastError; }
    static void clearErrors() {
        g_packageFormatTestErrors = 0;
        g_packageFormatTestLastError.clear();
    }

    // Opens the package at start of bytes as the reader does: layout, then metadata.
    static bool open(const DynamicArray<uint8_t>& bytes, uint32_t start, uint32_t openFlags,
                     PackageLayout& layout, PackageMetadata& metadata) {
        ByteArrayPagedInput source(&bytes);
        // A refused header returns false without posting a report, so a test that expects exactly
        // one error after a failed open() also proves that the header was accepted and that the
        // metadata was the part that failed.
        if (readPackageLayout(source, start, layout) != PackageHeaderStatus::kAccepted) {
            return false;
        }
        return readPackageMetadata(source, start, layout, openFlags, metadata);
    }

    // Runs the header step alone and drops the layout, for tests that need just the status.
    static PackageHeaderStatus layoutOf(const DynamicArray<uint8_t>& bytes, uint32_t start = 0) {
        ByteArrayPagedInput source(&bytes);
        PackageLayout layout;
        return readPackageLayout(source, start, layout);
    }

    // Parses a metadata block given in its own exactly sized allocation, so that any read past its end is
    // caught by the address sanitizer.
    static bool parseBlock(const uint8_t* data, size_t length, const PackageLayout& layout,
                           uint32_t openFlags, PackageMetadata& metadata) {
        std::vector<uint8_t> copy(data, data + length);
        // An empty vector may return either a null or a non-null pointer from data(), so null is
        // passed explicitly for length 0. The truncation test reaches this with its first cut. The
        // name "test block" is what that test later looks for in the error text.
        return parsePackageMetadata(copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(length),
                                    layout, openFlags, "test block", metadata);
    }
};

// The parameter pair is the format version and whether the metadata is big-endian.
class PackageFormatRoundTripTest : public PackageFormatTestFixture,
                                   public ::testing::WithParamInterface<std::tuple<uint32_t, bool>> {};

// Reads a full package in the given version and checks the fields against what the writer was
// given. Fields that a version does not store must come back as defaults: the version text appears
// from version 7, the platform from 8, the trailing text and the externals' type and guid from 5,
// and the externals' own text from 6.
TEST_P(PackageFormatRoundTripTest, WrittenPackageReadsBackFieldForFieldAndRewritesToTheSameBytes) {
    const auto [version, bigEndian] = GetParam();
    PackageWriter writer(version, bigEndian);
    packageFormatTestFillWriter(writer);
    // Older versions have no place for this flag, so it is left false there and the value read
    // back can be compared with the version alone.
    writer.metadata.longLocalIds = version >= kPackageFormatVersionText;
    const DynamicArray<uint8_t> bytes = writer.write();
    const PackageWriterLayout& written = writer.layout();

    PackageLayout layout;
    PackageMetadata metadata;
    ASSERT_TRUE(open(bytes, 0, 0, layout, metadata)) << lastError();
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(layout.formatVersion, version);
    EXPECT_EQ(layout.bigEndian, bigEndian);
    EXPECT_EQ(layout.metadataOffset, written.metadataOffset);
    EXPECT_EQ(layout.metadataLength, written.metadataLength);
    EXPECT_EQ(layout.dataOffset, written.dataOffset);
    // In version 9 object data may reach the end of the file. Before that the metadata sits at the
    // end, preceded by one byte for the byte order, so data has to stop at that byte, one before
    // the metadata offset.
    EXPECT_EQ(layout.dataBound, version >= 9 ? bytes.size() : written.metadataOffset - 1);

    EXPECT_EQ(std::string(metadata.versionText.view()), version >= 7 ? "Vireo.1\nbuilder" : "");
    // A version without a stored platform yields -2. That value is not in the accepted list, so
    // the platform check cannot apply to packages that lack the field.
    EXPECT_EQ(metadata.targetPlatform, version >= 8 ? 21 : -2);
    EXPECT_EQ(metadata.longLocalIds, version >= 7);
    EXPECT_EQ(std::string(metadata.trailingText.view()), version >= 5 ? "end" : "");
    // The version text starts with "Vireo.1" and not "Vireo.M", so no transfer flag is expected.
    EXPECT_EQ(metadata.transferFlags, 0u);

    ASSERT_EQ(metadata.types.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(metadata.types[i].typeId, writer.metadata.types[i].typeId);
        ASSERT_NE(metadata.types[i].tree, nullptr);
        EXPECT_TRUE(
            packageFormatTestTreesMatch(*metadata.types[i].tree, *writer.metadata.types[i].tree, version));
    }

    ASSERT_EQ(metadata.objects.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const PackageObjectEntry& entry = metadata.objects[i];
        const PackageWriterObject& object = writer.objects[i];
        EXPECT_EQ(entry.localId, object.entry.localId);
        EXPECT_EQ(entry.typeId, object.entry.typeId);
        EXPECT_EQ(entry.classId, object.entry.classId);
        EXPECT_EQ(entry.destroyed, object.entry.destroyed);
        // Starts in the parsed table count from the package start, with the data offset already
        // added, so they can index the package bytes directly.
        EXPECT_EQ(static_cast<uint32_t>(entry.start), written.objectStarts[i]);
        ASSERT_EQ(static_cast<size_t>(entry.size), object.data.size());
        // The second object is empty, and data() of an empty container may be null, which memcmp
        // must not be given even for a length of 0.
        if (!object.data.empty()) {
            EXPECT_EQ(std::memcmp(bytes.data() + entry.start, object.data.data(), object.data.size()), 0);
        }
    }

    ASSERT_EQ(metadata.externals.size(), 2u);
    const PackageExternal& shared = metadata.externals[0];
    EXPECT_EQ(std::string(shared.path.view()), "library/shared.pkg");
    EXPECT_EQ(std::string(shared.text.view()), version >= 6 ? "shared" : "");
    EXPECT_EQ(shared.type, version >= 5 ? 3 : 0);
    EXPECT_EQ(shared.guid[0], version >= 5 ? 0x01020304u : 0u);
    EXPECT_EQ(shared.guid[1], version >= 5 ? 0xA0B0C0D0u : 0u);
    EXPECT_EQ(shared.guid[3], version >= 5 ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(std::string(metadata.externals[1].path.view()), "other");
    EXPECT_EQ(metadata.externals[1].type, version >= 5 ? -2 : 0);

    // The parse loses nothing the format stores: writing what it produced gives the same bytes again.
    DynamicArray<uint8_t> rewritten;
    // The data offset is passed in because the parsed starts include it and the block stores them
    // without it. Passing a different offset would shift the stored starts and break the byte
    // comparison.
    writePackageMetadata(metadata, version, bigEndian, layout.dataOffset, rewritten);
    // The lengths have to agree before memcmp runs, otherwise it could read beyond the shorter
    // buffer.
    ASSERT_EQ(rewritten.size(), layout.metadataLength);
    EXPECT_EQ(std::memcmp(rewritten.data(), bytes.data() + layout.metadataOffset, rewritten.size()), 0);
}

// Version 1 is left out because the reader refuses it. The nine versions times two byte orders
// make 18 runs.
INSTANTIATE_TEST_SUITE_P(EveryAcceptedVersion, PackageFormatRoundTripTest,
                         ::testing::Combine(::testing::Values(0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u),
                                            ::testing::Bool()));

TEST_F(PackageFormatTestFixture, BigEndianPackageYieldsTheSameTablesAsItsLittleEndianTwin) {
    for (uint32_t version : {8u, 9u}) {
        PackageWriter little(version, false);
        PackageWriter big(version, true);
        packageFormatTestFillWriter(little);
        packageFormatTestFillWriter(big);
        const DynamicArray<uint8_t> littleBytes = little.write();
        const DynamicArray<uint8_t> bigBytes = big.write();
        ASSERT_EQ(littleBytes.size(), bigBytes.size());
        // Makes sure that the flag really changed the bytes. If both writers produced the same
        // package, the comparisons below would prove nothing.
        EXPECT_NE(std::memcmp(littleBytes.data(), bigBytes.data(), littleBytes.size()), 0);

        PackageLayout littleLayout;
        PackageLayout bigLayout;
        PackageMetadata a;
        PackageMetadata b;
        ASSERT_TRUE(open(littleBytes, 0, 0, littleLayout, a));
        ASSERT_TRUE(open(bigBytes, 0, 0, bigLayout, b));
        EXPECT_FALSE(littleLayout.bigEndian);
        EXPECT_TRUE(bigLayout.bigEndian);
        ASSERT_EQ(a.objects.size(), b.objects.size());
        for (size_t i = 0; i < a.objects.size(); ++i) {
            // Comparing raw bytes means that a field added to the entry is covered without
            // changing this test.
            EXPECT_EQ(std::memcmp(&a.objects[i], &b.objects[i], sizeof(PackageObjectEntry)), 0) << i;
        }
        ASSERT_EQ(a.types.size(), b.types.size());
        for (size_t i = 0; i < a.types.size(); ++i) {
            EXPECT_EQ(a.types[i].typeId, b.types[i].typeId);
            EXPECT_TRUE(packageFormatTestTreesMatch(*a.types[i].tree, *b.types[i].tree, version));
        }
        ASSERT_EQ(a.externals.size(), b.externals.size());
        for (size_t i = 0; i < a.externals.size(); ++i) {
            EXPECT_EQ(a.externals[i].path, b.externals[i].path);
            EXPECT_EQ(a.externals[i].type, b.externals[i].type);
            EXPECT_EQ(std::memcmp(a.externals[i].guid, b.externals[i].guid, sizeof(a.externals[i].guid)), 0);
        }
        EXPECT_EQ(a.targetPlatform, b.targetPlatform);
    }
}

TEST_F(PackageFormatTestFixture, PackageInsideALargerSourceIsReadFromItsStart) {
    PackageWriter writer(9, false);
    packageFormatTestFillWriter(writer);
    const DynamicArray<uint8_t> package = writer.write();
    DynamicArray<uint8_t> source;
    // The package gets 37 bytes in front and 11 behind, filled with 0xEE so that stray reads give
    // wrong values. The odd lead also means that the package does not begin at an aligned offset,
    // and the tail makes the source longer than the file size in the header.
    source.resize(37 + package.size() + 11, 0xEE);
    std::memcpy(source.data() + 37, package.data(), package.size());

    PackageLayout layout;
    PackageMetadata metadata;
    ASSERT_TRUE(open(source, 37, 0, layout, metadata)) << lastError();
    ASSERT_EQ(metadata.objects.size(), 3u);
    const PackageObjectEntry& last = metadata.objects[2];
    // The caller has to add the package's own start of 37 to reach the bytes in the source. The 40
    // is the size that the shared writer setup gives its third object.
    EXPECT_EQ(std::memcmp(source.data() + 37 + last.start, writer.objects[2].data.data(), 40), 0);
    // Offsets are relative to the package start: the same package at 0 has the same table.
    PackageLayout atZero;
    PackageMetadata same;
    ASSERT_TRUE(open(package, 0, 0, atZero, same));
    EXPECT_EQ(same.objects[2].start, last.start);
}

// The single type record is written as 1012 and must read as 1011. The objects with 1011 and 1013
// are the neighbours on both sides and must stay as they are, which shows that just the one value
// is replaced and not a range.
TEST_F(PackageFormatTestFixture, TypeId1012IsReadAs1011InTypeRecordsObjectTypesAndClassIds) {
    for (bool bigEndian : {false, true}) {
        PackageWriter writer(9, bigEndian);
        TypeTree tree;
        packageFormatTestFillTree(tree, "PackageFormatTestThing", 1);
        writer.addType(1012, tree);
        const uint8_t data[4] = {1, 2, 3, 4};
        writer.addObject(1, 1012, 1012, data, 4);
        writer.addObject(2, 1011, 1011, data, 4);
        writer.addObject(3, 1013, 1013, data, 4);
        PackageLayout layout;
        PackageMetadata metadata;
        ASSERT_TRUE(open(writer.write(), 0, 0, layout, metadata));
        ASSERT_EQ(metadata.types.size(), 1u);
        EXPECT_EQ(metadata.types[0].typeId, 1011);
        EXPECT_EQ(metadata.objects[0].typeId, 1011);
        EXPECT_EQ(metadata.objects[0].classId, 1011);
        EXPECT_EQ(metadata.objects[1].typeId, 1011);
        EXPECT_EQ(metadata.objects[1].classId, 1011);
        EXPECT_EQ(metadata.objects[2].typeId, 1013);
        EXPECT_EQ(metadata.objects[2].classId, 1013);
    }
}

// The stored id 0x0000000100000005 must read as 5. In big-endian data the high half comes first,
// so a reader that took the first four bytes in both orders would return 1 there. The second id
// has all ones in the high half, so sign or overflow handling cannot leak into the result.
TEST_F(PackageFormatTestFixture, EightByteLocalIdKeepsOnlyItsLowHalfInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        PackageWriter writer(9, bigEndian);
        writer.metadata.longLocalIds = true;
        TypeTree tree;
        packageFormatTestFillTree(tree, "PackageFormatTestThing", 1);
        writer.addType(1, tree);
        const uint8_t data[2] = {9, 9};
        writer.addObject(5, 1, 1, data, 2).localIdHigh = 1;
        writer.addObject(6, 1, 1, data, 2).localIdHigh = 0xFFFFFFFFu;
        PackageLayout layout;
        PackageMetadata metadata;
        ASSERT_TRUE(open(writer.write(), 0, 0, layout, metadata));
        EXPECT_TRUE(metadata.longLocalIds);
        ASSERT_EQ(metadata.objects.size(), 2u);
        EXPECT_EQ(metadata.objects[0].localId, 5);
        EXPECT_EQ(metadata.objects[1].localId, 6);
        // The size follows the id in the second entry, so a correct value shows that all eight id
        // bytes were consumed, and not four.
        EXPECT_EQ(metadata.objects[1].size, 2);
    }
}

// ---- header acceptance ----------------------------------------------------------------------------------

namespace {

struct PackageFormatHeaderCase {
    const char* name;
    // The version the writer uses. The damage function may overwrite the version word afterwards,
    // as the rows for unsupported versions do.
    uint32_t version;
    // Changes the written bytes (header fields, the byte-order byte, the length of the source).
    std::function<void(DynamicArray<uint8_t>&)> damage;
    PackageHeaderStatus expected;
};

// Header words are stored with the highest byte first, whatever the byte order of the metadata:
// 0x01020304 becomes the bytes 1, 2, 3, 4. The tests use offset 0 for the metadata size, 4 for the
// file size, 8 for the version and 12 for the data offset.
void packageFormatTestSetWord(DynamicArray<uint8_t>& bytes, size_t offset, uint32_t value) {
    bytes[offset] = static_cast<uint8_t>(value >> 24);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 16);
    bytes[offset + 2] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 3] = static_cast<uint8_t>(value);
}

uint32_t packageFormatTestWord(const DynamicArray<uint8_t>& bytes, size_t offset) {
    // Widening before the shift matters: a byte of 0x80 or more, promoted to int and shifted by
    // 24, would not fit in a signed 32-bit value.
    return (static_cast<uint32_t>(bytes[offset]) << 24) | (static_cast<uint32_t>(bytes[offset + 1]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 8) | bytes[offset + 3];
}

} // namespace

TEST_F(PackageFormatTestFixture, EachHeaderRuleRefusesItsDamageWithoutAReport) {
    using S = PackageHeaderStatus;
    // Most rows change one header field, so the status can be traced to one rule, and limits are
    // tested from both sides. For a version 9 metadata size M, the block fills bytes 20 to 19 + M,
    // so a data offset of 19 + M is refused and 20 + M is accepted. A metadata size of all ones
    // has its own status, whereas 0xFFFFFFF0 is refused as reaching past the source.
    const std::vector<PackageFormatHeaderCase> cases = {
        {"intact v9", 9, [](DynamicArray<uint8_t>&) {}, S::kAccepted},
        {"intact v8", 8, [](DynamicArray<uint8_t>&) {}, S::kAccepted},
        {"19 bytes", 9, [](DynamicArray<uint8_t>& b) { b.resize(19); }, S::kTooShort},
        {"no bytes", 9, [](DynamicArray<uint8_t>& b) { b.clear(); }, S::kTooShort},
        {"metadata size all ones", 9,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 0, 0xFFFFFFFFu); },
         S::kInvalidMetadataSize},
        {"metadata size all ones before v9", 8,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 0, 0xFFFFFFFFu); },
         S::kInvalidMetadataSize},
        {"version 1", 9, [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 8, 1); },
         S::kUnsupportedVersion},
        {"version 10", 9, [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 8, 10); },
         S::kUnsupportedVersion},
        {"version all ones", 9, [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 8, 0xFFFFFFFFu); },
         S::kUnsupportedVersion},
        {"v9 file size one past the source", 9,
         [](DynamicArray<uint8_t>& b) {
             // The header's file size equals the length of the source here, so adding one is the
             // smallest excess. A file size below the source length is allowed, as the row with
             // trailing bytes shows.
             packageFormatTestSetWord(b, 4, static_cast<uint32_t>(b.size()) + 1);
         },
         S::kFileSizePastSource},
        {"v9 file size all ones", 9,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 4, 0xFFFFFFFFu); },
         S::kFileSizePastSource},
        {"v9 source cut by one byte", 9, [](DynamicArray<uint8_t>& b) { b.resize(b.size() - 1); },
         S::kFileSizePastSource},
        {"v9 data offset past the file", 9,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 12, packageFormatTestWord(b, 4) + 1); },
         S::kDataOffsetPastFile},
        {"v9 data offset all ones", 9,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 12, 0xFFFFFFFFu); },
         S::kDataOffsetPastFile},
        {"v9 metadata one byte past the source", 9,
         [](DynamicArray<uint8_t>& b) {
             // The version 9 block begins at byte 20, so a size of N - 19 in a source of N bytes
             // ends at N + 1.
             packageFormatTestSetWord(b, 0, static_cast<uint32_t>(b.size()) - 19);
         },
         S::kMetadataPastSource},
        {"v9 metadata size near 2^32", 9,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 0, 0xFFFFFFF0u); },
         S::kMetadataPastSource},
        {"v9 metadata ending exactly at the source end", 9,
         [](DynamicArray<uint8_t>& b) {
             // With N - 20 the block ends exactly at N. The data offset has to move to N as well,
             // or it would point into the enlarged block and the row would fail for another
             // reason. An offset equal to the file size is still accepted.
             packageFormatTestSetWord(b, 0, static_cast<uint32_t>(b.size()) - 20);
             packageFormatTestSetWord(b, 12, static_cast<uint32_t>(b.size()));
         },
         S::kAccepted},
        {"v9 data offset 0", 9, [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 12, 0); },
         S::kDataOffsetInMetadata},
        {"v9 data offset inside the header", 9,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 12, 19); }, S::kDataOffsetInMetadata},
        {"v9 data offset one byte inside the metadata", 9,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 12, 19 + packageFormatTestWord(b, 0)); },
         S::kDataOffsetInMetadata},
        {"v9 data offset right after the metadata", 9,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 12, 20 + packageFormatTestWord(b, 0)); },
         S::kAccepted},
        {"v9 byte order 2", 9, [](DynamicArray<uint8_t>& b) { b[16] = 2; }, S::kInvalidEndianness},
        {"v9 byte order 0xFF", 9, [](DynamicArray<uint8_t>& b) { b[16] = 0xFF; }, S::kInvalidEndianness},
        {"v8 empty metadata", 8, [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 0, 0); },
         S::kEmptyMetadata},
        {"v8 file size past the source", 8,
         [](DynamicArray<uint8_t>& b) {
             packageFormatTestSetWord(b, 4, static_cast<uint32_t>(b.size()) + 1);
         },
         S::kFileSizePastSource},
        {"v8 metadata larger than the file", 8,
         [](DynamicArray<uint8_t>& b) { packageFormatTestSetWord(b, 0, packageFormatTestWord(b, 4) + 1); },
         S::kMetadataLargerThanFile},
        {"v8 byte-order byte 2", 8,
         [](DynamicArray<uint8_t>& b) { b[b.size() - packageFormatTestWord(b, 0)] = 2; },
         S::kInvalidEndianness},
        {"v8 ignores the data offset and byte 16", 8,
         [](DynamicArray<uint8_t>& b) {
             // Version 8 takes its byte order from the byte at file size minus metadata size, and
             // its data offset counts as 0, so these two header positions may hold anything.
             packageFormatTestSetWord(b, 12, 0xFFFFFFFFu);
             b[16] = 9;
         },
         S::kAccepted},
        {"v8 trailing bytes after the package", 8,
         [](DynamicArray<uint8_t>& b) { b.resize(b.size() + 5, 7); }, S::kAccepted},
    };
    for (const PackageFormatHeaderCase& row : cases) {
        PackageWriter writer(row.version, false);
        packageFormatTestFillWriter(writer);
        DynamicArray<uint8_t> bytes = writer.write();
        row.damage(bytes);
        clearErrors();
        // The failure message calls layoutOf a second time to get the status text. That is
        // harmless because the call does not change the bytes, and the test library evaluates the
        // message only when the comparison fails.
        EXPECT_EQ(layoutOf(bytes), row.expected)
            << row.name << ": " << describePackageHeaderStatus(layoutOf(bytes));
        EXPECT_EQ(errors(), 0) << row.name;
    }
}

TEST_F(PackageFormatTestFixture, FormatVersionsZeroAndTwoToNineAreAcceptedOthersRefused) {
    for (uint32_t version = 0; version <= 12; ++version) {
        // Versions above 9 are written in the version 9 layout and then stamped with the number
        // under test, so the version word is the sole reason for refusing them.
        PackageWriter writer(version <= 9 ? version : 9, false);
        packageFormatTestFillWriter(writer);
        DynamicArray<uint8_t> bytes = writer.write();
        packageFormatTestSetWord(bytes, 8, version);
        const bool accepted = version != 1 && version <= 9;
        EXPECT_EQ(layoutOf(bytes) == PackageHeaderStatus::kAccepted, accepted) << "version " << version;
    }
}

TEST_F(PackageFormatTestFixture, StartPastTheSourceIsTooShort) {
    PackageWriter writer(9, false);
    packageFormatTestFillWriter(writer);
    const DynamicArray<uint8_t> bytes = writer.write();
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // This leaves 19 bytes, one short of the 20 that a header needs.
    EXPECT_EQ(layoutOf(bytes, size - 19), PackageHeaderStatus::kTooShort);
    EXPECT_EQ(layoutOf(bytes, size), PackageHeaderStatus::kTooShort);
    // Adding 20 to this start wraps to 4 in 32 bits, so a check made by plain addition would
    // accept it. The remaining length has to be worked out without wrapping.
    EXPECT_EQ(layoutOf(bytes, 0xFFFFFFF0u), PackageHeaderStatus::kTooShort);
    // Moved by one byte, the version word takes in the old 9 as its second-lowest byte and so
    // becomes at least 0x900. The shifted file size would be too large as well, so this also fixes
    // the order: the version is judged before the file size.
    EXPECT_EQ(layoutOf(bytes, 1), PackageHeaderStatus::kUnsupportedVersion); // garbage words, refused
}

// ---- metadata ---------------------------------------------------------------------------------------------

class PackageFormatTruncationTest : public PackageFormatTestFixture,
                                    public ::testing::WithParamInterface<std::tuple<uint32_t, bool>> {};

TEST_P(PackageFormatTruncationTest, MetadataCutAtAnyByteFailsWithAReportUnlessOnlyTheLastTextIsCut) {
    const auto [version, bigEndian] = GetParam();
    PackageWriter writer(version, bigEndian);
    packageFormatTestFillWriter(writer);
    writer.metadata.longLocalIds = version >= kPackageFormatVersionText;
    const DynamicArray<uint8_t> bytes = writer.write();
    // The layout comes once from the intact package and is reused for each cut, so the block
    // length is the only thing that changes.
    PackageLayout layout;
    {
        ByteArrayPagedInput source(&bytes);
        ASSERT_EQ(readPackageLayout(source, 0, layout), PackageHeaderStatus::kAccepted);
    }
    const uint8_t* block = bytes.data() + layout.metadataOffset;
    const size_t full = layout.metadataLength;
    // The block ends with a text: the trailing text from version 5, the last external's path before.
    const size_t lastTextLength = version >= 5 ? std::strlen("end") + 1 : std::strlen("other") + 1;
    // A cut must leave at least one byte of the last text to parse. For "end" and its terminator
    // the text starts at full - 4: cuts at full - 3 to full - 1 leave "e", "en" and "end" and
    // succeed, while a cut at full - 4 leaves nothing and fails.
    const size_t lastTextStart = full - lastTextLength;

    silenceLog();
    for (size_t cut = 0; cut < full; ++cut) {
        clearErrors();
        PackageMetadata metadata;
        const bool parsed = parseBlock(block, cut, layout, 0, metadata);
        if (cut > lastTextStart) {
            EXPECT_TRUE(parsed) << "cut at " << cut << " of " << full;
            EXPECT_EQ(errors(), 0) << "cut at " << cut;
        } else {
            EXPECT_FALSE(parsed) << "cut at " << cut << " of " << full;
            EXPECT_GE(errors(), 1) << "cut at " << cut;
            // A useful report names the source it was parsing, so the name passed by parseBlock
            // has to appear in the text.
            EXPECT_NE(lastError().find("test block"), std::string::npos) << lastError();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAcceptedVersion, PackageFormatTruncationTest,
                         ::testing::Combine(::testing::Values(0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u),
                                            ::testing::Bool()));

namespace {

// A block with the given objects and no types, externals or texts beyond the version text.
DynamicArray<uint8_t> packageFormatTestObjectBlock(uint32_t version,
                                                   const std::vector<PackageObjectEntry>& objects,
                                                   uint32_t dataOffset) {
    PackageMetadata metadata;
    // A block that has objects but no type trees is accepted only with a suitable version text.
    // Any other text would make the range tests fail before they show anything about ranges.
    metadata.versionText = kPackageStandaloneVersionText;
    // The platform has to be one from the accepted list, for the same reason.
    metadata.targetPlatform = 19;
    for (const PackageObjectEntry& entry : objects) {
        metadata.objects.pushBack(entry);
    }
    DynamicArray<uint8_t> block;
    writePackageMetadata(metadata, version, false, dataOffset, block);
    return block;
}

struct PackageFormatRangeCase {
    const char* name;
    // The start as it lies in the block, before the reader adds the data offset.
    uint32_t storedStart;
    uint32_t size;
    bool accepted;
};

} // namespace

TEST_F(PackageFormatTestFixture, ObjectRangesAreCheckedWithoutWrappingAgainstTheDataBound) {
    // Version 9 with a data offset of 64 and a bound of 1000; before version 9 the offset is 0.
    for (uint32_t version : {8u, 9u}) {
        PackageLayout layout;
        layout.formatVersion = version;
        layout.dataOffset = version >= 9 ? 64 : 0;
        layout.dataBound = 1000;
        // The bytes available to objects, counted from the data offset: 936 for version 9 and 1000
        // for version 8.
        const uint32_t room = layout.dataBound - layout.dataOffset;
        // The wrapping rows would pass a check done in plain 32-bit sums. In version 9, 0xFFFFFFF8
        // + 64 gives 56, which is below the bound but before the data; 0xFFFFFFC0 + 64 gives 0;
        // and a start of 16 with size 0xFFFFFFF8 ends at 8. An empty object may sit exactly at the
        // bound, but not one byte beyond it.
        const std::vector<PackageFormatRangeCase> cases = {
            {"ends exactly at the bound", room - 10, 10, true},
            {"empty object at the bound", room, 0, true},
            {"one byte past the bound", room - 10, 11, false},
            {"start past the bound", room + 1, 0, false},
            {"start that wraps below the data offset", 0xFFFFFFF8u, 8, false},
            // Without a data offset this is an ordinary start of 0.
            {"start that wraps to zero", 0xFFFFFFFFu - layout.dataOffset + 1, 4, layout.dataOffset == 0},
            {"largest start", 0xFFFFFFFFu, 1, false},
            {"size with the sign bit", 0, 0x80000000u, false},
            {"size that wraps the end", 16, 0xFFFFFFF8u, false},
        };
        for (const PackageFormatRangeCase& row : cases) {
            PackageObjectEntry entry;
            entry.localId = 1;
            // The unsigned sum may wrap on purpose. The writer takes the same offset off again, so
            // the block ends up holding exactly storedStart.
            entry.start = static_cast<int32_t>(row.storedStart + layout.dataOffset);
            entry.size = static_cast<int32_t>(row.size);
            const DynamicArray<uint8_t> block =
                packageFormatTestObjectBlock(version, {entry}, layout.dataOffset);
            clearErrors();
            PackageMetadata metadata;
            EXPECT_EQ(parseBlock(block.data(), block.size(), layout, 0, metadata), row.accepted)
                << row.name << " (version " << version << ")";
            EXPECT_EQ(errors(), row.accepted ? 0 : 1) << row.name;
            if (row.accepted) {
                ASSERT_EQ(metadata.objects.size(), 1u);
                EXPECT_EQ(static_cast<uint32_t>(metadata.objects[0].start),
                          row.storedStart + layout.dataOffset);
            }
        }
    }
}

TEST_F(PackageFormatTestFixture, ObjectPastTheDataBoundRejectsTheWholePackage) {
    for (uint32_t version : {7u, 9u}) {
        PackageWriter writer(version, false);
        packageFormatTestFillWriter(writer);
        DynamicArray<uint8_t> bytes = writer.write();
        PackageLayout layout;
        PackageMetadata metadata;
        ASSERT_TRUE(open(bytes, 0, 0, layout, metadata));
        // Grow the last object's stored size by one byte: it then ends one past the data bound.
        const PackageObjectEntry last = metadata.objects[2];
        // The free bytes between the end of the last object and the bound. Adding them to the size
        // makes the object end exactly at the bound, which is still accepted, and one more byte is
        // then the smallest possible overrun.
        const uint32_t slack = layout.dataBound - static_cast<uint32_t>(last.start + last.size);
        PackageMetadata grown;
        ASSERT_TRUE(open(bytes, 0, 0, layout, grown));
        grown.objects[2].size = static_cast<int32_t>(static_cast<uint32_t>(last.size) + slack);
        DynamicArray<uint8_t> fits;
        writePackageMetadata(grown, version, false, layout.dataOffset, fits);
        grown.objects[2].size += 1;
        DynamicArray<uint8_t> overhangs;
        writePackageMetadata(grown, version, false, layout.dataOffset, overhangs);
        PackageMetadata out;
        clearErrors();
        EXPECT_TRUE(parseBlock(fits.data(), fits.size(), layout, 0, out)) << lastError();
        EXPECT_FALSE(parseBlock(overhangs.data(), overhangs.size(), layout, 0, out)) << "version " << version;
        // The counter was cleared before both parses, so one error in total means that the fitting
        // block posted none and the overhanging one posted a single report.
        EXPECT_EQ(errors(), 1);
    }
}

TEST_F(PackageFormatTestFixture, CountsFarLargerThanTheBlockFailBeforeAnythingIsSizedForThem) {
    // Version 9, little-endian, no types, objects or externals: the version text, then the platform, then
    // typeCount, longLocalIds, objectCount, externalCount and the trailing text.
    PackageMetadata empty;
    empty.versionText = kPackageStandaloneVersionText;
    empty.targetPlatform = 19;
    DynamicArray<uint8_t> block;
    writePackageMetadata(empty, 9, false, 0, block);
    // Skips the version text with its terminator and the four-byte platform.
    const size_t typeCountAt = std::strlen(kPackageStandaloneVersionText) + 1 + 4;
    // Skips the type count and the long-id flag, four bytes each. No type records lie between them
    // and the object count because the block was written with zero types; adding one would make
    // these offsets wrong.
    const size_t objectCountAt = typeCountAt + 8;
    const size_t externalCountAt = objectCountAt + 4;
    PackageLayout layout;
    // The layout is filled by hand, and the members not set here keep their defaults, which must
    // match the little-endian block written with data offset 0.
    layout.formatVersion = 9;
    layout.dataBound = 100;
    struct CountCase {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // Large powers of two are useful here because they vanish when multiplied: 2^31 times any even
    // record size is 0 in 32 bits, so a size check by plain multiplication would let it through.
    // An object count of 1 is the smallest count that the few remaining bytes cannot satisfy.
    const CountCase cases[] = {
        {"type count 2^32-1", typeCountAt, 0xFFFFFFFFu},
        {"type count 2^31", typeCountAt, 0x80000000u},
        {"object count 2^32-1", objectCountAt, 0xFFFFFFFFu},
        {"object count 2^31-1", objectCountAt, 0x7FFFFFFFu},
        {"object count 1", objectCountAt, 1},
        {"external count 2^32-1", externalCountAt, 0xFFFFFFFFu},
        {"external count 2^28", externalCountAt, 0x10000000u},
    };
    for (const CountCase& row : cases) {
        DynamicArray<uint8_t> damaged = block;
        // Copies the value in the machine's own byte order, which agrees with the block on a
        // little-endian host.
        std::memcpy(damaged.data() + row.at, &row.value, 4);
        clearErrors();
        PackageMetadata metadata;
        EXPECT_FALSE(parseBlock(damaged.data(), damaged.size(), layout, 0, metadata)) << row.name;
        EXPECT_EQ(errors() >= 1, true) << row.name;
        // Room for one entry is tolerated because of the row whose count is 1. A larger capacity
        // would mean that memory was reserved from the count before it was compared with the bytes
        // left.
        EXPECT_LE(metadata.objects.capacity(), 1u) << row.name;
        EXPECT_EQ(metadata.externals.capacity(), 0u) << row.name;
    }
}

TEST_F(PackageFormatTestFixture, OnlyTheListedTargetPlatformsAreAccepted) {
    const std::vector<int32_t> accepted = {2, 3, 4, 5, 6, 7, 14, 16, 17, 19, 21, 22, 23, 24, 25, 27};
    // Goes past both ends of the list, so the gaps inside it, the negative values and the numbers
    // above 27 are tested too: 16 of the 34 values are accepted. Version 8 is the earliest one
    // that stores the platform.
    for (int32_t platform = -3; platform <= 30; ++platform) {
        PackageWriter writer(8, true);
        packageFormatTestFillWriter(writer);
        writer.metadata.targetPlatform = platform;
        const bool listed = std::find(accepted.begin(), accepted.end(), platform) != accepted.end();
        // The predicate is tested beside the parser so that the two cannot drift apart.
        EXPECT_EQ(isAcceptedPackageTargetPlatform(platform), listed) << platform;
        clearErrors();
        PackageLayout layout;
        PackageMetadata metadata;
        EXPECT_EQ(open(writer.write(), 0, 0, layout, metadata), listed) << platform;
        EXPECT_EQ(errors(), listed ? 0 : 1) << platform;
        if (!listed) {
            EXPECT_NE(lastError().find(std::to_string(platform)), std::string::npos) << lastError();
        } else {
            EXPECT_EQ(metadata.targetPlatform, platform);
        }
    }
}

namespace {

struct PackageFormatVersionCase {
    const char* name;
    uint32_t formatVersion;
    const char* versionText;
    bool withTypes;
    bool withObjects;
    uint32_t openFlags;
    bool accepted;
};

} // namespace

TEST_F(PackageFormatTestFixture, PackageWithoutTypeTreesMustComeFromThisEngine) {
    // These strings must outlive the table below, which keeps only the pointers from c_str().
    const std::string own = std::string("built by tools\n") + getVersionString();
    const std::string otherEngine = std::string("built by tools\n") + getVersionString() + ".1";
    // The text after the first line feed is the engine version plus "\nb". It has to equal the
    // engine version as a whole, so this one is refused.
    const std::string twoLines = std::string("a\n") + getVersionString() + "\nb";
    // The version text matters only when a package has objects, has no type trees and is not
    // opened as built-in. The rows drop these conditions one at a time, with "Vireo.2" as a text
    // that fails otherwise.
    const PackageFormatVersionCase cases[] = {
        {"standalone text", 9, kPackageStandaloneVersionText, false, true, 0, true},
        {"standalone text with a suffix", 9, "Vireo.1x", false, true, 0, false},
        {"other text", 9, "Vireo.2", false, true, 0, false},
        {"empty text", 9, "", false, true, 0, false},
        {"engine version after the line feed", 9, own.c_str(), false, true, 0, true},
        {"other engine version", 9, otherEngine.c_str(), false, true, 0, false},
        {"everything after the first line feed counts", 9, twoLines.c_str(), false, true, 0, false},
        {"engine version without a line feed", 9, getVersionString(), false, true, 0, false},
        {"other text opened as built-in", 9, "Vireo.2", false, true, kPackageOpenBuiltin, true},
        {"other text with type trees", 9, "Vireo.2", true, true, 0, true},
        {"other text without objects", 9, "Vireo.2", false, false, 0, true},
        {"no version text before version 7", 6, "", false, true, 0, false},
        {"no version text, built-in", 6, "", false, true, kPackageOpenBuiltin, true},
    };
    silenceLog(); // the version texts hold line feeds
    for (const PackageFormatVersionCase& row : cases) {
        PackageWriter writer(row.formatVersion, false);
        writer.metadata.versionText = row.versionText;
        if (row.withTypes) {
            TypeTree tree;
            packageFormatTestFillTree(tree, "PackageFormatTestThing", 1);
            writer.addType(1, tree);
        }
        if (row.withObjects) {
            const uint8_t data[3] = {1, 2, 3};
            writer.addObject(1, 1, 1, data, 3);
        }
        clearErrors();
        PackageLayout layout;
        PackageMetadata metadata;
        EXPECT_EQ(open(writer.write(), 0, row.openFlags, layout, metadata), row.accepted) << row.name;
        EXPECT_EQ(errors(), row.accepted ? 0 : 1) << row.name;
        // An empty text is found in any string, so looking for it would prove nothing.
        if (!row.accepted && row.versionText[0] != '\0') {
            EXPECT_NE(lastError().find(row.versionText), std::string::npos) << lastError();
        }
    }
}

TEST_F(PackageFormatTestFixture, VersionTextPrefixGivesTheMeshAsStoredFlag) {
    // The first two texts begin with the full prefix and give the flag even when more text
    // follows. The others differ in the last letter, stop before it, or have the prefix one
    // character late. The package has type trees, so none of these texts is refused.
    const char* texts[] = {"Vireo.M", "Vireo.M2\nother", "Vireo.1", "Vireo.", "xVireo.M"};
    const uint32_t expected[] = {kPackageTransferMeshAsStored, kPackageTransferMeshAsStored, 0, 0, 0};
    for (size_t i = 0; i < 5; ++i) {
        PackageWriter writer(9, false);
        packageFormatTestFillWriter(writer);
        writer.metadata.versionText = texts[i];
        PackageLayout layout;
        PackageMetadata metadata;
        ASSERT_TRUE(open(writer.write(), 0, 0, layout, metadata)) << texts[i];
        EXPECT_EQ(metadata.transferFlags, expected[i]) << texts[i];
    }
}

TEST_F(PackageFormatTestFixture, LastTextWithoutTerminatorEndsAtTheBlockEnd) {
    PackageWriter writer(9, false);
    packageFormatTestFillWriter(writer);
    DynamicArray<uint8_t> bytes = writer.write();
    const PackageWriterLayout& written = writer.layout();
    // The text becomes "endx" with no terminator inside the block. The package continues after the
    // block in version 9, so a reader that went on looking for a zero byte would pull in bytes
    // that are not metadata.
    bytes[written.metadataOffset + written.metadataLength - 1] = 'x'; // the trailing text's terminator
    PackageLayout layout;
    PackageMetadata metadata;
    ASSERT_TRUE(open(bytes, 0, 0, layout, metadata)) << lastError();
    EXPECT_EQ(std::string(metadata.trailingText.view()), "endx");
}

TEST_F(PackageFormatTestFixture, MalformedMetadataIsReportedNamingTheSource) {
    PackageWriter writer(9, true);
    packageFormatTestFillWriter(writer);
    DynamicArray<uint8_t> bytes = writer.write();
    // A header that claims a metadata block of half the length: it lies inside the source, but its
    // contents end in the middle of the object table.
    packageFormatTestSetWord(bytes, 0, writer.layout().metadataLength / 2);
    // The steps are done by hand instead of through open(), because the test needs the description
    // of the same source object that the reader gets.
    ByteArrayPagedInput source(&bytes);
    String description;
    source.describe(description);
    PackageLayout layout;
    ASSERT_EQ(readPackageLayout(source, 0, layout), PackageHeaderStatus::kAccepted);
    PackageMetadata metadata;
    clearErrors();
    EXPECT_FALSE(readPackageMetadata(source, 0, layout, 0, metadata));
    EXPECT_GE(errors(), 1);
    EXPECT_NE(lastError().find(std::string(description.view())), std::string::npos) << lastError();
}

} // namespace vireo
