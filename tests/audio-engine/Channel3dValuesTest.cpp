// The three values a 3D play works out from its placement and the listener's (AudioEngineChannel::compute3d):
// the distance gain of the inverse distance model, the cone's gain and the Doppler factor, for world and
// head-relative plays, with the z axis flipped or not, moving sources and listeners, the Doppler amount
// and scale, against a model in double precision written here from the definitions (the offset to the
// listener, its length, the cosine of the angle to the cone's axis and the radial speed against the speed
// of sound); the one-voice path against the pass over every voice and listener, to the bit.

#include "AudioEngineTestSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

namespace vireo {
namespace {

using test::AudioTestSystem;

struct Placement3dCase {
    const char* name;
    bool headRelative;
    bool flipZ;
    float listener[3];
    float listenerVelocity[3];
    float position[3];
    float velocity[3];
    float coneAxis[3];
    float dopplerAmount;
    float dopplerScale;
    float distanceUnit;
    float attenuationScale;
};

void PrintTo(const Placement3dCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr float kMinimum = 2.0f;
constexpr float kMaximum = 40.0f;
constexpr float kConeInside = 80.0f;
constexpr float kConeOutside = 250.0f;
constexpr float kConeOutsideVolume = 0.3f;

struct Expected3d {
    double distance, gain, cone, doppler;
};

Expected3d model3d(const Placement3dCase& c) {
    double r[3], v[3];
    for (int k = 0; k < 3; ++k) {
        r[k] = c.headRelative ? c.position[k] : double(c.position[k]) - c.listener[k];
        v[k] = c.headRelative ? c.velocity[k] : double(c.velocity[k]) - c.listenerVelocity[k];
    }
    double axis[3] = {c.coneAxis[0], c.coneAxis[1], c.coneAxis[2]};
    if (c.flipZ) {
        r[2] = -r[2];
        axis[2] = -axis[2];
    }
    Expected3d out{};
    out.distance = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double d = std::min<double>(out.distance, kMaximum);
    out.gain = d <= kMinimum ? 1.0 : kMinimum / (kMinimum + c.attenuationScale * (d - kMinimum));
    const double cosine = -(r[0] * axis[0] + r[1] * axis[1] + r[2] * axis[2]) / out.distance;
    const double full = 2.0 * std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
    if (full < kConeInside) {
        out.cone = 1.0;
    } else if (full < kConeOutside) {
        const double t = (full - kConeInside) / (kConeOutside - kConeInside);
        out.cone = t * kConeOutsideVolume + (1.0 - t);
    } else {
        out.cone = kConeOutsideVolume;
    }
    out.doppler = 1.0;
    const double scale = double(c.dopplerScale) * c.dopplerAmount;
    if (scale > 0.0) {
        const double radial = (r[0] * v[0] + r[1] * v[1] + r[2] * v[2]) / out.distance;
        const double speed = double(c.distanceUnit) * 340.0;
        out.doppler = std::max((speed - radial * scale) / speed, 0.01);
    }
    return out;
}

class Channel3dValuesTest : public ::testing::TestWithParam<Placement3dCase> {
protected:
    // The case's listener, distance model and play of a 3D sine with the case's placement, cone and
    // Doppler amount; the channel record in channel.
    void placeCase(const Placement3dCase& c) {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        engine.system->distanceFlags = c.flipZ ? kDistanceFlagFlipZ : 0u;
        ASSERT_EQ(AudioEngineSystem::setDistanceModel(engine.system, c.dopplerScale, c.distanceUnit,
                                                      c.attenuationScale),
                  kAudioResultOk);
        ASSERT_EQ(AudioEngineSystem::setListenerPlacement(engine.system, 0, c.listener, c.listenerVelocity,
                                                          nullptr, nullptr),
                  kAudioResultOk);
        const uint32_t mode = kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal |
                              kSoundMode3d | kSoundModeInverseAttenuation |
                              (c.headRelative ? kSoundModeHeadRelative : 0u);
        sound = engine.makeSine(1000.0, 0.5, 48000, mode);
        ASSERT_NE(sound, nullptr);
        const AudioEngineChannelHandle handle = engine.play(sound);
        ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setDistanceRange(handle, kMinimum, kMaximum), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setConeShape(handle, kConeInside, kConeOutside, kConeOutsideVolume),
                  kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setConeAxis(handle, c.coneAxis), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setDopplerAmount(handle, c.dopplerAmount), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setPlacement(handle, c.position, c.velocity), kAudioResultOk);
    }
    void TearDown() override {
        if (sound != nullptr) {
            EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
        }
    }

    AudioTestSystem engine;
    AudioEngineSound* sound = nullptr;
    AudioEngineChannel* channel = nullptr;
};

TEST_P(Channel3dValuesTest, TheGainsAndTheDopplerFactorFollowTheModel) {
    const Placement3dCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(placeCase(c));
    ASSERT_EQ(channel->compute3d(), kAudioResultOk);

    const Expected3d expected = model3d(c);
    EXPECT_NEAR(channel->distance, expected.distance, 1.0e-4 * expected.distance);
    EXPECT_NEAR(channel->distanceGain, expected.gain, 1.0e-5);
    EXPECT_NEAR(channel->coneGain, expected.cone, 1.0e-4);
    EXPECT_NEAR(channel->dopplerFactor, expected.doppler, 1.0e-5);
}

// A play of one voice heard by one listener takes a path of its own; the pass over every voice and
// listener must give it the same four values to the bit.
TEST_P(Channel3dValuesTest, TheOneVoicePathGivesThePassOverEveryVoiceItsValuesToTheBit) {
    ASSERT_NO_FATAL_FAILURE(placeCase(GetParam()));
    ASSERT_EQ(channel->voiceCount, 1);
    ASSERT_EQ(channel->compute3d(), kAudioResultOk);
    const float oneVoice[4] = {channel->distance, channel->distanceGain, channel->coneGain,
                               channel->dopplerFactor};
    channel->distance = channel->distanceGain = channel->coneGain = channel->dopplerFactor = -1.0f;
    ASSERT_EQ(channel->compute3dOfEveryVoice(), kAudioResultOk);
    const float everyVoice[4] = {channel->distance, channel->distanceGain, channel->coneGain,
                                 channel->dopplerFactor};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(std::memcmp(&oneVoice[k], &everyVoice[k], sizeof(float)), 0)
            << "value " << k << ": " << oneVoice[k] << " against " << everyVoice[k];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, Channel3dValuesTest,
    ::testing::Values(
        // The source ahead of a listener off the origin, its axis turned away: within the band.
        Placement3dCase{"WorldInTheBand",
                        false,
                        false,
                        {1, 2, 3},
                        {0, 0, 0},
                        {4, 2, 9},
                        {0, 0, 0},
                        {0.6f, 0.0f, -0.8f},
                        1.0f,
                        1.0f,
                        1.0f,
                        1.0f},
        // The same numbers placed relative to the listener: the listener's place and speed do not count.
        Placement3dCase{"HeadRelative",
                        true,
                        false,
                        {1, 2, 3},
                        {5, 0, -7},
                        {4, 2, 9},
                        {3, 0, 1},
                        {1.0f, 0.0f, 0.0f},
                        1.0f,
                        1.0f,
                        1.0f,
                        1.0f},
        // The z axis flipped: the offset's and the axis's z turn, not the velocity's, so that a source
        // moving along z closes in instead of receding.
        Placement3dCase{"FlippedZ",
                        false,
                        true,
                        {1, 2, 3},
                        {0, 0, 0},
                        {4, 2, 9},
                        {0, 0, 30},
                        {0.6f, 0.0f, -0.8f},
                        1.0f,
                        1.0f,
                        1.0f,
                        1.0f},
        Placement3dCase{"FlippedZHeadRelative",
                        true,
                        true,
                        {1, 2, 3},
                        {0, 0, 0},
                        {-3, 1, -6},
                        {2, 0, 4},
                        {0.0f, 0.0f, 1.0f},
                        1.0f,
                        1.0f,
                        1.0f,
                        1.0f},
        // Source and listener both moving, the Doppler amount and scale, a distance unit and a rolloff scale.
        Placement3dCase{"BothMoving",
                        false,
                        false,
                        {-2, 0, 1},
                        {4, 1, -2},
                        {6, -3, 5},
                        {-9, 2, 3},
                        {0.0f, 1.0f, 0.0f},
                        0.5f,
                        2.0f,
                        1.5f,
                        2.5f},
        // Receding faster than sound: the factor stops at its floor.
        Placement3dCase{"FasterThanSoundAway",
                        false,
                        false,
                        {0, 0, 0},
                        {0, 0, 0},
                        {10, 0, 0},
                        {500, 0, 0},
                        {-1.0f, 0.0f, 0.0f},
                        1.0f,
                        1.0f,
                        1.0f,
                        1.0f},
        // Closing in, behind the cone: the factor above 1 and the outer level.
        Placement3dCase{"ClosingBehind",
                        false,
                        false,
                        {0, 0, 0},
                        {0, 0, 0},
                        {0, 0, 12},
                        {0, 0, -60},
                        {0.0f, 0.0f, 1.0f},
                        1.0f,
                        1.0f,
                        1.0f,
                        1.0f},
        // No Doppler amount: the factor stays 1 whatever the speeds; beyond the far distance the gain is
        // the far distance's.
        Placement3dCase{"NoDopplerBeyondTheFarDistance",
                        false,
                        false,
                        {0, 0, 0},
                        {3, 0, 0},
                        {0, 50, 0},
                        {0, 80, 0},
                        {0.0f, -1.0f, 0.0f},
                        0.0f,
                        1.0f,
                        1.0f,
                        1.0f},
        // Within the near distance: full gain; the listener in the cone's axis.
        Placement3dCase{"WithinTheNearDistance",
                        false,
                        false,
                        {0, 0, 0},
                        {0, 0, 0},
                        {1, 1, 0},
                        {0, 0, 0},
                        {-0.70710678f, -0.70710678f, 0.0f},
                        1.0f,
                        1.0f,
                        1.0f,
                        1.0f}),
    [](const ::testing::TestParamInfo<Placement3dCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
