// Packed outputs in linked images: four channels of one output make one shuffle node over that node twice
// with selectors 4 + source channel and no levels; channels of three outputs make a chain of two shuffle
// nodes, the second keeping the positions of channels it does not take; a channel without a source and
// reversed ranges go through a levels node with its flags, input range, fill and constants; a width of 300
// and a height of 64 give a conversion node of size byte 0x96; the new output's format and flags.
#include "LinkHarness.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

using test::LinkHarness;
using test::LinkOutcome;
using test::PackageImageParser;
using test::ParsedImage;

struct PackedLink {
    LinkOutcome outcome;
    ParsedImage image;
    uint32_t newId = 0;
    const test::ParsedOutput& output(uint32_t id) const {
        for (const test::ParsedOutput& o : image.outputs) {
            if (o.id == id) {
                return o;
            }
        }
        static test::ParsedOutput none;
        return none;
    }
    const uint8_t* record(uint32_t node) const { return outcome.bytes() + image.nodes[node].offset; }
    float f32(uint32_t node, uint32_t at) const {
        return linkBitsToFloat(
            PackageImageParser(outcome.bytes(), outcome.size, false).u32(image.nodes[node].offset + at));
    }
};

// Three outputs 1, 2, 3 made by nodes 0, 1, 2 of one graph; merging off so that equal nodes stay apart.
PackedLink linkPacked(const std::function<int32_t(LinkJob*, uint32_t*)>& add) {
    LinkHarness h;
    h.linker->options.words[kLinkerOptionDedupFlags] = 0;
    PackedLink link;
    link.outcome = h.link({test::proctexPlainPackage({1, 2, 3}, {}, 3)},
                          [&](LinkJob* job) { EXPECT_EQ(add(job, &link.newId), kLinkOk); });
    link.image = test::parseImage(link.outcome);
    EXPECT_TRUE(link.image.ok) << link.image.error;
    return link;
}

TEST(ChannelOutputTest, FourChannelsOfOneOutputMakeOneShuffleNode) {
    PackedLink link = linkPacked([](LinkJob* job, uint32_t* id) {
        ChannelBlock block;
        for (int c = 0; c < 4; ++c) {
            block.channels[c] = {2, 3 - c, 0, 1};
        }
        return linkerAddChannelOutput(job, id, 1, 7, 2, &block);
    });
    EXPECT_EQ(link.newId, 4u);
    ASSERT_EQ(link.image.nodes.size(), 5u);
    const test::ParsedOutput& out = link.output(4);
    // Shuffle (3), then the conversion node of mode 2 (4).
    EXPECT_EQ(out.node, 4u);
    EXPECT_EQ(out.format, (1u << 4) | 7u);
    EXPECT_EQ(link.image.nodes[4].kind, 3u);
    EXPECT_EQ(link.image.nodes[4].inputs, (std::vector<uint32_t>{3}));
    const uint8_t* shuffle = link.record(3);
    EXPECT_EQ(shuffle[0], 7u);
    EXPECT_EQ(std::vector<uint8_t>(shuffle + 4, shuffle + 8), (std::vector<uint8_t>{7, 6, 5, 4}));
    EXPECT_EQ(link.image.nodes[3].inputs, (std::vector<uint32_t>{1, 1}));
    // The conversion is the runtime's colour transform: size byte of the plain node (8 and 8), byte 2
    // (e << 3) | 6, conversion byte ((2 | 4) << 2), four zero bytes.
    EXPECT_EQ(link.record(4)[1], 0x88u);
    EXPECT_EQ(link.record(4)[2], 6u);
    EXPECT_EQ(link.record(4)[3], 24u);
    EXPECT_EQ(std::vector<uint8_t>(link.record(4) + 4, link.record(4) + 8),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(ChannelOutputTest, ChannelsOfThreeOutputsMakeAChainOfTwoShuffles) {
    PackedLink link = linkPacked([](LinkJob* job, uint32_t* id) {
        ChannelBlock block;
        block.channels[0] = {1, 0, 0, 1};
        block.channels[1] = {2, 1, 0, 1};
        block.channels[2] = {3, 2, 0, 1};
        block.channels[3] = {1, 3, 0, 1};
        return linkerAddChannelOutput(job, id, 0, 0, 0, &block);
    });
    ASSERT_EQ(link.image.nodes.size(), 5u);
    // First: node 0 with node 1 (the smallest other source); channel 1 from the second input.
    EXPECT_EQ(link.image.nodes[3].inputs, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(std::vector<uint8_t>(link.record(3) + 4, link.record(3) + 8),
              (std::vector<uint8_t>{0, 5, 2, 3}));
    // Second: the first shuffle with node 2; channels not taken keep their position.
    EXPECT_EQ(link.image.nodes[4].inputs, (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(std::vector<uint8_t>(link.record(4) + 4, link.record(4) + 8),
              (std::vector<uint8_t>{0, 1, 6, 3}));
    EXPECT_EQ(link.output(link.newId).node, 4u);
}

TEST(ChannelOutputTest, AMissingChannelAndReversedRangesGoThroughLevels) {
    PackedLink link = linkPacked([](LinkJob* job, uint32_t* id) {
        ChannelBlock block;
        block.channels[0] = {1, 0, 0.8f, 0.2f};
        block.channels[1] = {1, 1, 0.0f, 1.0f};
        block.channels[2] = {1, 2, 0.0f, 1.0f};
        block.channels[3] = {0, 0, 0.0f, 0.0f};
        block.rangesGiven = 1;
        return linkerAddChannelOutput(job, id, 0, 0, 0, &block);
    });
    ASSERT_EQ(link.image.nodes.size(), 5u);
    const uint8_t* levels = link.record(4);
    EXPECT_EQ(levels[0], 0x1Fu);
    EXPECT_EQ(levels[3], 0x08u | 0x02u);
    EXPECT_EQ(link.image.nodes[4].inputs, (std::vector<uint32_t>{3}));
    // Input low, input high, range fill, channel constants.
    std::vector<float> values;
    for (uint32_t k = 0; k < 16; ++k) {
        values.push_back(link.f32(4, 8 + 4 * k));
    }
    std::vector<float> expected{0.2f, 0, 0, 0, 0.8f, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0};
    EXPECT_EQ(values, expected);
}

TEST(ChannelOutputTest, AGivenSizeMakesAConversionNodeOfThatSize) {
    PackedLink link = linkPacked([](LinkJob* job, uint32_t* id) {
        PackedOutputDesc desc;
        desc.channelFlag = 0;
        desc.referenceOutputId = 2;
        desc.width = 300;
        desc.height = 64;
        return linkerAddPackedOutput(job, id, &desc);
    });
    ASSERT_EQ(link.image.nodes.size(), 5u);
    EXPECT_EQ(link.record(4)[0], 3u);
    EXPECT_EQ(link.record(4)[1], 0x96u);
    const test::ParsedOutput& out = link.output(link.newId);
    // Format inherited from output 2 (0x11), size fixed by the node.
    EXPECT_EQ(out.format, 0x11u);
    EXPECT_EQ(out.flags, 0u);
}

} // namespace
} // namespace vireo
