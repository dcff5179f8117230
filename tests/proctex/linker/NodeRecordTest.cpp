// Node records in linked images: a grayscale colour parameter written as one float with its mode in flag
// byte A, stored 8-bit gray pixels referenced in place and copied behind the header by layout, a colour
// table with its u16 values swapped for a big-endian target and its colour bytes kept, both blob lengths
// written before the blobs, a prologue value turning seeded constants into programs that start with
// opcode 1, the value and 34; the image writer's record flags (a node used by two others keeps byte 2
// clear, an unused one gets 0x40), kSharedInputA taking slot 0 and no parameter slots, a link without
// inputs, the slot exponent for totals 0, 1 and 17, and an input of 4100 users written as 4095 without
// a list; every stored opcode written as the runtime's kind of its node type.
#include "LinkHarness.h"

#include "proctex/linker/PatternTreeTranslator.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

using test::LinkHarness;
using test::LinkOutcome;
using test::PackageImageParser;
using test::ParsedImage;
using test::ProctexDocument;
using test::proctexFloatBits;
using test::ProctexGraph;

// A graph of the given nodes (node words and data words, placed by `place`); output 1 is the last node.
struct TestNode {
    uint32_t word;
    std::vector<uint32_t> data;
};

std::vector<uint8_t> nodesPackage(const std::function<std::vector<TestNode>(ProctexDocument&)>& place,
                                  std::vector<std::pair<uint32_t, uint32_t>> inputs = {}) {
    ProctexDocument document;
    document.words({0xDEADBEEF});
    std::vector<TestNode> testNodes = place(document);
    ProctexGraph graph;
    graph.outputIds = {1};
    graph.inputs = inputs;
    graph.variants.resize(1);
    for (const TestNode& s : testNodes) {
        std::vector<uint32_t> all{s.word};
        all.insert(all.end(), s.data.begin(), s.data.end());
        graph.variants[0].nodes.push_back(document.words(all));
    }
    graph.variants[0].outputs = {{0, static_cast<uint32_t>(testNodes.size() - 1)}};
    graph.variants[0].defaultValues = document.words(std::vector<uint32_t>(4 * inputs.size() + 1, 0));
    return test::proctexPackage(document, {graph});
}

struct LinkedNodes {
    LinkOutcome outcome;
    ParsedImage image;
    PackageImageParser words;
    const uint8_t* node(size_t i) const { return outcome.bytes() + image.nodes[i].offset; }
    uint32_t u32(size_t at) const { return words.u32(at); }
};

LinkedNodes linkNodes(const std::vector<uint8_t>& package, int32_t platform = 19, uint32_t dedupFlags = 255) {
    LinkHarness h(platform);
    h.linker->options.words[kLinkerOptionDedupFlags] = dedupFlags;
    LinkOutcome outcome = h.link({package});
    EXPECT_EQ(outcome.result, kLinkOk);
    ParsedImage image = test::parseImage(outcome, platform == 5);
    EXPECT_TRUE(image.ok) << image.error;
    LinkedNodes linked{outcome, image, PackageImageParser(nullptr, 0, platform == 5)};
    linked.words = PackageImageParser(linked.outcome.bytes(), linked.outcome.size, platform == 5);
    return linked;
}

TEST(NodeRecordTest, AGrayscaleColourParameterIsOneFloat) {
    LinkedNodes n = linkNodes(nodesPackage([](ProctexDocument&) {
        return std::vector<TestNode>{{12u | (1u << 24), {proctexFloatBits(0.75f)}}};
    }));
    ASSERT_EQ(n.image.nodes.size(), 1u);
    const uint8_t* r = n.node(0);
    EXPECT_EQ(r[0], 12u);
    // The colour's mode is in flag byte B, where the runtime reads it; flag byte A's low nibble (the
    // runtime's output format) stays clear.
    EXPECT_EQ(r[3] & 3u, 1u);
    EXPECT_EQ(r[2] & 0x0Fu, 0u);
    EXPECT_EQ(n.u32(n.image.nodes[0].offset + 4), proctexFloatBits(0.75f));
}

TEST(NodeRecordTest, GrayPixelsAreReferencedInPlaceAndCopiedBehindTheHeader) {
    std::vector<uint8_t> pixels{10, 20, 30, 40};
    LinkedNodes n = linkNodes(nodesPackage([&](ProctexDocument& d) {
        uint32_t at = d.raw(pixels);
        return std::vector<TestNode>{{32u | (1u << 8) | (1u << 12) | (1u << 24), {at}}};
    }));
    uint32_t chunk = n.u32(n.image.nodes[0].offset + 4);
    ASSERT_LE(chunk + 4, n.outcome.size);
    EXPECT_EQ(std::vector<uint8_t>(n.outcome.bytes() + chunk, n.outcome.bytes() + chunk + 4), pixels);
}

TEST(NodeRecordTest, ABigEndianColourTableSwapsItsU16ValuesOnly) {
    // Colour map node (opcode 1) in table mode 1 over node 0: entries of u16, four colour bytes, u16.
    auto package = nodesPackage([](ProctexDocument& d) {
        uint32_t table =
            d.raw({0x01, 0x02, 0xA, 0xB, 0xC, 0xD, 0x03, 0x04, 0x05, 0x06, 0xE, 0xF, 0x10, 0x11, 0x07, 0x08});
        return std::vector<TestNode>{{test::kProctexPlainNodeWord, {}},
                                     {1u | (1u << 24), {0, 2u | (0u << 16), table}}};
    });
    for (int32_t platform : {19, 5}) {
        LinkedNodes n = linkNodes(package, platform);
        ASSERT_EQ(n.image.nodes.size(), 2u);
        uint32_t record = n.image.nodes[1].offset;
        uint32_t chunk = n.u32(record + 12);
        const uint8_t* t = n.outcome.bytes() + chunk;
        std::vector<uint8_t> expected =
            platform == 5 ? std::vector<uint8_t>{0x02, 0x01, 0xA, 0xB, 0xC,  0xD,  0x04, 0x03,
                                                 0x06, 0x05, 0xE, 0xF, 0x10, 0x11, 0x08, 0x07}
                          : std::vector<uint8_t>{0x01, 0x02, 0xA, 0xB, 0xC,  0xD,  0x03, 0x04,
                                                 0x05, 0x06, 0xE, 0xF, 0x10, 0x11, 0x07, 0x08};
        EXPECT_EQ(std::vector<uint8_t>(t, t + 16), expected);
    }
}

TEST(NodeRecordTest, BothBlobLengthsComeBeforeTheBlobs) {
    LinkedNodes n = linkNodes(nodesPackage([](ProctexDocument& d) {
        uint32_t first = d.words({3, 0x00636261});
        uint32_t second = d.words({5, 0x68676665, 0x69});
        return std::vector<TestNode>{{32u | (9u << 24), {first, second}}};
    }));
    const uint8_t* r = n.node(0);
    EXPECT_EQ(r[3] & 4u, 4u);
    uint32_t chunk = n.u32(n.image.nodes[0].offset + 4);
    EXPECT_EQ(n.u32(chunk), 3u);
    EXPECT_EQ(n.u32(chunk + 4), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(n.outcome.bytes() + chunk + 8), 8), "abcefghi");
}

TEST(NodeRecordTest, APrologueValueTurnsSeededConstantsIntoPrograms) {
    // A pattern node without a tree whose seeded parameter (X bits 2-3) is the inline 0.5, with the
    // node's prologue value 7.
    LinkedNodes n = linkNodes(nodesPackage([](ProctexDocument&) {
        return std::vector<TestNode>{{8u | (1u << 22), {1u << 2, 0, 7, proctexFloatBits(0.5f)}}};
    }));
    uint32_t record = n.image.nodes[0].offset;
    EXPECT_EQ(n.u32(record + 8), 0u); // no tree
    uint32_t program = n.u32(record + 12);
    std::vector<uint32_t> words;
    for (uint32_t k = 0; k < 5; ++k) {
        words.push_back(n.u32(program + 4 * k));
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{1, 7, 34, 1, proctexFloatBits(0.5f)}));
    EXPECT_EQ(n.node(0)[3] >> 6, 2u);
}

// The runtime's node kinds (grey form even, colour form odd) of the node types the stored opcodes name.
TEST(NodeRecordTest, EachStoredOpcodeIsWrittenAsTheRuntimesKindOfItsNodeType) {
    struct KindRow {
        uint32_t stored;
        uint32_t runtime;
    };
    const KindRow rows[] = {
        {0, 36},  {1, 37},                                              // gradient maps
        {2, 0},   {3, 1},                                               // blends
        {4, 2},   {5, 3},                                               // transforms
        {6, 4},                                                         // grayscale
        {7, 7},                                                         // channel merge
        {12, 12}, {13, 13},                                             // uniform colours
        {20, 20}, {21, 21},                                             // blurs
        {29, 29},                                                       // HSL
        {31, 31},                                                       // levels
        {37, 35},                                                       // normal map
        {28, 12}, {34, 12}, {35, 13}, {36, 12}, {0x40, 12}, {0x41, 13}, // no layout: uniform colours
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.stored);
        LinkedNodes n = linkNodes(nodesPackage([&](ProctexDocument&) {
            return std::vector<TestNode>{{12, {}}, {row.stored, {0, 0, 0, 0, 0, 0, 0, 0}}};
        }));
        ASSERT_EQ(n.image.outputs.size(), 1u);
        EXPECT_EQ(n.node(n.image.outputs[0].node)[0] & 0x7Fu, row.runtime);
    }
}

TEST(NodeRecordTest, RecordFlagsFollowHowNodesAreUsed) {
    // Colour nodes (opcode 12, which marks nothing): node 0 used by nodes 1 and 2 (opcode 20), node 3 unused.
    LinkedNodes n =
        linkNodes(nodesPackage([](ProctexDocument&) {
                      return std::vector<TestNode>{{12, {}}, {20, {0}}, {20, {0}}, {12, {}}, {7, {0, 1, 2}}};
                  }),
                  19, 0);
    ASSERT_EQ(n.image.nodes.size(), 5u);
    EXPECT_EQ(n.node(0)[2] & 0x40u, 0u);
    EXPECT_EQ(n.node(3)[2] & 0x40u, 0x40u);
    // Node 1 is used once by the blend (class 1): marked, so byte 2 stays clear.
    EXPECT_EQ(n.node(1)[2] & 0x40u, 0u);
    // The blend is the exported output.
    EXPECT_EQ(n.node(4)[2] & 0x40u, 0u);
    EXPECT_EQ(n.image.edges, 4u);
}

TEST(NodeRecordTest, ALinkWithoutInputsHasNoInitialProgram) {
    LinkedNodes n = linkNodes(test::proctexPlainPackage({1}, {}));
    EXPECT_EQ(n.image.initialProgram, 0u);
    EXPECT_TRUE(n.image.inputs.empty());
    EXPECT_EQ(n.image.slotExponent, 0u);
}

TEST(NodeRecordTest, TheSharedInputTakesSlotZeroAndNoParameterSlots) {
    LinkedNodes n = linkNodes(test::proctexPlainPackage({1}, {{0, kSharedInputA}, {0, 5}}));
    ASSERT_EQ(n.image.inputs.size(), 2u);
    EXPECT_EQ(n.image.inputs[0].id, 5u);
    EXPECT_EQ(n.image.inputs[0].slot, 16u);
    EXPECT_EQ(n.image.inputs[1].id, kSharedInputA);
    EXPECT_EQ(n.image.inputs[1].slot, 0u);
    // One parameter slot in all: exponent 0.
    EXPECT_EQ(n.image.slotExponent, 0u);
}

TEST(NodeRecordTest, SeventeenSlotsGiveExponentFive) {
    // Four vectors of four and one float: 17 parameter slots.
    LinkedNodes n = linkNodes(test::proctexPlainPackage({1}, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {0, 5}}));
    EXPECT_EQ(n.image.slotExponent, 5u);
    EXPECT_EQ(n.image.inputs[4].slot, 32u);
}

TEST(NodeRecordTest, AnInputOfMoreThan4095UsersIsWrittenWithoutItsList) {
    LinkedNodes n = linkNodes(nodesPackage(
                                  [](ProctexDocument&) {
                                      std::vector<TestNode> nodes(4100, TestNode{10u | (1u << 24), {5}});
                                      return nodes;
                                  },
                                  {{0, 5}}),
                              19, 0);
    ASSERT_EQ(n.image.inputs.size(), 1u);
    EXPECT_EQ(n.image.inputs[0].count, 0xFFFu);
    EXPECT_TRUE(n.image.inputs[0].nodes.empty());
}

TEST(NodeRecordTest, ThePatternBoxSwapsAtAQuarterTurnAndBoundsOtherRotations) {
    float w = 0;
    float h = 0;
    patternBox(2, 3, 0, w, h);
    EXPECT_EQ(w, 2.0f);
    EXPECT_EQ(h, 3.0f);
    patternBox(2, 3, kPatternRotationQuarter, w, h);
    EXPECT_EQ(w, 3.0f);
    EXPECT_EQ(h, 2.0f);
    patternBox(2, 2, 0.125f, w, h);
    EXPECT_NEAR(w, 2.0f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(h, 2.0f * std::sqrt(2.0f), 1e-5f);
}

} // namespace
} // namespace vireo
