// The draw-time colour and size modules: the channel tint, the speed mapping and its range clamp, colour
// and size by age and from speed on the render values (never on the stored particles), both size factors
// multiplying, a negative size curve hiding the particle, and the render-values pass giving the same
// colours however often it runs.
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleStore.h"
#include "particles/ParticleTestWorld.h"
#include "particles/modules/AppearanceModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vireo {

namespace {

// One white particle of size 2 with the given velocity and age out of a lifetime of 4.
void appearanceAdd(ParticleStore& store, const Vector3& velocity, float age) {
    ParticleRecord r{};
    r.velocity = velocity;
    r.size = 2.0f;
    r.color = 0xFFFFFFFFu;
    r.randomSeed = 12345u + static_cast<uint32_t>(store.size());
    r.startLifetime = 4.0f;
    r.lifetime = 4.0f - age;
    store.appendParticle(r);
}

} // namespace

TEST(ParticleAppearanceTest, TheTintMultipliesEveryChannelByTheModuleColour) {
    EXPECT_EQ(tintPackedColor(0x80402010u, 0xFFFFFFFFu), 0x80402010u);
    EXPECT_EQ(tintPackedColor(0xFFFFFFFFu, 0x80808080u), 0x80808080u);
    EXPECT_EQ(tintPackedColor(0xC8641EFFu, 0x00000000u), 0u);
    // p x 129 >> 8 per channel: 0xC8 -> 0x64, 0x64 -> 0x32, 0x1E -> 0x0F, 0xFF -> 0x80.
    EXPECT_EQ(tintPackedColor(0xC8641EFFu, 0x80808080u), 0x64320F80u);
}

TEST(ParticleAppearanceTest, SpeedsMapIntoTheUnitRangeAndStoredRangesKeepASpan) {
    ParticleStore store;
    const float speeds[] = {1.0f, 2.0f, 3.0f, 4.0f, 8.0f};
    const float wanted[] = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f};
    for (float speed : speeds) {
        appearanceAdd(store, {0.0f, speed, 0.0f}, 0.0f);
    }
    float scale = 0.0f;
    float offset = 0.0f;
    speedRangeToScaleOffset(scale, offset, Vector2{2.0f, 4.0f});
    for (size_t i = 0; i < store.size(); ++i) {
        EXPECT_FLOAT_EQ(particleNormalizedSpeed(store, i, scale, offset), wanted[i]) << speeds[i];
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector2 ranges[][2] = {{{5.0f, 5.0f}, {5.0f - kMinSpeedSpan, 5.0f}},
                                 {{6.0f, 5.0f}, {5.0f - kMinSpeedSpan, 5.0f}},
                                 {{nan, 5.0f}, {5.0f - kMinSpeedSpan, 5.0f}},
                                 {{1.0f, 5.0f}, {1.0f, 5.0f}}};
    for (const auto& c : ranges) {
        Vector2 range = c[0];
        clampSpeedRange(range);
        EXPECT_FLOAT_EQ(range.x, c[1].x);
        EXPECT_FLOAT_EQ(range.y, c[1].y);
    }
}

class ParticleAppearanceModulesTest : public ParticleTestWorld {
protected:
    void SetUp() override {
        ParticleTestWorld::SetUp();
        system = makeSystem(makeEntity());
        appearanceAdd(system->particles, {0.0f, 0.0f, 0.0f}, 1.0f);
        appearanceAdd(system->particles, {0.0f, 3.0f, 0.0f}, 3.0f);
    }
    void TearDown() override {
        system->clear(false);
        ParticleTestWorld::TearDown();
    }
    ParticleRenderValues renderValues() {
        ParticleRenderValues values;
        values.resize(system->particles.size(), false);
        computeRenderValues(*system, system->particles, values, 0, system->particles.size());
        return values;
    }
    ParticleSystemComponent* system = nullptr;
};

TEST_F(ParticleAppearanceModulesTest, WhiteModulesLeaveTheRenderValuesAsStored) {
    system->colorByAgeModule->enabled = true;
    system->colorFromSpeedModule->enabled = true;
    const ParticleRenderValues values = renderValues();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(values.colors[i], 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(values.sizes[i], 2.0f);
    }
}

TEST_F(ParticleAppearanceModulesTest, AConstantColourTintsEveryParticleAndRunningTwiceGivesTheSame) {
    system->colorByAgeModule->enabled = true;
    system->colorByAgeModule->color.mode = kGradientColor;
    system->colorByAgeModule->color.maxColor = ColorRGBA32{128, 128, 128, 128};
    const ParticleRenderValues first = renderValues();
    const ParticleRenderValues second = renderValues();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first.colors[i], 0x80808080u);
        EXPECT_EQ(second.colors[i], first.colors[i]);
        EXPECT_EQ(system->particles.colors[i], 0xFFFFFFFFu);
    }
}

TEST_F(ParticleAppearanceModulesTest, SizeCurvesScaleTheRenderSizesAndBothFactorsMultiply) {
    struct SizeCase {
        float byAge;
        float fromSpeed;
        float wanted;
    };
    // Constant curves: the factors multiply; a negative one hides the particle.
    const SizeCase cases[] = {
        {0.5f, 1.0f, 0.5f}, {0.5f, 3.0f, 1.5f}, {-1.0f, 2.0f, 0.0f}, {2.0f, -0.5f, 0.0f}};
    for (const SizeCase& c : cases) {
        system->sizeByAgeModule->enabled = true;
        system->sizeByAgeModule->size.scalar = c.byAge;
        system->sizeFromSpeedModule->enabled = true;
        system->sizeFromSpeedModule->size.scalar = c.fromSpeed;
        const ParticleRenderValues values = renderValues();
        EXPECT_FLOAT_EQ(values.sizes[0], 2.0f * c.wanted) << c.byAge << " " << c.fromSpeed;
        EXPECT_FLOAT_EQ(values.sizes[1], 2.0f * c.wanted) << c.byAge << " " << c.fromSpeed;
        EXPECT_FLOAT_EQ(system->particles.sizes[0], 2.0f);
    }
}

TEST_F(ParticleAppearanceModulesTest, ASizeCurveOverAgeSamplesEachParticlesNormalisedAge) {
    // A curve from 0 at birth to 1 at death: ages 1 and 3 of 4 give 0.25 and 0.75.
    RangeCurve& size = system->sizeByAgeModule->size;
    size.mode = kRangeCurve;
    size.maxCurve.keys.clear();
    Keyframe birth(0.0f, 0.0f);
    Keyframe death(1.0f, 1.0f);
    birth.inSlope = birth.outSlope = 1.0f;
    death.inSlope = death.outSlope = 1.0f;
    size.maxCurve.keys.pushBack(birth);
    size.maxCurve.keys.pushBack(death);
    size.maxCurve.invalidateCache();
    size.rebuildFastForms();
    system->sizeByAgeModule->enabled = true;
    const ParticleRenderValues values = renderValues();
    EXPECT_NEAR(values.sizes[0], 2.0f * 0.25f, 1e-4f);
    EXPECT_NEAR(values.sizes[1], 2.0f * 0.75f, 1e-4f);
}

} // namespace vireo
