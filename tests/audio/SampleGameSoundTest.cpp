// The sample game's sound: the program, run without a display and with the WAV file option in place of a
// sound device, plays the tone of the source on the sample's player into the file, which holds 440 Hz,
// and beside it the music of the game's tracker module, whose every note is heard in the mix.
#include "../../tools/builder/SampleMediaTune.h"
#include "../audio-engine/WavAnalysis.h"
#include "../support/OutsideAudioMedia.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace vireo::test {
namespace {

TEST(SampleGameSoundTest, TheProgramPlaysTheSampleGamesToneIntoTheWavFile) {
    OutsideAudioMedia scratch;
    const std::string data = scratch.path("vireo_content");
    const std::string program = scratch.path("vireo");
    const std::string wav = scratch.path("vireo-audio.wav");
    ASSERT_EQ(std::system((std::string(VIREO_SAMPLE_BUILDER_PATH) + " '" + data + "' > /dev/null").c_str()),
              0);
    ASSERT_EQ(std::system(("cp '" + std::string(VIREO_PROGRAM_PATH) + "' '" + program + "'").c_str()), 0);
    const std::string command = "env -u DISPLAY -u VIREO_LOG_FILE '" + program +
                                "' -nographic -batch-run -batch-mode -frames 40 -audio-output-file '" + wav +
                                "' > '" + scratch.path("output.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // 40 frames mix at least 40 blocks of 1024 frames; the tone is measured after the first ten.
    const WaveMeasure tone = waveMeasure(wav, 10240, 9600, 0, 440.0, 300, 600);
    EXPECT_NEAR(tone.peakFrequency, 440.0, 1.0);
    EXPECT_GT(tone.amplitude, 0.005);

    // A tracker period of 428 plays a sample at 8363 Hz, and the rate goes as the inverse of the period;
    // the looping sample holds one sine cycle. Over the rest of the file every note of the tune sounds
    // well above the frequencies halfway to its neighbours in the scale.
    std::vector<double> notes;
    for (uint16_t period : kSampleTunePeriods) {
        notes.push_back(8363.0 * 428.0 / period / kSampleTuneCycleSamples);
    }
    auto amplitudeAt = [&](double frequency) {
        return waveMeasure(wav, 10240, 1u << 22, 0, frequency, 1, 0).amplitude;
    };
    for (size_t k = 0; k < notes.size(); ++k) {
        const double note = amplitudeAt(notes[k]);
        EXPECT_GT(note, 0.002) << notes[k] << " Hz";
        if (k > 0) {
            EXPECT_GT(note, 3.0 * amplitudeAt((notes[k - 1] + notes[k]) / 2.0)) << notes[k] << " Hz";
        }
        if (k + 1 < notes.size()) {
            EXPECT_GT(note, 3.0 * amplitudeAt((notes[k] + notes[k + 1]) / 2.0)) << notes[k] << " Hz";
        }
    }
}

} // namespace
} // namespace vireo::test
