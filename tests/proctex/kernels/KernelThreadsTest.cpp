// Covers kernels run as the worker pool runs them: the work items of one job on several threads at once
// (block compression split by block columns, from a cold start of its solid-colour tables; a blend split
// into block rows; a slanted box blur split by block columns; grey levels through the curve its set-up
// writes) write the same bytes as the job run on one thread.

#include "proctex/kernels/BlendKernels.h"
#include "proctex/kernels/BlurKernels.h"
#include "proctex/kernels/ColourKernels.h"
#include "proctex/kernels/CompressionKernels.h"

#include "core/threads/Thread.h"
#include "support/TexgenKernelImages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vireo {
namespace {

// One worker's share: every fourth part of the split axis, starting at its own.
struct KernelThreadsShare {
    TexgenKernelJob* job;
    bool blockWise;
    // Starting at its own number and stepping by the stride keeps the shares apart: with a stride
    // of 4, worker 1 takes parts 1, 5, 9 and so on. No part is run twice, and the four shares
    // together leave none out.
    uint32_t first;
    uint32_t stride;
};

// Thread entry point. It runs the block or range calls of one share and leaves out the set-up
// phase, which has to be finished before the thread starts.
uint32_t kernelThreadsRun(void* userData) {
    auto* share = static_cast<KernelThreadsShare*>(userData);
    TexgenKernelJob* job = share->job;
    uint32_t columns = tiledBlockColumns(job->images[0]->log2Width);
    uint32_t rows = tiledBlockRows(job->images[0]->log2Height);
    // The call record is a local of each thread, since its position fields change from call to
    // call. The job behind it is the same object for every worker.
    TexgenKernelCall call;
    call.job = job;
    if (share->blockWise) {
        call.phase = kPhaseBlock;
        for (uint32_t row = share->first; row < rows; row += share->stride) {
            for (uint32_t column = 0; column < columns; ++column) {
                texgenFillBlockCall(&call, column, row);
                job->kernel(&call);
            }
        }
        return 0;
    }
    // Range calls take a half-open span of block columns, so first = column and end = column + 1
    // covers exactly one column per call.
    call.phase = kPhaseRange;
    for (uint32_t column = share->first; column < columns; column += share->stride) {
        call.firstBlockColumn = column;
        call.endBlockColumn = column + 1;
        job->kernel(&call);
    }
    return 0;
}

// Set-up on this thread, then the parts on four threads.
void kernelThreadsRunOnFour(TexgenKernelJob* job, bool blockWise) {
    // Set-up runs once, to its end, before a worker exists, so what it writes can be read by the
    // workers without a lock. The split mode is stored before the threads start for the same
    // reason.
    TexgenKernelCall setup;
    setup.job = job;
    setup.phase = kPhaseSetup;
    job->kernel(&setup);
    job->splitMode = blockWise ? kSplitBlockChainStart : kSplitBlockColumns;
    constexpr uint32_t kWorkers = 4;
    Thread threads[kWorkers];
    // Each thread is handed a pointer into this array, so the array has to outlive the threads.
    // The waits at the end of the function ensure that, and they also make the written pixels
    // complete before the caller compares them.
    KernelThreadsShare shares[kWorkers];
    for (uint32_t i = 0; i < kWorkers; ++i) {
        shares[i] = {job, blockWise, i, kWorkers};
        threads[i].run(kernelThreadsRun, &shares[i], 0, -1);
    }
    for (Thread& thread : threads) {
        thread.waitForExit(false);
    }
}

TEST(KernelThreadsTest, CompressionWorkItemsOnFourThreadsWriteWhatOneThreadWrites) {
    // Sizes are given as base-2 logarithms, so 8 and 7 mean 256 x 128 pixels, the bounds of the
    // loops below.
    KernelTestImage source(8, 7, kTexFormatRgba8);
    source.fillRandom(4);
    // Solid 4 x 4 blocks in every other block, so the solid tables are first made on the workers.
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            if (((x / 4) + (y / 4)) % 2 == 0)
                std::memset(source.rgba(x, y), int(x / 4 * 7 + y / 4), 4);
    KernelTestImage threaded(8, 7, kTexFormatBc3), alone(8, 7, kTexFormatBc3);
    KernelTestJob threadedJob(kKernelCompressBc3, compressBlocksBc3, &threaded.image, &source.image);
    // The threaded run has to come before the single-threaded one. In the other order the lone
    // thread would make the solid-colour tables, and the workers would find them ready.
    kernelThreadsRunOnFour(&threadedJob.job, false);
    KernelTestJob aloneJob(kKernelCompressBc3, compressBlocksBc3, &alone.image, &source.image);
    runKernelTestJob(&aloneJob.job, false);
    EXPECT_EQ(std::memcmp(threaded.data(), alone.data(), alone.bytes()), 0);
}

TEST(KernelThreadsTest, BlendWorkItemsOnFourThreadsWriteWhatOneThreadWrites) {
    KernelTestImage background(7, 8, kTexFormatRgba8), foreground(7, 8, kTexFormatRgba8),
        mask(7, 8, kTexFormatGrey16);
    background.fillRandom(1);
    foreground.fillRandom(2);
    mask.fillRandom(3);
    KernelTestImage threaded(7, 8, kTexFormatRgba8), alone(7, 8, kTexFormatRgba8);
    // Both jobs read the same three sources and take the same parameters; the destination is the
    // one thing that differs, so a difference in bytes can come only from how the job was run.
    auto makeJob = [&](KernelTestImage* destination) {
        auto job = std::make_unique<KernelTestJob>(
            kKernelFamilyBlend + blendKernelVariant(kBlendAddSub, kTexFormatRgba8), blendRgbaAddSub,
            &destination->image, &background.image, &foreground.image, &mask.image);
        job->job.params[kBlendParamOpacity] = 0xC000C000u;
        job->job.params[kBlendParamFlags] = kBlendMaskPresent | kBlendClipPresent;
        const int32_t rect[4] = {5, 9, 120, 250};
        for (int i = 0; i < 4; ++i)
            job->job.params[kBlendParamClipRect + i] = uint32_t(rect[i]);
        return job;
    };
    auto threadedJob = makeJob(&threaded);
    kernelThreadsRunOnFour(&threadedJob->job, true);
    auto aloneJob = makeJob(&alone);
    runKernelTestJob(&aloneJob->job, true);
    EXPECT_EQ(std::memcmp(threaded.data(), alone.data(), alone.bytes()), 0);
}

TEST(KernelThreadsTest, SlantedBlurAndLevelsWorkItemsOnFourThreadsWriteWhatOneThreadWrites) {
    KernelTestImage source(7, 6, kTexFormatRgba8);
    source.fillRandom(5);
    KernelTestImage threaded(8, 6, kTexFormatRgba8), alone(8, 6, kTexFormatRgba8);
    auto blurJob = [&](KernelTestImage* destination) {
        auto job = std::make_unique<KernelTestJob>(kKernelFamilySlantedBlur + kTexFormatRgba8,
                                                   blurSlantedBoxRgba8, &destination->image, &source.image);
        // This is a radius with 8 fractional bits: 5 * 256 + 90 = 1370, or 5 + 90/256 pixels. The
        // radius word gets the whole part 5, the normaliser 16776960 / 2996 = 5599, and the end
        // weight 256 * 90 + 256 = 23296.
        const uint32_t a = 5 * 256 + 90;
        job->job.params[kBlurParamRadius] = a >> 8;
        job->job.params[kBlurParamNormaliser] = 0xFFFF00u / (2 * a + 256);
        job->job.params[kBlurParamEndWeight] = 256 * (a % 256) + 256;
        job->job.params[kBlurParamSlope] = uint32_t(-0x9000);
        job->job.hint = kTileClampX;
        return job;
    };
    auto threadedBlur = blurJob(&threaded);
    kernelThreadsRunOnFour(&threadedBlur->job, false);
    auto aloneBlur = blurJob(&alone);
    runKernelTestJob(&aloneBlur->job, false);
    EXPECT_EQ(std::memcmp(threaded.data(), alone.data(), alone.bytes()), 0);

    KernelTestImage grey(7, 7, kTexFormatGrey16);
    grey.fillRandom(6);
    // This image serves as raw storage: 8 x 8 pixels of 4 bytes give 256 bytes, enough for the 80
    // bytes of the 20 floats copied in.
    KernelTestImage record(3, 3, kTexFormatRgba8);
    const float levels[20] = {0.1f, 0, 0, 0, 0.9f, 0, 0, 0, 0.7f, 0, 0, 0, 0.2f, 0, 0, 0, 0.8f, 0, 0, 0};
    std::memcpy(record.data(), levels, sizeof(levels));
    KernelTestImage greyThreaded(7, 7, kTexFormatGrey16), greyAlone(7, 7, kTexFormatGrey16);
    // Each run has a curve table of its own. With a shared one, the second run could read a curve
    // left by the first and hide a fault in its own set-up.
    KernelTestImage tableThreaded(8, 2, kTexFormatGrey16), tableAlone(8, 2, kTexFormatGrey16);
    KernelTestJob threadedLevels(kKernelFamilyLevels + 1, levelsGreyCurve, &greyThreaded.image, &grey.image,
                                 &tableThreaded.image, &record.image);
    kernelThreadsRunOnFour(&threadedLevels.job, true);
    KernelTestJob aloneLevels(kKernelFamilyLevels + 1, levelsGreyCurve, &greyAlone.image, &grey.image,
                              &tableAlone.image, &record.image);
    runKernelTestJob(&aloneLevels.job, true);
    EXPECT_EQ(std::memcmp(greyThreaded.data(), greyAlone.data(), greyAlone.bytes()), 0);
}

} // namespace
} // namespace vireo
