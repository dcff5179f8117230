// The image library against references in the same run, each ratio printed (ours / reference; below 1
// means ours is faster):
// - PNG decoding through readPngImage (bottom row first, A, R, G, B bytes) against libpng's own
//   simplified read of the same files into the same layout and row order (png_image, PNG_FORMAT_ARGB,
//   negative row stride); the aim is at most 1.1.
// - DXT compression of a 2048 x 2048 image: compressDxtImage against a plain loop over stb_dxt's block
//   compressor (aim: at most 1.05), and compressDxtImageOnJobQueue against the same loop over the same bands
//   of block rows (four for each of the job queue's threads, its workers and the caller) on as many bare
//   threads, kept for the benchmark as the queue keeps its workers, the caller one of them, each claiming the
//   next band from one counter (aim: at most 1.05).
// - Filtered downscaling of ARGB8888 images with convertPixels against OpenCV's bilinear cv::resize
//   (INTER_LINEAR) at 2:1, 4:1 and 3:1: the converter samples 2 x 2 pixels around each destination pixel's
//   centre, as the bilinear resize does (at 2:1 halfway between two pixels both ways: a 2 x 2 box). OpenCV
//   is built in where it is installed, which ./build.sh bench does; without it the 2:1 row falls back to
//   stb_image_resize's box filter (the same 2 x 2 pixels, the same pixels out) and says so. Both results
//   are checked to agree within rounding before timing (aim: below 1).
// - JPEG decoding through readJpegImage (RGBA, bottom row first) against TurboJPEG's tjDecompress2 of the
//   same files into the same layout and row order (TJPF_RGBA, TJFLAG_BOTTOMUP), each side allocating its
//   picture through the same image storage and making its decoder for every picture, the pixels checked
//   equal before timing (aim: at most 1.1).
// Each ratio's aim is printed beside it (counter <name>_aim).
#include "BenchBareThreads.h"
#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/images/BlockCompression.h"
#include "gfx/images/JpegImage.h"
#include "gfx/images/PngImage.h"

#include <benchmark/benchmark.h>
#if VIREO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace vireo {
namespace {

using ImagesBenchClock = std::chrono::steady_clock;

// A picture with smooth areas, edges and some noise, as R, G, B, A bytes.
std::vector<uint8_t> imagesBenchPicture(int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    uint32_t state = 2024;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const uint32_t noise = state >> 28;
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(128 + 100 * std::sin(x * 0.02) + noise);
            p[1] = uint8_t(((x / 37 + y / 23) & 1) ? 200 : 40);
            p[2] = uint8_t((x * y) >> 9);
            p[3] = uint8_t(255 - (y * 255) / height);
        }
    return pixels;
}

// Sets <name>_ms, reference_ms, <name>_ratio and, beside the ratio, <name>_aim: the most the ratio aims at.
void imagesBenchReportRatio(benchmark::State& state, const char* name, ImagesBenchClock::duration ours,
                            ImagesBenchClock::duration reference, double aim) {
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double referenceSeconds = std::chrono::duration<double>(reference).count();
    const double iterations = double(state.iterations());
    state.counters[std::string(name) + "_ms"] = oursSeconds * 1e3 / iterations;
    state.counters["reference_ms"] = referenceSeconds * 1e3 / iterations;
    state.counters[std::string(name) + "_ratio"] = oursSeconds / referenceSeconds;
    state.counters[std::string(name) + "_aim"] = aim;
}

// ---- PNG decoding ----

// Arguments: width, height, 1 for an RGBA file (0: RGB).
void BM_PngDecode(benchmark::State& state) {
    const int32_t width = int32_t(state.range(0)), height = int32_t(state.range(1));
    const bool rgba = state.range(2) != 0;
    std::vector<uint8_t> picture = imagesBenchPicture(width, height);
    ImageView view;
    view.init(width, height, width * 4, kTextureFormatR8G8B8A8, picture.data());
    ImageView rgbView;
    rgbView.initWithStorage(width, height, rgba ? kTextureFormatR8G8B8A8 : kTextureFormatR8G8B8);
    rgbView.copyFrom(view, kPixelScaleNone);
    DynamicArray<uint8_t> file;
    writePngImage(rgbView, file);
    rgbView.releaseStorage();
    std::vector<uint8_t> reference(size_t(width) * size_t(height) * 4);
    ImagesBenchClock::duration ours{}, simplified{};
    for (auto _ : state) {
        const auto t0 = ImagesBenchClock::now();
        ImageView decoded;
        if (!readPngImage(file.data(), file.size(), false, decoded))
            state.SkipWithError("our decode failed");
        benchmark::DoNotOptimize(decoded.data);
        decoded.releaseStorage();
        const auto t1 = ImagesBenchClock::now();
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_ARGB;
        // A negative stride stores the file's first row last, as ours does.
        if (!png_image_finish_read(&image, nullptr, reference.data(), -int32_t(width * 4), nullptr))
            state.SkipWithError("the simplified read failed");
        benchmark::DoNotOptimize(reference.data());
        const auto t2 = ImagesBenchClock::now();
        ours += t1 - t0;
        simplified += t2 - t1;
    }
    imagesBenchReportRatio(state, "ours", ours, simplified, 1.1);
    state.counters["file_kb"] = double(file.size()) / 1024.0;
}
BENCHMARK(BM_PngDecode)
    ->ArgNames({"width", "height", "rgba"})
    ->Args({256, 256, 1})
    ->Args({1024, 1024, 1})
    ->Args({1024, 768, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- DXT compression ----

// The plain loop: every 4 x 4 block of an image whose sides are multiples of 4 straight to stb_dxt.
void imagesBenchPlainDxt(int32_t width, int32_t height, const uint8_t* rgba, uint8_t* out, bool alpha) {
    uint8_t block[64];
    for (int32_t y = 0; y < height; y += 4)
        for (int32_t x = 0; x < width; x += 4) {
            for (int r = 0; r < 4; ++r)
                std::memcpy(block + r * 16, rgba + (size_t(y + r) * size_t(width) + size_t(x)) * 4, 16);
            stb_compress_dxt_block(out, block, alpha ? 1 : 0, STB_DXT_NORMAL);
            out += alpha ? 16 : 8;
        }
}

// The plain loop over bands of block rows on bare threads kept for the benchmark, the caller one of them: as
// many bands as the job queue's call cuts (four a thread), each thread claiming the next band from one
// counter as the queue's workers and caller do.
constexpr int32_t kImagesBenchDxtBandsPerThread = 4;

void imagesBenchThreadedDxt(BenchBareThreads& threads, int32_t width, int32_t height, const uint8_t* rgba,
                            uint8_t* out, bool alpha) {
    const int32_t blockRows = height / 4;
    const size_t rowBytes = size_t(width / 4) * (alpha ? 16 : 8);
    const int32_t bands = std::min(blockRows, threads.threadCount() * kImagesBenchDxtBandsPerThread);
    std::atomic<int32_t> next{0};
    threads.runRound([&] {
        for (int32_t b = next.fetch_add(1); b < bands; b = next.fetch_add(1)) {
            const int32_t first = int32_t(int64_t(blockRows) * b / bands);
            const int32_t end = int32_t(int64_t(blockRows) * (b + 1) / bands);
            imagesBenchPlainDxt(width, (end - first) * 4, rgba + size_t(first) * 4 * size_t(width) * 4,
                                out + size_t(first) * rowBytes, alpha);
        }
    });
}

// Argument: 1 for DXT5 (0: DXT1).
void BM_DxtCompress2048(benchmark::State& state) {
    constexpr int32_t kSide = 2048;
    const bool alpha = state.range(0) != 0;
    const std::vector<uint8_t> picture = imagesBenchPicture(kSide, kSide);
    const size_t bytes = size_t(kSide / 4) * size_t(kSide / 4) * (alpha ? 16 : 8);
    std::vector<uint8_t> ours(bytes), parallel(bytes), plain(bytes), threaded(bytes);
    JobQueue* queue = getJobQueue();
    const int32_t threads = queue->getWorkerCount() + 1;
    BenchBareThreads bareThreads(threads);
    // Every side's blocks are checked equal before timing, and again after it.
    compressDxtImage(kSide, kSide, picture.data(), ours.data(), alpha, false);
    compressDxtImageOnJobQueue(*queue, kSide, kSide, picture.data(), parallel.data(), alpha, false);
    imagesBenchPlainDxt(kSide, kSide, picture.data(), plain.data(), alpha);
    imagesBenchThreadedDxt(bareThreads, kSide, kSide, picture.data(), threaded.data(), alpha);
    if (ours != plain || parallel != plain || threaded != plain) {
        state.SkipWithError("the blocks differ from the plain loop's");
        return;
    }
    ImagesBenchClock::duration single{}, jobs{}, reference{}, threadedReference{};
    // The order alternates between iterations so that neither side always runs on a warmer cache.
    bool plainFirst = false;
    for (auto _ : state) {
        if (plainFirst) {
            const auto t0 = ImagesBenchClock::now();
            imagesBenchPlainDxt(kSide, kSide, picture.data(), plain.data(), alpha);
            reference += ImagesBenchClock::now() - t0;
        }
        const auto t0 = ImagesBenchClock::now();
        compressDxtImage(kSide, kSide, picture.data(), ours.data(), alpha, false);
        const auto t1 = ImagesBenchClock::now();
        compressDxtImageOnJobQueue(*queue, kSide, kSide, picture.data(), parallel.data(), alpha, false);
        const auto t2 = ImagesBenchClock::now();
        single += t1 - t0;
        jobs += t2 - t1;
        if (!plainFirst) {
            imagesBenchPlainDxt(kSide, kSide, picture.data(), plain.data(), alpha);
            reference += ImagesBenchClock::now() - t2;
        }
        const auto t3 = ImagesBenchClock::now();
        imagesBenchThreadedDxt(bareThreads, kSide, kSide, picture.data(), threaded.data(), alpha);
        threadedReference += ImagesBenchClock::now() - t3;
        plainFirst = !plainFirst;
    }
    if (ours != plain || parallel != plain || threaded != plain)
        state.SkipWithError("the blocks differ from the plain loop's");
    imagesBenchReportRatio(state, "parallel", jobs, threadedReference, 1.05);
    state.counters["threaded_reference_ms"] = state.counters["reference_ms"];
    imagesBenchReportRatio(state, "single", single, reference, 1.05);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_DxtCompress2048)
    ->ArgName("dxt5")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- filtered downscaling ----

#if !VIREO_BENCH_OPENCV
// stb_image_resize's box filter over four independent byte channels, clamped at the edges, no colour-space
// or alpha handling (the converter has none either).
void imagesBenchBoxResize(const uint8_t* from, int32_t fromSide, uint8_t* to, int32_t toSide) {
    stbir_resize_uint8_generic(from, fromSide, fromSide, 0, to, toSide, toSide, 0, 4,
                               STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                               STBIR_COLORSPACE_LINEAR, nullptr);
}
#endif

#if VIREO_BENCH_OPENCV
// OpenCV's bilinear resize over four byte channels: two by two source pixels around each destination
// pixel's centre, as the converter samples.
void imagesBenchBilinearResize(const uint8_t* from, int32_t fromSide, uint8_t* to, int32_t toSide) {
    // One thread, as the converter runs.
    static const bool oneThread = [] {
        cv::setNumThreads(0);
        return true;
    }();
    (void)oneThread;
    const cv::Mat source(fromSide, fromSide, CV_8UC4, const_cast<uint8_t*>(from));
    cv::Mat destination(toSide, toSide, CV_8UC4, to);
    cv::resize(source, destination, destination.size(), 0, 0, cv::INTER_LINEAR);
}
#endif

// The largest difference of two byte arrays.
int imagesBenchLargestDifference(const uint8_t* a, const uint8_t* b, size_t count) {
    int largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// Arguments: source side, destination side.
void BM_FilteredDownscale(benchmark::State& state) {
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    const std::vector<uint8_t> picture = imagesBenchPicture(from, from);
    std::vector<uint8_t> ours(size_t(to) * size_t(to) * 4 + 16), reference(size_t(to) * size_t(to) * 4);
    const PixelFormatDescriptor argb =
        makePixelFormatDescriptor(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kPixelPackedMasks);
    PixelSurface source{}, destination{};
    initPixelSurface(source, from, from, from * 4, argb, const_cast<uint8_t*>(picture.data()));
    initPixelSurface(destination, to, to, to * 4, argb, ours.data());
    // At 2:1 the box filter averages the same 2 x 2 pixels; at other ratios the bilinear resize samples
    // the same 2 x 2 pixels around the same centres.
    const bool boxSupport = from == 2 * to;
#if VIREO_BENCH_OPENCV
    // OpenCV's bilinear resize at every ratio: at 2:1 it samples halfway between two pixels in both
    // directions, the same 2 x 2 box as the converter.
    auto resizeReference = [&] { imagesBenchBilinearResize(picture.data(), from, reference.data(), to); };
#else
    if (!boxSupport) {
        state.SkipWithError("OpenCV is not installed: no reference of the converter's support at this ratio");
        return;
    }
    auto resizeReference = [&] { imagesBenchBoxResize(picture.data(), from, reference.data(), to); };
#endif
    convertPixels(destination, source, kPixelScaleFiltered);
    resizeReference();
    // The converter weighs in 1/256 steps, the bilinear resize in 1/2048 steps: a few levels apart at most.
    if (imagesBenchLargestDifference(ours.data(), reference.data(), reference.size()) > (boxSupport ? 1 : 3))
        state.SkipWithError("the results differ from the reference's by more than rounding");
    ImagesBenchClock::duration converter{}, resize{};
    for (auto _ : state) {
        const auto t0 = ImagesBenchClock::now();
        convertPixels(destination, source, kPixelScaleFiltered);
        benchmark::DoNotOptimize(ours.data());
        const auto t1 = ImagesBenchClock::now();
        resizeReference();
        benchmark::DoNotOptimize(reference.data());
        const auto t2 = ImagesBenchClock::now();
        converter += t1 - t0;
        resize += t2 - t1;
    }
    imagesBenchReportRatio(state, "ours", converter, resize, 1.0);
#if VIREO_BENCH_OPENCV
    state.SetLabel("reference: OpenCV bilinear resize, same 2x2 support");
#else
    state.SetLabel("reference: stb box filter, same 2x2 support (OpenCV is not installed)");
#endif
}
BENCHMARK(BM_FilteredDownscale)
    ->ArgNames({"from", "to"})
    ->Args({2048, 1024})
    ->Args({2048, 512})
    ->Args({1000, 333})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- JPEG decoding ----

// TurboJPEG's decode of a file into a picture from the same image storage as ours; false on failure.
bool imagesBenchTurboDecode(const DynamicArray<uint8_t>& file, ImageView& out) {
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr)
        return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    bool ok = tjDecompressHeader3(handle, file.data(), static_cast<unsigned long>(file.size()), &width,
                                  &height, &subsampling, &colourspace) == 0;
    if (ok) {
        out.initWithStorage(width, height, kTextureFormatR8G8B8A8);
        ok = out.data != nullptr &&
             tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()), out.data, width,
                           out.pitch, height, TJPF_RGBA, TJFLAG_BOTTOMUP) == 0;
    }
    tjDestroy(handle);
    return ok;
}

// Arguments: width, height, quality.
void BM_JpegDecode(benchmark::State& state) {
    const int32_t width = int32_t(state.range(0)), height = int32_t(state.range(1));
    std::vector<uint8_t> picture = imagesBenchPicture(width, height);
    ImageView view;
    view.init(width, height, width * 4, kTextureFormatR8G8B8A8, picture.data());
    DynamicArray<uint8_t> file;
    if (!writeJpegImage(view, file, int32_t(state.range(2)))) {
        state.SkipWithError("the JPEG writer failed");
        return;
    }
    const int32_t maxSide = std::max(width, height);
    ImageView ours, turbo;
    if (!readJpegImage(file.data(), file.size(), true, maxSide, ours) ||
        !imagesBenchTurboDecode(file, turbo) || ours.pitch != turbo.pitch ||
        std::memcmp(ours.data, turbo.data, size_t(ours.pitch) * size_t(ours.height)) != 0)
        state.SkipWithError("the two decodes differ");
    ours.releaseStorage();
    turbo.releaseStorage();
    ImagesBenchClock::duration engine{}, reference{};
    for (auto _ : state) {
        const auto t0 = ImagesBenchClock::now();
        ImageView decoded;
        if (!readJpegImage(file.data(), file.size(), true, maxSide, decoded))
            state.SkipWithError("our decode failed");
        benchmark::DoNotOptimize(decoded.data);
        decoded.releaseStorage();
        const auto t1 = ImagesBenchClock::now();
        ImageView referenceDecoded;
        if (!imagesBenchTurboDecode(file, referenceDecoded))
            state.SkipWithError("TurboJPEG's decode failed");
        benchmark::DoNotOptimize(referenceDecoded.data);
        referenceDecoded.releaseStorage();
        const auto t2 = ImagesBenchClock::now();
        engine += t1 - t0;
        reference += t2 - t1;
    }
    imagesBenchReportRatio(state, "ours", engine, reference, 1.1);
    state.counters["file_kb"] = double(file.size()) / 1024.0;
    state.SetLabel("reference: TurboJPEG tjDecompress2, RGBA bottom-up");
}
BENCHMARK(BM_JpegDecode)
    ->ArgNames({"width", "height", "quality"})
    ->Args({1024, 768, 90})
    ->Args({2048, 2048, 90})
    ->Args({2048, 2048, 75})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    vireo::createJobQueue();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vireo::destroyJobQueue();
    return 0;
}
