// Covers the point samplers and the runtime's semaphore: coordinates wrap (1.25, -0.25 reads the texel
// of 0.25, 0.75), a fraction that rounds to 1.0 in binary32 and NaN or infinite coordinates stay inside
// the image, the grey form's scale; and a semaphore whose count stops at its maximum of 64 however often
// it is released, with more than 64 work items queued on one worker all run.
#include "RuntimeTestSupport.h"

#include <cmath>
#include <limits>

namespace vireo {
namespace {

struct SamplerImage {
    std::vector<uint8_t> color;
    std::vector<uint16_t> gray;
    TexgenSampler sampler{};

    // 32 x 16: the tiled index i holds bytes i, i + 1, i + 2, i + 3 and the grey value 100 i.
    SamplerImage(bool grayForm) {
        for (uint32_t i = 0; i < 512; ++i) {
            for (uint32_t c = 0; c < 4; ++c) {
                color.push_back(static_cast<uint8_t>(i + c));
            }
            gray.push_back(static_cast<uint16_t>(i * 50));
        }
        sampler.pixels = grayForm ? reinterpret_cast<const uint8_t*>(gray.data()) : color.data();
        sampler.log2Width = 5;
        sampler.width = 32.0f;
        sampler.height = 16.0f;
    }
};

uint32_t samplerTiled(uint32_t x, uint32_t y) {
    return (x & 3) | (y & 15) << 2 | (x >> 2) << 6 | (y >> 4) << 9;
}

TEST(SamplerTest, CoordinatesWrapIntoTheUnitSquare) {
    const SamplerImage image(false);
    EXPECT_EQ(texgenSampleIndex(image.sampler, 1.25f, -0.25f),
              texgenSampleIndex(image.sampler, 0.25f, 0.75f));
    EXPECT_EQ(texgenSampleIndex(image.sampler, 0.25f, 0.75f), samplerTiled(8, 12));
    float out[4] = {};
    sampleColor(out, &image.sampler, 1.25f, -0.25f);
    const uint32_t index = samplerTiled(8, 12);
    EXPECT_EQ(out[0], static_cast<float>(index & 0xFF) * kTexgenByteToUnit);
    EXPECT_EQ(out[3], static_cast<float>((index + 3) & 0xFF) * kTexgenByteToUnit);
}

TEST(SamplerTest, AFractionThatRoundsToOneOrANonNumberStaysInsideTheImage) {
    const SamplerImage image(true);
    // -1e-9 - floor(-1e-9) is 1.0 in binary32: column 32 of row 16 would be past the image.
    const float justBelowZero = -1e-9f;
    ASSERT_EQ(justBelowZero - std::floor(justBelowZero), 1.0f);
    EXPECT_EQ(texgenSampleIndex(image.sampler, justBelowZero, justBelowZero), samplerTiled(31, 15));
    EXPECT_EQ(texgenSampleIndex(image.sampler, std::numeric_limits<float>::quiet_NaN(), 0.5f), 0u);
    EXPECT_EQ(texgenSampleIndex(image.sampler, std::numeric_limits<float>::infinity(), 0.5f), 0u);
    EXPECT_EQ(texgenSampleIndex(image.sampler, 1e30f, -1e30f), 0u);
    float gray = 0.0f;
    sampleGray(&gray, &image.sampler, justBelowZero, justBelowZero);
    EXPECT_EQ(gray, static_cast<float>(samplerTiled(31, 15) * 50) * kTexgenGrayToUnit);
}

TEST(SamplerTest, ASemaphoreStopsAtItsMaximum) {
    TexgenSemaphore semaphore(kTexgenWorkerSemaphoreMax);
    for (int i = 0; i < 100; ++i) {
        semaphore.release();
    }
    EXPECT_EQ(semaphore.count(), kTexgenWorkerSemaphoreMax);
    for (int i = 0; i < kTexgenWorkerSemaphoreMax; ++i) {
        semaphore.wait();
    }
    EXPECT_EQ(semaphore.count(), 0);
}

std::atomic<uint32_t> g_samplerKernelRuns{0};

void samplerCountingKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseRange) != 0) {
        ++g_samplerKernelRuns;
    }
}

class SamplerWorkersTest : public test::RuntimeFixture {};

TEST_F(SamplerWorkersTest, MoreThanSixtyFourItemsOnOneWorkerAllRunOfWorkers) {
    TexgenSettings settings{};
    for (int i = 1; i < kTexgenMaxWorkers; ++i) {
        settings.workers[i] = kTexgenWorkerExcluded;
    }
    TexgenPackage* package = load(test::runtimeChainPackage(), &settings);
    ASSERT_NE(package, nullptr);
    texgenInstallKernel(instance, 0x1702, samplerCountingKernel);
    TexgenImage* destination = texgenImageCreate(instance, 4, 4, kTexFormatRgba8);
    ASSERT_TRUE(texgenImageAllocatePixels(package, destination));
    g_samplerKernelRuns = 0;
    for (int i = 0; i < 100; ++i) {
        TexgenKernelJob* job = createKernelJob(package, 0x1702, destination, nullptr, nullptr, nullptr);
        ASSERT_NE(job, nullptr);
        submitKernelJob(package, job);
    }
    EXPECT_EQ(instance->workerPool.workers[0].semaphore->count(), kTexgenWorkerSemaphoreMax);
    finishKernelJobs(package);
    EXPECT_EQ(g_samplerKernelRuns.load(), 100u);
    texgenImageRelease(package, destination);
    texgenInstallKernel(instance, 0x1702, nullptr);
}

} // namespace
} // namespace vireo
