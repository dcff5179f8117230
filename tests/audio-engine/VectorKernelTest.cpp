// The vector mix kernels (SSE, and SSSE3 and AVX2 where the processor has them) against plain scalar
// arithmetic the test writes out: every channel count the kernels take, odd lengths, output and input
// starting off their alignment, and volumes 0 and 1 besides an ordinary level. The resampling mix kernel's
// byte-shuffle (SSSE3) and AVX2 forms must also give its SSE form's sums to the bit, every form must read no
// source frame past the last one it interpolates, and the AVX2 form must leave the upper halves of the
// vector registers cleared for the SSE code after it.
#include "audio-engine/AudioEngineTypes.h"
#include "audio-engine/MixKernels.h"

#include <cpuid.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

enum class KernelKind {
    MonoToStereo,
    StereoDiagonal,
    MonoToSix,
    SixDiagonal,
    MonoToEight,
    EightDiagonal,
    ResampleMix,
};

struct VectorKernelCase {
    const char* name;
    KernelKind kind;
    int32_t outChannels;
    int32_t inChannels;
    int32_t format; // resampling mix only
    uint64_t step;  // resampling mix only
};

constexpr uint32_t kKernelLengths[] = {1, 3, 5, 7, 9, 13, 17, 31, 33};
constexpr uint32_t kKernelStartFrames[] = {0, 1, 3};
constexpr float kKernelVolumes[] = {0.0f, 1.0f, 0.37f};
constexpr uint32_t kKernelMaxFrames = 40;
constexpr uint32_t kSourceFrames = 128;
constexpr uint32_t kSourceGuard = 4;

float kernelTestValue(uint32_t i) {
    return float(0.6 * std::sin(0.37 * i) + 0.3 * std::sin(1.91 * i + 0.5));
}

// A float or 16-bit source of the case's channel count, with guard frames before the window.
std::vector<uint8_t> kernelTestSource(int32_t format, int32_t channels) {
    const size_t samples = size_t(kSourceFrames) * size_t(channels);
    std::vector<uint8_t> bytes(samples * (format == kSampleFormatPcm16 ? 2 : 4));
    for (size_t i = 0; i < samples; ++i) {
        if (format == kSampleFormatPcm16) {
            int16_t sample = int16_t(std::lrint(kernelTestValue(uint32_t(i)) * 32767.0f));
            std::memcpy(bytes.data() + i * 2, &sample, 2);
        } else {
            float sample = kernelTestValue(uint32_t(i));
            std::memcpy(bytes.data() + i * 4, &sample, 4);
        }
    }
    return bytes;
}

float kernelTestLoad(const void* window, int32_t format, int64_t index) {
    if (format == kSampleFormatPcm16) {
        int16_t sample;
        std::memcpy(&sample, static_cast<const uint8_t*>(window) + index * 2, 2);
        return float(sample) * (1.0f / 32768.0f);
    }
    float sample;
    std::memcpy(&sample, static_cast<const uint8_t*>(window) + index * 4, 4);
    return sample;
}

// The plain loop: linear interpolation at each 32.32 position, the level times the value added.
void plainResampleMix(float* out, uint32_t count, const void* window, int32_t format, int32_t channels,
                      uint64_t position, uint64_t step, const float* levels) {
    for (uint32_t f = 0; f < count; ++f) {
        const int64_t frame = int64_t(position) >> 32;
        const float t = float(uint32_t(position)) * (1.0f / 4294967296.0f);
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t channel = channels == 1 ? 0 : c;
            const float a = kernelTestLoad(window, format, frame * channels + channel);
            const float b = kernelTestLoad(window, format, (frame + 1) * channels + channel);
            out[f * 2 + uint32_t(c)] += levels[c] * (a + (b - a) * t);
        }
        position += step;
    }
}

void plainMix(const VectorKernelCase& c, float* out, const float* in, uint32_t count, const float* levels) {
    for (uint32_t f = 0; f < count; ++f)
        for (int32_t r = 0; r < c.outChannels; ++r) {
            const float sample = c.inChannels == 1 ? in[f] : in[f * uint32_t(c.inChannels) + uint32_t(r)];
            out[f * uint32_t(c.outChannels) + uint32_t(r)] += levels[r] * sample;
        }
}

void vectorMix(const VectorKernelCase& c, float* out, const float* in, uint32_t count, const float* levels) {
    switch (c.kind) {
    case KernelKind::MonoToStereo:
        return mixMonoToStereoSse(in, out, count, levels[0], levels[1]);
    case KernelKind::StereoDiagonal:
        return mixStereoDiagonalSse(in, out, count, levels[0], levels[1]);
    case KernelKind::MonoToSix:
        return mixMonoToSixSse(in, out, count, levels, levels + 4);
    case KernelKind::SixDiagonal:
        return mixSixDiagonalSse(in, out, count, levels, levels + 4);
    case KernelKind::MonoToEight:
        return mixMonoToEightSse(in, out, count, levels, levels + 4);
    case KernelKind::EightDiagonal:
        return mixEightDiagonalSse(in, out, count, levels, levels + 4);
    case KernelKind::ResampleMix:
        break;
    }
}

// The forms of the kernels a processor may run: SSE alone, with the SSSE3 byte shuffles, and with AVX2
// besides (each where the processor has it; the overrides cannot turn on what it lacks).
struct KernelForm {
    const char* name;
    int32_t ssse3;
    int32_t avx2;
};
constexpr KernelForm kKernelForms[] = {{"sse", 0, 0}, {"ssse3", -1, 0}, {"avx2", -1, -1}};

void selectKernelForm(const KernelForm& form) {
    audioSetSsse3Override(form.ssse3);
    audioSetAvx2Override(form.avx2);
}

void restoreKernelForms() {
    audioSetSsse3Override(-1);
    audioSetAvx2Override(-1);
}

class VectorKernelTest : public testing::TestWithParam<VectorKernelCase> {
protected:
    void TearDown() override { restoreKernelForms(); }
};

// Runs the case at every length, start and volume in the given form and hands back every output buffer,
// one after the other.
void runVectorKernel(const VectorKernelCase& c, const KernelForm& form, std::vector<float>* all) {
    selectKernelForm(form);
    const std::vector<uint8_t> source = kernelTestSource(c.format, c.inChannels);
    const size_t sampleBytes = c.format == kSampleFormatPcm16 ? 2 : 4;
    const void* window = source.data() + kSourceGuard * size_t(c.inChannels) * sampleBytes;
    for (uint32_t length : kKernelLengths)
        for (uint32_t start : kKernelStartFrames)
            for (float volume : kKernelVolumes) {
                std::vector<float> out(size_t(kKernelMaxFrames) * size_t(c.outChannels) + 1);
                std::vector<float> in(size_t(kKernelMaxFrames) * size_t(c.inChannels) + 1);
                for (size_t i = 0; i < out.size(); ++i)
                    out[i] = 0.25f * float(i % 7) - 0.75f;
                for (size_t i = 0; i < in.size(); ++i)
                    in[i] = kernelTestValue(uint32_t(i) + 11);
                float levels[8];
                for (int32_t r = 0; r < 8; ++r)
                    levels[r] = volume == 0.37f ? 0.37f + 0.11f * float(r) : volume;
                std::vector<float> expected = out;
                // One float in: neither buffer sits on a 16-byte boundary.
                float* target = out.data() + 1 + size_t(start) * size_t(c.outChannels);
                float* plainTarget = expected.data() + 1 + size_t(start) * size_t(c.outChannels);
                const float* input = in.data() + 1 + size_t(start) * size_t(c.inChannels);
                const uint32_t count = length < kKernelMaxFrames - start ? length : kKernelMaxFrames - start;
                if (c.kind == KernelKind::ResampleMix) {
                    const uint64_t begin = (uint64_t(start) << 32) + 0x9ABCDEF1u;
                    uint64_t position = begin;
                    resampleLinearMixStereo(target, count, window, c.format, c.inChannels, &position, c.step,
                                            levels[0], levels[1]);
                    plainResampleMix(plainTarget, count, window, c.format, c.inChannels, begin, c.step,
                                     levels);
                    EXPECT_EQ(position, begin + c.step * count) << "length " << length;
                } else {
                    vectorMix(c, target, input, count, levels);
                    plainMix(c, plainTarget, input, count, levels);
                }
                for (size_t i = 0; i < out.size(); ++i) {
                    // Within float rounding of the plain arithmetic (a fraction rounded from its top bits
                    // may differ by one unit in its last place).
                    const float tolerance = 2e-7f * (std::fabs(expected[i]) + 1.0f);
                    ASSERT_NEAR(out[i], expected[i], tolerance)
                        << "length " << length << " start " << start << " volume " << volume << " sample "
                        << i << " (" << form.name << ")";
                    if (volume == 0.0f) {
                        ASSERT_EQ(out[i], expected[i]) << "a silent level changed sample " << i;
                    }
                }
                all->insert(all->end(), out.begin(), out.end());
            }
}

TEST_P(VectorKernelTest, AddsWhatThePlainLoopAddsAtEveryLengthStartAndVolume) {
    std::vector<float> sse;
    ASSERT_NO_FATAL_FAILURE(runVectorKernel(GetParam(), kKernelForms[0], &sse));
    for (const KernelForm& form : kKernelForms) {
        std::vector<float> other;
        ASSERT_NO_FATAL_FAILURE(runVectorKernel(GetParam(), form, &other));
        ASSERT_EQ(sse.size(), other.size());
        for (size_t i = 0; i < sse.size(); ++i)
            ASSERT_EQ(sse[i], other[i]) << "the " << form.name << " form differs at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    KernelsAndChannels, VectorKernelTest,
    testing::Values(
        VectorKernelCase{"monoToStereo", KernelKind::MonoToStereo, 2, 1, kSampleFormatFloat, 0},
        VectorKernelCase{"stereoDiagonal", KernelKind::StereoDiagonal, 2, 2, kSampleFormatFloat, 0},
        VectorKernelCase{"monoToSix", KernelKind::MonoToSix, 6, 1, kSampleFormatFloat, 0},
        VectorKernelCase{"sixDiagonal", KernelKind::SixDiagonal, 6, 6, kSampleFormatFloat, 0},
        VectorKernelCase{"monoToEight", KernelKind::MonoToEight, 8, 1, kSampleFormatFloat, 0},
        VectorKernelCase{"eightDiagonal", KernelKind::EightDiagonal, 8, 8, kSampleFormatFloat, 0},
        VectorKernelCase{"resampleMono16", KernelKind::ResampleMix, 2, 1, kSampleFormatPcm16, 0x0EB33333u},
        VectorKernelCase{"resampleMono16NearOneFrame", KernelKind::ResampleMix, 2, 1, kSampleFormatPcm16,
                         0xEB333333u},
        VectorKernelCase{"resampleMono16UnitStep", KernelKind::ResampleMix, 2, 1, kSampleFormatPcm16,
                         uint64_t{1} << 32},
        VectorKernelCase{"resampleMono16HalfFrame", KernelKind::ResampleMix, 2, 1, kSampleFormatPcm16,
                         0x80000001u},
        VectorKernelCase{"resampleMono16FastStep", KernelKind::ResampleMix, 2, 1, kSampleFormatPcm16,
                         0x1A0000001u},
        VectorKernelCase{"resampleMono16NearTwoFrames", KernelKind::ResampleMix, 2, 1, kSampleFormatPcm16,
                         0x1FFFFFFFFu},
        VectorKernelCase{"resampleMono16TwoFrames", KernelKind::ResampleMix, 2, 1, kSampleFormatPcm16,
                         uint64_t{2} << 32},
        VectorKernelCase{"resampleStereo16", KernelKind::ResampleMix, 2, 2, kSampleFormatPcm16, 0xEB333333u},
        VectorKernelCase{"resampleMonoFloat", KernelKind::ResampleMix, 2, 1, kSampleFormatFloat, 0x80000001u},
        VectorKernelCase{"resampleStereoFloat", KernelKind::ResampleMix, 2, 2, kSampleFormatFloat,
                         0x1FFFFFFFFu}),
    [](const testing::TestParamInfo<VectorKernelCase>& info) { return std::string(info.param.name); });

// Bytes that end at a page the process may not read: a read past them faults, in any build.
class BytesBeforeAGuardPage {
public:
    explicit BytesBeforeAGuardPage(const uint8_t* bytes, size_t size) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        mapped_ = mmap(nullptr, page_ * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped_ == MAP_FAILED || size > page_) {
            mapped_ = nullptr;
            return;
        }
        uint8_t* base = static_cast<uint8_t*>(mapped_);
        mprotect(base + page_, page_, PROT_NONE);
        data_ = base + page_ - size;
        std::memcpy(data_, bytes, size);
    }
    ~BytesBeforeAGuardPage() {
        if (mapped_)
            munmap(mapped_, page_ * 2);
    }
    BytesBeforeAGuardPage(const BytesBeforeAGuardPage&) = delete;
    BytesBeforeAGuardPage& operator=(const BytesBeforeAGuardPage&) = delete;
    const uint8_t* data() const { return data_; }

private:
    void* mapped_ = nullptr;
    size_t page_ = 0;
    uint8_t* data_ = nullptr;
};

struct ReadEndCase {
    const char* name;
    int32_t format;
    int32_t channels;
    uint64_t step;
};

class ResampleMixReadEndTest : public testing::TestWithParam<ReadEndCase> {};

// The source ends right after the last frame the plain loop reads, at a page that faults when read:
// however slow the step, the kernels fetch no frame past that one.
TEST_P(ResampleMixReadEndTest, ReadsNoFramePastTheLastOneItInterpolates) {
    const ReadEndCase& c = GetParam();
    const size_t sampleBytes = c.format == kSampleFormatPcm16 ? 2 : 4;
    const std::vector<uint8_t> full = kernelTestSource(c.format, c.channels);
    for (const KernelForm& form : kKernelForms) {
        selectKernelForm(form);
        for (uint32_t count = 1; count <= 40; ++count) {
            const uint64_t begin = 0x3456789Au;
            const uint64_t lastFrame = ((begin + c.step * (count - 1)) >> 32) + 1;
            const size_t bytes = size_t(lastFrame + 1) * size_t(c.channels) * sampleBytes;
            ASSERT_LE(bytes, full.size());
            const BytesBeforeAGuardPage guarded(full.data(), bytes);
            ASSERT_NE(guarded.data(), nullptr);
            const uint8_t* source = guarded.data();
            std::vector<float> out(size_t(count) * 2, 0.5f), expected = out;
            const float levels[2] = {0.8f, -0.6f};
            uint64_t position = begin;
            resampleLinearMixStereo(out.data(), count, source, c.format, c.channels, &position, c.step,
                                    levels[0], levels[1]);
            plainResampleMix(expected.data(), count, source, c.format, c.channels, begin, c.step, levels);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], expected[i], 2e-7f * (std::fabs(expected[i]) + 1.0f))
                    << "count " << count << " sample " << i << " (" << form.name << ")";
        }
    }
    restoreKernelForms();
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndSteps, ResampleMixReadEndTest,
    testing::Values(ReadEndCase{"mono16TenthFrame", kSampleFormatPcm16, 1, 0x1999999Au},
                    ReadEndCase{"mono16NearOneFrame", kSampleFormatPcm16, 1, 0xEB333333u},
                    ReadEndCase{"mono16UnitStep", kSampleFormatPcm16, 1, uint64_t{1} << 32},
                    ReadEndCase{"stereo16HalfFrame", kSampleFormatPcm16, 2, 0x80000000u},
                    ReadEndCase{"monoFloatTenthFrame", kSampleFormatFloat, 1, 0x1999999Au},
                    ReadEndCase{"stereoFloatNearOneFrame", kSampleFormatFloat, 2, 0xEB333333u},
                    ReadEndCase{"mono16FastStep", kSampleFormatPcm16, 1, 0x1B0000000u},
                    ReadEndCase{"mono16NearTwoFrames", kSampleFormatPcm16, 1, 0x1FFFFFFFFu}),
    [](const testing::TestParamInfo<ReadEndCase>& info) { return std::string(info.param.name); });

// ---- the upper vector state after the wide kernel ----

// Whether the processor tells which register states are in use (XGETBV with ECX 1), and AVX2.
bool kernelTestSeesUpperState() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) || !(eax & (1u << 2)))
        return false;
    return audioCpuHasAvx2() == 1;
}

// Bit 2 of the in-use state: the upper halves of the YMM registers hold something.
bool kernelTestUpperStateInUse() {
    uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (low & 0x4u) != 0;
}

// Left in use, the upper halves slow every legacy SSE instruction after the kernel (the rest of the mix
// and whatever the caller runs), so the wide kernel clears them on every way out: the plain return and the
// SSE kernel it hands its last few frames to.
TEST(ResampleMixUpperStateTest, TheWideKernelLeavesTheUpperVectorStateCleared) {
    if (!kernelTestSeesUpperState())
        GTEST_SKIP() << "the processor has no AVX2 or does not report the registers in use";
    const std::vector<uint8_t> source = kernelTestSource(kSampleFormatPcm16, 1);
    for (uint32_t count : {16u, 13u, 8u, 3u}) {
        std::vector<float> out(size_t(count) * 2, 0.0f);
        uint64_t position = 0x12345678u;
        resampleLinearMixStereo(out.data(), count, source.data(), kSampleFormatPcm16, 1, &position,
                                0xEB333333u, 0.8f, -0.6f);
        EXPECT_FALSE(kernelTestUpperStateInUse()) << "count " << count;
    }
}

} // namespace
} // namespace vireo
