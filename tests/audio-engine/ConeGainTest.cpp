// The cone's gain of a 3D play (AudioEngineChannel::compute3d): for cones of several shapes and the
// listener at angles all around the axis, the gain is the inner cone's full level, the outer level, or
// between the two linear in the angle, as an angle-based model computed here gives it (also for cones
// wider than a full turn, and in fine steps over the whole band); a shape changed after a computation is
// the one the next computation uses.

#include "AudioEngineTestSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

using test::AudioTestSystem;

struct ConeShape {
    const char* name;
    float inside, outside, outsideVolume;
};

// The gain for the angle between the cone's axis and the direction to the listener: the full angle (twice
// that) against the cones' full angles.
float modelConeGain(const ConeShape& shape, double angleDegrees) {
    const double full = 2.0 * angleDegrees;
    if (full < shape.inside) {
        return 1.0f;
    }
    if (full < shape.outside) {
        const double t = (full - shape.inside) / (shape.outside - shape.inside);
        return static_cast<float>(t * shape.outsideVolume + (1.0 - t));
    }
    return shape.outsideVolume;
}

class ConeGainTest : public ::testing::TestWithParam<ConeShape> {
protected:
    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        sound =
            engine.makeSine(1000.0, 0.5, 48000,
                            kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal | kSoundMode3d);
        ASSERT_NE(sound, nullptr);
        handle = engine.play(sound);
        ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
        // The listener at the origin, the source 5 units ahead of it.
        const float position[3] = {0.0f, 0.0f, 5.0f};
        const float still[3] = {0.0f, 0.0f, 0.0f};
        ASSERT_EQ(AudioEngineChannel::setPlacement(handle, position, still), kAudioResultOk);
    }
    void TearDown() override { EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk); }

    // The cone's gain with the axis turned by the angle away from the direction to the listener (0, 0, -1).
    float gainAt(double angleDegrees) {
        const double radians = angleDegrees * 3.14159265358979323846 / 180.0;
        const float axis[3] = {static_cast<float>(-std::sin(radians)), 0.0f,
                               static_cast<float>(-std::cos(radians))};
        EXPECT_EQ(AudioEngineChannel::setConeAxis(handle, axis), kAudioResultOk);
        EXPECT_EQ(channel->compute3d(), kAudioResultOk);
        return channel->coneGain;
    }

    AudioTestSystem engine;
    AudioEngineSound* sound = nullptr;
    AudioEngineChannelHandle handle = 0;
    AudioEngineChannel* channel = nullptr;
};

TEST_P(ConeGainTest, TheGainFollowsTheAngleBetweenTheAxisAndTheListener) {
    const ConeShape& shape = GetParam();
    ASSERT_EQ(AudioEngineChannel::setConeShape(handle, shape.inside, shape.outside, shape.outsideVolume),
              kAudioResultOk);
    // Steps of 7 degrees keep every full angle off the cones' edges.
    for (double angle = 0.0; angle <= 180.0; angle += 7.0) {
        EXPECT_NEAR(gainAt(angle), modelConeGain(shape, angle), 1.0e-4) << "at " << angle << " degrees";
    }
}

TEST_P(ConeGainTest, TheGainIsLinearInTheAngleAllThroughTheBand) {
    const ConeShape& shape = GetParam();
    ASSERT_EQ(AudioEngineChannel::setConeShape(handle, shape.inside, shape.outside, shape.outsideVolume),
              kAudioResultOk);
    // Quarter-degree steps over the whole half turn, off the cones' edges, where the rounding of the
    // direction decides which side a listener is on.
    for (int32_t step = 0; step <= 720; ++step) {
        const double angle = 0.25 * step;
        if (std::fabs(2.0 * angle - shape.inside) < 0.05 || std::fabs(2.0 * angle - shape.outside) < 0.05) {
            continue;
        }
        EXPECT_NEAR(gainAt(angle), modelConeGain(shape, angle), 1.0e-4) << "at " << angle << " degrees";
    }
}

TEST_P(ConeGainTest, AShapeChangedAfterAComputationIsTheOneUsed) {
    const ConeShape& shape = GetParam();
    const ConeShape wide{"Wide", 300.0f, 350.0f, 0.5f};
    ASSERT_EQ(AudioEngineChannel::setConeShape(handle, wide.inside, wide.outside, wide.outsideVolume),
              kAudioResultOk);
    EXPECT_NEAR(gainAt(103.0), modelConeGain(wide, 103.0), 1.0e-4);
    ASSERT_EQ(AudioEngineChannel::setConeShape(handle, shape.inside, shape.outside, shape.outsideVolume),
              kAudioResultOk);
    for (const double angle : {10.0, 50.0, 103.0, 170.0}) {
        EXPECT_NEAR(gainAt(angle), modelConeGain(shape, angle), 1.0e-4) << "at " << angle << " degrees";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ConeGainTest,
    ::testing::Values(ConeShape{"InnerAndOuter", 90.0f, 240.0f, 0.25f},
                      ConeShape{"NoInnerCone", 0.0f, 180.0f, 0.5f}, ConeShape{"NoBand", 120.0f, 120.0f, 0.1f},
                      ConeShape{"Closed", 0.0f, 0.0f, 0.3f}, ConeShape{"OuterAllRound", 30.0f, 360.0f, 0.0f},
                      ConeShape{"LouderOutside", 60.0f, 200.0f, 2.0f},
                      ConeShape{"BeyondAFullTurn", 100.0f, 400.0f, 0.5f},
                      ConeShape{"InnerBeyondAFullTurn", 380.0f, 400.0f, 0.5f}),
    [](const ::testing::TestParamInfo<ConeShape>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
