// Whole links of the sample package read back by the runtime's loading rules: the image of one link for
// platforms 19 and 5 agrees field by field with every u16 and u32 swapped; merging on and off give
// images whose node records agree after following their inputs, the merged one not longer; linking the
// same input twice gives identical bytes; the header, output, node and input tables of a link computed by
// hand; selection keeps only the nodes the chosen outputs reach.
#include "LinkHarness.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

#include <functional>

namespace vireo {
namespace {

using test::LinkHarness;
using test::LinkOutcome;
using test::PackageImageParser;
using test::ParsedImage;

LinkOutcome linkSample(int32_t platform, uint32_t dedupFlags, int copies,
                       const std::function<void(LinkJob*)>& shape = nullptr) {
    LinkHarness h(platform);
    h.linker->options.words[kLinkerOptionDedupFlags] = dedupFlags;
    std::vector<std::vector<uint8_t>> packages(static_cast<size_t>(copies), test::proctexSamplePackage(4));
    return h.link(packages, shape);
}

// The node of an image as a tree: kind, header (without the flags the writer adds per use), inputs.
std::string imageNodeShape(const ParsedImage& image, uint32_t node) {
    const test::ParsedNode& n = image.nodes[node];
    std::string shape = std::to_string(n.kind) + "/" + std::to_string(n.header[1]) + "/" +
                        std::to_string(n.header[2] & 0xBF) + "/" + std::to_string(n.header[3]) + "(";
    for (uint32_t input : n.inputs) {
        shape += imageNodeShape(image, input) + ",";
    }
    return shape + ")";
}

TEST(LinkedImageTest, TheSampleLinksIntoAnImageTheRuntimeLoads) {
    LinkOutcome outcome = linkSample(19, 255, 1);
    ASSERT_EQ(outcome.result, kLinkOk);
    ParsedImage image = test::parseImage(outcome);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.headerWord, 0x83u | (19u << 10));
    ASSERT_EQ(image.outputs.size(), 3u);
    EXPECT_EQ(image.outputs[0].id, test::kProctexSampleBlendOutput);
    EXPECT_EQ(image.outputs[0].format, 0x21u);
    EXPECT_EQ(image.outputs[0].flags, 0x80u);
    EXPECT_EQ(image.outputs[0].node, 3u);
    EXPECT_EQ(image.outputs[1].flags, 0u);
    EXPECT_EQ(image.nodes.size(), 7u);
    // Inputs: blend 2 + gradient 1 + levels 1 + transform 2.
    EXPECT_EQ(image.edges, 6u);
    // Not fixed: the float (slot 16), the colour vector (slots 17-20) and the shared input (slot 0), in id
    // order; the gradient's program uses the float.
    ASSERT_EQ(image.inputs.size(), 3u);
    EXPECT_EQ(image.inputs[0].id, test::kProctexSampleScalarInput);
    EXPECT_EQ(image.inputs[0].slot, 16u);
    EXPECT_EQ(image.inputs[0].nodes, (std::vector<uint32_t>{2}));
    EXPECT_EQ(image.inputs[1].slot, 17u);
    EXPECT_EQ(image.inputs[1].type, 3u);
    EXPECT_EQ(image.inputs[2].id, kSharedInputA);
    EXPECT_EQ(image.inputs[2].slot, 0u);
    // Five parameter slots and one scratch slot of the gradient's program: 6 -> 2^3.
    EXPECT_EQ(image.slotExponent, 3u);
    // The initialisation program stores the float's default 0.25 and the colour's 1.0 (its zeros skipped).
    PackageImageParser words(outcome.bytes(), outcome.size, false);
    uint32_t p = image.initialProgram;
    std::vector<uint32_t> program;
    for (uint32_t k = 0; k < 9; ++k) {
        program.push_back(words.u32(p + 4 * k));
    }
    std::vector<uint32_t> expected{1, test::proctexFloatBits(0.25f), (16u << 16) | 6, 2,
                                   1, test::proctexFloatBits(1.0f),  (18u << 16) | 6, 2,
                                   0};
    EXPECT_EQ(program, expected);
}

TEST(LinkedImageTest, PlatformsNineteenAndFiveGiveTheSameImageWithSwappedWords) {
    for (int copies : {1, 2}) {
        LinkOutcome little = linkSample(19, 255, copies);
        LinkOutcome big = linkSample(5, 255, copies);
        ASSERT_EQ(little.size, big.size);
        ParsedImage a = test::parseImage(little, false);
        ParsedImage b = test::parseImage(big, true);
        ASSERT_TRUE(a.ok) << a.error;
        ASSERT_TRUE(b.ok) << b.error;
        EXPECT_EQ(b.headerWord, 0x83u | (5u << 10));
        EXPECT_EQ(big.bytes()[0], 0x14u);
        EXPECT_EQ(big.bytes()[1], 0x83u);
        ASSERT_EQ(a.outputs.size(), b.outputs.size());
        for (size_t i = 0; i < a.outputs.size(); ++i) {
            EXPECT_EQ(a.outputs[i].id, b.outputs[i].id);
            EXPECT_EQ(a.outputs[i].format, b.outputs[i].format);
            EXPECT_EQ(a.outputs[i].node, b.outputs[i].node);
        }
        ASSERT_EQ(a.nodes.size(), b.nodes.size());
        PackageImageParser wa(little.bytes(), little.size, false);
        PackageImageParser wb(big.bytes(), big.size, true);
        for (size_t i = 0; i < a.nodes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a.nodes[i].offset, b.nodes[i].offset);
            EXPECT_EQ(a.nodes[i].header, b.nodes[i].header);
            EXPECT_EQ(a.nodes[i].inputs, b.nodes[i].inputs);
        }
        EXPECT_EQ(a.edges, b.edges);
        EXPECT_EQ(a.slotExponent, b.slotExponent);
        ASSERT_EQ(a.inputs.size(), b.inputs.size());
        for (size_t i = 0; i < a.inputs.size(); ++i) {
            EXPECT_EQ(a.inputs[i].id, b.inputs[i].id);
            EXPECT_EQ(a.inputs[i].slot, b.inputs[i].slot);
            EXPECT_EQ(a.inputs[i].nodes, b.inputs[i].nodes);
        }
        // Every word of the chunks behind the tables (records, programs, tables, lists) holds the same
        // bytes, the same u32 or the same two u16 in each byte order.
        ASSERT_EQ(a.tablesEnd, b.tablesEnd);
        ASSERT_EQ(a.tablesEnd % 4, 0u);
        for (uint32_t at = static_cast<uint32_t>(a.tablesEnd); at + 4 <= little.size; at += 4) {
            bool bytesEqual = std::memcmp(little.bytes() + at, big.bytes() + at, 4) == 0;
            bool wordEqual = wa.u32(at) == wb.u32(at);
            bool halvesEqual = wa.u16(at) == wb.u16(at) && wa.u16(at + 2) == wb.u16(at + 2);
            EXPECT_TRUE(bytesEqual || wordEqual || halvesEqual) << "at " << at;
        }
        // The transform's four stored u16 values are swapped as u16 values.
        uint32_t transform = a.nodes[a.outputs[2].node].offset;
        EXPECT_EQ(wa.u16(transform + 12), 1u);
        EXPECT_EQ(wb.u16(transform + 12), 1u);
        EXPECT_EQ(wb.u16(transform + 18), 4u);
    }
}

TEST(LinkedImageTest, MergingOnAndOffGiveTheSameNodesAndTheMergedImageIsNotLonger) {
    for (int copies : {1, 2}) {
        LinkOutcome merged = linkSample(19, 255, copies);
        LinkOutcome apart = linkSample(19, 0, copies);
        LinkOutcome chunksOnly = linkSample(19, kDedupMergeChunks, copies);
        ParsedImage m = test::parseImage(merged);
        ParsedImage a = test::parseImage(apart);
        ParsedImage c = test::parseImage(chunksOnly);
        ASSERT_TRUE(m.ok) << m.error;
        ASSERT_TRUE(a.ok) << a.error;
        ASSERT_TRUE(c.ok) << c.error;
        EXPECT_LE(merged.size, apart.size);
        EXPECT_LE(chunksOnly.size, apart.size);
        ASSERT_EQ(m.outputs.size(), a.outputs.size());
        for (size_t i = 0; i < m.outputs.size(); ++i) {
            EXPECT_EQ(imageNodeShape(m, m.outputs[i].node), imageNodeShape(a, a.outputs[i].node));
            EXPECT_EQ(imageNodeShape(c, c.outputs[i].node), imageNodeShape(a, a.outputs[i].node));
        }
        if (copies == 2) {
            // The second copy's input ids were renumbered, so its gradient program (and the blend and levels
            // over it) differ from the first's; its plain, image, key-list and transform nodes merge.
            EXPECT_EQ(a.nodes.size(), 14u);
            EXPECT_EQ(c.nodes.size(), 14u);
            EXPECT_EQ(m.nodes.size(), 10u);
            EXPECT_LT(merged.size, apart.size);
            EXPECT_LT(chunksOnly.size, apart.size);
            EXPECT_EQ(m.outputs[2].node, m.outputs[5].node);
            EXPECT_NE(m.outputs[0].node, m.outputs[3].node);
        }
    }
}

TEST(LinkedImageTest, LinkingTheSameInputTwiceGivesIdenticalBytes) {
    for (int32_t platform : {19, 5}) {
        LinkOutcome first = linkSample(platform, 255, 2);
        LinkOutcome second = linkSample(platform, 255, 2);
        ASSERT_GT(first.size, 0u);
        EXPECT_EQ(first.image(), second.image());
    }
}

TEST(LinkedImageTest, ASelectionKeepsTheNodesItsOutputsReach) {
    LinkOutcome outcome = linkSample(19, 255, 1, [](LinkJob* job) {
        ASSERT_EQ(linkerSelectOutput(job, kSelectDeselectAll, 0), kLinkOk);
        ASSERT_EQ(linkerSelectOutput(job, kSelectSelect, test::kProctexSampleTransformOutput), kLinkOk);
    });
    ParsedImage image = test::parseImage(outcome);
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.outputs.size(), 1u);
    // The transform (6) and its inputs 0 and 5, renumbered 0, 1, 2.
    ASSERT_EQ(image.nodes.size(), 3u);
    EXPECT_EQ(image.outputs[0].node, 2u);
    EXPECT_EQ(image.nodes[2].inputs, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(image.edges, 2u);
    // The float input is no longer used by any written node.
    EXPECT_TRUE(image.inputs[0].nodes.empty());
}

} // namespace
} // namespace vireo
