// The engine's threads: the counting semaphore and the engine thread's start, wake and stop; and the DSP
// network changed from the host thread (connections, disconnections and a depth change, all queued) while a
// mixer thread mixes: no block ever shows a half-applied change. Also a polled output's own mixer thread,
// with streams refilled, sought and ended on the stream thread and a sound kept compressed in Vorbis
// packets decoded by the mixer while the host plays, seeks, stops and releases them; and in-memory sounds
// the mixer thread reads where they lie, sought and released by the host while they play; split stream rings,
// a whole stream in its ring whose loop kind changes, and a playlist of a stream sought by entry and losing a
// part, while the stream and mixer threads play them.
#include "AudioEngineTestSystem.h"
#include "LoaderReports.h"
#include "SampleBankWriter.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineThread.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/ResamplerDsp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

TEST(AudioEngineThreadTest, ASemaphoreWakesAsManyPassesAsItWasSignalledAndStopReleasesTheWait) {
    struct Counter {
        std::atomic<int32_t> passes{0};
        AudioSemaphore* done = nullptr;
    } counter;
    counter.done = audioSemaphoreCreate(0, 100, "passes");
    ASSERT_NE(counter.done, nullptr);
    AudioEngineThread thread;
    auto body = [](void* data) {
        Counter* state = static_cast<Counter*>(data);
        state->passes.fetch_add(1);
        audioSemaphoreRelease(state->done, 1, nullptr);
    };
    ASSERT_EQ(thread.start("test", body, &counter, 0, 0, 0, true, 0, nullptr), kAudioResultOk);
    for (int32_t i = 0; i < 3; ++i)
        thread.wake();
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_EQ(audioSemaphoreWait(counter.done, 5000), kAudioResultOk);
    EXPECT_EQ(audioSemaphoreWait(counter.done, 10), kAudioWaitTimedOut);
    EXPECT_EQ(thread.stop(), kAudioResultOk);
    EXPECT_EQ(counter.passes.load(), 3);
    EXPECT_EQ(thread.stop(), kAudioResultOk);
    AudioEngineThread badPriority;
    EXPECT_EQ(badPriority.start("bad", body, &counter, 7, 0, 0, true, 0, nullptr),
              kAudioResultInvalidParameter);
    int32_t previous = -1;
    EXPECT_EQ(audioSemaphoreRelease(counter.done, 101, &previous), 0);
    audioSemaphoreDestroy(counter.done);
}

// Generators of a constant stereo level: any mixed block is a whole multiple of the level in every sample.
constexpr float kThreadedLevel = 0.125f;

AudioEngineResult threadedConstant(DspCallbackContext*, float*, void* output, uint32_t frames, int32_t,
                                   int32_t outChannels) {
    float* out = static_cast<float*>(output);
    for (uint32_t i = 0; i < frames * uint32_t(outChannels); ++i)
        out[i] = kThreadedLevel;
    return kAudioResultOk;
}

struct ThreadedMixer : test::WholeLevelMixer<ThreadedMixer> {
    void inspect(const std::vector<float>& block) { inspectLevel(block, kThreadedLevel); }
};

TEST(ThreadedMixerTest, QueuedNetworkChangesFromTheHostNeverTearABlock) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    DspPluginRecord generator;
    generator.read = threadedConstant;
    generator.channels = 2;
    DspUnit* sources[3] = {};
    DspUnit* middle = nullptr;
    for (DspUnit*& source : sources)
        ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &generator, &source), kAudioResultOk);
    DspPluginRecord plain;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &plain, &middle), kAudioResultOk);
    // The changes happen below a hub of their own (the root group's head stays where it is).
    DspUnit* target = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &plain, &target), kAudioResultOk);
    ASSERT_EQ(engine.system->groupTargetUnit->queueAttachInput(target, true, nullptr, nullptr),
              kAudioResultOk);

    ThreadedMixer mixer;
    mixer.system = engine.system;
    AudioEngineThread thread;
    ASSERT_EQ(thread.start("mixer", ThreadedMixer::run, &mixer, 0, 0, 0, false, 0, engine.system),
              kAudioResultOk);
    for (int32_t round = 0; round < 300; ++round) {
        ASSERT_EQ(target->queueAttachInput(sources[0], true, nullptr, nullptr), kAudioResultOk);
        ASSERT_EQ(target->queueAttachInput(middle, true, nullptr, nullptr), kAudioResultOk);
        ASSERT_EQ(middle->queueAttachInput(sources[1], true, nullptr, nullptr), kAudioResultOk);
        // The depth change: the second source moves from below the middle unit to the target itself.
        ASSERT_EQ(middle->queueDetachInput(sources[1], nullptr), kAudioResultOk);
        ASSERT_EQ(target->queueAttachInput(sources[1], true, nullptr, nullptr), kAudioResultOk);
        ASSERT_EQ(middle->queueAttachInput(sources[2], true, nullptr, nullptr), kAudioResultOk);
        if (round % 3 == 0) {
            int32_t count = 0;
            ASSERT_EQ(target->countInputs(&count, true), kAudioResultOk);
            EXPECT_EQ(count, 3);
        }
        ASSERT_EQ(target->queueDetachAll(true, false), kAudioResultOk);
        ASSERT_EQ(middle->queueDetachAll(true, false), kAudioResultOk);
    }
    // Let the mixer see the last changes, then stop it.
    int32_t seen = mixer.blocks.load();
    while (mixer.blocks.load() < seen + 4)
        AudioPlatform::sleep(1);
    mixer.stop.store(true);
    ASSERT_EQ(thread.stop(), kAudioResultOk);
    EXPECT_GT(mixer.blocks.load(), 4);
    EXPECT_EQ(mixer.torn.load(), 0);
    EXPECT_EQ(mixer.failures.load(), 0);
    for (DspUnit* unit : {sources[0], sources[1], sources[2], middle, target})
        unit->release(true);
}

TEST(ThreadedMixerTest, APolledOutputMixesOnItsOwnThreadWhileTheHostPlays) {
    AudioTestSystem engine(kOutputTypeSilentClock, 8);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* tone = engine.makeLoopingSine(1000.0, 0.5);
    uint32_t startLow = 0;
    AudioEngineSystem::getMixClock(engine.system, nullptr, &startLow);
    for (int32_t i = 0; i < 20; ++i) {
        AudioEngineChannelHandle handle = engine.play(tone);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        AudioEngineChannel::setPan(handle, float(i % 3) - 1.0f);
        AudioEngineChannel::setVolume(handle, 0.5f);
        engine.updates(1);
        AudioPlatform::sleep(5);
        AudioEngineChannel::stop(handle);
    }
    uint32_t low = startLow;
    while (low == startLow) {
        AudioEngineSystem::getMixClock(engine.system, nullptr, &low);
        AudioPlatform::sleep(2);
    }
    EXPECT_GT(low, startLow);
    AudioEngineSystem::close(engine.system);
    AudioEngineSound::release(tone);
}

// The voices let go of a sound's samples before its release frees them, however the mixer thread stands
// in its reads (the sanitizer builds see a late read); the mixer reads those samples in place meanwhile.
TEST(ThreadedMixerTest, SoundsReadInPlaceAreSoughtAndReleasedWhileTheMixerThreadPlaysThem) {
    AudioTestSystem engine(kOutputTypeSilentClock, 8);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioVoicePool* pool = engine.system->softwareMixer->voicePool;
    // Two more blocks mixed since the call: the second one began after it.
    auto waitForTwoMixes = [&] {
        uint32_t last = 0;
        AudioEngineSystem::getMixClock(engine.system, nullptr, &last);
        for (int32_t changes = 0, waited = 0; changes < 2 && waited < 5000; waited += 2) {
            AudioPlatform::sleep(2);
            uint32_t low = last;
            AudioEngineSystem::getMixClock(engine.system, nullptr, &low);
            changes += low != last;
            last = low;
        }
    };
    int32_t blocksSeenInPlace = 0;
    for (int32_t round = 0; round < 12; ++round) {
        AudioEngineSound* tone =
            engine.makeSine(440.0 + 20.0 * round, 0.5, test::kTestRate,
                            kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal);
        ASSERT_NE(tone, nullptr);
        std::vector<AudioEngineChannelHandle> handles;
        for (int32_t v = 0; v < 4; ++v) {
            handles.push_back(engine.play(tone));
            ASSERT_EQ(engine.lastResult, kAudioResultOk);
            AudioEngineChannel::setFrequency(handles.back(),
                                             float(test::kTestRate) * (0.7f + 0.2f * float(v)));
        }
        engine.updates(1);
        waitForTwoMixes();
        {
            AudioLockScope scope(engine.system->dspLock);
            for (int32_t i = 0; i < pool->count; ++i) {
                const ResamplerDsp* reader = static_cast<SoftwareChannel*>(pool->voices[i])->readerUnit;
                blocksSeenInPlace +=
                    (reader->blockInPlace[0] != nullptr) + (reader->blockInPlace[1] != nullptr);
            }
        }
        for (AudioEngineChannelHandle handle : handles)
            AudioEngineChannel::seek(handle, uint32_t(round) * 3000, kPositionUnitSamples);
        AudioPlatform::sleep(1 + round % 3);
        AudioEngineSound::release(tone);
        engine.updates(1);
    }
    EXPECT_GT(blocksSeenInPlace, 0);
    AudioEngineSystem::close(engine.system);
}

TEST(ThreadedMixerTest, SpectrumAndOutputQueriesReadTheHistoryWhileTheMixerWritesIt) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    DspPluginRecord generator;
    generator.read = threadedConstant;
    generator.channels = 2;
    DspUnit* source = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &generator, &source), kAudioResultOk);
    ASSERT_EQ(engine.system->groupTargetUnit->queueAttachInput(source, true, nullptr, nullptr),
              kAudioResultOk);
    AudioEngineChannelGroup* root = nullptr;
    ASSERT_EQ(AudioEngineSystem::getRootGroup(engine.system, &root), kAudioResultOk);
    // The root group's spectrum and the generator's own history are both read while the mixer runs.
    std::vector<float> values(4096);
    ASSERT_EQ(source->getOutputData(values.data(), 1024, 0, 2), kAudioResultOk);

    ThreadedMixer mixer;
    mixer.system = engine.system;
    AudioEngineThread thread;
    ASSERT_EQ(thread.start("mixer", ThreadedMixer::run, &mixer, 0, 0, 0, false, 0, engine.system),
              kAudioResultOk);
    for (int32_t round = 0; round < 200; ++round) {
        ASSERT_EQ(AudioEngineChannelGroup::analyseSpectrum(root, values.data(), 2048, round % 2, 3),
                  kAudioResultOk);
        ASSERT_EQ(source->getOutputData(values.data(), 1024, 1, 2), kAudioResultOk);
        // Whole blocks only: every value read is the generator's level or the silence before it started.
        bool steady = true;
        for (int32_t i = 0; i < 1024; ++i)
            steady = steady && (values[size_t(i)] == kThreadedLevel || values[size_t(i)] == 0.0f);
        EXPECT_TRUE(steady);
    }
    int32_t seen = mixer.blocks.load();
    while (mixer.blocks.load() < seen + 2)
        AudioPlatform::sleep(1);
    mixer.stop.store(true);
    ASSERT_EQ(thread.stop(), kAudioResultOk);
    ASSERT_EQ(source->getOutputData(values.data(), 1024, 1, 2), kAudioResultOk);
    EXPECT_EQ(values[1023], kThreadedLevel);
    EXPECT_EQ(mixer.failures.load(), 0);
    source->release(true);
}

TEST(ThreadedMixerTest, StreamsAndKeptVorbisSoundsPlayOnTheEngineThreadsWhileTheHostSeeksAndEndsThem) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 1 sine 440 sine 660 vol 0.6 && "
                          "oggenc -Q -q 4 s.wav -o f.ogg && oggdec -Q -R f.ogg -o r.raw && "
                          "sox -n -r 48000 -c 1 -b 16 -e signed short.wav synth 0.2 sine 330 vol 0.5"));
    media.write("f.bank", test::writeVorbisPacketBank(media, 0x7C0FFEE1));
    // The stream thread runs (no init flag stops it) and the output mixes on its own thread.
    AudioTestSystem engine(kOutputTypeSilentClock, 8);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* stream = nullptr;
    AudioEngineSound* shortStream = nullptr;
    AudioEngineSound* kept = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("s.wav").c_str(),
                                             kSoundModeStream | kSoundModeLoopNormal, &info, &stream),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("short.wav").c_str(), kSoundModeStream,
                                             &info, &shortStream),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("f.bank").c_str(),
                                             kSoundModeKeepCompressed | kSoundModeLoopNormal, &info, &kept),
              kAudioResultOk);
    AudioEngineChannelHandle ending = engine.play(shortStream);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    for (int32_t round = 0; round < 20; ++round) {
        AudioEngineChannelHandle streamed = engine.play(stream);
        AudioEngineChannelHandle decoded = engine.play(kept);
        engine.updates(1);
        AudioPlatform::sleep(3);
        EXPECT_EQ(AudioEngineChannel::seek(streamed, uint32_t(round) * 2000, kPositionUnitSamples),
                  kAudioResultOk);
        EXPECT_EQ(AudioEngineChannel::seek(decoded, uint32_t(round) * 1500, kPositionUnitSamples),
                  kAudioResultOk);
        uint32_t at = 0;
        EXPECT_EQ(AudioEngineChannel::tell(streamed, &at, kPositionUnitSamples), kAudioResultOk);
        engine.updates(1);
        AudioPlatform::sleep(3);
        AudioEngineChannel::stop(streamed);
        AudioEngineChannel::stop(decoded);
    }
    // The short stream's play ends by itself once the stream thread has seen its last frame played.
    uint8_t playing = 1;
    for (int32_t wait = 0; wait < 4000 && AudioEngineChannel::isPlaying(ending, &playing) == kAudioResultOk;
         ++wait) {
        engine.updates(1);
        AudioPlatform::sleep(2);
    }
    EXPECT_EQ(AudioEngineChannel::isPlaying(ending, &playing), kAudioResultInvalidHandle);
    // Released while the mixer may still read a stopped voice's fade-out.
    AudioEngineSound::release(kept);
    AudioEngineSound::release(stream);
    AudioEngineSound::release(shortStream);
    AudioEngineSystem::close(engine.system);
}

TEST(ThreadedMixerTest, DeferredSeeksOfANonBlockingStreamLandWhileTheHostPausesStopsAndReleasesIt) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 2 sine 440 sine 660 vol 0.6"));
    // The stream thread, the output's mixer thread and the loader thread all run beside the host.
    AudioTestSystem engine(kOutputTypeSilentClock, 8);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    info.nonBlockingCallback = test::LoaderReports::record;
    info.loaderIndex = 3;
    AudioEngineSound* stream = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("s.wav").c_str(),
                                             kSoundModeStream | kSoundModeLoopNormal | kSoundModeNonBlocking,
                                             &info, &stream),
              kAudioResultOk);
    test::LoaderReports& reports = test::LoaderReports::get();
    int32_t told = 1;
    ASSERT_EQ(reports.waitFor(stream, told), kAudioResultOk);
    for (int32_t round = 0; round < 12; ++round) {
        AudioEngineChannelHandle handle = engine.play(stream);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        engine.updates(1);
        AudioPlatform::sleep(3);
        const uint32_t target = uint32_t(round) * 7000;
        const bool paused = round % 3 == 0;
        {
            // The loader thread may land a seek before the host's next call: an unpaused channel then plays
            // from the target until the pause comes. A paused round holds the stream-update lock from the
            // seek to the pause, so the loader lands the seek after it; the other rounds let it land when
            // it will, before or after their resume or stop.
            AudioLockScope hold(paused ? engine.system->streamUpdateLock : nullptr);
            ASSERT_EQ(AudioEngineChannel::seek(handle, target, kPositionUnitSamples), kAudioResultOk);
            AudioEngineChannel::setPaused(handle, paused);
            if (paused) {
                EXPECT_EQ(stream->loadingState, kSoundLoadingSeekPending);
            }
        }
        uint32_t at = 0;
        EXPECT_EQ(AudioEngineChannel::tell(handle, &at, kPositionUnitSamples), kAudioResultOk);
        if (round % 4 == 1)
            AudioEngineChannel::stop(handle);
        EXPECT_EQ(reports.waitFor(stream, ++told), kAudioResultOk);
        if (round % 4 != 1 && paused) {
            // Paused while the seek waited: it stays where the seek put it.
            engine.updates(2);
            EXPECT_EQ(AudioEngineChannel::tell(handle, &at, kPositionUnitSamples), kAudioResultOk);
            EXPECT_EQ(at, target);
        }
        AudioEngineChannel::stop(handle);
    }
    // Released while a last seek may still wait for the loader: the release waits for it.
    AudioEngineChannelHandle handle = engine.play(stream);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    engine.updates(1);
    ASSERT_EQ(AudioEngineChannel::seek(handle, 44100, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(AudioEngineSound::release(stream), kAudioResultOk);
    reports.waitFor(stream, told + 1);
    reports.forget(stream);
    AudioEngineSystem::close(engine.system);
}

AudioEngineResult threadedOneChannelPerVoice(OutputDriverState*, int32_t, int32_t, int32_t* limit) {
    *limit = 1;
    return kAudioResultOk;
}

TEST(ThreadedMixerTest, SplitRingsAndPlaylistsOfStreamsPlayOnTheEngineThreadsWhileTheHostChangesThem) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 48000 -c 2 -b 16 -e signed s.wav synth 2 sine 440 sine 660 vol 0.6 && "
                          "sox -n -r 48000 -c 2 -b 16 -e signed short.wav synth 0.1 sine 330 vol 0.5 && "
                          "sox -n -r 48000 -c 1 -b 16 -e signed -t raw t0.raw synth 0.3 sine 440 vol 0.5 && "
                          "sox -n -r 48000 -c 1 -b 16 -e signed -t raw t1.raw synth 0.2 sine 220 vol 0.5"));
    test::NewBankSpec spec;
    for (const char* name : {"t0.raw", "t1.raw"}) {
        test::NewBankSubsound s;
        s.rateCode = 9;
        s.data = media.bytes(name);
        s.lengthPcm = uint32_t(s.data.size() / 2);
        spec.subsounds.push_back(s);
    }
    media.write("f.bank", test::writeNewBank(spec));
    // A silent output that mixes on its own thread and whose voices take one channel each: the stereo
    // streams keep split rings. The stream thread refills them.
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentClock), kAudioResultOk);
    AudioOutputDescription limited = *getSilentClockOutputDescription();
    limited.outputType = 63;
    limited.getVoiceChannelLimit = threadedOneChannelPerVoice;
    ASSERT_EQ(system->pluginRegistry->registerOutput(&limited, nullptr), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, 63), kAudioResultOk);
    AudioEngineSystem::setMixFormat(system, test::kTestRate, kSampleFormatPcm16, 0, 0, 1);
    AudioEngineSystem::setMixBlock(system, test::kTestBlock, 4);
    ASSERT_EQ(AudioEngineSystem::init(system, 8, 0, nullptr), kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* stream = nullptr;
    AudioEngineSound* shortStream = nullptr;
    AudioEngineSound* listed = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(system, media.path("s.wav").c_str(),
                                             kSoundModeStream | kSoundModeLoopNormal, &info, &stream),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createSound(system, media.path("short.wav").c_str(), kSoundModeStream, &info,
                                             &shortStream),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createSound(system, media.path("f.bank").c_str(),
                                             kSoundModeStream | kSoundModeLoopNormal, &info, &listed),
              kAudioResultOk);
    const int32_t list[] = {1, 0, 1};
    ASSERT_EQ(AudioEngineSound::setPlaylist(listed, list, 3), kAudioResultOk);
    for (int32_t round = 0; round < 16; ++round) {
        AudioEngineChannelHandle split = 0, whole = 0, entries = 0;
        ASSERT_EQ(AudioEngineSystem::launchSound(system, -1, stream, false, &split), kAudioResultOk);
        ASSERT_EQ(AudioEngineSystem::launchSound(system, -1, shortStream, false, &whole), kAudioResultOk);
        ASSERT_EQ(AudioEngineSystem::launchSound(system, -1, listed, false, &entries), kAudioResultOk);
        AudioEngineSystem::update(system);
        AudioPlatform::sleep(3);
        EXPECT_EQ(AudioEngineChannel::seek(split, uint32_t(round) * 3000, kPositionUnitSamples),
                  kAudioResultOk);
        EXPECT_EQ(AudioEngineChannel::setPan(split, round % 2 ? 0.5f : -0.5f), kAudioResultOk);
        // The short stream lies whole in its ring: its loop kind changes while the mixer reads it.
        EXPECT_EQ(AudioEngineChannel::setMode(whole, round % 2 ? kSoundModeLoopOff : kSoundModeLoopNormal),
                  kAudioResultOk);
        EXPECT_EQ(AudioEngineChannel::seek(entries, uint32_t(round % 3), kPositionUnitEntryIndex),
                  kAudioResultOk);
        uint32_t at = 0;
        EXPECT_EQ(AudioEngineChannel::tell(entries, &at, kPositionUnitEntryIndex), kAudioResultOk);
        AudioEngineSystem::update(system);
        AudioPlatform::sleep(3);
        AudioEngineChannel::tell(split, &at, kPositionUnitSamples);
        AudioEngineChannel::stop(split);
        AudioEngineChannel::stop(whole);
        AudioEngineChannel::stop(entries);
    }
    // A part released while its playlist plays on the stream thread: the list goes on without it.
    AudioEngineChannelHandle entries = 0;
    ASSERT_EQ(AudioEngineSystem::launchSound(system, -1, listed, false, &entries), kAudioResultOk);
    AudioEngineSystem::update(system);
    AudioPlatform::sleep(3);
    AudioEngineSound* part = nullptr;
    ASSERT_EQ(AudioEngineSound::getChildSound(listed, 0, &part), kAudioResultOk);
    EXPECT_EQ(AudioEngineSound::release(part), kAudioResultOk);
    for (int32_t i = 0; i < 6; ++i) {
        AudioEngineSystem::update(system);
        AudioPlatform::sleep(3);
    }
    AudioEngineSound::release(listed);
    AudioEngineSound::release(stream);
    AudioEngineSound::release(shortStream);
    AudioEngineSystem::close(system);
    AudioEngineSystem::release(system);
}

} // namespace
} // namespace vireo
