// The speakers' ring and 3D panning: pseudo-angles, the layouts' rings and their pairing, and the gains a
// source gets by direction, spread, 3D pan level and speaker mode.
#include "audio-engine/SpatialPanning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo {
namespace {

// A horizontal direction, x to the right and z ahead, with the pseudo-angle it must give. The
// speakers' ring in the later tests is ordered on the same scale, so a change to its starting
// point or sense of turn also changes the ring orders expected there.
struct PseudoAngleCase {
    float x, z, angle;
};

class PseudoAngleTest : public testing::TestWithParam<PseudoAngleCase> {};

TEST_P(PseudoAngleTest, CountsEighthsOfATurnClockwiseFromTheFrontLeftDiagonal) {
    EXPECT_FLOAT_EQ(audioPseudoAngle(GetParam().x, GetParam().z), GetParam().angle);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, PseudoAngleTest,
    testing::Values(PseudoAngleCase{0, 1, 1}, PseudoAngleCase{1, 0, 3}, PseudoAngleCase{0, -1, 5},
                    PseudoAngleCase{-1, 0, 7}, PseudoAngleCase{-1, 1, 0}, PseudoAngleCase{1, 1, 2},
                    PseudoAngleCase{1, -1, 4}, PseudoAngleCase{0, 0, 0}, PseudoAngleCase{0.5f, 1, 1.5f}),
    [](const testing::TestParamInfo<PseudoAngleCase>& info) { return "case" + std::to_string(info.index); });

std::vector<int32_t> ringOf(const AudioSpeakerSet& set) {
    std::vector<int32_t> ring;
    // Only the first ringLength() entries of sorted belong to the ring; sorted can hold candidates
    // that were left out of it.
    for (int32_t i = 0; i < set.ringLength(); ++i)
        ring.push_back(set.sorted[i]->index);
    return ring;
}

TEST(SpeakerSetTest, EachLayoutRingsItsPannedSpeakersInOrderOfAngle) {
    // A set to which no layout was applied is already the stereo one.
    AudioSpeakerSet set;
    EXPECT_EQ(ringOf(set), (std::vector<int32_t>{1, 0})); // stereo: right (3), left (7)
    // Quad sorts six candidates but never takes the centre or the low-frequency speaker.
    set.applyLayout(3, 4);
    EXPECT_EQ(ringOf(set), (std::vector<int32_t>{0, 1, 5, 4}));
    set.applyLayout(5, 6);
    // The centre, 2, stands ahead at pseudo-angle 1 and so falls between 0 and 1; index 3 gets no
    // place.
    EXPECT_EQ(ringOf(set), (std::vector<int32_t>{0, 2, 1, 5, 4}));
    set.applyLayout(6, 8);
    // Speaker 7 goes in between 1 and 5 on the right, and 6 follows 4 on the left, the last before
    // the ring closes at 0.
    EXPECT_EQ(ringOf(set), (std::vector<int32_t>{0, 2, 1, 7, 5, 4, 6}));
    // Speaker indices run from 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(set.setPosition(8, 0, 1, true), kAudioResultInvalidParameter);
    // An inactive speaker leaves the ring.
    EXPECT_EQ(set.setPosition(7, 1, 0, false), kAudioResultOk);
    EXPECT_EQ(ringOf(set), (std::vector<int32_t>{0, 2, 1, 5, 4, 6}));
}

TEST(SpeakerSetTest, OppositeSpeakersPanByPowerAndNeighboursByVectorBase) {
    AudioSpeakerSet set;
    // Left and right lie on one line through the listener, so their two directions cannot form a
    // vector base: the matrix made of them has no inverse. Such neighbours stay unpaired.
    EXPECT_FALSE(set.speakers[0].paired);
    EXPECT_FALSE(set.speakers[1].paired);
    set.applyLayout(3, 4);
    for (int32_t speaker : {0, 1, 4, 5})
        EXPECT_TRUE(set.speakers[speaker].paired) << speaker;
    // Directions are unit vectors of the positions.
    EXPECT_NEAR(set.speakers[0].direction[0], -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(set.speakers[0].direction[2], std::sqrt(0.5f), 1e-6f);
}

// y is the forward axis here, where the speakers' directions use z. The default mode 2 goes with
// the stereo set; a test on another layout passes that layout's number.
SpatialSource monoAt(float x, float y, int32_t mode = 2) {
    SpatialSource source;
    source.hasDirection = true;
    source.x = x;
    source.y = y;
    source.speakerMode = mode;
    return source;
}

struct DirectionCase {
    const char* name;
    int32_t layout, channels;
    float x, y;
    std::vector<std::pair<int32_t, float>> gains; // speaker, gain; every other panned row 0
};

class SpatialGainTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(SpatialGainTest, AMonoSourceSitsBetweenTheTwoSpeakersThatEncloseIt) {
    const DirectionCase& c = GetParam();
    AudioSpeakerSet set;
    set.applyLayout(c.layout, c.channels);
    SpatialGains out;
    ASSERT_EQ(computeSpatialGains(set, monoAt(c.x, c.y, c.layout), &out), kAudioResultOk);
    EXPECT_TRUE(out.speakerMixOnly);
    // Zeroed first, so a speaker the case does not list is checked for silence.
    float expected[8] = {};
    for (auto [speaker, gain] : c.gains)
        expected[speaker] = gain;
    for (int32_t r = 0; r < 8; ++r) {
        // The low-frequency speaker is outside the panned ring, and these cases say nothing about
        // its gain.
        if (r == kSpeakerLowFrequency)
            continue;
        EXPECT_NEAR(out.gains[r][0], expected[r], 1e-5f) << "speaker " << r;
    }
}

// Equal power on two speakers: 0.7071 squared, twice, makes 1.
const float kHalf = std::sqrt(0.5f);

// A source standing exactly on a speaker gives it the full gain of 1, as quadRearRight does for 5;
// one midway between two gives each 0.7071. In stereo, ahead and behind are both midway, so they
// come out the same.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SpatialGainTest,
    testing::Values(DirectionCase{"stereoAhead", 2, 2, 0, 1, {{0, kHalf}, {1, kHalf}}},
                    DirectionCase{"stereoRight", 2, 2, 1, 0, {{1, 1.0f}}},
                    DirectionCase{"stereoLeft", 2, 2, -1, 0, {{0, 1.0f}}},
                    DirectionCase{"stereoBehindPansByPower", 2, 2, 0, -1, {{0, kHalf}, {1, kHalf}}},
                    DirectionCase{"quadAhead", 3, 4, 0, 1, {{0, kHalf}, {1, kHalf}}},
                    DirectionCase{"quadRearRight", 3, 4, kHalf, -kHalf, {{5, 1.0f}}},
                    DirectionCase{"quadRight", 3, 4, 1, 0, {{1, kHalf}, {5, kHalf}}},
                    DirectionCase{"fiveOneAheadIsTheCentre", 5, 6, 0, 1, {{2, 1.0f}}}),
    [](const testing::TestParamInfo<DirectionCase>& info) { return std::string(info.param.name); });

TEST(SpatialPanTest, ASourceAtTheListenerOrWithoutOneListenerSpreadsEvenly) {
    AudioSpeakerSet set;
    set.applyLayout(3, 4);
    // Two ways to have no usable direction: a zero vector, and a source flagged as having none.
    for (bool hasDirection : {true, false}) {
        SpatialSource source = monoAt(0, 0, 3);
        source.hasDirection = hasDirection;
        SpatialGains out;
        ASSERT_EQ(computeSpatialGains(set, source, &out), kAudioResultOk);
        for (int32_t speaker : {0, 1, 4, 5})
            EXPECT_FLOAT_EQ(out.gains[speaker][0], kEvenGain / 4.0f) << speaker;
        EXPECT_EQ(out.gains[2][0], 0.0f); // not in the quad ring
    }
}

TEST(SpatialPanTest, PanLevelZeroPlaysThe2dPanAndSpeakerModeOneNothing) {
    AudioSpeakerSet set;
    // The 3D pan of this source is (0, 1), so any of it leaking in at level 0 would show as
    // unequal gains.
    SpatialSource source = monoAt(1, 0);
    source.panLevel = 0.0f;
    SpatialGains out;
    ASSERT_EQ(computeSpatialGains(set, source, &out), kAudioResultOk);
    EXPECT_FLOAT_EQ(out.gains[0][0], kHalf);
    EXPECT_FLOAT_EQ(out.gains[1][0], kHalf);
    for (int32_t r = 2; r < 8; ++r)
        EXPECT_EQ(out.gains[r][0], 0.0f) << r;
    // Half way between the 3D result (all right) and a hard-left pan.
    source.panLevel = 0.5f;
    // The gains blend linearly: 0.5 * (0, 1) + 0.5 * (1, 0) gives 0.5 on each side, not 0.7071.
    source.pan = -1.0f;
    ASSERT_EQ(computeSpatialGains(set, source, &out), kAudioResultOk);
    EXPECT_FLOAT_EQ(out.gains[0][0], 0.5f);
    EXPECT_FLOAT_EQ(out.gains[1][0], 0.5f);
    source.speakerMode = 1;
    ASSERT_EQ(computeSpatialGains(set, source, &out), kAudioResultOk);
    // Mode 1 still reports success; that nothing is to be mixed shows only in the row count.
    EXPECT_EQ(out.rows, 0);
}

TEST(SpatialPanTest, SpreadTurnsAStereoSourcesChannelsApartAndAMonoOneIntoTheirAverage) {
    AudioSpeakerSet set;
    SpatialSource source = monoAt(0, 1);
    source.channels = 2;
    source.spread = 180.0f; // channel 0 turns 90 degrees left, channel 1 90 right
    SpatialGains out;
    ASSERT_EQ(computeSpatialGains(set, source, &out), kAudioResultOk);
    EXPECT_FALSE(out.speakerMixOnly);
    EXPECT_EQ(out.rows, 2);
    EXPECT_EQ(out.channels, 2);
    // Gains are indexed by speaker first, then by source channel.
    EXPECT_NEAR(out.gains[0][0], 1.0f, 1e-5f);
    EXPECT_NEAR(out.gains[1][0], 0.0f, 1e-5f);
    EXPECT_NEAR(out.gains[0][1], 0.0f, 1e-5f);
    EXPECT_NEAR(out.gains[1][1], 1.0f, 1e-5f);
    source.channels = 1;
    ASSERT_EQ(computeSpatialGains(set, source, &out), kAudioResultOk);
    EXPECT_EQ(out.channels, 1);
    // The two turned directions pan to (1, 0) and (0, 1), and their mean is 0.5 a side.
    EXPECT_NEAR(out.gains[0][0], 0.5f, 1e-5f);
    EXPECT_NEAR(out.gains[1][0], 0.5f, 1e-5f);
    EXPECT_NEAR(out.sourceAngle, 0.0f, 1e-3f);
    source.channels = 17;
    EXPECT_EQ(computeSpatialGains(set, source, &out), kAudioResultTooManyChannels);
}

TEST(SpatialDirectionTest, MeasuresAlongTheListenersAxesAndRefusesABadlyScaledOne) {
    const float listener[3] = {1, 0, 1}, forward[3] = {0, 0, 1}, right[3] = {1, 0, 0};
    // Less the listener's (1, 0, 1) this is (3, 0, 0), which comes out at unit length.
    const float position[3] = {4, 0, 1};
    float x = 0, y = 0;
    ASSERT_EQ(spatialDirection(position, listener, forward, right, false, false, &x, &y), kAudioResultOk);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    // Head-relative: the position is already relative, on the listener's own axes.
    const float ahead[3] = {0, 0, 5};
    // Were the listener's position subtracted here too, (-1, 0, 4) would remain and x would not be
    // 0.
    ASSERT_EQ(spatialDirection(ahead, listener, forward, right, true, false, &x, &y), kAudioResultOk);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    // Mirrored z: a source in front becomes one behind... and so does the forward vector, so it stays ahead.
    const float front[3] = {1, 0, 3};
    ASSERT_EQ(spatialDirection(front, listener, forward, right, false, true, &x, &y), kAudioResultOk);
    EXPECT_FLOAT_EQ(y, 1.0f);
    const float doubled[3] = {2, 0, 0};
    // Marker values, to show that a refused call leaves the caller's direction alone.
    x = y = 7.0f;
    EXPECT_EQ(spatialDirection(position, listener, forward, doubled, false, false, &x, &y),
              kAudioResultInvalidDirection);
    EXPECT_EQ(x, 7.0f);
}

} // namespace
} // namespace vireo
