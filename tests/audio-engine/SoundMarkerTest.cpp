// A sound's markers: kept in order of position and numbered in that order, described in samples or
// bytes, removed only from their own sound, and the caller's own records never freed by the engine; a
// playing record's marker cursor that follows the play forward, after seeks, across a loop and backward.
// The byte rules of every sample format (PCM widths, the block formats' whole blocks, the formats counted in
// bytes) in both directions, and an emulated play's position in bytes.
#include "AudioEngineTestSystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {
namespace {

using test::AudioTestSystem;

struct SoundMarkers : testing::Test {
    AudioTestSystem engine;
    AudioEngineSound* sound = nullptr;
    AudioEngineSound* other = nullptr;
    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        sound = engine.makeSine(440.0, 0.5, 48000, kSoundModeMemoryBlock | kSoundModeRawData);
        other = engine.makeSine(440.0, 0.5, 4800, kSoundModeMemoryBlock | kSoundModeRawData);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override {
        AudioEngineSound::release(sound);
        AudioEngineSound::release(other);
    }
    AudioSoundMarker* add(uint32_t offset, uint32_t unit, const char* name) {
        AudioSoundMarker* point = nullptr;
        EXPECT_EQ(AudioEngineSound::addMarker(sound, offset, unit, name, &point, 0, 9), kAudioResultOk);
        return point;
    }
};

TEST_F(SoundMarkers, MarkersKeepTheOrderOfTheirPositionsAndAreNumberedInIt) {
    AudioSoundMarker* late = add(500, kPositionUnitSamples, "late");
    AudioSoundMarker* early = add(100, kPositionUnitSamples, "early");
    AudioSoundMarker* timed = add(5, kPositionUnitMilliseconds, nullptr); // 240 samples at 48 kHz
    int32_t count = 0;
    ASSERT_EQ(AudioEngineSound::countMarkers(sound, &count), kAudioResultOk);
    EXPECT_EQ(count, 3);
    AudioSoundMarker* expected[3] = {early, timed, late};
    for (int32_t i = 0; i < 3; ++i) {
        AudioSoundMarker* point = nullptr;
        ASSERT_EQ(AudioEngineSound::getMarker(sound, i, &point), kAudioResultOk);
        EXPECT_EQ(point, expected[i]);
        EXPECT_EQ(point->index, i);
    }
    EXPECT_EQ(timed->position, 240u);
    AudioSoundMarker* point = nullptr;
    EXPECT_EQ(AudioEngineSound::getMarker(sound, 3, &point), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::countMarkers(sound, nullptr), kAudioResultInvalidParameter);
    ASSERT_EQ(AudioEngineSound::removeMarker(sound, early), kAudioResultOk);
    EXPECT_EQ(timed->index, 0);
    EXPECT_EQ(late->index, 1);
}

TEST_F(SoundMarkers, ADescriptionGivesTheNameWithinItsLengthAndTheOffsetInSamplesOrBytes) {
    AudioSoundMarker* point = add(1000, kPositionUnitBytes, "chorus starts");
    char name[7];
    std::memset(name, 'x', sizeof name);
    uint32_t offset = 0;
    ASSERT_EQ(AudioEngineSound::describeMarker(sound, point, name, 7, &offset, kPositionUnitSamples),
              kAudioResultOk);
    EXPECT_STREQ(name, "chorus");
    EXPECT_EQ(offset, 500u);
    ASSERT_EQ(AudioEngineSound::describeMarker(sound, point, nullptr, 0, &offset, kPositionUnitBytes),
              kAudioResultOk);
    EXPECT_EQ(offset, 1000u);
    EXPECT_EQ(AudioEngineSound::describeMarker(sound, point, nullptr, 0, nullptr, kPositionUnitSamples),
              kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::describeMarker(sound, nullptr, name, 7, &offset, kPositionUnitSamples),
              kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::describeMarker(sound, point, nullptr, 0, &offset, kPositionUnitMilliseconds),
              kAudioResultUnsupportedFormat);
    AudioSoundMarker* unnamed = add(2, kPositionUnitSamples, nullptr);
    ASSERT_EQ(AudioEngineSound::describeMarker(sound, unnamed, name, 7, nullptr, kPositionUnitSamples),
              kAudioResultOk);
    EXPECT_STREQ(name, "");
}

TEST_F(SoundMarkers, OnlyTheOwningSoundRemovesAMarkerAndTheCallersRecordStaysTheCallers) {
    AudioSoundMarker mine;
    AudioSoundMarker* point = &mine;
    ASSERT_EQ(AudioEngineSound::addMarker(sound, 10, kPositionUnitSamples, "own", &point, 0, 0),
              kAudioResultOk);
    EXPECT_EQ(point, &mine);
    EXPECT_TRUE(mine.callerStorage);
    // The same record cannot sit in a second list.
    EXPECT_EQ(AudioEngineSound::addMarker(other, 10, kPositionUnitSamples, "own", &point, 0, 0),
              kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::removeMarker(other, &mine), kAudioResultMarkerMismatch);
    EXPECT_EQ(AudioEngineSound::removeMarker(sound, nullptr), kAudioResultInvalidParameter);
    AudioSoundMarker* fresh = nullptr;
    EXPECT_EQ(AudioEngineSound::addMarker(sound, 10, 3, "bad unit", &fresh, 0, 0),
              kAudioResultUnsupportedFormat);
    EXPECT_EQ(fresh, nullptr);
    ASSERT_EQ(AudioEngineSound::removeMarker(sound, &mine), kAudioResultOk);
    EXPECT_STREQ(mine.name, "own");
    int32_t count = -1;
    ASSERT_EQ(AudioEngineSound::countMarkers(sound, &count), kAudioResultOk);
    EXPECT_EQ(count, 0);
    // A record the engine made is freed with its sound (the sanitizer build checks the release).
    add(7, kPositionUnitSamples, "freed with the sound");
}

TEST_F(SoundMarkers, APlaysCursorStaysOnTheNextMarkerAheadAndFollowsSeeksAndTurns) {
    AudioSoundMarker* early = add(1000, kPositionUnitSamples, "early");
    AudioSoundMarker* middle = add(5000, kPositionUnitSamples, "middle");
    AudioSoundMarker* late = add(20000, kPositionUnitSamples, "late");
    AudioEngineChannelHandle handle = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    EXPECT_EQ(channel->markerCursor, early);
    // Each update mixes a block of 1024 frames; the cursor is always the first marker not yet passed.
    engine.updates(3);
    uint32_t position = 0;
    AudioEngineChannel::tell(handle, &position, kPositionUnitSamples);
    ASSERT_GT(position, 1000u);
    ASSERT_LT(position, 5000u);
    engine.updates(1);
    EXPECT_EQ(channel->markerCursor, middle);
    ASSERT_EQ(AudioEngineChannel::seek(handle, 6000, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(channel->markerCursor, late);
    ASSERT_EQ(AudioEngineChannel::seek(handle, 100, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(channel->markerCursor, early);
    // Removing the marker a play waits for moves its cursor to the next one.
    ASSERT_EQ(AudioEngineSound::removeMarker(sound, early), kAudioResultOk);
    EXPECT_EQ(channel->markerCursor, middle);
    // Past the last marker there is none to wait for.
    ASSERT_EQ(AudioEngineChannel::seek(handle, 30000, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(channel->markerCursor, nullptr);
    // Playing backward, the next marker is the one before the position.
    ASSERT_EQ(AudioEngineChannel::setFrequency(handle, -48000.0f), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::seek(handle, 10000, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(channel->markerCursor, middle);
}

TEST_F(SoundMarkers, ALoopingPlayStartsItsMarkersAgainAfterTheLoop) {
    AudioEngineSound* looping = engine.makeLoopingSine(1000.0, 0.25);
    AudioSoundMarker* point = nullptr;
    ASSERT_EQ(AudioEngineSound::addMarker(looping, 500, kPositionUnitSamples, "start", &point, 0, 0),
              kAudioResultOk);
    AudioEngineChannelHandle handle = engine.play(looping);
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    engine.updates(2);
    EXPECT_EQ(channel->markerCursor, nullptr);
    // The loop is 48000 frames and each update scans before it mixes 1024 more: the 48th scan finds the
    // play wrapped to frame 128, before the marker, which it waits for again.
    engine.updates(46);
    EXPECT_EQ(channel->markerLastPosition, 47u * 1024u - 48000u);
    EXPECT_EQ(channel->markerCursor, point);
    AudioEngineSound::release(looping);
}

struct ByteRuleCase {
    int32_t format;
    int32_t channels;
    uint32_t bytes;
    uint32_t frames;     // of the bytes
    uint32_t framesBack; // frames whose bytes are measured
    uint32_t bytesBack;  // what those frames take
};

TEST(SampleFormatBytesTest, EachFormatConvertsBytesAndFramesByItsRule) {
    const ByteRuleCase cases[] = {
        {1, 2, 1000, 500, 3, 6},  {2, 1, 1000, 500, 3, 6},     {3, 2, 1200, 200, 3, 18},
        {4, 1, 1000, 250, 3, 12}, {5, 2, 1000, 125, 3, 24},    {6, 1, 16, 28, 15, 16},
        {7, 1, 36, 64, 1, 36},    {7, 2, 72, 64, 65, 144},     {8, 1, 32, 56, 29, 32},
        {9, 2, 32, 28, 28, 32},   {10, 2, 777, 777, 777, 777}, {15, 1, 5, 5, 5, 5},
        {0, 1, 100, 0, 100, 0},
    };
    for (const ByteRuleCase& c : cases) {
        uint32_t frames = 1, bytes = 1;
        ASSERT_EQ(audioFramesFromBytes(c.format, c.channels, c.bytes, &frames), kAudioResultOk) << c.format;
        EXPECT_EQ(frames, c.frames) << "format " << c.format;
        ASSERT_TRUE(audioBytesFromFrames(c.format, c.channels, c.framesBack, &bytes)) << c.format;
        EXPECT_EQ(bytes, c.bytesBack) << "format " << c.format;
    }
    // Formats without a byte rule: refused one way, nothing written the other.
    for (int32_t format : {13, 14, 16}) {
        uint32_t value = 99;
        EXPECT_EQ(audioFramesFromBytes(format, 1, 10, &value), kAudioResultInvalidParameter);
        EXPECT_FALSE(audioBytesFromFrames(format, 1, 10, &value));
        EXPECT_EQ(value, 99u);
    }
    // Products beyond 32 bits do not wrap: 2^30 bytes of 16-bit mono are 2^29 frames.
    uint32_t frames = 0;
    ASSERT_EQ(audioFramesFromBytes(2, 1, 1u << 30, &frames), kAudioResultOk);
    EXPECT_EQ(frames, 1u << 29);
}

TEST(SampleFormatBytesTest, AnEmulatedPlayTellsItsPositionInBytesAndMilliseconds) {
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* sound = engine.makeLoopingSine(1000.0, 0.5);
    AudioEngineChannelHandle handle = engine.play(sound, true);
    AudioEngineChannel* record = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &record), kAudioResultOk);
    ASSERT_EQ(record->setEmulated(true), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::seek(handle, 4800, kPositionUnitSamples), kAudioResultOk);
    uint32_t at = 0;
    ASSERT_EQ(AudioEngineChannel::tell(handle, &at, kPositionUnitBytes), kAudioResultOk);
    EXPECT_EQ(at, 9600u);
    ASSERT_EQ(AudioEngineChannel::tell(handle, &at, kPositionUnitMilliseconds), kAudioResultOk);
    EXPECT_EQ(at, 100u);
    EXPECT_EQ(AudioEngineChannel::tell(handle, &at, 8), kAudioResultUnsupportedFormat);
    AudioEngineSound::release(sound);
}

} // namespace
} // namespace vireo
