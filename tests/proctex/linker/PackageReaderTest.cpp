// The package container reader: the header checks in their order (size, magic, version), the optional
// header words, the block chain with its entry tables and the document assembled from its data pieces
// (in place, gaps filled with zeros, two pieces of index 0, a piece far past the package's own size),
// compared with the reference rendering of reader_reference.py; damaged containers (short header, block
// offsets and sizes outside the data, a block of size 0 without its last bit, entry offsets past the
// payload) are refused with message 1001 and never read beyond their bytes; a piece of index 8191 makes a
// document of nearly 4 GiB whose gap reads as zeros, one that would end past 4 GiB is refused with 1001;
// the writer of tests/support reads back.
#include "proctex/linker/PackageReader.h"

#include "support/ProctexContainerWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

struct ReaderRun {
    uint8_t value;
    uint32_t count;
};

struct ReaderEntryRow {
    uint32_t kind;
    uint32_t info;
    uint32_t offset;
    uint32_t size;
};

struct ReaderBlockRow {
    bool plain;
    uint32_t payloadSize;
    bool last;
    uint32_t payloadOffset;
    std::vector<ReaderEntryRow> entries;
};

struct ReaderReferenceCase {
    const char* name;
    const ReaderRun* runs;
    size_t runCount;
    int32_t code; // 0: read
    uint32_t wordA;
    uint32_t wordB;
    std::vector<uint32_t> nWords;
    uint32_t extraCount;
    uint32_t extraPosition;
    uint32_t blockCount;
    std::vector<ReaderBlockRow> blocks;
    bool inPlace;
    uint32_t documentSize;
    uint32_t documentHash;
};

#include "ReaderReferenceTable.inc"

std::vector<uint8_t> readerExpand(const ReaderReferenceCase& c) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < c.runCount; ++i) {
        bytes.insert(bytes.end(), c.runs[i].count, c.runs[i].value);
    }
    return bytes;
}

uint32_t readerHash(const uint8_t* data, uint64_t size) {
    uint32_t h = 0x811C9DC5u;
    for (uint64_t i = 0; i < size; ++i) {
        h = (h ^ data[i]) * 0x01000193u;
    }
    return h;
}

class ReaderReferenceTest : public testing::TestWithParam<ReaderReferenceCase> {};

TEST_P(ReaderReferenceTest, TheReaderAgreesWithTheReferenceRendering) {
    const ReaderReferenceCase& c = GetParam();
    // An exactly sized heap copy: ASan sees any read past the package's last byte.
    std::vector<uint8_t> bytes = readerExpand(c);
    LinkEnvironment environment;
    PackageReader reader(environment, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (c.code != 0) {
        // The document's size is checked when it is assembled.
        bool refused = !reader.ok() || PackageDocument::assemble(environment, reader) == nullptr;
        EXPECT_TRUE(refused);
        ASSERT_EQ(environment.messages.size(), 1u);
        EXPECT_EQ(environment.messages[0].code, c.code);
        EXPECT_EQ(environment.messages[0].level, kLinkLevelError);
        return;
    }
    ASSERT_TRUE(reader.ok()) << (environment.messages.empty() ? "" : environment.messages[0].text.c_str());
    EXPECT_TRUE(environment.messages.empty());
    EXPECT_EQ(reader.wordA(), c.wordA);
    EXPECT_EQ(reader.wordB(), c.wordB);
    EXPECT_EQ(std::vector<uint32_t>(reader.nWords().begin(), reader.nWords().end()), c.nWords);
    EXPECT_EQ(reader.extraCount(), c.extraCount);
    EXPECT_EQ(reader.extraPosition(), c.extraPosition);
    ASSERT_EQ(reader.blocks().size(), c.blockCount);
    for (size_t b = 0; b < c.blocks.size(); ++b) {
        const PackageBlock& block = reader.blocks()[b];
        const ReaderBlockRow& row = c.blocks[b];
        EXPECT_EQ(block.plain, row.plain);
        EXPECT_EQ(block.payloadSize, row.payloadSize);
        EXPECT_EQ(block.last, row.last);
        EXPECT_EQ(block.payload - bytes.data(), static_cast<ptrdiff_t>(row.payloadOffset));
        ASSERT_EQ(block.entries.size(), row.entries.size());
        for (size_t e = 0; e < row.entries.size(); ++e) {
            SCOPED_TRACE(e);
            EXPECT_EQ(block.entries[e].kind, row.entries[e].kind);
            EXPECT_EQ(block.entries[e].info, row.entries[e].info);
            EXPECT_EQ(block.entries[e].offset, row.entries[e].offset);
            EXPECT_EQ(block.entries[e].size, row.entries[e].size);
        }
    }
    std::shared_ptr<PackageDocument> document = PackageDocument::assemble(environment, reader);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->size(), c.documentSize);
    EXPECT_EQ(readerHash(document->data(), document->size()), c.documentHash);
    bool inPlace = document->size() > 0 && document->data() >= bytes.data() &&
                   document->data() < bytes.data() + bytes.size();
    EXPECT_EQ(inPlace, c.inPlace);
}

INSTANTIATE_TEST_SUITE_P(Reference, ReaderReferenceTest, testing::ValuesIn(kReaderReferenceCases),
                         [](const testing::TestParamInfo<ReaderReferenceCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(PackageReaderTest, TheWriterOfTheTestsReadsBackBlockByBlock) {
    test::ProctexDocument document;
    document.words({1, 2, 3});
    test::ProctexGraph graph;
    graph.outputIds = {5};
    graph.variants.push_back({});
    graph.variants[0].nodes = {document.node(0x12)};
    graph.variants[0].outputs = {{7, 0}};
    std::vector<uint8_t> bytes = test::proctexPackage(document, {graph}, 0x99);
    LinkEnvironment environment;
    PackageReader reader(environment, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.packageValue(), 0x99u);
    ASSERT_EQ(reader.blocks().size(), 2u);
    EXPECT_EQ(reader.blocks()[0].entries[0].kind, kPackageEntryDataPiece);
    EXPECT_TRUE(reader.blocks()[1].last);
    EXPECT_EQ(reader.blocks()[1].entries[0].kind, kPackageEntryGraph);
    std::shared_ptr<PackageDocument> assembled = PackageDocument::assemble(environment, reader);
    ASSERT_NE(assembled, nullptr);
    EXPECT_EQ(linkReadU32(assembled->data()), 1u);
}

// Piece 8191 of the given size, alone in a plain block with a graph entry.
std::vector<uint8_t> readerLastPiece(size_t size) {
    test::ProctexContainer container;
    test::ProctexBlock block;
    block.last = true;
    test::ProctexEntry piece;
    piece.info = test::proctexDataPieceInfo(8191);
    for (size_t i = 0; i < size; ++i) {
        piece.bytes.push_back(static_cast<uint8_t>(i * 13 + 1));
    }
    block.entries.push_back(piece);
    test::ProctexEntry graph;
    graph.info = test::proctexGraphInfo(0);
    graph.bytes = {0, 0, 0, 0};
    block.entries.push_back(graph);
    container.blocks.push_back(block);
    return container.write();
}

TEST(PackageReaderTest, APieceOfTheLastIndexMakesADocumentNearFourGibibytesWhoseGapReadsAsZeros) {
    constexpr size_t kSize = 40;
    std::vector<uint8_t> bytes = readerLastPiece(kSize);
    LinkEnvironment environment;
    PackageReader reader(environment, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(reader.ok());
    std::shared_ptr<PackageDocument> document = PackageDocument::assemble(environment, reader);
    ASSERT_NE(document, nullptr);
    const uint64_t start = 8191ull * 524288ull;
    ASSERT_EQ(document->size(), start + kSize);
    for (size_t i = 0; i < kSize; ++i) {
        ASSERT_EQ(document->data()[start + i], static_cast<uint8_t>(i * 13 + 1)) << i;
    }
    for (uint64_t at : {uint64_t{0}, uint64_t{524288}, start / 2, start - 1}) {
        EXPECT_EQ(document->data()[at], 0u) << at;
    }
    EXPECT_TRUE(environment.messages.empty());
}

TEST(PackageReaderTest, APieceEndingPastFourGibibytesIsRefusedAsShort) {
    std::vector<uint8_t> bytes = readerLastPiece(524288 + 1);
    LinkEnvironment environment;
    PackageReader reader(environment, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(PackageDocument::assemble(environment, reader), nullptr);
    ASSERT_EQ(environment.messages.size(), 1u);
    EXPECT_EQ(environment.messages[0].code, kLinkMessageShortData);
}

TEST(PackageReaderTest, AContainerWrittenBigEndianIsRefused) {
    test::ProctexContainer container;
    container.bigEndian = true;
    container.blocks.push_back({});
    container.blocks[0].last = true;
    std::vector<uint8_t> bytes = container.write();
    LinkEnvironment environment;
    PackageReader reader(environment, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(reader.ok());
    ASSERT_EQ(environment.messages.size(), 1u);
}

TEST(PackageReaderTest, NoDataAtAllIsRefusedAsShort) {
    LinkEnvironment environment;
    uint8_t byte = 'Z';
    PackageReader reader(environment, &byte, 0);
    EXPECT_FALSE(reader.ok());
    ASSERT_EQ(environment.messages.size(), 1u);
    EXPECT_EQ(environment.messages[0].code, kLinkMessageShortData);
}

} // namespace
} // namespace vireo
