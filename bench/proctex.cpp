// The texture runtime's kernels against the references a user would pick, in the same run, each ratio
// printed (ours / reference; below 1 means ours is faster). Every row runs one thread on each side (OpenCV's
// own threads are switched off) and checks the results before timing.
// - Clamped affine sampling: sampleAffineColour (bilinear, clamp in both axes) of a 1024 x 1024 RGBA image
//   through a rotation and scale against cv::warpAffine (INTER_LINEAR, inverse map, BORDER_REPLICATE) with
//   the matrix moved to OpenCV's pixel-centre convention; results within 4 per channel and 1 on average
//   (OpenCV weighs in 1/32 pixel steps and rounds, ours rounds down); aim: at most 1.5.
// - BC1 and BC3 compression of a 1024 x 1024 picture: compressBlocksBc1 / compressBlocksBc3 over the tiled
//   image against a plain loop over stb_dxt's block compressor (the blocks gathered from rows, as a user
//   would); time, and colour and alpha RMSE through the tests' block decoder; aim: at most 1.5 in time and
//   1.25 in RMSE.
// - Blending 1024 x 1024 images (RGBA multiply with a mask, grey add-sub at half opacity in a clip
//   rectangle) against plain per-pixel loops over row images written from the same formulas; bit-equal.
// - A mip chain of a 2048 x 2048 RGBA image down to 16 x 16 as a chain of downsample2xColour halvings
//   (the 2 x 2 halving kernel makes the chain on its own) against cv::resize INTER_AREA level by level;
//   each level within 1 of INTER_AREA applied to our level above it.
// - A 30-operation parameter program (arithmetic, stack moves, abs, sqrt, floor, a test) run by the
//   expression interpreter on 65536 values of its input slot against the same formula as a plain loop;
//   bit-equal.
// - Box blurs of a 2048 x 2048 RGBA picture at radii 1, 8 and 64 pixels by the vertical blur kernels (the
//   words a blur node writes for a radius of 256 r, clamped edges) against cv::blur with BORDER_REPLICATE:
//   the vertical pass alone against a 1 x (2r + 1) box, and the 2D blur (vertical blur, block transpose,
//   vertical blur, block transpose back) against a (2r + 1)^2 box; the largest difference away from the
//   clamped edges is printed (each of our passes truncates once where OpenCV rounds: within 1 for one pass,
//   2 for two); aim: at most 1.5 in time.
// - HSL shifts of a 1024 x 1024 RGBA picture by adjustHsl against a plain float loop of the same rules;
//   within 1 per channel.
// - Block decompression of a 1024 x 1024 picture compressed as BC1, BC2, BC3 and two-channel blocks: the
//   decompression kernels into the tiled image against a plain scalar loop of the block decoding rules (the
//   tests' block decoder) into rows; bit-equal.
// - JPEG decoding of 1024 x 1024 streams that libjpeg-turbo encodes (grey, 4:4:4 and 4:2:0 at quality 90,
//   4:2:0 with restart markers every unit row) by the stream decoder kernel (set-up and one range call over
//   the whole image) against tjDecompress2 with the accurate integer DCT and chroma replication into RGBX
//   rows; the largest channel difference is printed (within 2, see the decoder tests); aim: at most 1.5
//   in time.

#include "proctex/eval/TexgenExpression.h"
#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/BlendKernels.h"
#include "proctex/kernels/BlockDecodeKernels.h"
#include "proctex/kernels/BlurKernels.h"
#include "proctex/kernels/CompressionKernels.h"
#include "proctex/kernels/HslKernel.h"
#include "proctex/kernels/ResampleKernels.h"

#include "support/TexgenBlockDecoder.h"
#include "support/TexgenJpegStreams.h"
#include "support/TexgenKernelImages.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace vireo {
namespace {

using ProctexBenchClock = std::chrono::steady_clock;

void proctexBenchReportRatio(benchmark::State& state, ProctexBenchClock::duration ours,
                             ProctexBenchClock::duration reference) {
    double oursSeconds = std::chrono::duration<double>(ours).count();
    double referenceSeconds = std::chrono::duration<double>(reference).count();
    double iterations = double(state.iterations());
    state.counters["ours_ms"] = oursSeconds * 1e3 / iterations;
    state.counters["reference_ms"] = referenceSeconds * 1e3 / iterations;
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}

// Times both sides once per iteration, ours first, and reports their times and ratio.
template <typename Ours, typename Reference>
void proctexBenchTimeBoth(benchmark::State& state, Ours&& runOurs, Reference&& runReference) {
    ProctexBenchClock::duration ours{}, reference{};
    for (auto _ : state) {
        auto t0 = ProctexBenchClock::now();
        runOurs();
        auto t1 = ProctexBenchClock::now();
        runReference();
        auto t2 = ProctexBenchClock::now();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    proctexBenchReportRatio(state, ours, reference);
}

// A picture with smooth areas, edges and some noise, as R, G, B, A rows.
std::vector<uint8_t> proctexBenchPicture(uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    uint32_t seed = 2024;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 28) - 8;
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(
                std::clamp(int(128 + 100 * std::sin(x * 0.02) * std::cos(y * 0.013)) + noise, 0, 255));
            p[1] = uint8_t(((x / 37 + y / 23) & 1) ? 200 - (x & 63) : 40 + (y & 31));
            p[2] = uint8_t(std::clamp(int(60 + 50 * std::cos(x * 0.2 + y * 0.04)) + 2 * noise, 0, 255));
            p[3] = uint8_t(std::clamp(int(128 + 120 * std::sin(x * 0.05 + y * 0.03)) + noise, 0, 255));
        }
    }
    return pixels;
}

// Rows into a tiled image and back.
void proctexBenchToTiled(const std::vector<uint8_t>& rows, KernelTestImage* image) {
    for (uint32_t y = 0; y < image->height(); ++y)
        for (uint32_t x = 0; x < image->width(); ++x)
            std::memcpy(image->rgba(x, y), &rows[(size_t(y) * image->width() + x) * 4], 4);
}
std::vector<uint8_t> proctexBenchToRows(const KernelTestImage& image) {
    std::vector<uint8_t> rows(size_t(image.width()) * image.height() * 4);
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = 0; x < image.width(); ++x)
            std::memcpy(&rows[(size_t(y) * image.width() + x) * 4], image.rgba(x, y), 4);
    return rows;
}

int proctexBenchMaxDifference(const uint8_t* a, const uint8_t* b, size_t bytes, double* mean = nullptr) {
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        int d = std::abs(int(a[i]) - int(b[i]));
        worst = std::max(worst, d);
        sum += d;
    }
    if (mean != nullptr) {
        *mean = sum / double(bytes);
    }
    return worst;
}

// ---- clamped affine sampling ----

void BM_ProctexAffineClamped(benchmark::State& state) {
    cv::setNumThreads(0);
    constexpr uint32_t kLog2Size = 10, kSize = 1u << kLog2Size;
    std::vector<uint8_t> rows = proctexBenchPicture(kSize, kSize);
    KernelTestImage source(kLog2Size, kLog2Size, kTexFormatRgba8);
    proctexBenchToTiled(rows, &source);
    KernelTestImage destination(kLog2Size, kLog2Size, kTexFormatRgba8);
    // Source position per destination pixel: a rotation by 0.3 with scale 1.1 about the centre.
    double angle = 0.3, scale = 1.1;
    float m00 = float(scale * std::cos(angle)), m01 = float(-scale * std::sin(angle));
    float m10 = float(scale * std::sin(angle)), m11 = float(scale * std::cos(angle));
    float tx = float(kSize / 2.0 - (m00 + m01) * kSize / 2.0),
          ty = float(kSize / 2.0 - (m10 + m11) * kSize / 2.0);
    KernelTestImage matrix(3, 3, kTexFormatRgba8);
    float words[8] = {m00, m01, 0, tx, m10, m11, 0, ty};
    std::memcpy(matrix.data(), words, sizeof(words));
    KernelTestJob job(kKernelSampleAffineColour, sampleAffineColour, &destination.image, &source.image,
                      nullptr, &matrix.image);
    job.job.hint = kTileClampX | kTileClampY | kAffineBilinear;
    cv::Mat sourceMat(kSize, kSize, CV_8UC4, rows.data());
    cv::Mat referenceMat(kSize, kSize, CV_8UC4);
    // OpenCV samples src at M (x, y) with pixel centres on integers; ours at the centre x + 1/2, minus 1/2.
    double shift = 0.5 * (double(m00) + double(m01)) - 0.5;
    double shiftY = 0.5 * (double(m10) + double(m11)) - 0.5;
    cv::Mat affine = (cv::Mat_<double>(2, 3) << m00, m01, tx + shift, m10, m11, ty + shiftY);
    auto runOurs = [&] { runKernelTestJob(&job.job, true); };
    auto runReference = [&] {
        cv::warpAffine(sourceMat, referenceMat, affine, referenceMat.size(),
                       cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    };
    runOurs();
    runReference();
    std::vector<uint8_t> ourRows = proctexBenchToRows(destination);
    double meanDifference = 0;
    int difference =
        proctexBenchMaxDifference(ourRows.data(), referenceMat.data, ourRows.size(), &meanDifference);
    // OpenCV weighs the samples in 1/32 pixel steps and rounds; ours weighs by 16 fraction bits, rounding
    // down.
    if (difference > 4 || meanDifference > 1.0) {
        state.SkipWithError(("results differ by " + std::to_string(difference)).c_str());
    }
    proctexBenchTimeBoth(state, runOurs, runReference);
    state.counters["max_difference"] = difference;
    state.counters["mean_difference"] = meanDifference;
}
BENCHMARK(BM_ProctexAffineClamped)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- block compression ----

double proctexBenchRmse(const std::vector<uint8_t>& rows, const uint8_t* blocks, uint32_t size,
                        BlockModelFormat format, uint32_t firstChannel, uint32_t channels) {
    size_t blockBytes = format == BlockModelFormat::kBc1 ? 8 : 16;
    double error = 0;
    for (uint32_t by = 0; by < size / 4; ++by) {
        for (uint32_t bx = 0; bx < size / 4; ++bx) {
            uint8_t pixels[64];
            blockModelDecode(format, blocks + (size_t(by) * (size / 4) + bx) * blockBytes, pixels);
            for (uint32_t n = 0; n < 16; ++n) {
                const uint8_t* want = &rows[((size_t(by) * 4 + n / 4) * size + bx * 4 + n % 4) * 4];
                for (uint32_t c = firstChannel; c < firstChannel + channels; ++c)
                    error += double(pixels[n * 4 + c] - want[c]) * (pixels[n * 4 + c] - want[c]);
            }
        }
    }
    return std::sqrt(error / (double(size) * size * channels));
}

// Argument: 0 BC1, 1 BC3.
void BM_ProctexBlockCompression(benchmark::State& state) {
    bool bc3 = state.range(0) != 0;
    constexpr uint32_t kLog2Size = 10, kSize = 1u << kLog2Size;
    std::vector<uint8_t> rows = proctexBenchPicture(kSize, kSize);
    KernelTestImage source(kLog2Size, kLog2Size, kTexFormatRgba8);
    proctexBenchToTiled(rows, &source);
    KernelTestImage destination(kLog2Size, kLog2Size, bc3 ? kTexFormatBc3 : kTexFormatBc1);
    KernelTestJob job(bc3 ? kKernelCompressBc3 : kKernelCompressBc1,
                      bc3 ? compressBlocksBc3 : compressBlocksBc1, &destination.image, &source.image);
    std::vector<uint8_t> reference(destination.bytes());
    auto runOurs = [&] { runKernelTestJob(&job.job, false); };
    auto runReference = [&] {
        uint8_t block[64];
        uint8_t* out = reference.data();
        for (uint32_t y = 0; y < kSize; y += 4) {
            for (uint32_t x = 0; x < kSize; x += 4) {
                for (uint32_t r = 0; r < 4; ++r)
                    std::memcpy(block + r * 16, &rows[((size_t(y) + r) * kSize + x) * 4], 16);
                stb_compress_dxt_block(out, block, bc3 ? 1 : 0, STB_DXT_NORMAL);
                out += bc3 ? 16 : 8;
            }
        }
    };
    runOurs();
    runReference();
    BlockModelFormat format = bc3 ? BlockModelFormat::kBc3 : BlockModelFormat::kBc1;
    double oursRmse = proctexBenchRmse(rows, destination.data(), kSize, format, 0, 3);
    double referenceRmse = proctexBenchRmse(rows, reference.data(), kSize, format, 0, 3);
    ProctexBenchClock::duration ours{}, referenceTime{};
    for (auto _ : state) {
        auto t0 = ProctexBenchClock::now();
        runOurs();
        auto t1 = ProctexBenchClock::now();
        runReference();
        auto t2 = ProctexBenchClock::now();
        ours += t1 - t0;
        referenceTime += t2 - t1;
    }
    proctexBenchReportRatio(state, ours, referenceTime);
    state.counters["rmse"] = oursRmse;
    state.counters["reference_rmse"] = referenceRmse;
    state.counters["rmse_ratio"] = oursRmse / referenceRmse;
    if (bc3) {
        state.counters["alpha_rmse_ratio"] = proctexBenchRmse(rows, destination.data(), kSize, format, 3, 1) /
                                             proctexBenchRmse(rows, reference.data(), kSize, format, 3, 1);
    }
}
BENCHMARK(BM_ProctexBlockCompression)
    ->ArgName("bc3")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- blending ----

// The plain loops: one pass over row images of the same formulas, the coverage per pixel and per block.
int32_t proctexBenchWeighted(int32_t a, int32_t delta, uint32_t c, bool clamp, int32_t one) {
    auto magnitude = int32_t(((c + 1) * uint32_t(2 * std::abs(delta))) >> 16);
    int32_t out = a + (delta < 0 ? -magnitude : magnitude);
    return clamp ? std::clamp(out, 0, one) : out;
}

void proctexBenchPlainMultiplyRgba(const uint8_t* a, const uint8_t* b, const uint16_t* mask, uint8_t* out,
                                   uint32_t size) {
    for (uint32_t by = 0; by < size; by += 16) {
        for (uint32_t bx = 0; bx < size; bx += 16) {
            bool maskFull = true, alphaFull = true;
            for (uint32_t y = by; y < by + 16; ++y)
                for (uint32_t x = bx; x < bx + 16; ++x) {
                    maskFull = maskFull && std::min<uint16_t>(mask[y * size + x], 0x7FFF) == 0x7FFF;
                    alphaFull = alphaFull && b[(size_t(y) * size + x) * 4 + 3] == 255;
                }
            for (uint32_t y = by; y < by + 16; ++y) {
                for (uint32_t x = bx; x < bx + 16; ++x) {
                    size_t i = size_t(y) * size + x;
                    uint32_t alpha = b[i * 4 + 3] * 257u;
                    uint32_t m = std::min<uint16_t>(mask[i], 0x7FFF);
                    uint32_t c = maskFull ? alpha >> 1 : (alphaFull ? m : (alpha * m) >> 16);
                    for (int ch = 0; ch < 3; ++ch) {
                        int32_t av = a[i * 4 + ch], bv = b[i * 4 + ch];
                        int32_t product = int32_t((uint32_t(av * 257) * uint32_t(bv * 257)) >> 24);
                        out[i * 4 + ch] = uint8_t(proctexBenchWeighted(av, product - av, c, false, 255));
                    }
                    out[i * 4 + 3] = a[i * 4 + 3];
                }
            }
        }
    }
}

void proctexBenchPlainAddSubGrey(const uint16_t* a, const uint16_t* b, uint16_t* out, uint32_t size,
                                 uint32_t halvedOpacity, const int32_t* rect) {
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            size_t i = size_t(y) * size + x;
            bool inside = int32_t(x) >= rect[0] && int32_t(x) < rect[2] && int32_t(y) >= rect[1] &&
                          int32_t(y) < rect[3];
            uint32_t c = inside ? halvedOpacity : 0;
            out[i] = uint16_t(proctexBenchWeighted(a[i], 2 * b[i] - 0x7FFF, c, true, 0x7FFF));
        }
    }
}

// Argument: 0 RGBA multiply with a mask, 1 grey add-sub at half opacity in a clip rectangle.
void BM_ProctexBlend(benchmark::State& state) {
    bool grey = state.range(0) != 0;
    constexpr uint32_t kLog2Size = 10, kSize = 1u << kLog2Size;
    TexPixelFormat format = grey ? kTexFormatGrey16 : kTexFormatRgba8;
    KernelTestImage background(kLog2Size, kLog2Size, format), foreground(kLog2Size, kLog2Size, format);
    KernelTestImage mask(kLog2Size, kLog2Size, kTexFormatGrey16), destination(kLog2Size, kLog2Size, format);
    background.fillRandom(1);
    foreground.fillRandom(2);
    mask.fillRandom(3);
    std::vector<uint8_t> backgroundRows, foregroundRows, destinationRows;
    std::vector<uint16_t> maskRows(size_t(kSize) * kSize), greyA(maskRows.size()), greyB(maskRows.size()),
        greyOut(maskRows.size());
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            maskRows[y * kSize + x] = mask.grey(x, y);
            if (grey) {
                greyA[y * kSize + x] = background.grey(x, y);
                greyB[y * kSize + x] = foreground.grey(x, y);
            }
        }
    if (!grey) {
        backgroundRows = proctexBenchToRows(background);
        foregroundRows = proctexBenchToRows(foreground);
        destinationRows.resize(backgroundRows.size());
    }
    const int32_t rect[4] = {37, 5, 1000, 990};
    uint32_t mode = grey ? kBlendAddSub : kBlendMultiply;
    uint32_t variant = blendKernelVariant(mode, format);
    KernelTestJob job(kKernelFamilyBlend + variant, blendKernelForVariant(variant), &destination.image,
                      &background.image, &foreground.image, grey ? nullptr : &mask.image);
    job.job.params[kBlendParamOpacity] = grey ? 0x80008000u : 0xFFFFFFFFu;
    job.job.params[kBlendParamFlags] = grey ? kBlendClipPresent : kBlendMaskPresent;
    for (int i = 0; i < 4; ++i)
        job.job.params[kBlendParamClipRect + i] = grey ? uint32_t(rect[i]) : (i < 2 ? 0u : kSize);
    auto runOurs = [&] { runKernelTestJob(&job.job, true); };
    auto runReference = [&] {
        if (grey) {
            proctexBenchPlainAddSubGrey(greyA.data(), greyB.data(), greyOut.data(), kSize, 0x4000, rect);
        } else {
            proctexBenchPlainMultiplyRgba(backgroundRows.data(), foregroundRows.data(), maskRows.data(),
                                          destinationRows.data(), kSize);
        }
    };
    runOurs();
    runReference();
    bool equal = true;
    for (uint32_t y = 0; y < kSize && equal; ++y)
        for (uint32_t x = 0; x < kSize && equal; ++x)
            equal = grey ? destination.grey(x, y) == greyOut[y * kSize + x]
                         : std::memcmp(destination.rgba(x, y), &destinationRows[(size_t(y) * kSize + x) * 4],
                                       4) == 0;
    if (!equal) {
        state.SkipWithError("the kernel and the plain loop differ");
    }
    proctexBenchTimeBoth(state, runOurs, runReference);
}
BENCHMARK(BM_ProctexBlend)->ArgName("grey")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- mip chain ----

void BM_ProctexMipChain(benchmark::State& state) {
    cv::setNumThreads(0);
    constexpr uint32_t kLog2Size = 11, kSize = 1u << kLog2Size;
    std::vector<uint8_t> rows = proctexBenchPicture(kSize, kSize);
    std::vector<KernelTestImage> levels(kLog2Size - 3);
    levels[0].reset(kLog2Size, kLog2Size, kTexFormatRgba8);
    proctexBenchToTiled(rows, &levels[0]);
    for (uint32_t l = 1; l < levels.size(); ++l)
        levels[l].reset(kLog2Size - l, kLog2Size - l, kTexFormatRgba8);
    std::vector<cv::Mat> referenceLevels(levels.size());
    referenceLevels[0] = cv::Mat(kSize, kSize, CV_8UC4, rows.data());
    auto runOurs = [&] {
        for (uint32_t l = 1; l < levels.size(); ++l) {
            KernelTestJob job(kKernelDownsample2xColour, downsample2xColour, &levels[l].image,
                              &levels[l - 1].image);
            runKernelTestJob(&job.job, true);
        }
    };
    auto runReference = [&] {
        for (uint32_t l = 1; l < levels.size(); ++l)
            cv::resize(referenceLevels[l - 1], referenceLevels[l], cv::Size(int(kSize >> l), int(kSize >> l)),
                       0, 0, cv::INTER_AREA);
    };
    runOurs();
    // Each level checked against INTER_AREA of our own level above it, so differences do not add up.
    int difference = 0;
    for (uint32_t l = 1; l < levels.size(); ++l) {
        std::vector<uint8_t> above = proctexBenchToRows(levels[l - 1]);
        cv::Mat aboveMat(int(kSize >> (l - 1)), int(kSize >> (l - 1)), CV_8UC4, above.data());
        cv::Mat expected;
        cv::resize(aboveMat, expected, cv::Size(int(kSize >> l), int(kSize >> l)), 0, 0, cv::INTER_AREA);
        std::vector<uint8_t> ourRows = proctexBenchToRows(levels[l]);
        difference =
            std::max(difference, proctexBenchMaxDifference(ourRows.data(), expected.data, ourRows.size()));
    }
    runReference();
    if (difference > 1) {
        state.SkipWithError(("levels differ by " + std::to_string(difference)).c_str());
    }
    proctexBenchTimeBoth(state, runOurs, runReference);
    state.counters["max_difference"] = difference;
}
BENCHMARK(BM_ProctexMipChain)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- parameter programs ----

uint32_t proctexBenchBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

uint32_t proctexBenchOp(uint32_t opcode, uint32_t operand = 0) {
    return opcode | operand << 16;
}

// The program's formula, operation by operation as the interpreter computes it.
float proctexBenchPlainFormula(float x) {
    const float a = x * x * 0.5f;
    const float b = a + x * 3.0f;
    const float s = std::sqrt(std::fabs(b + 1.0f));
    const float f = s - std::floor(s);
    const float h = (f + x * f) - 0.25f;
    const float relu = h * (h < 0.0f ? 0.0f : 1.0f);
    return (0.0f - relu / 2.0f) + 1.5f;
}

void BM_ProctexProgram(benchmark::State& state) {
    constexpr uint32_t kValues = 65536;
    constexpr uint32_t kSlot = 16;
    const std::vector<uint32_t> program = {proctexBenchOp(kOpLoadVariable, kSlot),
                                           proctexBenchOp(kOpDuplicate),
                                           proctexBenchOp(kOpMultiply),
                                           proctexBenchOp(kOpPushLiteral),
                                           proctexBenchBits(0.5f),
                                           proctexBenchOp(kOpMultiply),
                                           proctexBenchOp(kOpLoadVariable, kSlot),
                                           proctexBenchOp(kOpPushLiteral),
                                           proctexBenchBits(3.0f),
                                           proctexBenchOp(kOpMultiply),
                                           proctexBenchOp(kOpAdd),
                                           proctexBenchOp(kOpPushOne),
                                           proctexBenchOp(kOpAdd),
                                           proctexBenchOp(kOpAbs),
                                           proctexBenchOp(kOpSqrt),
                                           proctexBenchOp(kOpDuplicate),
                                           proctexBenchOp(kOpFloor),
                                           proctexBenchOp(kOpSubtract),
                                           proctexBenchOp(kOpLoadVariable, kSlot),
                                           proctexBenchOp(kOpOver),
                                           proctexBenchOp(kOpMultiply),
                                           proctexBenchOp(kOpAdd),
                                           proctexBenchOp(kOpPushLiteral),
                                           proctexBenchBits(0.25f),
                                           proctexBenchOp(kOpSubtract),
                                           proctexBenchOp(kOpDuplicate),
                                           proctexBenchOp(kOpNotNegative),
                                           proctexBenchOp(kOpMultiply),
                                           proctexBenchOp(kOpPushLiteral),
                                           proctexBenchBits(2.0f),
                                           proctexBenchOp(kOpDivide),
                                           proctexBenchOp(kOpNegate),
                                           proctexBenchOp(kOpPushLiteral),
                                           proctexBenchBits(1.5f),
                                           proctexBenchOp(kOpAdd),
                                           proctexBenchOp(kOpEnd)};
    std::vector<uint32_t> globals(16 + kTexgenExtraGlobals, 0);
    TexgenEvalContext context{};
    context.header.blobStart = reinterpret_cast<const uint8_t*>(program.data());
    context.header.blobEnd = context.header.blobStart + program.size() * 4;
    context.header.globalCount = 16;
    context.header.globals = globals.data();
    std::vector<float> inputs(kValues), ours(kValues), reference(kValues);
    for (uint32_t i = 0; i < kValues; ++i) {
        inputs[i] = -4.0f + 8.0f * float(i) / float(kValues);
    }
    auto runOurs = [&] {
        for (uint32_t i = 0; i < kValues; ++i) {
            globals[kSlot] = proctexBenchBits(inputs[i]);
            const int32_t depth =
                texgenRunProgram(&context, 0, kTexgenRandomMultiplier, kTexgenRandomIncrement);
            ours[i] = depth >= 1 ? context.stack[depth - 1] : -1.0f;
        }
    };
    auto runReference = [&] {
        for (uint32_t i = 0; i < kValues; ++i) {
            reference[i] = proctexBenchPlainFormula(inputs[i]);
        }
    };
    runOurs();
    runReference();
    for (uint32_t i = 0; i < kValues; ++i) {
        if (proctexBenchBits(ours[i]) != proctexBenchBits(reference[i])) {
            state.SkipWithError(("the program and the plain loop differ at " + std::to_string(i)).c_str());
            break;
        }
    }
    ProctexBenchClock::duration oursTime{}, referenceTime{};
    for (auto _ : state) {
        auto t0 = ProctexBenchClock::now();
        runOurs();
        auto t1 = ProctexBenchClock::now();
        runReference();
        benchmark::DoNotOptimize(reference.data());
        auto t2 = ProctexBenchClock::now();
        oursTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    proctexBenchReportRatio(state, oursTime, referenceTime);
    state.counters["operations"] = 30;
}
BENCHMARK(BM_ProctexProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- box blur ----

// Arguments: the radius in pixels; 0 the vertical pass alone (against a 1 x (2r + 1) box), 1 the 2D blur.
void BM_ProctexBoxBlur(benchmark::State& state) {
    cv::setNumThreads(0);
    constexpr uint32_t kLog2Size = 11, kSize = 1u << kLog2Size;
    const auto radius = static_cast<uint32_t>(state.range(0));
    const bool twoD = state.range(1) != 0;
    const std::vector<uint8_t> rows = proctexBenchPicture(kSize, kSize);
    KernelTestImage source(kLog2Size, kLog2Size, kTexFormatRgba8);
    proctexBenchToTiled(rows, &source);
    KernelTestImage along(kLog2Size, kLog2Size, kTexFormatRgba8),
        swapped(kLog2Size, kLog2Size, kTexFormatRgba8), across(kLog2Size, kLog2Size, kTexFormatRgba8),
        result(kLog2Size, kLog2Size, kTexFormatRgba8);
    // The node's words for a radius of a = 256 r (the 3-tap form at one pixel).
    const uint32_t a = 256 * radius;
    const uint32_t n = 0xFFFF00u / (2 * a + 256);
    const bool box = a > 256;
    const uint32_t words[3] = {box ? a >> 8 : a, n,
                               box ? std::min(65535u, 256 * (a % 256) + 256) : (a * n + 128) >> 8};
    const uint32_t blurId = kKernelFamilyColumnBlur + (box ? 4 : 8) + kTexFormatRgba8;
    const TexgenKernel blur = box ? blurColumnsBoxRgba8 : blurColumns3TapRgba8;
    KernelTestJob firstBlur(blurId, blur, &along.image, &source.image);
    KernelTestJob firstSwap(kKernelTransposeBlockColour, transposeBlockColour, &swapped.image, &along.image);
    KernelTestJob secondBlur(blurId, blur, &across.image, &swapped.image);
    KernelTestJob secondSwap(kKernelTransposeBlockColour, transposeBlockColour, &result.image, &across.image);
    for (KernelTestJob* job : {&firstBlur, &secondBlur}) {
        std::copy(words, words + 3, job->job.params);
        job->job.hint = kTileClampY;
    }
    cv::Mat input(static_cast<int>(kSize), static_cast<int>(kSize), CV_8UC4,
                  const_cast<uint8_t*>(rows.data()));
    cv::Mat output;
    const int box2 = int(2 * radius + 1);
    auto runOurs = [&] {
        runKernelTestJob(&firstBlur.job, false);
        if (twoD) {
            runKernelTestJob(&firstSwap.job, true);
            runKernelTestJob(&secondBlur.job, false);
            runKernelTestJob(&secondSwap.job, true);
        }
    };
    auto runReference = [&] {
        cv::blur(input, output, cv::Size(twoD ? box2 : 1, box2), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    };
    runOurs();
    runReference();
    const KernelTestImage& ours = twoD ? result : along;
    int worst = 0;
    for (uint32_t y = radius; y < kSize - radius; ++y) {
        for (uint32_t x = twoD ? radius : 0; x < (twoD ? kSize - radius : kSize); ++x) {
            worst = std::max(
                worst, proctexBenchMaxDifference(ours.rgba(x, y), output.ptr<uint8_t>(int(y)) + 4 * x, 4));
        }
    }
    proctexBenchTimeBoth(state, runOurs, runReference);
    state.counters["max_interior_difference"] = worst;
}
BENCHMARK(BM_ProctexBoxBlur)
    ->ArgNames({"radius", "2d"})
    ->ArgsProduct({{1, 8, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- HSL ----

// The HSL rules in single precision, pixel by pixel over rows.
void proctexBenchPlainHsl(const uint8_t* in, uint8_t* out, size_t pixels, int hueShift, int saturationShift,
                          int lightnessShift) {
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = in + 4 * i;
        const int high = std::max({p[0], p[1], p[2]});
        const int low = std::min({p[0], p[1], p[2]});
        const int c = high - low;
        const int l = (high + low + 1) >> 1;
        const int denominator = l <= 127 ? 2 * l : 2 * (255 - l);
        const float s = denominator > 0 ? std::min(255.0f, float(c) * 255.0f / float(denominator))
                                        : (c > 0 ? 255.0f : 0.0f);
        float hue = 0.0f;
        if (c > 0) {
            if (high == p[0]) {
                hue = float(p[1] - p[2]) / (6.0f * float(c));
            } else if (high == p[1]) {
                hue = 1.0f / 3.0f + float(p[2] - p[0]) / (6.0f * float(c));
            } else {
                hue = 2.0f / 3.0f + float(p[0] - p[1]) / (6.0f * float(c));
            }
        }
        hue += float(hueShift & 0xFF) / 256.0f;
        const float s2 = std::clamp(s + float(saturationShift), 0.0f, 255.0f);
        const int l2 = std::clamp(l + lightnessShift, 0, 255);
        const float half = s2 * float(std::min(l2, 255 - l2)) / 256.0f;
        const float offsets[3] = {1.0f / 3.0f, 0.0f, -1.0f / 3.0f};
        for (int ch = 0; ch < 3; ++ch) {
            float t = hue + offsets[ch];
            t -= std::floor(t);
            const float f = t < 1.0f / 6.0f
                                ? 6.0f * t
                                : (t < 0.5f ? 1.0f : (t < 2.0f / 3.0f ? (2.0f / 3.0f - t) * 6.0f : 0.0f));
            out[4 * i + ch] = uint8_t(std::clamp(float(l2) - half + 2.0f * half * f + 0.5f, 0.0f, 255.0f));
        }
        out[4 * i + 3] = p[3];
    }
}

void BM_ProctexHsl(benchmark::State& state) {
    constexpr uint32_t kLog2Size = 10, kSize = 1u << kLog2Size;
    const std::vector<uint8_t> rows = proctexBenchPicture(kSize, kSize);
    KernelTestImage source(kLog2Size, kLog2Size, kTexFormatRgba8),
        destination(kLog2Size, kLog2Size, kTexFormatRgba8);
    proctexBenchToTiled(rows, &source);
    const int shifts[3] = {40, -30, 20};
    KernelTestJob job(kKernelFamilyHsl, adjustHsl, &destination.image, &source.image);
    job.job.params[0] =
        uint32_t(shifts[0] & 0xFF) | uint32_t(shifts[1] & 0xFF) << 8 | uint32_t(shifts[2] & 0xFF) << 16;
    std::vector<uint8_t> plain(rows.size());
    auto runOurs = [&] { runKernelTestJob(&job.job, true); };
    auto runReference = [&] {
        proctexBenchPlainHsl(rows.data(), plain.data(), size_t(kSize) * kSize, shifts[0], shifts[1],
                             shifts[2]);
    };
    runOurs();
    runReference();
    const std::vector<uint8_t> ours = proctexBenchToRows(destination);
    const int worst = proctexBenchMaxDifference(ours.data(), plain.data(), ours.size());
    if (worst > 1) {
        state.SkipWithError("the kernel and the plain loop differ by more than 1");
    }
    proctexBenchTimeBoth(state, runOurs, runReference);
    state.counters["max_difference"] = worst;
}
BENCHMARK(BM_ProctexHsl)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- block decompression ----

struct ProctexBenchBlockKind {
    uint32_t compressId;
    TexgenKernel compress;
    uint32_t decompressId;
    TexgenKernel decompress;
    TexPixelFormat format;
    BlockModelFormat model;
    size_t blockBytes;
};
const ProctexBenchBlockKind kProctexBenchBlockKinds[] = {
    {kKernelCompressBc1, compressBlocksBc1, kKernelDecompressBc1, decompressBlocksBc1, kTexFormatBc1,
     BlockModelFormat::kBc1, 8},
    {kKernelCompressBc2, compressBlocksBc2, kKernelDecompressBc2, decompressBlocksBc2, kTexFormatBc2,
     BlockModelFormat::kBc2, 16},
    {kKernelCompressBc3, compressBlocksBc3, kKernelDecompressBc3, decompressBlocksBc3, kTexFormatBc3,
     BlockModelFormat::kBc3, 16},
    {kKernelCompressTwoChannel, compressBlocksTwoChannel, kKernelDecompressTwoChannel,
     decompressBlocksTwoChannel, kTexFormatTwoChannel, BlockModelFormat::kTwoChannel, 16},
};

void BM_ProctexBlockDecompression(benchmark::State& state) {
    const ProctexBenchBlockKind& kind = kProctexBenchBlockKinds[state.range(0)];
    constexpr uint32_t kLog2Size = 10, kSize = 1u << kLog2Size;
    KernelTestImage picture(kLog2Size, kLog2Size, kTexFormatRgba8);
    proctexBenchToTiled(proctexBenchPicture(kSize, kSize), &picture);
    KernelTestImage compressed(kLog2Size, kLog2Size, kind.format);
    KernelTestJob compress(kind.compressId, kind.compress, &compressed.image, &picture.image);
    runKernelTestJob(&compress.job, false);
    KernelTestImage destination(kLog2Size, kLog2Size, kTexFormatRgba8);
    KernelTestJob job(kind.decompressId, kind.decompress, &destination.image, &compressed.image);
    std::vector<uint8_t> plain(size_t(kSize) * kSize * 4);
    auto runOurs = [&] { runKernelTestJob(&job.job, false); };
    auto runReference = [&] {
        for (uint32_t by = 0; by < kSize / 4; ++by) {
            for (uint32_t bx = 0; bx < kSize / 4; ++bx) {
                uint8_t pixels[64];
                blockModelDecode(kind.model, compressed.data() + (by * (kSize / 4) + bx) * kind.blockBytes,
                                 pixels);
                for (uint32_t row = 0; row < 4; ++row) {
                    std::memcpy(&plain[((by * 4 + row) * kSize + bx * 4) * 4], pixels + row * 16, 16);
                }
            }
        }
    };
    runOurs();
    runReference();
    const std::vector<uint8_t> ours = proctexBenchToRows(destination);
    if (ours != plain) {
        state.SkipWithError("the kernel and the plain decoder differ");
    }
    proctexBenchTimeBoth(state, runOurs, runReference);
}
BENCHMARK(BM_ProctexBlockDecompression)
    ->ArgName("kind")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- JPEG decoding ----

void BM_ProctexJpegDecode(benchmark::State& state) {
    const TestJpegForm forms[] = {{1, 1, 1, 90, 0}, {3, 1, 1, 90, 0}, {3, 2, 2, 90, 0}, {3, 2, 2, 90, 64}};
    const TestJpegForm& form = forms[state.range(0)];
    constexpr uint32_t kLog2Size = 10, kSize = 1u << kLog2Size;
    const std::vector<uint8_t> picture = testJpegPicture(kSize, kSize, form.components);
    const std::vector<uint8_t> stream = encodeTestJpeg(picture.data(), kSize, kSize, form);
    KernelTestImage destination(kLog2Size, kLog2Size, kTexFormatRgba8);
    ImageStreamTestJob job(stream.data(), uint32_t(stream.size()), &destination.image);
    std::vector<uint8_t> reference(size_t(kSize) * kSize * 4);
    tjhandle handle = tjInitDecompress();
    auto runOurs = [&] { job.run(); };
    auto runReference = [&] {
        tjDecompress2(handle, stream.data(), static_cast<unsigned long>(stream.size()), reference.data(),
                      kSize, 0, kSize, TJPF_RGBX, TJFLAG_ACCURATEDCT | TJFLAG_FASTUPSAMPLE);
    };
    runOurs();
    runReference();
    int worst = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(int(destination.rgba(x, y)[c]) -
                                                 int(reference[(size_t(y) * kSize + x) * 4 + c])));
            }
        }
    }
    if (worst > 2) {
        state.SkipWithError("the decoder and libjpeg-turbo differ by more than the tests allow");
    }
    proctexBenchTimeBoth(state, runOurs, runReference);
    tjDestroy(handle);
    state.counters["max_difference"] = worst;
    state.counters["stream_kb"] = double(stream.size()) / 1024.0;
}
BENCHMARK(BM_ProctexJpegDecode)
    ->ArgName("form")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
