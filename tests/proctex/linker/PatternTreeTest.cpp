// Pattern trees of the pattern-drawing nodes: no tree writes a 0 and no sampled inputs; an item
// referenced twice is written once and both parents point at it; two image-pattern items of one image
// index but different bit 18 get pattern images 0 and 1; a count item of 300 without a prologue writes
// its count as a constant program with H0 0x70; image inputs sampled by the tree's programs in the order
// 3, 1, 3 are numbered 0, 1 and listed as entries 3 and 1.
#include "LinkHarness.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

using test::LinkHarness;
using test::LinkOutcome;
using test::PackageImageParser;
using test::ProctexDocument;
using test::proctexFloatBits;
using test::ProctexGraph;

constexpr uint32_t kItemNoPrologue = 8; // item word bit 3

struct PatternLink {
    LinkOutcome outcome;
    uint32_t u32(uint32_t at) const {
        return PackageImageParser(outcome.bytes(), outcome.size, false).u32(at);
    }
    const uint8_t* at(uint32_t offset) const { return outcome.bytes() + offset; }
    // The node table read without the parser's node-input rules (pattern nodes list image inputs).
    uint32_t node(uint32_t i) const {
        uint32_t outputs = PackageImageParser(outcome.bytes(), outcome.size, false).u16(2);
        return u32(4 + 12 * outputs + 4 + 4 * i);
    }
};

// Plain nodes first (count `plain`), then the pattern node (X, root, entries); merging off.
PatternLink linkPattern(const std::function<uint32_t(ProctexDocument&)>& tree, uint32_t plain,
                        const std::vector<uint32_t>& entries, const std::vector<uint32_t>& extra = {}) {
    ProctexDocument document;
    document.words({0xDEADBEEF});
    uint32_t root = tree(document);
    ProctexGraph graph;
    graph.outputIds = {1};
    graph.variants.resize(1);
    for (uint32_t p = 0; p < plain; ++p) {
        graph.variants[0].nodes.push_back(document.node(test::kProctexPlainNodeWord));
    }
    std::vector<uint32_t> data{static_cast<uint32_t>(entries.size()) << 10, root};
    data.insert(data.end(), entries.begin(), entries.end());
    data.insert(data.end(), extra.begin(), extra.end());
    std::vector<uint32_t> all{8};
    all.insert(all.end(), data.begin(), data.end());
    graph.variants[0].nodes.push_back(document.words(all));
    graph.variants[0].outputs = {{0, plain}};
    graph.variants[0].defaultValues = document.words({0});
    LinkHarness h;
    h.linker->options.words[kLinkerOptionDedupFlags] = 0;
    PatternLink link{h.link({test::proctexPackage(document, {graph})})};
    EXPECT_EQ(link.outcome.result, kLinkOk);
    return link;
}

TEST(PatternTreeTest, NoTreeWritesZeroAndNoSampledInputs) {
    PatternLink link = linkPattern([](ProctexDocument&) { return 0u; }, 0, {});
    test::ParsedImage image = test::parseImage(link.outcome);
    ASSERT_TRUE(image.ok) << image.error;
    uint32_t record = link.node(0);
    EXPECT_EQ(link.at(record)[0], 8u);
    EXPECT_EQ(link.at(record)[4] & 2u, 0u);
    EXPECT_EQ(link.u32(record + 8), 0u);
}

TEST(PatternTreeTest, AnItemReferencedTwiceIsWrittenOnce) {
    PatternLink link = linkPattern(
        [](ProctexDocument& d) {
            uint32_t leaf = d.words({kItemNoPrologue, 0});
            return d.words({1u | kItemNoPrologue, leaf, leaf});
        },
        0, {});
    uint32_t root = link.u32(link.node(0) + 8);
    EXPECT_EQ(link.at(root)[0], 0x20u);
    uint32_t first = link.u32(root + 4);
    uint32_t second = link.u32(root + 8);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, second);
    // The leaf: no parameters, no prologue, no children; H2 0x10 (bit 16 clear).
    EXPECT_EQ(link.at(first)[2], 0x10u);
    EXPECT_EQ(link.u32(first + 4), 0u);
}

TEST(PatternTreeTest, ImagePatternsOfOneIndexDifferingInBit18GetTwoNumbers) {
    PatternLink link = linkPattern(
        [](ProctexDocument& d) {
            uint32_t a = d.words({kItemNoPrologue | (2u << 6), 0});
            uint32_t b = d.words({kItemNoPrologue | (2u << 6) | (1u << 18), 0});
            uint32_t c = d.words({kItemNoPrologue | (2u << 6), 0});
            return d.words({2u | kItemNoPrologue | (3u << 8), a, b, c});
        },
        1, {0});
    uint32_t record = link.node(1);
    uint32_t root = link.u32(record + 8);
    EXPECT_EQ(link.at(root)[0], 0x40u);
    EXPECT_EQ(link.at(root)[3], 3u);
    uint32_t a = link.u32(root + 8);
    uint32_t b = link.u32(root + 12);
    uint32_t c = link.u32(root + 16);
    EXPECT_EQ(link.at(a)[3], 0u);
    EXPECT_EQ(link.at(b)[3], 1u);
    EXPECT_EQ(link.at(c)[3], 0u);
    EXPECT_EQ(link.at(b)[2] & 0x20u, 0x20u);
    EXPECT_EQ(PackageImageParser(link.outcome.bytes(), link.outcome.size, false).u16(record + 6), 2u);
    // Both pattern images are image input 0, written as node 0.
    EXPECT_EQ(link.u32(record + 12), 0u);
    EXPECT_EQ(link.u32(record + 16), 0u);
}

TEST(PatternTreeTest, ACountOf300WithoutPrologueIsAConstantProgram) {
    PatternLink link = linkPattern(
        [](ProctexDocument& d) {
            return d.words({3u | kItemNoPrologue | (300u << 8), 0});
        },
        0, {});
    uint32_t root = link.u32(link.node(0) + 8);
    EXPECT_EQ(link.at(root)[0], 0x70u);
    uint32_t program = link.u32(root + 12);
    EXPECT_EQ(link.u32(program), 1u);
    EXPECT_EQ(link.u32(program + 4), proctexFloatBits(300.0f));
    EXPECT_EQ(link.u32(program + 8), 0u);
}

TEST(PatternTreeTest, SampledImageInputsAreNumberedInOrderOfFirstUse) {
    PatternLink link = linkPattern(
        [](ProctexDocument& d) {
            auto sample = [](uint16_t index) {
                test::ProctexInstruction s = test::proctexOp(51, 4, {0});
                s.index = index;
                return s;
            };
            uint32_t program = d.program({test::proctexConstant(5, {0, 0}), sample(3), sample(1), sample(3),
                                          test::proctexOp(19, 4, {1, 2}), test::proctexOp(19, 4, {4, 3})});
            return d.words({1u | kItemNoPrologue | (1u << 7), program, 0, 0});
        },
        4, {0, 1, 2, 3});
    uint32_t record = link.node(4);
    EXPECT_EQ(link.at(record)[4] & 2u, 2u);
    EXPECT_EQ(link.u32(record + 12), 2u);
    EXPECT_EQ(link.u32(record + 16), 3u);
    EXPECT_EQ(link.u32(record + 20), 1u);
    // The program's three grayscale samples read shared inputs 0, 1 and 0.
    uint32_t program = link.u32(link.u32(record + 8) + 12);
    std::vector<uint32_t> samples;
    for (uint32_t p = program; p + 4 <= link.outcome.size; p += 4) {
        uint32_t w = link.u32(p);
        if ((w & 0xFFFFu) == 38) {
            samples.push_back(w >> 16);
        }
        if (w == 0) {
            break;
        }
    }
    EXPECT_EQ(samples, (std::vector<uint32_t>{0, 1, 0}));
}

} // namespace
} // namespace vireo
