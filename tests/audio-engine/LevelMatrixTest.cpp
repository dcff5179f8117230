// A channel's level matrix: output rows set by speaker, clamped to 0..1000 and read back; the refusals (null
// levels or arrays, more levels than input channels, a speaker outside the output or the record's speaker
// layout, a stale play); the mix carrying each row's level on its speaker (measured on the root group's
// output); the matrix kept when the record moves to another group and when it moves onto an emulated voice
// and back (its saved state restored on the new voice), and given back by a stop; the channel order of a
// sound's speaker mask (its file's, or the create info's speaker-map kind) in its voice's speaker mix.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/DspLink.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/SpeakerGainMatrix.h"
#include "support/OutsideAudioMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

constexpr double kAmplitude = 0.5;

struct MatrixFixture {
    AudioTestSystem engine;
    AudioEngineSound* sound = nullptr;
    AudioEngineChannelGroup* root = nullptr;
    AudioEngineChannelHandle handle = 0;

    MatrixFixture() {
        AudioEngineSystem::getRootGroup(engine.system, &root);
        sound = engine.makeLoopingSine(1000.0, kAmplitude);
        // The first query makes the root's history ring.
        std::vector<float> warm(512);
        AudioEngineChannelGroup::getOutputData(root, warm.data(), 512, 0);
        handle = engine.play(sound);
    }
    ~MatrixFixture() { AudioEngineSound::release(sound); }

    // The speaker's peak over the newest 512 frames, once the levels' ramps are behind.
    float peak(int32_t speaker) {
        engine.updates(2);
        std::vector<float> wave(512);
        AudioEngineChannelGroup::getOutputData(root, wave.data(), 512, speaker);
        float most = 0.0f;
        for (float sample : wave)
            most = std::max(most, std::fabs(sample));
        return most;
    }
    float row(int32_t speaker) {
        float level = -1.0f;
        EXPECT_EQ(AudioEngineChannel::getOutputRow(handle, speaker, &level, 1), kAudioResultOk);
        return level;
    }
    void setRows(float left, float right) {
        ASSERT_EQ(AudioEngineChannel::setOutputRow(handle, 0, &left, 1), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setOutputRow(handle, 1, &right, 1), kAudioResultOk);
    }
    void expectMix(float left, float right, const char* when) {
        EXPECT_NEAR(peak(0), kAmplitude * left, 0.003) << when;
        EXPECT_NEAR(peak(1), kAmplitude * right, 0.003) << when;
    }
};

TEST(LevelMatrixTest, RowsAreClampedReadBackAndCarriedByTheMix) {
    MatrixFixture fixture;
    ASSERT_EQ(fixture.engine.initResult, kAudioResultOk);
    ASSERT_EQ(fixture.engine.lastResult, kAudioResultOk);
    float rowOut[4] = {-1, -1, -1, -1};
    // No matrix yet: the rows read as zeros.
    ASSERT_EQ(AudioEngineChannel::getOutputRow(fixture.handle, 1, rowOut, 4), kAudioResultOk);
    EXPECT_EQ(std::count(rowOut, rowOut + 4, 0.0f), 4);
    const float outOfRange[2] = {-0.5f, 5000.0f};
    ASSERT_EQ(AudioEngineChannel::setOutputRow(fixture.handle, 1, outOfRange, 2), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::getOutputRow(fixture.handle, 1, rowOut, 2), kAudioResultOk);
    EXPECT_EQ(rowOut[0], 0.0f);
    EXPECT_EQ(rowOut[1], 1000.0f);

    fixture.setRows(0.25f, 0.75f);
    EXPECT_FLOAT_EQ(fixture.row(0), 0.25f);
    fixture.expectMix(0.25f, 0.75f, "rows set");
    // A pan leaves the matrix mode.
    ASSERT_EQ(AudioEngineChannel::setPan(fixture.handle, -1.0f), kAudioResultOk);
    fixture.expectMix(1.0f, 0.0f, "panned left");
}

TEST(LevelMatrixTest, RefusalsAnswerTheirCodes) {
    MatrixFixture fixture;
    ASSERT_EQ(fixture.engine.initResult, kAudioResultOk);
    const int32_t inputs = fixture.engine.system->maxSourceChannels;
    std::vector<float> levels(size_t(inputs) + 1, 0.5f);
    const AudioEngineChannelHandle h = fixture.handle;
    EXPECT_EQ(AudioEngineChannel::setOutputRow(h, 0, nullptr, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannel::setOutputRow(h, 0, levels.data(), inputs + 1), kAudioResultTooManyChannels);
    EXPECT_EQ(AudioEngineChannel::setOutputRow(h, -1, levels.data(), 1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannel::setOutputRow(h, 2, levels.data(), 1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannel::getOutputRow(h, 0, nullptr, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannel::getOutputRow(h, 0, levels.data(), 0), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannel::getOutputRow(h, 2, levels.data(), 1), kAudioResultInvalidParameter);
    ASSERT_EQ(AudioEngineChannel::stop(h), kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::setOutputRow(h, 0, levels.data(), 1), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineChannel::getOutputRow(h, 0, levels.data(), 1), kAudioResultInvalidHandle);

    // Quad output: four rows, but the front pair and the rear pair (speakers 4 and 5) only.
    AudioTestSystem quad(kOutputTypeSilentUpdate, 4, nullptr, 3);
    ASSERT_EQ(quad.initResult, kAudioResultOk);
    AudioEngineSound* sound = quad.makeLoopingSine(1000.0, kAmplitude);
    AudioEngineChannelHandle q = quad.play(sound);
    EXPECT_EQ(AudioEngineChannel::setOutputRow(q, 1, levels.data(), 1), kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::setOutputRow(q, 2, levels.data(), 1), kAudioResultInvalidSpeaker);
    EXPECT_EQ(AudioEngineChannel::setOutputRow(q, 3, levels.data(), 1), kAudioResultInvalidSpeaker);
    AudioEngineSound::release(sound);
}

TEST(LevelMatrixTest, TheMatrixOutlivesAGroupMoveAndAnEmulatedSpellAndAStopGivesItBack) {
    MatrixFixture fixture;
    ASSERT_EQ(fixture.engine.initResult, kAudioResultOk);
    fixture.setRows(0.25f, 0.75f);
    fixture.expectMix(0.25f, 0.75f, "rows set");

    AudioEngineChannelGroup* group = nullptr;
    ASSERT_EQ(AudioEngineSystem::createMixGroup(fixture.engine.system, "effects", &group), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::assignGroup(fixture.handle, group), kAudioResultOk);
    fixture.expectMix(0.25f, 0.75f, "after the group move");

    AudioEngineChannel* record = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(fixture.handle, &record), kAudioResultOk);
    ASSERT_EQ(record->setEmulated(true), kAudioResultOk);
    uint8_t emulated = 0;
    ASSERT_EQ(AudioEngineChannel::isEmulated(fixture.handle, &emulated), kAudioResultOk);
    ASSERT_EQ(emulated, 1);
    fixture.expectMix(0.0f, 0.0f, "emulated");
    EXPECT_FLOAT_EQ(fixture.row(1), 0.75f);
    // Audible again: the next update gives the record a real voice, which takes the saved matrix.
    ASSERT_EQ(record->setEmulated(false), kAudioResultOk);
    fixture.engine.updates(1);
    ASSERT_EQ(AudioEngineChannel::isEmulated(fixture.handle, &emulated), kAudioResultOk);
    ASSERT_EQ(emulated, 0);
    fixture.expectMix(0.25f, 0.75f, "back on a real voice");

    ASSERT_EQ(AudioEngineChannel::stop(fixture.handle), kAudioResultOk);
    fixture.handle = fixture.engine.play(fixture.sound);
    EXPECT_EQ(fixture.row(0), 0.0f);
    EXPECT_EQ(record->levelMatrix, nullptr);
    fixture.expectMix(std::sqrt(0.5f), std::sqrt(0.5f), "a new play, centred");
    AudioEngineChannelGroup::release(group);
}

// A six-channel sound takes the channel order its create info's speaker-map kind names, and its voice's
// speaker mix is the level matrix of that order (at the centred pan a sound of many channels starts with).
TEST(LevelMatrixTest, TheSpeakerMapKindChoosesTheChannelOrderOfTheVoicesSpeakerMix) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 32, nullptr, kSpeakerLayoutSevenPointOne);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    constexpr int32_t kChannels = 6;
    const struct {
        int32_t kind;
        uint32_t mask;
        int32_t order;
    } cases[] = {
        {0, 0, kInputOrderStandard},
        {1, kSpeakerMaskAllCentre, kInputOrderAlike},
        {2, kSpeakerMaskStereoPairs, kInputOrderPairs},
        {3, kSpeakerMaskSixAlternate, kInputOrderSixAlternate},
        // Kinds it does not know keep the data's own mask.
        {4, 0, kInputOrderStandard},
    };
    std::vector<int16_t> samples(4800 * kChannels, 1000);
    std::vector<std::vector<float>> matrices;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "speaker-map kind " << c.kind);
        AudioSoundCreateInfo info;
        info.length = uint32_t(samples.size() * sizeof(int16_t));
        info.channels = kChannels;
        info.defaultFrequency = test::kTestRate;
        info.format = kSampleFormatPcm16;
        info.speakerMapKind = c.kind;
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(AudioEngineSystem::createSound(
                      engine.system, samples.data(),
                      kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal, &info, &sound),
                  kAudioResultOk);
        EXPECT_EQ(sound->speakerMask, c.mask);
        AudioEngineChannelHandle handle = engine.play(sound);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        AudioEngineChannel* record = nullptr;
        ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &record), kAudioResultOk);
        engine.updates(1);
        auto* voice = static_cast<SoftwareChannel*>(record->voices[0]);
        ASSERT_NE(voice->mixConnection, nullptr);
        std::vector<float> want(8 * 16, 0.0f);
        int32_t columns = 0;
        ASSERT_EQ(buildSpeakerGainMatrix(1, 1, 1, 1, 1, 1, 1, 1, kSpeakerLayoutSevenPointOne, kChannels,
                                         c.order, want.data(), &columns),
                  kAudioResultOk);
        ASSERT_EQ(columns, kChannels);
        std::vector<float> got;
        for (int32_t r = 0; r < engine.system->outputChannels; ++r) {
            for (int32_t i = 0; i < kChannels; ++i) {
                EXPECT_FLOAT_EQ(voice->mixConnection->targetLevels[r][i], want[size_t(r * columns + i)])
                    << "row " << r << ", input " << i;
                got.push_back(voice->mixConnection->targetLevels[r][i]);
            }
        }
        matrices.push_back(got);
        AudioEngineChannel::stop(handle);
        AudioEngineSound::release(sound);
    }
    // The orders give different matrices, so the comparison above tells them apart.
    for (size_t i = 1; i + 1 < matrices.size(); ++i)
        EXPECT_NE(matrices[i], matrices[0]) << "case " << i;
}

// A sound made from a file takes the channel order of the file's speaker mask, not the speakers it names
// (a four-channel file written by sox names the front and rear pairs, which as speaker gains would silence
// the rear pair on a stereo output), unless the create info maps it.
TEST(LevelMatrixTest, ASoundFromAFileTakesTheFilesSpeakerMaskUnlessTheCreateInfoMapsIt) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 48000 -c 4 -b 16 -e signed four.wav synth 0.1 sine 440 vol 0.2"));
    const std::vector<uint8_t> file = media.bytes("four.wav");
    // The extensible format's speaker mask lies 20 bytes into the format chunk's body.
    const uint8_t* fmt = std::search(file.data(), file.data() + file.size(), "fmt ", "fmt " + 4);
    ASSERT_LT(size_t(fmt - file.data()) + 8 + 24, file.size());
    uint32_t fileMask = 0;
    std::memcpy(&fileMask, fmt + 8 + 20, sizeof fileMask);
    ASSERT_EQ(fileMask, kSpeakerMaskQuad);
    AudioTestSystem engine(kOutputTypeSilentUpdate, 32, nullptr, kSpeakerLayoutSevenPointOne);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    for (int32_t kind : {0, 2}) {
        AudioSoundCreateInfo info;
        info.speakerMapKind = kind;
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(
            AudioEngineSystem::createSound(engine.system, media.path("four.wav").c_str(), 0, &info, &sound),
            kAudioResultOk);
        EXPECT_EQ(sound->speakerMask, kind == 0 ? 0u : kSpeakerMaskStereoPairs) << "kind " << kind;
        AudioEngineSound::release(sound);
    }
}

} // namespace
} // namespace vireo
