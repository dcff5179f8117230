// Emission: only the first variant of a graph reaches the image; graphs reach the builder in the order
// they were added; an alias of a shared input left open hands its users to the shared input, and one
// settled by a fixed value is not handed on (neither input is then written).
#include "LinkHarness.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

using test::LinkHarness;
using test::ProctexDocument;
using test::ProctexGraph;

TEST(LinkEmissionTest, OnlyTheFirstVariantOfAGraphIsWritten) {
    ProctexDocument d;
    ProctexGraph graph;
    graph.outputIds = {1};
    graph.variantByte = 3;
    for (uint32_t v = 0; v < 3; ++v) {
        test::ProctexVariant variant;
        for (uint32_t n = 0; n <= v; ++n) {
            variant.nodes.push_back(d.node(12u | ((v + 1) << 8)));
        }
        variant.outputs = {{0, 0}};
        graph.variants.push_back(variant);
    }
    LinkHarness h;
    test::ParsedImage image = test::parseImage(h.link({test::proctexPackage(d, {graph})}));
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.nodes.size(), 1u);
    EXPECT_EQ(image.nodes[0].header[1], 0x10u);
}

TEST(LinkEmissionTest, GraphsReachTheImageInTheOrderAdded) {
    LinkHarness h;
    h.linker->options.words[kLinkerOptionDedupFlags] = 0;
    ProctexDocument d;
    ProctexGraph a = test::proctexPlainGraph(d, {1}, {});
    ProctexGraph b = test::proctexPlainGraph(d, {2}, {}, 2);
    test::ParsedImage image =
        test::parseImage(h.link({test::proctexPackage(d, {a, b}), test::proctexPlainPackage({3}, {}, 3)}));
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.outputs.size(), 3u);
    EXPECT_EQ(image.outputs[0].node, 0u);
    EXPECT_EQ(image.outputs[1].node, 1u);
    EXPECT_EQ(image.outputs[2].node, 3u);
    EXPECT_EQ(image.nodes.size(), 6u);
}

// A graph whose one node reads the shared input through an input reference.
std::vector<uint8_t> sharedInputPackage(uint32_t output) {
    ProctexDocument d;
    d.words({0xDEADBEEF});
    ProctexGraph graph;
    graph.outputIds = {output};
    graph.inputs = {{0, kSharedInputA}};
    graph.variants.resize(1);
    graph.variants[0].nodes = {d.node(10u | (1u << 24) | (output << 8), {kSharedInputA})};
    graph.variants[0].outputs = {{0, 0}};
    graph.variants[0].defaultValues = d.words({0});
    return test::proctexPackage(d, {graph});
}

TEST(LinkEmissionTest, AnOpenAliasHandsItsUsersToTheSharedInput) {
    LinkHarness h;
    test::ParsedImage image = test::parseImage(h.link({sharedInputPackage(1), sharedInputPackage(2)}));
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.inputs.size(), 1u);
    EXPECT_EQ(image.inputs[0].id, kSharedInputA);
    EXPECT_EQ(image.inputs[0].nodes, (std::vector<uint32_t>{0, 1}));
}

TEST(LinkEmissionTest, ASettledAliasIsNotHandedOn) {
    LinkHarness h;
    test::ParsedImage image =
        test::parseImage(h.link({sharedInputPackage(1), sharedInputPackage(2)}, [](LinkJob* job) {
            uint32_t value[4] = {0x3F800000u, 0, 0, 0};
            ASSERT_EQ(linkerSetInputValue(job, kSharedInputA, value), kLinkOk);
            EXPECT_TRUE(job->context()->aliases().empty());
        }));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_TRUE(image.inputs.empty());
}

} // namespace
} // namespace vireo
