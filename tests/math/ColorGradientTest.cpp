/*
 * Checks the packing of float colours into bytes and a gradient built on those packed colours.
 * Colour and alpha keys share one array of eight entries but have their own counts and times:
 * colour keys write only r, g and b, alpha keys only a. Setting keys also sorts them and brings a
 * short list up to two keys. The evaluation table is then checked against evaluate, which works on
 * the keys directly.
 */
#include "math/ColorGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vireo {
namespace {

TEST(PackedColor, FromColorClampsAndRoundsEachChannel) {
    // Channels are clamped first, then scaled and rounded to nearest: 0.5 * 255 = 127.5 becomes
    // 128, and 0.2 * 255 becomes 51.
    const ColorRGBA32 c = ColorRGBA32::fromColor(ColorRGBA{1.2f, -0.1f, 0.5f, 0.2f});
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 128);
    EXPECT_EQ(c.a, 51);
    // The word keeps the bytes in memory order.
    const ColorRGBA32 bytes = {1, 2, 3, 4};
    unsigned char raw[4];
    const uint32_t word = bytes.toWord();
    // Copying the bytes out, and not shifting the word, makes the check hold for either byte order
    // of the machine.
    std::memcpy(raw, &word, 4);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[3], 4);
    const ColorRGBA32 back = ColorRGBA32::fromWord(word);
    EXPECT_EQ(back.b, 3);
}

TEST(ColorGradient, DefaultIsTwoOpaqueWhiteKeysOfEachKind) {
    const ColorGradient g;
    EXPECT_EQ(g.colorKeyCount, 2);
    EXPECT_EQ(g.alphaKeyCount, 2);
    for (int i = 0; i < 8; ++i) {
        // Entries past the two default keys must be zero, not left unset.
        const uint32_t expected = i < 2 ? 0xffffffffu : 0u;
        EXPECT_EQ(g.keys[i].toWord(), expected) << i;
    }
    EXPECT_EQ(g.colorTimes[0], 0);
    EXPECT_EQ(g.colorTimes[1], 65535);
    EXPECT_EQ(g.alphaTimes[1], 65535);
    EXPECT_EQ(g.colorTimes[2], 0);
}

TEST(ColorGradient, QuantisesChannelsAndTimes) {
    EXPECT_EQ(quantizeUnitToUInt16(0.5f), 32768);
    EXPECT_EQ(quantizeUnitToUInt16(-1.0f), 0);
    EXPECT_EQ(quantizeUnitToUInt16(2.0f), 65535);
    // Converting NaN to an integer is undefined in C++, so the function has to settle on a result
    // itself, and that result is 0.
    EXPECT_EQ(quantizeUnitToUInt16(std::nanf("")), 0);
    ColorGradient g;
    const GradientColorKey keys[2] = {{{1.2f, -0.1f, 0.5f, 0.0f}, 0.0f}, {{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f}};
    g.setColorKeys(keys, 2);
    EXPECT_EQ(g.keys[0].r, 255);
    EXPECT_EQ(g.keys[0].g, 0);
    EXPECT_EQ(g.keys[0].b, 128);
    EXPECT_EQ(g.keys[0].a, 255); // alpha bytes untouched by colour keys
    EXPECT_EQ(g.colorTimes[1], 32768);
}

TEST(ColorGradient, SingleColourKeyIsRepairedToTwo) {
    ColorGradient g;
    // The key's own time of 0.7 is dropped. The repaired gradient holds the same red at both ends,
    // 0 and 65535, so it is constant.
    const GradientColorKey red = {{1.0f, 0.0f, 0.0f, 1.0f}, 0.7f};
    g.setColorKeys(&red, 1);
    EXPECT_EQ(g.colorKeyCount, 2);
    EXPECT_EQ(g.colorTimes[0], 0);
    EXPECT_EQ(g.colorTimes[1], 65535);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g.keys[i].r, 255);
        EXPECT_EQ(g.keys[i].g, 0);
        EXPECT_EQ(g.keys[i].b, 0);
    }
    ColorGradient none;
    none.keys[0] = {10, 20, 30, 40};
    // A null array is accepted with a count of 0. The repair copies the alpha of key 0, here 40,
    // into key 1, replacing the default 255.
    none.setAlphaKeys(nullptr, 0);
    EXPECT_EQ(none.alphaKeyCount, 2);
    EXPECT_EQ(none.keys[1].a, 40); // key 0 keeps its previous alpha
}

TEST(ColorGradient, KeysGivenOutOfOrderAreSortedWithTheirColours) {
    ColorGradient g;
    const GradientAlphaKey alphas[2] = {{0.2f, 0.0f}, {0.6f, 1.0f}};
    g.setAlphaKeys(alphas, 2);
    // Sorted by time the order is green, blue, red. Only the r, g and b bytes may move with the
    // times, because the alpha byte in the same entry belongs to a different key list.
    const GradientColorKey colours[3] = {{{1, 0, 0, 1}, 0.8f}, {{0, 1, 0, 1}, 0.2f}, {{0, 0, 1, 1}, 0.5f}};
    g.setColorKeys(colours, 3);
    EXPECT_EQ(g.colorTimes[0], quantizeUnitToUInt16(0.2f));
    EXPECT_EQ(g.keys[0].g, 255);
    EXPECT_EQ(g.keys[1].b, 255);
    EXPECT_EQ(g.keys[2].r, 255);
    EXPECT_EQ(g.keys[0].a, 51); // alpha bytes stay where they were
    EXPECT_EQ(g.keys[1].a, 153);
}

TEST(ColorGradient, CountsAreLimitedToEight) {
    GradientColorKey keys[10];
    for (int i = 0; i < 10; ++i) {
        keys[i] = {{0.1f * static_cast<float>(i), 0, 0, 1}, 0.1f * static_cast<float>(i)};
    }
    ColorGradient g;
    g.setColorKeys(keys, 10);
    EXPECT_EQ(g.colorKeyCount, 8);
    // A negative count does not shrink the list; the eight keys stay.
    g.setColorKeys(keys, -1);
    EXPECT_EQ(g.colorKeyCount, 8);
    // Writing the counts directly bypasses the setters, so repairKeys alone must bring 200 down to
    // 8 and 0 up to 2.
    g.colorKeyCount = 200; // damaged stored data
    g.alphaKeyCount = 0;
    g.repairKeys();
    EXPECT_EQ(g.colorKeyCount, 8);
    EXPECT_EQ(g.alphaKeyCount, 2);
}

TEST(ColorGradient, EvaluateBlendsLinearlyInFixedPoint) {
    ColorGradient g;
    const GradientColorKey colours[2] = {{{0, 0, 0, 1}, 0.0f}, {{1, 0.5f, 0.2f, 1}, 1.0f}};
    const GradientAlphaKey alphas[3] = {{1.0f, 0.0f}, {0.0f, 0.5f}, {1.0f, 1.0f}};
    g.setKeys(colours, 2, alphas, 3);
    const ColorRGBA32 start = g.evaluate(0.0f);
    EXPECT_EQ(start.r, 0);
    EXPECT_EQ(start.a, 255);
    const ColorRGBA32 end = g.evaluate(1.0f);
    EXPECT_EQ(end.r, 255);
    EXPECT_EQ(end.g, 128);
    EXPECT_EQ(end.b, 51);
    // The 1.5 steps of slack cover the rounding of time, keys and blend. Alpha falls to 0 at t =
    // 0.5 and rises again, so t = 0.8 expects 255 * 0.6 = 153.
    for (float t : {0.1f, 0.25f, 0.5f, 0.8f}) {
        const ColorRGBA32 c = g.evaluate(t);
        EXPECT_NEAR(c.r, 255.0f * t, 1.5f) << t;
        EXPECT_NEAR(c.g, 128.0f * t, 1.5f) << t;
        const float alpha = t <= 0.5f ? 255.0f * (1.0f - 2.0f * t) : 255.0f * (2.0f * t - 1.0f);
        EXPECT_NEAR(c.a, alpha, 1.5f) << t;
    }
    // Times outside [0, 1] clamp.
    EXPECT_EQ(g.evaluate(-3.0f).toWord(), start.toWord());
    EXPECT_EQ(g.evaluate(3.0f).toWord(), end.toWord());
}

TEST(ColorGradient, TableOfTwoKeysHasReciprocal257) {
    const ColorGradient g;
    ColorGradientTable table;
    g.buildEvaluationTable(table);
    EXPECT_EQ(table.count, 2u);
    EXPECT_EQ(table.times[0], 0u);
    EXPECT_EQ(table.times[1], 65535u);
    // 2^24 / 65535 is 256 in integer division, and adding 1 gives 257.
    EXPECT_EQ(table.reciprocals[1], 257u);
    EXPECT_EQ(table.colors[0], 0xffffffffu);
}

TEST(ColorGradient, TableMergesSortsAndEvaluatesEveryTime) {
    ColorGradient g;
    const GradientColorKey colours[3] = {{{1, 0, 0, 1}, 0.0f}, {{0, 1, 0, 1}, 0.5f}, {{0, 0, 1, 1}, 1.0f}};
    const GradientAlphaKey alphas[4] = {{1.0f, 0.0f}, {0.5f, 0.25f}, {0.2f, 0.5f}, {0.0f, 1.0f}};
    g.setKeys(colours, 3, alphas, 4);
    ColorGradientTable table;
    g.buildEvaluationTable(table);
    ASSERT_EQ(table.count, 4u); // 0, 0.25, 0.5 and 1 after merging duplicates
    for (uint32_t j = 0; j < table.count; ++j) {
        if (j > 0) {
            // Strictly rising times matter because the gap is the divisor of the reciprocal; a
            // duplicate left in would divide by zero. From 0 to 0.25 the gap is 16384, giving 1024
            // + 1 = 1025.
            EXPECT_GT(table.times[j], table.times[j - 1]);
            EXPECT_EQ(table.reciprocals[j], (1u << 24) / (table.times[j] - table.times[j - 1]) + 1);
        }
        // Dividing by 65535 leads back to the same stored time, so the merged colour must equal
        // evaluate to the bit.
        EXPECT_EQ(table.colors[j], g.evaluate(static_cast<float>(table.times[j]) / 65535.0f).toWord());
    }
}

} // namespace
} // namespace vireo
