// Usage accounting: the two-bank memory report, the once-per-pass report wrapper, the processor-time
// timer's smoothed busy percentage on a clock the test sets, and the reports of sounds, channel records
// with their voices, groups, pooled decoder units, links and their pool, the block and buffer pools, the
// output's voice pool, files and the codec instances of streams.
#include "AudioEngineTestSystem.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioBlockPools.h"
#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/CompressedDecoderUnit.h"
#include "audio-engine/DspLink.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/SampleSound.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

TEST(AudioMemoryUsageTest, BytesGoUnderSingleAcceptedBitsOfTheirBank) {
    AudioMemoryUsage report;
    AudioMemoryUsage::add(&report, 0, 0x100, 100);
    // The position of the set bit picks the counter: 0x100 is bit 8.
    EXPECT_EQ(report.counters[8], 100u);
    EXPECT_EQ(report.total, 100u);
    // A category with more than one bit is dropped whole, neither split nor counted under one of
    // them.
    AudioMemoryUsage::add(&report, 0, 0x300, 50);     // two bits
    // Bit 22 has no counter in bank 0, which ends at bit 21. Taken as a plain index it would land
    // on counters[22], the first counter of bank 1.
    AudioMemoryUsage::add(&report, 0, 0x400000, 50);  // beyond bank 0
    AudioMemoryUsage::add(&report, 1, 0x4000000, 50); // beyond bank 1
    AudioMemoryUsage::add(nullptr, 0, 0x100, 50);
    EXPECT_EQ(report.total, 100u);
    AudioMemoryUsage::add(&report, 1, 0x2000000, 30);
    // Bank 7 is counted as bank 1: the bytes turn up in counters[22], where bank 1's bit 0 lives.
    AudioMemoryUsage::add(&report, 7, 0x1, 20);
    EXPECT_EQ(report.counters[22 + 25], 30u);
    EXPECT_EQ(report.counters[22], 20u);
    // 100 + 30 + 20: the bytes under bank 1's bit 25 do enter the running total, even though the
    // sum by category leaves them out.
    EXPECT_EQ(report.total, 150u);
    // The last bank-1 bit never counts in a sum.
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, 0, 0x2000000), 0u);
    // One mask for each bank: 100 bytes from bit 8 of bank 0 and 20 from bit 0 of bank 1.
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, 0x100, 0x1), 120u);
    AudioMemoryUsage::clear(&report);
    EXPECT_EQ(report.total, 0u);
    EXPECT_EQ(report.counters[8], 0u);
}

TEST(AudioMemoryUsageTest, ASharedObjectCountsOncePerReportPass) {
    AudioMemoryUsage report;
    bool counted = false;
    // Adds 64 bytes each time it runs, so the report's total tells how often the wrapper let it
    // through.
    auto run = [](AudioMemoryUsage* into) {
        AudioMemoryUsage::add(into, 0, 0x200, 64);
        return kAudioResultOk;
    };
    reportMemoryOnce(&counted, &report, run);
    // The flag set by the first call makes this one skip the callback, which is how an object
    // reached along two paths is counted once.
    reportMemoryOnce(&counted, &report, run);
    EXPECT_EQ(report.total, 64u);
    reportMemoryOnce(&counted, nullptr, run); // the pass ends
    EXPECT_FALSE(counted);
    reportMemoryOnce(&counted, &report, run);
    // With the flag cleared by the null report the callback runs again: 64 + 64. Without that
    // closing call the object would be missing from every later report.
    EXPECT_EQ(report.total, 128u);
}

// The time the timers read, moved by hand so that results don't depend on the machine's speed. It
// keeps its value between tests, so each test sets it before its first timer call.
uint32_t g_usageClock = 0;
uint32_t usageTestClock() {
    return g_usageClock;
}

TEST(AudioCpuTimerTest, AQuarterBusyActivityConvergesOnTwentyFivePercent) {
    AudioCpuTimer timer;
    timer.clock = usageTestClock;
    g_usageClock = 1000;
    timer.stop(kCpuTimerWeight);
    // The clock moves 250 while the timer runs and 750 while it is stopped, so 250 of every 1000
    // is busy. Each stop keeps 0.95 of the old average, and after 400 cycles the starting value
    // weighs about 0.95^400, or one part in a billion.
    for (int32_t cycle = 0; cycle < 400; ++cycle) {
        timer.start();
        g_usageClock += 250;
        timer.stop(kCpuTimerWeight);
        g_usageClock += 750;
    }
    float usage = 0.0f;
    ASSERT_EQ(timer.getUsage(&usage), kAudioResultOk);
    EXPECT_NEAR(usage, 25.0f, 0.1f);
    EXPECT_EQ(timer.getUsage(nullptr), kAudioResultInvalidParameter);
    EXPECT_FALSE(timer.active);
}

TEST(AudioCpuTimerTest, NestedPausesExcludeTheirWholeStretchOnce) {
    AudioCpuTimer timer;
    timer.clock = usageTestClock;
    g_usageClock = 100;
    // The depth must stay 0 here; a pause counted before the start would leave the pairs below
    // unbalanced, and the last of them would not close the stretch.
    timer.pause(true); // not active: nothing
    EXPECT_EQ(timer.pauseDepth, 0);
    timer.start();
    g_usageClock = 110;
    timer.pause(true);
    g_usageClock = 120;
    timer.pause(true);
    g_usageClock = 130;
    // Closes only the inner pause. The outer one, begun at 110, goes on, so nothing is added to
    // excluded yet.
    timer.pause(false);
    EXPECT_EQ(timer.excluded, 0u); // still open
    g_usageClock = 150;
    timer.pause(false);
    // One stretch from 110 to 150. Adding the inner pause (120 to 130) separately would give 50
    // and take the same time off twice.
    EXPECT_EQ(timer.excluded, 40u);
    EXPECT_FALSE(timer.pausing);
}

TEST(AudioCpuTimerTest, AWrappedClockCountsNoIntervalForThatStop) {
    AudioCpuTimer timer;
    timer.clock = usageTestClock;
    // Close to the top of the 32-bit range (4294967295), so that the next reading of 10 looks like
    // a clock that has started again from zero.
    g_usageClock = 4000000000u;
    timer.start();
    timer.stop(kCpuTimerWeight);
    const float elapsed = timer.smoothedElapsed;
    g_usageClock = 10; // wrapped
    timer.start();
    timer.stop(kCpuTimerWeight);
    // The interval goes in as 0, so the average only decays. A plain difference between the two
    // stops would not do, as it could not be told from a real, very long interval.
    EXPECT_FLOAT_EQ(timer.smoothedElapsed, elapsed * 0.95f);
    // The new reading is stored all the same, so the next interval is measured from 10 and the
    // timer recovers after one stop.
    EXPECT_EQ(timer.previousStop, 10u);
}

TEST(AudioCpuTimerTest, EveryMixRunsTheSystemsMixerTimer) {
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // Replacing the clock before the mix makes previousStop predictable: it can become 5000 only
    // if the mix itself stops this timer.
    engine.system->mixerTimer.clock = usageTestClock;
    g_usageClock = 5000;
    // Two samples for each frame, as the mix writes interleaved stereo.
    std::vector<int16_t> block(test::kTestBlock * 2);
    engine.system->output->mix(block.data(), test::kTestBlock);
    EXPECT_FALSE(engine.system->mixerTimer.active);
    EXPECT_EQ(engine.system->mixerTimer.previousStop, 5000u);
    // A value that no usage can have, so the check below also shows that the call wrote its
    // result.
    float usage = -1.0f;
    ASSERT_EQ(engine.system->mixerTimer.getUsage(&usage), kAudioResultOk);
    EXPECT_GE(usage, 0.0f);
}

// ---- the objects' reports ----

TEST(AudioMemoryReportTest, ASoundCountsItsRecordDataAndOwnMarkersUnderTheirCategories) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioEngineSound* sound = test.makeSine(440.0, 0.5, 1000, kSoundModeMemoryBlock | kSoundModeRawData);
    ASSERT_NE(sound, nullptr);
    AudioSoundMarker* first = nullptr;
    AudioSoundMarker* second = nullptr;
    AudioSoundMarker callers;
    // The pointer is not null when it goes in, so the third marker is kept in this caller's
    // storage. The two that start as null are allocated by the engine.
    AudioSoundMarker* inCallerStorage = &callers;
    ASSERT_EQ(AudioEngineSound::addMarker(sound, 10, kPositionUnitSamples, "a", &first, 0, 0),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::addMarker(sound, 20, kPositionUnitSamples, "b", &second, 0, 1),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::addMarker(sound, 30, kPositionUnitSamples, "c", &inCallerStorage, 0, 2),
              kAudioResultOk);
    uint32_t total = 0;
    AudioMemoryUsage detail;
    ASSERT_EQ(AudioEngineSound::summariseMemory(sound, kAudioMemoryCategorySound, 0, &total, &detail),
              kAudioResultOk);
    // The opener makes a sample sound: its own record and the guards on both sides of its data count too.
    const uint32_t guards = 2u * audioSampleGuardBytes(kSampleFormatPcm16);
    // The 1000 frames take two bytes each, which gives the 2000; the record counted is the whole
    // SampleSound, not just its AudioEngineSound base.
    EXPECT_EQ(total, uint32_t(sizeof(SampleSound)) + 2000u + 16u + guards);
    ASSERT_EQ(AudioEngineSound::summariseMemory(sound, kAudioMemoryCategoryMarker, 0, &total, nullptr),
              kAudioResultOk);
    // Three markers are on the sound but only two are counted, since the memory of the third is
    // the caller's own.
    EXPECT_EQ(total, 2u * uint32_t(sizeof(AudioSoundMarker)));
    // The detail was filled by the first summary, which asked for the sound category alone, yet it
    // includes the markers too: the category mask narrows the returned sum and not the detailed
    // report. At this point total holds the marker bytes.
    EXPECT_EQ(detail.total, uint32_t(sizeof(SampleSound)) + 2016u + guards + total);
    // Asked twice, the same figures (each summary is a pass of its own).
    uint32_t again = 0;
    ASSERT_EQ(AudioEngineSound::summariseMemory(sound, kAudioMemoryCategoryMarker, 0, &again, nullptr),
              kAudioResultOk);
    EXPECT_EQ(again, total);
    EXPECT_EQ(AudioEngineSound::summariseMemory(sound, kAudioMemoryCategorySound, 0, nullptr, nullptr),
              kAudioResultInvalidParameter);
    // The caller's marker leaves the sound first, so the release is left with markers the engine
    // allocated itself.
    AudioEngineSound::removeMarker(sound, inCallerStorage);
    AudioEngineSound::release(sound);
}

TEST(AudioMemoryReportTest, APlayingRecordCountsItsVoiceAndTheVoicesUnits) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioEngineSound* sound = test.makeLoopingSine(1000.0, 0.5);
    ASSERT_NE(sound, nullptr);
    test.play(sound);
    ASSERT_EQ(test.lastResult, kAudioResultOk);
    AudioEngineChannel* record = nullptr;
    // Takes the first channel record that has a voice; the single sound playing here makes that
    // the right one.
    for (int32_t i = 0; i < test.system->channelCount && !record; ++i)
        if (test.system->channels[i].hasVoice())
            record = &test.system->channels[i];
    ASSERT_NE(record, nullptr);
    AudioMemoryUsage report;
    ASSERT_EQ(record->reportMemory(&report), kAudioResultOk);
    // The record and its software voice are both filed under the voice category, so the two sizes
    // are expected as one sum.
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryVoice, 0),
              uint32_t(sizeof(AudioEngineChannel) + sizeof(SoftwareChannel)));
    // The head and the reader at least, each with its unit record.
    EXPECT_GE(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryDsp, 0),
              2u * uint32_t(sizeof(DspUnit)));
    AudioMemoryUsage groupReport;
    // The group's own record goes under the group category and its units under the unit category,
    // which is why both are checked apart.
    ASSERT_EQ(test.system->rootGroup->reportMemory(&groupReport), kAudioResultOk);
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&groupReport, kAudioMemoryCategoryGroup, 0),
              uint32_t(sizeof(AudioEngineChannelGroup)));
    EXPECT_GT(AudioMemoryUsage::sumCategories(&groupReport, kAudioMemoryCategoryDsp, 0), 0u);
    AudioEngineSound::release(sound);
}

TEST(AudioMemoryReportTest, APooledDecoderUnitReportsItsInstanceUnderTheDecoderCategory) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    ASSERT_EQ(test.system->createCompressedDecoderPool(kCodecUnitPoolImaAdpcm, kImaDecoderPoolBlock, 2),
              kAudioResultOk);
    AudioMemoryUsage report;
    // Asks a single unit of the two in the pool, so exactly one instance is expected and not the
    // pool's whole size.
    ASSERT_EQ(test.system->imaDecoderPool->units[0]->reportBaseMemory(&report), kAudioResultOk);
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryDecoderUnit, 0),
              uint32_t(sizeof(CompressedDecoderUnit)));
    // A pool kind the system does not know is refused with the unsupported format code.
    EXPECT_EQ(test.system->createCompressedDecoderPool(3, 0, 2), kAudioResultUnsupportedFormat);
}

TEST(AudioMemoryReportTest, TheLinkPoolCountsEveryBlockOfLinksAndLevelsUnderTheLinkCategory) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    DspLinkPool pool;
    // Ten links are asked for, but the pool allocates by the block, so its report already shows
    // room for 128.
    ASSERT_EQ(pool.initialize(test.system, 10, 2, 2), kAudioResultOk);
    // 128 links a block, each with target, current and step rows of two by two levels.
    const uint32_t block = 128u * uint32_t(sizeof(DspLink)) + 16u + 128u * 3u * 4u * 4u;
    AudioMemoryUsage report;
    ASSERT_EQ(pool.reportMemory(&report), kAudioResultOk);
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryLink, 0), block);
    // One link more than a block holds, which forces the pool to add a second block. The report
    // then grows by a full block, not by one link.
    std::vector<DspLink*> taken(129);
    for (DspLink*& link : taken)
        ASSERT_EQ(pool.allocate(&link, false), kAudioResultOk);
    AudioMemoryUsage grown;
    pool.reportMemory(&grown);
    EXPECT_EQ(grown.total, 2u * block);
    AudioMemoryUsage one;
    ASSERT_EQ(taken[0]->reportMemory(&one), kAudioResultOk);
    // A link on its own reports just its record; the levels were allocated with the block and are
    // counted by the pool.
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&one, kAudioMemoryCategoryLink, 0), uint32_t(sizeof(DspLink)));
    // Links go back to the pool before it is released, because their memory lies in the pool's
    // blocks.
    for (DspLink* link : taken)
        pool.free(link, false);
    pool.release();
}

TEST(AudioMemoryReportTest, TheBlockAndBufferPoolsCountTheirAreasTablesAndMadeBuffers) {
    AudioMemoryUsage report;
    AudioBlockPool blocks;
    blocks.reportMemory(&report);
    EXPECT_EQ(report.total, 0u); // nothing before the area exists
    ASSERT_EQ(blocks.initialize(2, 2), kAudioResultOk);
    blocks.reportMemory(&report);
    // Two by two gives four blocks, with one table entry for each. The report can be used again
    // here because the call before the set-up added nothing.
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryContainer, 0),
              4u * uint32_t(kAudioBlockSize) + 4u * uint32_t(sizeof(AudioBlockPool::Entry)));
    blocks.release();

    AudioBufferPool buffers;
    buffers.initialize(4, 256, 2);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(buffers.acquire(&first), kAudioResultOk);
    ASSERT_EQ(buffers.acquire(&second), kAudioResultOk);
    buffers.giveBack(second); // idle, still allocated
    AudioMemoryUsage pooled;
    ASSERT_EQ(buffers.reportMemory(&pooled), kAudioResultOk);
    // All four slots of the table count from the start, but only the two buffers that were
    // acquired have been made. The idle one counts as well, since giving it back does not free it.
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&pooled, kAudioMemoryCategoryContainer, 0),
              4u * uint32_t(sizeof(AudioBufferPool::Slot)) + 2u * uint32_t(buffers.bufferSize));
    buffers.release();
}

TEST(AudioMemoryReportTest, AnOutputCountsItsVoicePoolOncePerReportPass) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioOutput* output = test.system->softwareMixer;
    ASSERT_NE(output->voicePool, nullptr);
    // The pool's record and its table of pointers; the voices behind those pointers are not part
    // of this figure.
    const uint32_t table = uint32_t(sizeof(AudioVoicePool)) +
                           uint32_t(output->voicePool->count) * uint32_t(sizeof(RealChannel*));
    AudioMemoryUsage report;
    ASSERT_EQ(output->reportMemory(&report), kAudioResultOk);
    // A second report in the same pass must add nothing, so the sum below is still one table.
    ASSERT_EQ(output->reportMemory(&report), kAudioResultOk);
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryContainer, 0), table);
    ASSERT_EQ(output->reportMemory(nullptr), kAudioResultOk); // the pass ends
    AudioMemoryUsage next;
    output->reportMemory(&next);
    EXPECT_EQ(next.total, table);
    // Ends this pass too, so the output is not left marked as counted.
    output->reportMemory(nullptr);
}

TEST(AudioMemoryReportTest, AStreamCountsItsCodecInstanceAndFileOnce) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(
        media.run("python3 -c \"import wave; w = wave.open('s.wav', 'wb'); w.setnchannels(1); "
                  "w.setsampwidth(2); w.setframerate(48000); w.writeframes(bytes(96000)); w.close()\""));
    // The system is set up without its stream thread, so no such thread works on the stream's file
    // and codec while they are measured.
    test::AudioTestSystem test(kOutputTypeSilentUpdate, 8, nullptr, 2, kSampleFormatPcm16,
                               kSystemInitNoStreamThread);
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path("s.wav").c_str(), kSoundModeStream,
                                             &info, &sound),
              kAudioResultOk);
    ASSERT_NE(sound->stream, nullptr);
    uint32_t file = 0;
    ASSERT_EQ(AudioEngineSound::summariseMemory(sound, kAudioMemoryCategoryFile, 0, &file, nullptr),
              kAudioResultOk);
    // The file's record and its read-ahead ring.
    AudioEngineFile* opened = static_cast<AudioSoundStream*>(sound->stream)->codec->file;
    ASSERT_NE(opened->ring, nullptr);
    // The ring's allocation is one byte longer than ringSize, hence the extra 1.
    EXPECT_EQ(file, uint32_t(sizeof(AudioDiskFile)) + opened->ringSize + 1);
    uint32_t codec = 0;
    ASSERT_EQ(AudioEngineSound::summariseMemory(sound, kAudioMemoryCategoryCodec, 0, &codec, nullptr),
              kAudioResultOk);
    EXPECT_GT(codec, 0u);
    // Reached twice in one pass (two sounds sharing the instance), the codec and its file count once.
    AudioMemoryUsage report;
    // A null report first clears any counted flags, so the two calls that follow are sure to form
    // one fresh pass.
    sound->reportMemory(nullptr);
    sound->reportMemory(&report);
    sound->reportMemory(&report);
    // The codec and the file keep separate flags, and the sum equals one of each. Had either been
    // counted twice, the result would be larger than codec + file.
    EXPECT_EQ(
        AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryCodec | kAudioMemoryCategoryFile, 0),
        codec + file);
    sound->reportMemory(nullptr);
    AudioEngineSound::release(sound);
}

} // namespace
} // namespace vireo
