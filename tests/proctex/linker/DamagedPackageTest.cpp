// Damaged packages through the linker's interface, as a table: container damage (short header, length 0,
// block offset past the end, a block of size 0 without its last bit, a size below its entry table, an
// entry offset past the payload, a piece ending past 4 GiB, encoded blocks only), graph damage (node count
// 0xFFFFFFFF, document offsets past the end, a node table of a million nodes in a document's zero gap, more
// outputs than the output table), program damage (no instruction, an operand naming itself or a later
// instruction, a vector constant without its words), node data damage (a key list without end item, a blob
// longer than the document, bitmap exponents 15 and 15, a node input outside its graph), pattern trees that
// are their own descendant or name 65535 image inputs, more than 65535 value slots and ids that run out. Each
// is refused when added (9) or abandoned when written (12, no image) with a message, under ASan and UBSan.
// Crafted bitmap exponents and layouts, as a table: above the runtime's 2^24 pixels refused as too large
// before anything is read or reserved (2^29 grey bytes into the 16-bit colour layout among them, whose 32-bit
// size is 0), at or below it read from the document, a small one converted to 16-bit colour pixel by pixel; a
// package smaller than its document (its only piece of index 1) links; embedded data reading megabytes of a
// document's zero gap from a small package is refused.
#include "LinkHarness.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vireo {
namespace {

using test::ProctexDocument;
using test::ProctexGraph;

// A package of one graph whose single node is (word, data); `place` may add records to the document
// first and returns the node data.
std::vector<uint8_t> damagedNodePackage(uint32_t word,
                                        const std::function<std::vector<uint32_t>(ProctexDocument&)>& place) {
    ProctexDocument document;
    document.words({0xDEADBEEF}); // keeps every real offset above 0
    std::vector<uint32_t> data = place(document);
    std::vector<uint32_t> all{word};
    all.insert(all.end(), data.begin(), data.end());
    ProctexGraph graph;
    graph.outputIds = {1};
    graph.variants.resize(1);
    graph.variants[0].nodes = {document.words(all)};
    graph.variants[0].outputs = {{0, 0}};
    graph.variants[0].defaultValues = document.words({0});
    return test::proctexPackage(document, {graph});
}

std::vector<uint8_t> damagedContainer(const std::function<void(test::ProctexContainer&)>& damage) {
    test::ProctexContainer container;
    ProctexDocument document;
    ProctexGraph graph = test::proctexPlainGraph(document, {1}, {});
    test::ProctexBlock block;
    block.last = true;
    block.entries.push_back(graph.entry(document));
    test::ProctexBlock data;
    data.entries = test::proctexDocumentPieces(document.bytes);
    container.blocks = {data, block};
    damage(container);
    return container.write();
}

std::vector<uint8_t> damagedProgram(const std::vector<test::ProctexInstruction>& program) {
    return damagedNodePackage(test::kProctexPlainNodeWord | (1u << 16),
                              [&](ProctexDocument& d) { return std::vector<uint32_t>{d.program(program)}; });
}

// A key-list node whose list (items that carry no data) runs to the end of the document.
std::vector<uint8_t> keyListWithoutEnd() {
    ProctexDocument document;
    document.words({0xDEADBEEF});
    uint32_t node = document.words({10, 0});
    ProctexGraph graph;
    graph.outputIds = {1};
    graph.variants.resize(1);
    graph.variants[0].nodes = {node};
    graph.variants[0].outputs = {{0, 0}};
    graph.variants[0].defaultValues = document.words({0});
    test::ProctexEntry entry = graph.entry(document);
    uint32_t list = document.words({6, 7, 6, 7, 6});
    test::proctexSetU32(document.bytes, node + 4, list);
    test::ProctexContainer container;
    test::ProctexBlock data;
    data.entries = test::proctexDocumentPieces(document.bytes);
    test::ProctexBlock graphs;
    graphs.last = true;
    graphs.entries = {entry};
    container.blocks = {data, graphs};
    return container.write();
}

// A package whose only data piece lies at index 40 (its document's first 20 MiB are a zero gap) and holds
// a plain graph; `damage` may change the graph before it is written.
std::vector<uint8_t> gapPackage(const std::function<void(ProctexGraph&)>& damage) {
    ProctexDocument document;
    document.raw(std::vector<uint8_t>(40u * 524288u, 0));
    ProctexGraph graph = test::proctexPlainGraph(document, {1}, {});
    damage(graph);
    test::ProctexBlock graphs;
    graphs.last = true;
    graphs.entries.push_back(graph.entry(document));
    test::ProctexBlock data;
    data.entries = {test::proctexDocumentPieces(document.bytes).back()};
    test::ProctexContainer container;
    container.blocks = {data, graphs};
    return container.write();
}

enum class Refusal { WhenAdded, WhenWritten };

struct DamagedCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    Refusal refusal;
};

class DamagedPackageTest : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPackageTest, IsRefusedWithAMessageAndNoImage) {
    std::vector<uint8_t> bytes = GetParam().make();
    test::LinkHarness h;
    test::LinkOutcome outcome = h.link({bytes});
    ASSERT_EQ(outcome.addResults.size(), 1u);
    if (GetParam().refusal == Refusal::WhenAdded) {
        EXPECT_EQ(outcome.addResults[0], kLinkRefused);
    } else {
        EXPECT_EQ(outcome.addResults[0], kLinkOk);
        EXPECT_EQ(outcome.result, kLinkFailed);
        EXPECT_EQ(outcome.size, 0u);
    }
    EXPECT_FALSE(outcome.record.messages.empty());
}

std::vector<uint8_t> truncatedTo(size_t size) {
    std::vector<uint8_t> p = test::proctexPlainPackage({1}, {});
    p.resize(size);
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedPackageTest,
    testing::Values(
        DamagedCase{"ShortHeader", [] { return truncatedTo(20); }, Refusal::WhenAdded},
        DamagedCase{"BlockOffsetPastTheEnd",
                    [] {
                        return damagedContainer(
                            [](test::ProctexContainer& c) { c.firstBlockOverride = 1 << 20; });
                    },
                    Refusal::WhenAdded},
        DamagedCase{"BlockSizeZeroWithoutLastBit",
                    [] {
                        return damagedContainer([](test::ProctexContainer& c) {
                            c.blocks[0].sizeOverride = 0;
                            c.blocks[1].last = false;
                        });
                    },
                    Refusal::WhenAdded},
        DamagedCase{
            "BlockSizeBelowItsEntryTable",
            [] { return damagedContainer([](test::ProctexContainer& c) { c.blocks[0].sizeOverride = 9; }); },
            Refusal::WhenAdded},
        DamagedCase{"EntryOffsetPastThePayload",
                    [] {
                        return damagedContainer(
                            [](test::ProctexContainer& c) { c.blocks[1].countOverride = 40; });
                    },
                    Refusal::WhenAdded},
        DamagedCase{"PieceEndingPastFourGibibytes",
                    [] {
                        return damagedContainer([](test::ProctexContainer& c) {
                            c.blocks[0].entries[0].info = test::proctexDataPieceInfo(8191);
                            c.blocks[0].entries[0].bytes.resize(524288 + 4, 0);
                        });
                    },
                    Refusal::WhenAdded},
        DamagedCase{"EncodedBlocksOnly",
                    [] {
                        return damagedContainer([](test::ProctexContainer& c) {
                            c.blocks[0].encoding = 1;
                            c.blocks[1].encoding = 1;
                            c.blocks[1].entries[0].info = test::proctexDataPieceInfo(0);
                        });
                    },
                    Refusal::WhenAdded},
        DamagedCase{"NodeCountAllOnes",
                    [] {
                        ProctexDocument d;
                        ProctexGraph g = test::proctexPlainGraph(d, {1}, {});
                        g.variants[0].nodeCountOverride = 0xFFFFFFFFu;
                        return test::proctexPackage(d, {g});
                    },
                    Refusal::WhenAdded},
        DamagedCase{"DocumentOffsetsPastTheEnd",
                    [] {
                        ProctexDocument d;
                        ProctexGraph g = test::proctexPlainGraph(d, {1}, {});
                        g.variants[0].outputTableOverride = 0xFFFFFFF0u;
                        return test::proctexPackage(d, {g});
                    },
                    Refusal::WhenAdded},
        DamagedCase{"NodeTableOfAMillionNodesInTheZeroGap",
                    [] {
                        return gapPackage([](ProctexGraph& g) {
                            g.variants[0].nodeCountOverride = 1u << 20;
                            g.variants[0].nodeTableOverride = 64;
                        });
                    },
                    Refusal::WhenAdded},
        DamagedCase{"MoreOutputsThanTheOutputTable",
                    [] {
                        ProctexDocument d;
                        ProctexGraph g = test::proctexPlainGraph(d, {1}, {});
                        g.outputIds = {1, 2, 3, 4};
                        g.variants[0].outputTableOverride = d.words({0, 0});
                        return test::proctexPackage(d, {g});
                    },
                    Refusal::WhenAdded},
        DamagedCase{"ProgramWithoutInstructions", [] { return damagedProgram({}); }, Refusal::WhenWritten},
        DamagedCase{"OperandNamingItself", [] { return damagedProgram({test::proctexOp(20, 4, {0})}); },
                    Refusal::WhenWritten},
        DamagedCase{"OperandNamingALaterInstruction",
                    [] {
                        return damagedProgram(
                            {test::proctexOp(20, 4, {1, 1}), test::proctexConstant(4, {0x3F800000})});
                    },
                    Refusal::WhenWritten},
        DamagedCase{"VectorConstantWithoutWords",
                    [] {
                        test::ProctexInstruction c = test::proctexConstant(7, {1, 2, 3, 4});
                        c.extraWords = 0;
                        return damagedProgram({c});
                    },
                    Refusal::WhenWritten},
        DamagedCase{"KeyListWithoutEndItem", [] { return keyListWithoutEnd(); }, Refusal::WhenWritten},
        DamagedCase{"BlobLengthPastTheDocument",
                    [] {
                        return damagedNodePackage(32u | (8u << 24), [](ProctexDocument& d) {
                            return std::vector<uint32_t>{d.words({0xFFFFFF00u, 1, 2})};
                        });
                    },
                    Refusal::WhenWritten},
        DamagedCase{"BitmapExponentsFifteenAndFifteen",
                    [] {
                        return damagedNodePackage(33u | (15u << 8) | (15u << 12) | (3u << 24),
                                                  [](ProctexDocument& d) {
                                                      return std::vector<uint32_t>{d.words({1, 2, 3, 4})};
                                                  });
                    },
                    Refusal::WhenWritten},
        DamagedCase{
            "NodeInputOutsideTheGraph",
            [] { return damagedNodePackage(20, [](ProctexDocument&) { return std::vector<uint32_t>{1}; }); },
            Refusal::WhenWritten},
        DamagedCase{"PatternItemItsOwnChild",
                    [] {
                        return damagedNodePackage(8, [](ProctexDocument& d) {
                            // Kind 1 with two children: itself and none.
                            uint32_t at = d.align();
                            d.words({1u | 8u, at, 0});
                            return std::vector<uint32_t>{0, at};
                        });
                    },
                    Refusal::WhenWritten},
        DamagedCase{"PatternItemItsAncestorsChild",
                    [] {
                        return damagedNodePackage(8, [](ProctexDocument& d) {
                            uint32_t a = d.align();
                            uint32_t b = a + 12;
                            d.words({1u | 8u, b, 0});
                            d.words({1u | 8u, a, 0});
                            return std::vector<uint32_t>{0, a};
                        });
                    },
                    Refusal::WhenWritten},
        DamagedCase{"PatternNodeOf65535ImageInputs",
                    [] {
                        return damagedNodePackage(8, [](ProctexDocument&) {
                            return std::vector<uint32_t>{65535u << 10, 0, 0, 0};
                        });
                    },
                    Refusal::WhenWritten},
        DamagedCase{"MoreThan65535ValueSlots",
                    [] {
                        std::vector<std::pair<uint32_t, uint32_t>> inputs;
                        for (uint32_t i = 0; i < 16400; ++i) {
                            inputs.push_back({3, 100 + i});
                        }
                        return test::proctexPlainPackage({1}, inputs);
                    },
                    Refusal::WhenWritten}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

struct CraftedBitmapCase {
    const char* name;
    uint32_t log2Width, log2Height, source;
    bool colour, wide;
};

class CraftedBitmapTest : public testing::TestWithParam<CraftedBitmapCase> {};

// The runtime's images hold at most 2^24 pixels; no pixels are stored, so a bitmap within that bound is
// refused for running past the document instead.
TEST_P(CraftedBitmapTest, ABitmapLargerThanTheRuntimesImagesIsRefusedBeforeItIsRead) {
    const CraftedBitmapCase& c = GetParam();
    test::LinkHarness h;
    test::LinkOutcome outcome =
        h.link({test::proctexBitmapPackage(c.log2Width, c.log2Height, c.source, c.colour, c.wide, {})});
    EXPECT_EQ(outcome.result, kLinkFailed);
    ASSERT_EQ(outcome.record.messages.size(), 1u);
    const std::string& text = outcome.record.messages[0].second;
    bool tooLarge = c.log2Width + c.log2Height > 24;
    EXPECT_EQ(text.find("larger than the runtime's images") != std::string::npos, tooLarge) << text;
    EXPECT_EQ(text.find("runs past the package document") != std::string::npos, !tooLarge) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CraftedBitmapTest,
    testing::Values(
        CraftedBitmapCase{"FifteenAndFifteenGrey", 15, 15, test::kProctexBitmapGrey8, false, false},
        CraftedBitmapCase{"GreyBytesInto16BitColour", 14, 15, test::kProctexBitmapGrey8, true, true},
        CraftedBitmapCase{"RgbOneAboveTheLimit", 13, 12, test::kProctexBitmapRgb8, true, false},
        CraftedBitmapCase{"Grey16OneAboveTheLimit", 12, 13, test::kProctexBitmapGrey16, false, true},
        CraftedBitmapCase{"RgbaAtTheLimit", 12, 12, test::kProctexBitmapRgba8, true, true},
        CraftedBitmapCase{"GreyAtTheLimit", 15, 9, test::kProctexBitmapGrey8, false, false}),
    [](const testing::TestParamInfo<CraftedBitmapCase>& info) { return info.param.name; });

TEST(CraftedBitmapTest, SmallGreyBytesBecome16BitColourPixels) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < 16; ++i) {
        pixels.push_back(static_cast<uint8_t>(i * 13 + 5));
    }
    test::LinkHarness h;
    test::LinkOutcome outcome =
        h.link({test::proctexBitmapPackage(2, 2, test::kProctexBitmapGrey8, true, true, pixels)});
    ASSERT_EQ(outcome.result, kLinkOk);
    test::ParsedImage image = test::parseImage(outcome);
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.nodes.size(), 1u);
    test::PackageImageParser words(outcome.bytes(), outcome.size, false);
    uint32_t chunk = words.u32(image.nodes[0].offset + 4);
    ASSERT_LE(chunk + 16u * 8u, outcome.size);
    for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t* px = outcome.bytes() + chunk + 8 * i;
        uint16_t v = static_cast<uint16_t>(pixels[i] * 257u);
        for (uint32_t k = 0; k < 4; ++k) {
            uint16_t expected = k < 3 ? v : 0xFFFF;
            EXPECT_EQ(static_cast<uint16_t>(px[2 * k] | px[2 * k + 1] << 8), expected) << i << " " << k;
        }
    }
}

// A package smaller than its document: its only data piece is of index 1 (its first 512 KiB are zeros and
// left out), yet it links, its node read at the piece's place.
TEST(DamagedPackageTest, APackageHoldingOnlyItsSecondPieceLinks) {
    ProctexDocument document;
    document.raw(std::vector<uint8_t>(524288, 0));
    ProctexGraph graph = test::proctexPlainGraph(document, {1}, {});
    test::ProctexBlock graphs;
    graphs.last = true;
    graphs.entries.push_back(graph.entry(document));
    std::vector<test::ProctexEntry> pieces = test::proctexDocumentPieces(document.bytes);
    ASSERT_EQ(pieces.size(), 2u);
    test::ProctexBlock data;
    data.entries = {pieces[1]};
    test::ProctexContainer container;
    container.blocks = {data, graphs};
    std::vector<uint8_t> bytes = container.write();
    ASSERT_LT(bytes.size(), 524288u);
    test::LinkHarness h;
    test::LinkOutcome outcome = h.link({bytes});
    EXPECT_EQ(outcome.addResults, (std::vector<int32_t>{kLinkOk}));
    ASSERT_EQ(outcome.result, kLinkOk);
    test::ParsedImage image = test::parseImage(outcome);
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.outputs.size(), 1u);
    EXPECT_EQ(image.outputs[0].id, 1u);
    EXPECT_TRUE(outcome.record.messages.empty());
}

// A package whose only piece lies at index 40, with an image node of 2^12 x 2^12 grey pixels stored in
// the document's zero gap before it: its 16 MiB would be read from a package of a few hundred bytes, eight
// times what its piece holds and more than the 1 MiB floor, so the link is abandoned with a message; the
// same node over 2^9 x 2^9 pixels (256 KiB) is under the floor and links.
TEST(DamagedPackageTest, EmbeddedDataReadingFarMoreThanThePackageHoldsIsRefused) {
    for (uint32_t log2Side : {12u, 9u}) {
        SCOPED_TRACE(log2Side);
        ProctexDocument document;
        document.raw(std::vector<uint8_t>(40u * 524288u, 0));
        const uint32_t node = document.words({32u | (log2Side << 8) | (log2Side << 12) | (1u << 24), 64});
        ProctexGraph graph;
        graph.outputIds = {1};
        graph.variants.resize(1);
        graph.variants[0].nodes = {node};
        graph.variants[0].outputs = {{0, 0}};
        graph.variants[0].defaultValues = document.words({0});
        test::ProctexBlock graphs;
        graphs.last = true;
        graphs.entries.push_back(graph.entry(document));
        std::vector<test::ProctexEntry> pieces = test::proctexDocumentPieces(document.bytes);
        test::ProctexBlock data;
        data.entries = {pieces.back()};
        test::ProctexContainer container;
        container.blocks = {data, graphs};
        test::LinkHarness h;
        test::LinkOutcome outcome = h.link({container.write()});
        const bool refused =
            (uint64_t{1} << (2 * log2Side)) > std::max<uint64_t>(1u << 20, 8 * pieces.back().bytes.size());
        EXPECT_EQ(outcome.result, refused ? kLinkFailed : kLinkOk);
        bool named = false;
        for (const auto& message : outcome.record.messages) {
            named = named || message.second.find("reads more than its package holds") != std::string::npos;
        }
        EXPECT_EQ(named, refused);
    }
}

TEST(DamagedPackageTest, APackageOfLengthZeroIsRefusedAsShort) {
    test::LinkHarness h;
    uint8_t byte = 'Z';
    EXPECT_EQ(linkerAddPackageData(h.job, &byte, 0), kLinkRefused);
    ASSERT_EQ(h.job->context()->messages().size(), 1u);
    EXPECT_EQ(h.job->context()->messages()[0].code, kLinkMessageShortData);
}

TEST(DamagedPackageTest, APackageWhoseIdsRunOutIsRefusedAndTheLinkGoesOn) {
    test::LinkHarness h;
    test::LinkOutcome outcome =
        h.link({test::proctexPlainPackage({0xFFFFFFFFu}, {}), test::proctexPlainPackage({0xFFFFFFFFu}, {})});
    EXPECT_EQ(outcome.addResults, (std::vector<int32_t>{kLinkOk, kLinkRefused}));
    EXPECT_EQ(outcome.result, kLinkOk);
    test::ParsedImage image = test::parseImage(outcome);
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.outputs.size(), 1u);
    EXPECT_EQ(image.outputs[0].id, 0xFFFFFFFFu);
    ASSERT_EQ(outcome.record.messages.size(), 1u);
    EXPECT_NE(outcome.record.messages[0].second.find("2003"), std::string::npos);
}

} // namespace
} // namespace vireo
