// What an output texture tells the package linker: the linker format code of every texture format, and
// the channel block of each usage (green inverted, second channel spread, plain with the alpha taken from
// the alpha source when it has a uid, from the first channel when asked), in the A, R, G, B order for
// format 5.
#include "proctex/engine/ProceduralPackageLinking.h"

#include <gtest/gtest.h>

namespace vireo {

// Walks format numbers 0 to 63 and expects 0 for each one not named below, so giving another
// format a code fails here until the expectation is added.
TEST(ProceduralPackageLinkingTest, TextureFormatsMapToTheLinkersFormatCodes) {
    for (TextureFormat format = 0; format < 64; ++format) {
        int32_t expected = 0;
        if (format == kTextureFormatDxt1) {
            expected = 1;
        } else if (format == kTextureFormatDxt5) {
            expected = 17;
        } else if (format == 32 || format == 33) {
            // Two format numbers share one code, so the mapping cannot be reversed.
            expected = 7;
        } else if (format == 34) {
            expected = 11;
        }
        EXPECT_EQ(proceduralLinkerFormatCode(format), expected) << format;
    }
}

// Expectations are written once in R, G, B, A order, and each case is built twice, in its own
// format and in the alpha-first one.
TEST(ProceduralPackageLinkingTest, ChannelBlocksFollowTheUsageTheAlphaSourceAndTheChannelOrder) {
    // The two uids differ, so a channel taken from the wrong output shows up in the comparison.
    constexpr uint32_t own = 40;
    constexpr uint32_t other = 77;
    using S = ProceduralChannelSource;
    struct Case {
        const char* what;
        ProceduralOutputChannels output;
        // Each source reads as output uid, channel, low, high: {own, 1, 1, 0} is the second
        // channel with its range reversed, {own, 0, 0, 1} the first one unreversed.
        S r, g, b, a;
        // With 0 here the low and high of all four channels are expected to be 0 too.
        uint32_t ranges;
    };
    // The alpha source counts only in the plain usages with the first flag set. With uid 0 the
    // alpha falls back to the own output, yet the last flag still picks channel 0, giving {own, 0,
    // 0, 0}.
    const Case cases[] = {
        {"green inverted",
         {own, 4, kTextureFormatR8G8B8A8, true, other, true},
         {own, 0, 0, 1},
         {own, 1, 1, 0},
         {own, 2, 0, 1},
         {own, 3, 0, 1},
         1},
        {"second spread",
         {own, 3, kTextureFormatR8G8B8A8, false, 0, false},
         {own, 1, 1, 0},
         {own, 1, 1, 0},
         {own, 1, 1, 0},
         {own, 0, 0, 1},
         1},
        {"plain",
         {own, 0, kTextureFormatR8G8B8A8, false, other, false},
         {own, 0, 0, 0},
         {own, 1, 0, 0},
         {own, 2, 0, 0},
         {own, 3, 0, 0},
         0},
        {"alpha source",
         {own, 0, kTextureFormatDxt5, true, other, false},
         {own, 0, 0, 0},
         {own, 1, 0, 0},
         {own, 2, 0, 0},
         {other, 3, 0, 0},
         0},
        {"alpha source without uid",
         {own, 0, kTextureFormatDxt5, true, 0, true},
         {own, 0, 0, 0},
         {own, 1, 0, 0},
         {own, 2, 0, 0},
         {own, 0, 0, 0},
         0},
        {"alpha from first",
         {own, 1, kTextureFormatR8G8B8A8, true, other, true},
         {own, 0, 0, 0},
         {own, 1, 0, 0},
         {own, 2, 0, 0},
         {other, 0, 0, 0},
         0},
    };
    const auto same = [](const ProceduralChannelSource& x, const ProceduralChannelSource& y) {
        return x.sourceOutputId == y.sourceOutputId && x.sourceChannel == y.sourceChannel && x.low == y.low &&
               x.high == y.high;
    };
    for (const Case& c : cases) {
        for (TextureFormat format : {c.output.format, kTextureFormatA8R8G8B8}) {
            SCOPED_TRACE(testing::Message() << c.what << " format " << format);
            ProceduralOutputChannels output = c.output;
            output.format = format;
            const ProceduralChannelBlock block = buildProceduralChannelBlock(output);
            const bool alphaFirst = format == kTextureFormatA8R8G8B8;
            // Alpha first shifts the colours down one slot: "alpha source" becomes {other, 3},
            // {own, 0}, {own, 1}, {own, 2}.
            const ProceduralChannelSource expected[4] = {alphaFirst ? c.a : c.r, alphaFirst ? c.r : c.g,
                                                         alphaFirst ? c.g : c.b, alphaFirst ? c.b : c.a};
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(same(block.channels[k], expected[k])) << k;
            }
            // The channel order must not change this value, so both formats expect the same one.
            EXPECT_EQ(block.rangesGiven, c.ranges);
        }
    }
}

} // namespace vireo
