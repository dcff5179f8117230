// The random generator against a plain xorshift128 written in the test: the seeding rule, each sampler's
// number of steps, the ranges' ends and the shapes' bounds.
#include "particles/modules/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

// The reference: four words, one step as the generator's definition gives it.
struct ReferenceXorshift {
    // Oldest word first: s[0] to s[3] line up with the generator's x, y, z and w.
    uint32_t s[4];
    explicit ReferenceXorshift(uint32_t seed) {
        s[0] = seed;
        for (int i = 1; i < 4; ++i) {
            // Unsigned arithmetic wraps modulo 2^32. Seed 0 gives 0, 1, 0x6C078966, 0x714ACB3F, so
            // even a zero seed leaves a nonzero word for the steps to work on.
            s[i] = s[i - 1] * 1812433253u + 1u;
        }
    }
    uint32_t step() {
        // The oldest word must be mixed into t before the shift below overwrites it.
        const uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        // The s[3] on the right is still the previous newest word, which the shift has also copied
        // to s[2].
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return s[3];
    }
};

// Comparing all four words, not just the last output, also shows a generator that has taken one
// step too many or too few.
bool sameState(const RandomGenerator& generator, const ReferenceXorshift& reference) {
    return generator.x == reference.s[0] && generator.y == reference.s[1] && generator.z == reference.s[2] &&
           generator.w == reference.s[3];
}

} // namespace

TEST(RandomGeneratorTest, SeedingAndStepsFollowTheXorshiftDefinition) {
    // A generator that was never seeded must hold the same state as one seeded with 0.
    RandomGenerator fresh;
    EXPECT_EQ(fresh.x, 0u);
    EXPECT_EQ(fresh.y, 1u);
    EXPECT_EQ(fresh.z, 0x6C078966u);
    EXPECT_EQ(fresh.w, 0x714ACB3Fu);
    for (uint32_t seed : {0u, 1u, 42u, 0xFFFFFFFFu}) {
        RandomGenerator generator;
        generator.seed(seed);
        ReferenceXorshift reference(seed);
        ASSERT_TRUE(sameState(generator, reference)) << seed;
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(generator.nextUInt32(), reference.step()) << seed << " step " << i;
        }
        // The float is the word's low 23 bits over 2^23, so it can be 0 but never 1: low bits of
        // 0x400000 give 0.5.
        const uint32_t word = reference.step();
        EXPECT_FLOAT_EQ(generator.nextFloat(), static_cast<float>((word & 0x7FFFFFu) / 8388608.0));
    }
}

TEST(RandomGeneratorTest, EverySamplerAdvancesByItsFixedNumberOfSteps) {
    struct Case {
        const char* name;
        int steps;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*sample)(RandomGenerator&);
    };
    const Case cases[] = {
        {"nextFloat", 1, [](RandomGenerator& g) { g.nextFloat(); }},
        {"rangeFloat", 1, [](RandomGenerator& g) { g.rangeFloat(-2.0f, 3.0f); }},
        {"rangeInt", 1, [](RandomGenerator& g) { g.rangeInt(0, 10); }},
        {"rangeInt equal", 0, [](RandomGenerator& g) { EXPECT_EQ(g.rangeInt(5, 5), 5); }},
        {"onUnitSphere", 2, [](RandomGenerator& g) { g.onUnitSphere(); }},
        {"onUnitCircle", 1, [](RandomGenerator& g) { g.onUnitCircle(); }},
        {"inUnitSphere", 3, [](RandomGenerator& g) { g.inUnitSphere(); }},
        {"inUnitCircle", 2, [](RandomGenerator& g) { g.inUnitCircle(); }},
        {"inBox", 3,
         [](RandomGenerator& g) {
             g.inBox({1.0f, 2.0f, 3.0f});
         }},
        {"inTriangle", 2, [](RandomGenerator& g) { g.inTriangle(); }},
        {"onTriangleEdge", 3, [](RandomGenerator& g) { g.onTriangleEdge(); }},
        {"inEllipsoid", 3,
         [](RandomGenerator& g) {
             g.inEllipsoid({1.0f, 2.0f, 3.0f}, 0.5f);
         }},
    };
    for (const Case& c : cases) {
        RandomGenerator generator;
        // Each case starts again from the same seed, so a wrong step count in one sampler cannot
        // disturb the next.
        generator.seed(7);
        ReferenceXorshift reference(7);
        c.sample(generator);
        for (int i = 0; i < c.steps; ++i) {
            reference.step();
        }
        EXPECT_TRUE(sameState(generator, reference)) << c.name;
    }
}

TEST(RandomGeneratorTest, RangesAndShapesStayWithinTheirBounds) {
    RandomGenerator generator;
    generator.seed(123);
    for (int i = 0; i < 20000; ++i) {
        const float f = generator.rangeFloat(0.0f, 10.0f);
        ASSERT_TRUE(f >= 0.0f && f <= 10.0f) << f;
        // The second argument is excluded whichever way the range runs: (-3, 4) gives -3 to 3, and
        // (7, 3) below gives 7 down to 4.
        const int32_t up = generator.rangeInt(-3, 4);
        ASSERT_TRUE(up >= -3 && up < 4) << up;
        const int32_t down = generator.rangeInt(7, 3);
        ASSERT_TRUE(down > 3 && down <= 7) << down;
        // The width here is 2^32 - 1, too large for a signed 32-bit difference.
        const int32_t wide = generator.rangeInt(INT32_MIN, INT32_MAX);
        ASSERT_LT(wide, INT32_MAX);
        const Vector3 on = generator.onUnitSphere();
        ASSERT_NEAR(on.x * on.x + on.y * on.y + on.z * on.z, 1.0f, 1e-4f);
        const Vector3 in = generator.inUnitSphere();
        ASSERT_LE(in.x * in.x + in.y * in.y + in.z * in.z, 1.0f + 1e-4f);
        const Vector2 disc = generator.inUnitCircle();
        ASSERT_LE(disc.x * disc.x + disc.y * disc.y, 1.0f + 1e-4f);
        const Vector3 box = generator.inBox({1.0f, 2.0f, 3.0f});
        ASSERT_TRUE(std::fabs(box.x) <= 1.0f && std::fabs(box.y) <= 2.0f && std::fabs(box.z) <= 3.0f);
        // Both samplers return three corner weights, which must sum to 1 with none negative beyond
        // rounding.
        for (const Vector3 weights : {generator.inTriangle(), generator.onTriangleEdge()}) {
            ASSERT_NEAR(weights.x + weights.y + weights.z, 1.0f, 1e-5f);
            ASSERT_TRUE(weights.x >= -1e-6f && weights.y >= -1e-6f && weights.z >= -1e-6f);
        }
        const Vector3 shell = generator.inEllipsoid({1.0f, 1.0f, 1.0f}, 0.5f);
        // The squared length to the power 1.5 is the radius cubed. The 0.5 passed above bounds
        // that cube, not the radius, so points may come as close as about 0.794 to the centre.
        const float radiusCubed = std::pow(shell.x * shell.x + shell.y * shell.y + shell.z * shell.z, 1.5f);
        ASSERT_TRUE(radiusCubed >= 0.5f - 1e-3f && radiusCubed <= 1.0f + 1e-3f) << radiusCubed;
    }
    // The range's b end is reached when the draw is 0: seed a state whose next word has no low 23 bits.
    RandomGenerator zero;
    // Zero is a fixed point of the step, so the next word is 0 as well. Seeding cannot produce
    // this state, since a first word of 0 makes the second 1; the fields are therefore set
    // directly.
    zero.x = zero.y = zero.z = zero.w = 0;
    EXPECT_EQ(zero.rangeFloat(0.0f, 10.0f), 10.0f);
}

} // namespace vireo
