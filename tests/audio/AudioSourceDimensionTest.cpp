// A clip's dimension as it plays: a 2D clip (PCM or a tracker module) stays 2D once its sound is made,
// although every clip asks the engine for its own distance attenuation, and plays at the same level
// whether its source is near the listener or far away; a 3D clip is 3D and falls off with distance.
#include "AudioTestWorld.h"

#include "support/TrackerModuleWriter.h"

namespace vireo::test {
namespace {

class AudioSourceDimensionTest : public AudioTestWorld {};

constexpr int32_t kDimensionSettleBlocks = 4;
constexpr int32_t kDimensionPhaseBlocks = 24;
constexpr uint32_t kDimensionWindowFrames = 9600;

// A MOD of one note of a looping 32-sample sine at C-2 (8363 Hz), centred, that loops forever.
std::vector<uint8_t> dimensionTestModule() {
    ModWriter writer;
    ModSample sample;
    sample.data = trackerSine8(32, 64);
    sample.loopLengthWords = uint16_t(sample.data.size() / 2);
    writer.setSample(1, sample);
    writer.setCell(0, 0, 0, ModCell{428, 1, 0x8, 0x40});
    return writer.bytes();
}

TEST_F(AudioSourceDimensionTest, TwoDimensionalClipsKeepTheirLevelAtAnyDistanceAndThreeDimensionalOnesFall) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int32_t soundType;
        bool threeD;
        double frequency;
    };
    const Case cases[] = {
        {"pcm 2D", sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, false, 440.0},
        {"module 2D", dimensionTestModule(), kSoundTypeModModule, false, 8363.0 / 32.0},
        {"pcm 3D", sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, true, 440.0},
    };
    startAudio();
    addListener();
    struct Phases {
        uint32_t near = 0;
        uint32_t far = 0;
        bool clipThreeD = false;
    };
    std::vector<Phases> phases;
    for (const Case& c : cases) {
        AudioClipAsset* clip = makeClip(c.image, c.soundType, c.threeD);
        AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 1.0f});
        source->setDopplerAmount(0.0f);
        Phases measured;
        measured.clipThreeD = clip->is3D;
        frames(kDimensionSettleBlocks);
        measured.near = frames(kDimensionPhaseBlocks);
        // Logarithmic attenuation from near distance 1: a quarter at 4 units.
        moveTo(source, {0.0f, 0.0f, 4.0f});
        frames(kDimensionSettleBlocks);
        measured.far = frames(kDimensionPhaseBlocks);
        source->stop(true);
        frames(kDimensionSettleBlocks);
        phases.push_back(measured);
    }
    finish();
    for (size_t i = 0; i < phases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(phases[i].clipThreeD, c.threeD);
        const double near =
            waveMeasure(outputPath, phases[i].near, kDimensionWindowFrames, 0, c.frequency, 1, 0).amplitude;
        const double far =
            waveMeasure(outputPath, phases[i].far, kDimensionWindowFrames, 0, c.frequency, 1, 0).amplitude;
        ASSERT_GT(near, 0.05);
        EXPECT_NEAR(far / near, c.threeD ? 0.25 : 1.0, 0.03);
    }
}

} // namespace
} // namespace vireo::test
