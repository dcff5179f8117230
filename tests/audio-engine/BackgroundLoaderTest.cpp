// Sounds created with the non-blocking mode bit: handed out at once, finished by a loader thread, which
// sets their loading state and calls the create info's callback with the result.

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "LoaderReports.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioBackgroundLoader.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo::test {
namespace {

TEST(BackgroundLoaderTest, NonBlockingSoundsFinishOnTheLoaderThreadAndReportTheirResult) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 22050 -c 2 -b 16 -e signed f.wav synth 0.5 sine 440 vol 0.5"));
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* blocking = nullptr;
    // Loaded without the non-blocking bit, this sound is complete on return and serves as the
    // reference for the bytes the loaders produce.
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path("f.wav").c_str(), 0, &info, &blocking),
              kAudioResultOk);
    // Set only after the blocking sound is made, so the callback reports belong to the three
    // sounds below.
    info.nonBlockingCallback = LoaderReports::record;
    struct Case {
        std::string name;
        int32_t loader;
        AudioEngineResult expected;
    } cases[] = {{media.path("f.wav"), 0, kAudioResultOk},
                 {media.path("missing.wav"), 2, kAudioResultFileNotFound},
                 {media.path("f.wav"), 4, kAudioResultOk}};
    // Kept in the same order as cases, so one index finds both a sound and its expected result.
    std::vector<AudioEngineSound*> sounds;
    for (const Case& c : cases) {
        info.loaderIndex = c.loader;
        AudioEngineSound* sound = nullptr;
        // Creation succeeds even for the missing file. The open happens later on the loader
        // thread, and its error arrives through the callback.
        ASSERT_EQ(
            AudioEngineSystem::createSound(test.system, c.name.c_str(), kSoundModeNonBlocking, &info, &sound),
            kAudioResultOk);
        ASSERT_NE(sound, nullptr);
        sounds.push_back(sound);
    }
    for (size_t i = 0; i < sounds.size(); ++i) {
        // The wait has to come before the loading state and the bytes are read, since the loader
        // thread may still be writing them until it reports.
        EXPECT_EQ(LoaderReports::get().waitFor(sounds[i]), cases[i].expected) << cases[i].name;
        if (cases[i].expected == kAudioResultOk) {
            EXPECT_EQ(sounds[i]->loadingState, kSoundLoadingReady);
            EXPECT_TRUE(soundBytes(sounds[i]) == soundBytes(blocking));
        } else {
            EXPECT_EQ(sounds[i]->loadingState, kSoundLoadingFailed);
        }
        // A sound that failed to load is still a valid object which the caller must release.
        EXPECT_EQ(AudioEngineSound::release(sounds[i]), kAudioResultOk);
        // Reports are looked up by the sound's address. A later sound may be given the same
        // address, so the old result is dropped.
        LoaderReports::get().forget(sounds[i]);
    }
    AudioEngineSound::release(blocking);
}

TEST(BackgroundLoaderTest, LoadersAreFoundByTheirIndexFromZeroToFour) {
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioBackgroundLoader* first = nullptr;
    AudioBackgroundLoader* again = nullptr;
    ASSERT_EQ(AudioBackgroundLoader::get(2, &first), kAudioResultOk);
    ASSERT_EQ(AudioBackgroundLoader::get(2, &again), kAudioResultOk);
    // Asking twice for one index gives the same loader, so sounds that share an index share a
    // loader.
    EXPECT_EQ(first, again);
    // Just past either end of the range: 4 is the highest index accepted and 0 the lowest.
    EXPECT_EQ(AudioBackgroundLoader::get(5, &again), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioBackgroundLoader::get(-1, &again), kAudioResultInvalidParameter);
}

} // namespace
} // namespace vireo::test
