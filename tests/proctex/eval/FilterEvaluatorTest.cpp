// Covers the filter and generator node evaluators run through the real runtime with a recording kernel (a
// stand-in that keeps what each job's set-up call sees) in the kernel tables: per node kind and parameter
// set, the op codes, job flags, images and parameter words against values this test computes from the
// nodes' formulas: grayscale (plain and over a level), channel merge (at the output's size and below it),
// shape draw (colour fill and the shape data's address, a start image copied first, no shape data), warp and
// its zero-amount copy, angle warp, directional warp, lighting (colour and grey), blur (radius 256 takes the
// small form, 257 the large), directional blur (transposed box, pass-through, slanted 3-tap, wrapped slanted
// box with skew, clamped slanted box with a shear back), sharpen (grey, colour, zero intensity handing its
// input through), HSL (shifts and all-zero hand-through), levels (neutral midtones without a lookup image, a
// bent midtone with one), normal map (with and without the y flip), gradient map tables (smoothstep, linear,
// a middle key), a grey blend of mode 7 taking mode 0, a uniform colour on 8-bit grey allocated but not
// filled, gradient keys past the package end yielding nothing, pattern nodes without a tree yielding their
// background, and image import nodes without a source yielding a cleared image.
// The shape draw's fill job also carries the bytes from its data to the blob's end, the walk's bound.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenFilterEvaluators.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vireo {
namespace {

struct RecordedJob {
    uint32_t id = 0;
    uint32_t hint = 0;
    uint32_t params[8] = {};
    bool present[4] = {};
    uint32_t log2Width[4] = {};
    uint32_t log2Height[4] = {};
    uint32_t format[4] = {};
    uint32_t firstDestinationWord = 0;
    float parameterFloats[20] = {}; // the first floats of a 8 x 8 fourth image
    std::vector<uint8_t> table;     // the bytes of a 256 x 4 image in slot 2 or 3
    const void* pointer0 = nullptr;
    const void* destination = nullptr;
};

std::mutex g_filterLock;
std::vector<RecordedJob> g_filterJobs;

void filterRecordingKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseSetup) == 0) {
        return;
    }
    const TexgenKernelJob* job = call->job;
    RecordedJob recorded;
    recorded.id = job->kernelId;
    recorded.hint = job->hint;
    std::memcpy(recorded.params, job->params, sizeof(recorded.params));
    recorded.pointer0 = job->paramPointers[0];
    recorded.destination = job->images[0];
    for (int i = 0; i < 4; ++i) {
        const TexgenImage* image = job->images[i];
        recorded.present[i] = image != texgenSharedEmptyImage();
        recorded.log2Width[i] = image->log2Width;
        recorded.log2Height[i] = image->log2Height;
        recorded.format[i] = image->format;
        if (recorded.present[i] && i >= 2 && image->log2Width == 8 && image->log2Height == 2 &&
            image->pixels != nullptr) {
            recorded.table.assign(image->pixels, image->pixels + texgenImageByteSize(image));
        }
    }
    const TexgenImage* fourth = job->images[3];
    if (recorded.present[3] && fourth->log2Width == 3 && fourth->log2Height == 3 &&
        fourth->pixels != nullptr) {
        std::memcpy(recorded.parameterFloats, fourth->pixels, sizeof(recorded.parameterFloats));
    }
    if (job->images[0]->pixels != nullptr) {
        std::memcpy(&recorded.firstDestinationWord, job->images[0]->pixels, 4);
    }
    std::lock_guard<std::mutex> guard(g_filterLock);
    g_filterJobs.push_back(recorded);
}

constexpr uint8_t kAllocationPattern = 0xAB;

void* filterAllocate(size_t size, size_t alignment) {
    void* block = VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
    if (block != nullptr) {
        std::memset(block, kAllocationPattern, size);
    }
    return block;
}

void filterFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

uint32_t bits(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

float asFloat(uint32_t word) {
    float value = 0.0f;
    std::memcpy(&value, &word, 4);
    return value;
}

// The recorded kernel ids: every variant of the families the evaluators issue, and of the block family
// the affine sampler, the transposes and the block copies (not the size steps, whose jobs the image
// operations queue).
std::vector<uint32_t> recordedIds() {
    std::vector<uint32_t> ids;
    for (uint32_t family : {0x0100u, 0x0200u, 0x0400u, 0x0700u, 0x0800u, 0x0900u, 0x0A00u, 0x0B00u, 0x0D00u,
                            0x0E00u, 0x1000u, 0x1100u, 0x1300u, 0x1400u, 0x1800u, 0x1900u}) {
        for (uint32_t variant = 0; variant < 32; ++variant) {
            ids.push_back(family + variant);
        }
    }
    for (uint32_t id : {0x0F00u, 0x0F01u, 0x0F0Fu, 0x0F10u, 0x0F13u, 0x0F14u}) {
        ids.push_back(id);
    }
    return ids;
}

// Node 0 a colour (32 x 32), node 1 a grey (32 x 32) unless a case changes them, node 2 the node under test
// with the package's one output.
constexpr uint32_t kColourWord = 0xC0804020u;
constexpr float kGreyValue = 0.25f;

test::ProctexTestPackage basePackage(const test::ProctexTestNode& node, uint8_t colourSize = 0x55,
                                     uint8_t greySize = 0x55) {
    test::ProctexTestPackage package;
    package.nodes.push_back({13, colourSize, 0, 3, {}, {kColourWord}});
    package.nodes.push_back({12, greySize, 0, 1, {}, {bits(kGreyValue)}});
    package.nodes.push_back(node);
    package.outputs.push_back({1, static_cast<uint16_t>((node.kind & 1) != 0 ? 0x041 : 0x081), 0, 2});
    return package;
}

// What node 2's evaluation left as its result (the runtime releases results once outputs are converted).
struct ResultSnapshot {
    bool present = false;
    uint32_t log2Width = 0;
    uint32_t format = 0;
    std::vector<uint8_t> pixels;
};
ResultSnapshot g_filterResult;

void filterEvaluate(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node) {
    evaluateNode(request, frame, node);
    const TexgenImage* result = request->package->nodes[node].result;
    if (node != 2 || frame->parent != nullptr || result == nullptr || result->pixels == nullptr) {
        return;
    }
    // The node's jobs (size steps and copies among them) write the result: let them finish first.
    finishKernelJobs(request->package);
    g_filterResult.present = true;
    g_filterResult.log2Width = result->log2Width;
    g_filterResult.format = result->format;
    g_filterResult.pixels.assign(result->pixels, result->pixels + texgenImageByteSize(result));
}

struct FilterRun {
    TexgenInstance* instance = nullptr;
    TexgenPackage* package = nullptr;
    test::ProctexTestBlob blob;
    std::vector<RecordedJob> jobs;

    FilterRun(const test::ProctexTestPackage& description,
              const std::function<void(test::ProctexTestBlob&)>& patch = nullptr) {
        installTexgenEvaluation();
        g_texgenEvalHooks.evaluateNode = filterEvaluate;
        g_filterResult = ResultSnapshot{};
        EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
        texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&filterAllocate));
        texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&filterFree));
        for (uint32_t id : recordedIds()) {
            texgenInstallKernel(instance, id, filterRecordingKernel);
        }
        blob = test::writeProctexPackage(description);
        if (patch) {
            patch(blob);
        }
        EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
        {
            std::lock_guard<std::mutex> guard(g_filterLock);
            g_filterJobs.clear();
        }
        const uint32_t output = 0;
        EXPECT_EQ(texgenQueueRender(package, 0, &output, 1, 1), kTexgenSuccess);
        EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
        std::lock_guard<std::mutex> guard(g_filterLock);
        jobs = g_filterJobs;
        result = g_filterResult;
    }
    ~FilterRun() {
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
        EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
        g_texgenEvalHooks.evaluateNode = evaluateNode;
    }
    const uint8_t* blobStart() const { return package->contextA.header.blobStart; }
    size_t blobBytes() const {
        return static_cast<size_t>(package->contextA.header.blobEnd - package->contextA.header.blobStart);
    }
    ResultSnapshot result;
};

void expectImage(const RecordedJob& job, int slot, uint32_t log2Width, uint32_t log2Height, uint32_t format) {
    EXPECT_TRUE(job.present[slot]) << "slot " << slot;
    EXPECT_EQ(job.log2Width[slot], log2Width) << "slot " << slot;
    EXPECT_EQ(job.log2Height[slot], log2Height) << "slot " << slot;
    EXPECT_EQ(job.format[slot] & 0x8F, format) << "slot " << slot;
}

// The node's result is the colour node's image handed through: its size and its fill.
void expectHandedThrough(const FilterRun& run) {
    ASSERT_TRUE(run.result.present);
    EXPECT_EQ(run.result.log2Width, 5u);
    EXPECT_EQ(run.result.format, kTexFormatRgba8);
    uint32_t first = 0;
    std::memcpy(&first, run.result.pixels.data(), 4);
    EXPECT_EQ(first, kColourWord);
}

constexpr uint32_t kGrey = 1;
constexpr uint32_t kColour = 2;
constexpr double kPi = 3.14159265358979323846;

// The angle parameter in whole turns.
float turnCos(float angle) {
    return static_cast<float>(std::cos(2.0 * static_cast<double>(kEvalAngleFactor) * angle));
}
float turnSin(float angle) {
    return static_cast<float>(std::sin(2.0 * static_cast<double>(kEvalAngleFactor) * angle));
}

// ---- the vertical box blur words of a radius, from the kernel family's table ----

void expectBoxBlurWords(const RecordedJob& job, uint32_t a, uint32_t format) {
    if (a <= 256) {
        const uint32_t c = 0xFFFF00u / (2 * a + 256);
        EXPECT_EQ(job.id, 0x0108u + format);
        EXPECT_EQ(job.params[0], a);
        EXPECT_EQ(job.params[1], c);
        EXPECT_EQ(job.params[2], (a * c + 128) >> 8);
        return;
    }
    EXPECT_EQ(job.id, 0x0104u + format);
    EXPECT_EQ(job.params[0], a >> 8);
    if (format == kColour) {
        EXPECT_EQ(job.params[1], 0xFFFF00u / (2 * a + 256));
        EXPECT_EQ(job.params[2], std::min(65535u, 256 * (a % 256) + 256));
    } else {
        EXPECT_FLOAT_EQ(asFloat(job.params[1]), 1.0f / (1.0f + 2.0f * a / 256.0f));
        EXPECT_FLOAT_EQ(asFloat(job.params[2]), (a % 256) / 256.0f);
    }
}

struct FilterCase {
    std::string name;
    std::function<void()> run;
};

std::vector<FilterCase> filterCases() {
    std::vector<FilterCase> cases;

    // Grayscale: weights 0.25, 0.5, 1.5 (clamped to 1), -0.5 (to 0) and the level 0.75, each x 32767 + 0.5.
    for (bool overLevel : {false, true}) {
        cases.push_back({overLevel ? "GrayscaleOverALevel" : "Grayscale", [overLevel] {
                             const uint8_t byte3 = static_cast<uint8_t>(0x50 | (overLevel ? 1 : 0));
                             FilterRun run(basePackage(
                                 {4,
                                  0x55,
                                  0,
                                  byte3,
                                  {0},
                                  {bits(0.25f), bits(0.5f), bits(1.5f), bits(-0.5f), bits(0.75f)}}));
                             ASSERT_EQ(run.jobs.size(), 1u);
                             const RecordedJob& job = run.jobs[0];
                             EXPECT_EQ(job.id, overLevel ? 0x0802u : 0x0801u);
                             expectImage(job, 0, 5, 5, kGrey);
                             expectImage(job, 1, 5, 5, kColour);
                             const float values[5] = {0.25f, 0.5f, 1.0f, 0.0f, 0.75f};
                             for (int i = 0; i < 5; ++i) {
                                 EXPECT_EQ(job.params[i], static_cast<uint32_t>(values[i] * 32767.0f + 0.5f));
                             }
                         }});
    }

    // Channel merge: selectors 0, 5, 2, 7 from code bytes 4-7 (15 held to 7 by its low bits); a
    // 16 x 16 grey beside a 32 x 32 colour merges at 32 x 32 into the output itself; two 16 x 16 inputs merge
    // at 16 x 16 into a temporary.
    for (bool small : {false, true}) {
        cases.push_back({small ? "ChannelMergeBelowTheOutputSize" : "ChannelMergeAtTheOutputSize", [small] {
                             FilterRun run(basePackage({7, 0x55, 0, 0, {0, 1}, {}, 0x0F020500u},
                                                       small ? 0x44 : 0x55, 0x44));
                             ASSERT_EQ(run.jobs.size(), 1u);
                             const RecordedJob& job = run.jobs[0];
                             EXPECT_EQ(job.id, 0x0E00u);
                             const uint32_t side = small ? 4 : 5;
                             expectImage(job, 0, side, side, kColour);
                             expectImage(job, 1, side, side, kColour);
                             expectImage(job, 2, side, side, kGrey);
                             EXPECT_EQ(job.params[0], 0u);
                             EXPECT_EQ(job.params[1], 5u);
                             EXPECT_EQ(job.params[2], 2u);
                             EXPECT_EQ(job.params[3], 7u);
                             ASSERT_TRUE(run.result.present);
                             EXPECT_EQ(run.result.log2Width, 5u);
                         }});
    }

    // Shape draw: the output filled with the node's colour, then one fill job on it alone whose parameter
    // pointer 0 is the shape data at the node's blob offset.
    for (uint8_t kind : {uint8_t(10), uint8_t(11)}) {
        cases.push_back({kind == 11 ? "ShapeDrawColour" : "ShapeDrawGrey", [kind] {
                             const float colour[4] = {0.2f, 0.4f, 1.2f, 1.0f};
                             const uint32_t offset = 8;
                             std::vector<uint32_t> words = {offset};
                             if (kind == 11) {
                                 for (float value : colour) {
                                     words.push_back(bits(value));
                                 }
                             } else {
                                 words.push_back(bits(colour[1]));
                             }
                             FilterRun run(basePackage({kind, 0x55, 0, 1u << 5, {}, words}));
                             ASSERT_EQ(run.jobs.size(), 1u);
                             const RecordedJob& job = run.jobs[0];
                             EXPECT_EQ(job.id, kind == 11 ? 0x1802u : 0x1801u);
                             expectImage(job, 0, 5, 5, kind == 11 ? kColour : kGrey);
                             EXPECT_FALSE(job.present[1]);
                             EXPECT_EQ(job.params[0], 0u);
                             EXPECT_EQ(job.pointer0, run.blobStart() + offset);
                             // The fill walk's bound: the bytes from the shape data to the blob's end.
                             EXPECT_EQ(job.params[1], run.blobBytes() - offset);
                             uint32_t fill = 0;
                             if (kind == 11) {
                                 for (int c = 0; c < 4; ++c) {
                                     const float unit = std::min(1.0f, colour[c]);
                                     fill |= static_cast<uint32_t>(std::lround(unit * 255.0f)) << (8 * c);
                                 }
                             } else {
                                 const uint32_t grey =
                                     static_cast<uint32_t>(std::lround(colour[1] * 32767.0f));
                                 fill = grey | grey << 16;
                             }
                             EXPECT_EQ(job.firstDestinationWord, fill);
                         }});
    }

    // Shape draw with a start image (byte 3 bits 5-6 both set: the node at +8): a copy of the image (the
    // input's own pixels are not drawn on) and the fill job on that copy; the shape data at +4.
    cases.push_back({"ShapeDrawStartingFromAnImage", [] {
                         test::ProctexTestPackage description = basePackage({11, 0x55, 0, 0x60, {}, {8, 0}});
                         description.edgeCount = 1;
                         FilterRun run(description);
                         ASSERT_EQ(run.jobs.size(), 2u);
                         EXPECT_EQ(run.jobs[0].id, 0x0F14u);
                         expectImage(run.jobs[0], 1, 5, 5, kColour);
                         EXPECT_EQ(run.jobs[1].id, 0x1802u);
                         EXPECT_EQ(run.jobs[1].destination, run.jobs[0].destination);
                         EXPECT_EQ(run.jobs[1].pointer0, run.blobStart() + 8);
                         EXPECT_EQ(run.jobs[1].params[1], run.blobBytes() - 8);
                     }});
    // A shape node whose data offset is 0 has no shape data: the colour fill alone.
    cases.push_back({"ShapeDrawWithoutShapeData", [] {
                         FilterRun run(basePackage({11, 0x55, 0, 0, {}, {0}}));
                         EXPECT_TRUE(run.jobs.empty());
                         ASSERT_TRUE(run.result.present);
                         uint32_t first = 0;
                         std::memcpy(&first, run.result.pixels.data(), 4);
                         EXPECT_EQ(first, 0xFFFFFFFFu); // the default shape colour, white
                     }});

    // Warp (no scale pair: scales 1): ax = intensity x (32 x 32 / 32767) x 16 (1/16 pixel), ay with the
    // heights of a 32 x 64 output; wrap in x only, so the job clamps y. Intensity 0 makes both amounts 0: a
    // block copy of the image.
    for (float intensity : {0.25f, 0.0f}) {
        cases.push_back(
            {intensity != 0.0f ? "Warp" : "WarpOfNoAmountIsACopy", [intensity] {
                 FilterRun run(basePackage({15, 0x56, 0x20, 1, {0, 1}, {bits(intensity)}}, 0x55, 0x55));
                 ASSERT_EQ(run.jobs.size(), 1u);
                 const RecordedJob& job = run.jobs[0];
                 expectImage(job, 0, 5, 6, kColour);
                 expectImage(job, 1, 5, 6, kColour);
                 if (intensity == 0.0f) {
                     EXPECT_EQ(job.id, 0x0F14u);
                     EXPECT_FALSE(job.present[2]);
                     return;
                 }
                 EXPECT_EQ(job.id, 0x1002u);
                 expectImage(job, 2, 5, 6, kGrey);
                 EXPECT_FLOAT_EQ(asFloat(job.params[0]), intensity * 32.0f * 32.0f / 32767.0f * 16.0f);
                 EXPECT_FLOAT_EQ(asFloat(job.params[1]), intensity * 64.0f * 64.0f / 32767.0f * 16.0f);
                 EXPECT_EQ(job.hint, 2u);
             }});
    }

    // Angle warp: mx = scale x x intensity / 32767 x (32 x 32) in 1/16 pixel, my likewise with scale y;
    // words 2 and 3 the cosine and sine of the angle (1/8 turn); neither axis wraps, so both clamp.
    cases.push_back({"AngleWarp", [] {
                         FilterRun run(basePackage({18,
                                                    0x55,
                                                    0x01,
                                                    (1u << 3) | (1u << 1),
                                                    {1, 1},
                                                    {bits(0.5f), bits(2.0f), bits(0.75f), bits(0.125f)}}));
                         ASSERT_EQ(run.jobs.size(), 1u);
                         const RecordedJob& job = run.jobs[0];
                         EXPECT_EQ(job.id, 0x1401u);
                         expectImage(job, 0, 5, 5, kGrey);
                         expectImage(job, 2, 5, 5, kGrey);
                         const float unit = 32.0f * 32.0f / 32767.0f * 16.0f;
                         EXPECT_FLOAT_EQ(asFloat(job.params[0]), 0.5f * 0.75f * unit);
                         EXPECT_FLOAT_EQ(asFloat(job.params[1]), 2.0f * 0.75f * unit);
                         EXPECT_FLOAT_EQ(asFloat(job.params[2]), turnCos(0.125f));
                         EXPECT_FLOAT_EQ(asFloat(job.params[3]), turnSin(0.125f));
                         EXPECT_EQ(job.hint, 3u);
                     }});

    // Directional warp: per map unit 65536 / 32767 x side x intensity x cos (sin) x scale, angle 1/8 turn.
    cases.push_back(
        {"DirectionalWarp", [] {
             FilterRun run(basePackage({25,
                                        0x55,
                                        0xA1,
                                        (1u << 3) | (1u << 1),
                                        {0, 1},
                                        {bits(1.0f), bits(0.5f), bits(0.25f), bits(0.125f)}}));
             ASSERT_EQ(run.jobs.size(), 1u);
             const RecordedJob& job = run.jobs[0];
             EXPECT_EQ(job.id, 0x1102u);
             expectImage(job, 2, 5, 5, kGrey);
             const float perUnit = 65536.0f / 32767.0f;
             EXPECT_FLOAT_EQ(asFloat(job.params[0]), perUnit * 32.0f * 0.25f * turnCos(0.125f) * 1.0f);
             EXPECT_FLOAT_EQ(asFloat(job.params[1]), perUnit * 32.0f * 0.25f * turnSin(0.125f) * 0.5f);
             EXPECT_EQ(job.hint, 0u); // both axes wrap
         }});

    // Lighting: the light's unit vector x intensity, times 2^(log2 side - 8) of the raw height input (64 x
    // 64 here, 32 x 32 output). Colour: the weights floor(e x 32767) in the low halves, the highlight bytes
    // and the inverted shadow bytes. Grey: the normalised weights in both halves and the two gains.
    for (uint8_t kind : {uint8_t(16), uint8_t(17)}) {
        cases.push_back(
            {kind == 17 ? "LightingColour" : "LightingGrey", [kind] {
                 const float intensity = 2.0f;
                 const float angle = 0.125f;
                 std::vector<uint32_t> words = {bits(intensity), bits(angle)};
                 if (kind == 17) {
                     words.push_back(0x00C08040u); // highlight bytes 0x40, 0x80, 0xC0
                     words.push_back(0x00201008u); // shadow bytes 0x08, 0x10, 0x20
                 } else {
                     words.push_back(bits(0.8f));
                     words.push_back(bits(0.25f));
                 }
                 test::ProctexTestPackage description =
                     basePackage({kind, 0x55, 0, 0, {kind == 17 ? 0u : 1u, 1}, words}, 0x55, 0x66);
                 const uint8_t modes = kind == 17 ? 0x5F : 0x55;
                 FilterRun run(description, [modes](test::ProctexTestBlob& blob) {
                     blob.put8(blob.nodeCodeOffsets[2] + 4, modes);
                 });
                 ASSERT_EQ(run.jobs.size(), 1u);
                 const RecordedJob& job = run.jobs[0];
                 EXPECT_EQ(job.id, 0x0200u + (kind == 17 ? kColour : kGrey));
                 expectImage(job, 0, 5, 5, kind == 17 ? kColour : kGrey);
                 expectImage(job, 2, 6, 6, kGrey);
                 const float ex = turnCos(angle) * intensity * 0.25f;
                 const float ey = turnSin(angle) * intensity * 0.25f;
                 auto weight = [](float v) {
                     return static_cast<uint32_t>(static_cast<int32_t>(std::floor(v * 32767.0f))) & 0xFFFFu;
                 };
                 if (kind == 17) {
                     EXPECT_EQ(job.params[0], weight(ex));
                     EXPECT_EQ(job.params[1], weight(ey));
                     EXPECT_EQ(job.params[2], 0x00C08040u);
                     EXPECT_EQ(job.params[3], 0x00DFEFF7u);
                 } else {
                     const float length = std::sqrt(ex * ex + ey * ey);
                     EXPECT_EQ(job.params[0], weight(ex / length) * 0x10001u);
                     EXPECT_EQ(job.params[1], weight(ey / length) * 0x10001u);
                     EXPECT_FLOAT_EQ(asFloat(job.params[2]), 2.0f * length * 0.8f);
                     EXPECT_FLOAT_EQ(asFloat(job.params[3]), 2.0f * length * 0.75f);
                 }
                 EXPECT_EQ(job.hint, 3u);
             }});
    }

    // Blur of a 32 x 64 output: along y radius 8 x 0.5 x 64 = 256 (the small form), along x 8 x (257/256)
    // x 32 = 257 (the large form), with the transposes between; y wraps, so only the second pass clamps.
    for (uint8_t kind : {uint8_t(20), uint8_t(21)}) {
        cases.push_back({kind == 21 ? "BlurColourRadius256And257" : "BlurGreyRadius256And257", [kind] {
                             const uint32_t format = kind == 21 ? kColour : kGrey;
                             FilterRun run(basePackage({kind,
                                                        0x56,
                                                        0x81,
                                                        1u << 3,
                                                        {format == kColour ? 0u : 1u},
                                                        {bits(257.0f / 256.0f), bits(0.5f), bits(8.0f)}},
                                                       0x56, 0x56));
                             ASSERT_EQ(run.jobs.size(), 4u);
                             const uint32_t radiusY = static_cast<uint32_t>(8.0f * 0.5f * 64.0f + 0.5f);
                             const uint32_t radiusX =
                                 static_cast<uint32_t>(8.0f * (257.0f / 256.0f) * 32.0f + 0.5f);
                             ASSERT_EQ(radiusY, 256u);
                             ASSERT_EQ(radiusX, 257u);
                             expectBoxBlurWords(run.jobs[0], radiusY, format);
                             expectImage(run.jobs[0], 0, 5, 6, format);
                             expectImage(run.jobs[0], 1, 5, 6, format);
                             EXPECT_EQ(run.jobs[0].hint, 0u);
                             expectBoxBlurWords(run.jobs[2], radiusX, format);
                             expectImage(run.jobs[2], 0, 6, 5, format);
                             EXPECT_EQ(run.jobs[2].hint, 2u);
                             // The axis swaps are exact, so they are block transposes.
                             for (int t : {1, 3}) {
                                 EXPECT_EQ(run.jobs[t].id, 0x0F0Eu + format);
                             }
                             expectImage(run.jobs[1], 0, 6, 5, format);
                             expectImage(run.jobs[3], 0, 5, 6, format);
                         }});
    }

    // Directional blur along x (angle 0) of 9 pixels: worked transposed; no slant, so a box blur of radius
    // 9 x 256 between the two transposes. The wrap bits swap with the axes (x wraps: the job's y is free).
    cases.push_back({"DirectionalBlurAlongXIsATransposedBoxBlur", [] {
                         FilterRun run(basePackage({23,
                                                    0x55,
                                                    0x21,
                                                    (1u << 4) | (1u << 2),
                                                    {0},
                                                    {bits(0.25f), bits(0.25f), bits(256.0f), bits(0.0f)}}));
                         ASSERT_EQ(run.jobs.size(), 3u);
                         EXPECT_EQ(run.jobs[0].id, 0x0F10u);
                         const float pixels = 32.0f * (1.0f / 32.0f + 1.0f * 0.25f);
                         expectBoxBlurWords(run.jobs[1], static_cast<uint32_t>(pixels * 256.0f), kColour);
                         EXPECT_EQ(run.jobs[1].hint, 0u);
                         EXPECT_EQ(run.jobs[2].id, 0x0F10u);
                     }});
    // Negative scales cut the blur vector to nothing: the input is the result, no job.
    cases.push_back({"DirectionalBlurOfNoLengthHandsItsInputThrough", [] {
                         FilterRun run(basePackage({23,
                                                    0x55,
                                                    0x01,
                                                    (1u << 4) | (1u << 2),
                                                    {0},
                                                    {bits(-1.0f), bits(-1.0f), bits(256.0f), bits(0.1f)}}));
                         EXPECT_TRUE(run.jobs.empty());
                         expectHandedThrough(run);
                     }});
    // Mostly vertical and shorter than a pixel: the slanted 3-tap form, slope cos / sin in 16.16.
    cases.push_back({"DirectionalBlurOfLessThanAPixelIsASlanted3Tap", [] {
                         const float angle = static_cast<float>(std::atan2(2.0, 1.0) / (2.0 * kPi));
                         FilterRun run(basePackage(
                             {22, 0x55, 0x01, (1u << 4) | (1u << 2), {1}, {0, 0, bits(0.0f), bits(angle)}}));
                         ASSERT_EQ(run.jobs.size(), 1u);
                         const RecordedJob& job = run.jobs[0];
                         EXPECT_EQ(job.id, 0x0404u);
                         const float gy = turnSin(angle) / 32.0f;
                         const float gx = turnCos(angle) / 32.0f;
                         const uint32_t a = static_cast<uint32_t>(32.0f * gy * 256.0f);
                         EXPECT_EQ(job.params[0], 0u);
                         EXPECT_FLOAT_EQ(asFloat(job.params[1]), 1.0f / (1.0f + 2.0f * a / 256.0f));
                         EXPECT_FLOAT_EQ(asFloat(job.params[2]), (a % 256) / 256.0f);
                         EXPECT_NEAR(static_cast<int32_t>(job.params[3]), std::lround(gx / gy * 65536.0), 1);
                         EXPECT_NEAR(static_cast<int32_t>(job.params[3]), 32768, 2);
                         EXPECT_EQ(job.hint, 3u);
                     }});
    // Longer than a pixel with a slant: the slanted box blur, then with x wrapping a skew back by -slope,
    // and without it a blur into an image twice as wide and a shear back by the affine sampler.
    for (bool wrapX : {true, false}) {
        cases.push_back(
            {wrapX ? "DirectionalBlurWrappedSkewsBack" : "DirectionalBlurClampedShearsBack", [wrapX] {
                 const float angle = static_cast<float>(std::atan2(2.0, 1.0) / (2.0 * kPi));
                 const uint8_t byte2 = static_cast<uint8_t>(0x01 | (wrapX ? 0x20 : 0));
                 FilterRun run(basePackage({23,
                                            0x55,
                                            byte2,
                                            (1u << 4) | (1u << 2),
                                            {0},
                                            {bits(1.0f), bits(1.0f), bits(1024.0f), bits(angle)}}));
                 ASSERT_EQ(run.jobs.size(), 2u);
                 const RecordedJob& blur = run.jobs[0];
                 EXPECT_EQ(blur.id, 0x0402u);
                 const float length = 1024.0f / 256.0f;
                 const float gy = turnSin(angle) * (1.0f / 32.0f + length);
                 const float gx = turnCos(angle) * (1.0f / 32.0f + length);
                 const float pixels = std::min(32.0f * gy, 16.0f); // at most half the side
                 const uint32_t a = static_cast<uint32_t>(pixels * 256.0f);
                 EXPECT_EQ(blur.params[0], a >> 8);
                 EXPECT_EQ(blur.params[1], 0xFFFF00u / (2 * a + 256));
                 EXPECT_EQ(blur.params[2], std::min(65535u, 256 * (a % 256) + 256));
                 const int32_t slope = static_cast<int32_t>(blur.params[3]);
                 EXPECT_NEAR(slope, std::lround(gx / gy * 65536.0), 1);
                 EXPECT_EQ(blur.hint, wrapX ? 2u : 3u);
                 const RecordedJob& back = run.jobs[1];
                 if (wrapX) {
                     expectImage(blur, 0, 5, 5, kColour);
                     EXPECT_EQ(back.id, 0x1902u);
                     EXPECT_EQ(static_cast<int32_t>(back.params[0]), -slope);
                     EXPECT_EQ(back.params[1], 0u);
                 } else {
                     expectImage(blur, 0, 6, 5, kColour);
                     EXPECT_EQ(back.id, 0x0F01u);
                     expectImage(back, 1, 6, 5, kColour);
                     const float s = slope / 65536.0f;
                     EXPECT_EQ(back.parameterFloats[0], 1.0f);
                     EXPECT_EQ(back.parameterFloats[1], -s);
                     EXPECT_EQ(back.parameterFloats[3], 32.0f + 0.5f * s);
                     EXPECT_EQ(back.parameterFloats[5], 1.0f);
                     EXPECT_EQ(back.hint & 3u, 3u);
                 }
             }});
    }

    // Sharpen: grey amounts 2 x intensity x weight as floats; colour the amounts x 65536 + 0.5 split into
    // a mantissa of at most 15 bits and its shift; intensity 0 hands the input through.
    for (uint8_t kind : {uint8_t(26), uint8_t(27)}) {
        cases.push_back({kind == 27 ? "SharpenColour" : "SharpenGrey", [kind] {
                             FilterRun run(basePackage({kind,
                                                        0x55,
                                                        0,
                                                        (1u << 5) | (1u << 1),
                                                        {kind == 27 ? 0u : 1u},
                                                        {bits(0.5f), bits(0.25f), bits(0.75f)}}));
                             ASSERT_EQ(run.jobs.size(), 1u);
                             const RecordedJob& job = run.jobs[0];
                             EXPECT_EQ(job.id, 0x1300u | (kind == 27 ? kColour : kGrey));
                             const float amounts[2] = {2.0f * 0.75f * 0.5f, 2.0f * 0.75f * 0.25f};
                             if (kind == 26) {
                                 EXPECT_FLOAT_EQ(asFloat(job.params[0]), amounts[0]);
                                 EXPECT_FLOAT_EQ(asFloat(job.params[1]), amounts[1]);
                             } else {
                                 uint32_t mantissa[2];
                                 uint32_t shift[2];
                                 for (int i = 0; i < 2; ++i) {
                                     const uint32_t value =
                                         static_cast<uint32_t>(amounts[i] * 65536.0f + 0.5f);
                                     const uint32_t highest =
                                         31 - static_cast<uint32_t>(__builtin_clz(value));
                                     shift[i] = highest > 14 ? highest - 14 : 0;
                                     mantissa[i] = value >> shift[i];
                                     EXPECT_LT(mantissa[i], 1u << 15);
                                 }
                                 EXPECT_EQ(job.params[0], mantissa[0] | mantissa[1] << 16);
                                 EXPECT_EQ(job.params[1], shift[0] | shift[1] << 16);
                             }
                             EXPECT_EQ(job.hint, 3u);
                         }});
    }
    cases.push_back(
        {"SharpenOfZeroIntensityHandsItsInputThrough", [] {
             FilterRun run(basePackage(
                 {27, 0x55, 0, (1u << 5) | (1u << 1), {0}, {bits(0.5f), bits(0.25f), bits(0.0f)}}));
             EXPECT_TRUE(run.jobs.empty());
             expectHandedThrough(run);
         }});

    // HSL: hue byte int((0.75 - 0.5) x 256), saturation int((1 - 0.5) x 255), lightness int((0.25 - 0.5) x
    // 255) as a signed byte; all three sliders neutral hand the input through.
    cases.push_back(
        {"HslShifts", [] {
             FilterRun run(basePackage({29, 0x55, 0, 0x2A, {0}, {bits(0.75f), bits(1.0f), bits(0.25f)}}));
             ASSERT_EQ(run.jobs.size(), 1u);
             const RecordedJob& job = run.jobs[0];
             EXPECT_EQ(job.id, 0x0900u);
             const uint32_t h = static_cast<uint32_t>(static_cast<int32_t>((0.75f - 0.5f) * 256.0f)) & 0xFF;
             const uint32_t s = static_cast<uint32_t>(static_cast<int32_t>((1.0f - 0.5f) * 255.0f)) & 0xFF;
             const uint32_t l = static_cast<uint32_t>(static_cast<int32_t>((0.25f - 0.5f) * 255.0f)) & 0xFF;
             EXPECT_EQ(job.params[0], h | s << 8 | l << 16);
         }});
    cases.push_back(
        {"HslOfNoShiftHandsItsInputThrough", [] {
             FilterRun run(basePackage({29, 0x55, 0, 0x2A, {0}, {bits(1.5f), bits(0.5f), bits(0.5f)}}));
             EXPECT_TRUE(run.jobs.empty());
             expectHandedThrough(run);
         }});

    // Levels: five constant vectors clamped to 0..1 in the parameter image; neutral midtones take the
    // linear kernel without a table, a bent midtone (channel 2) the curve kernel with a 256 x 4 table.
    for (bool bent : {false, true}) {
        cases.push_back(
            {bent ? "LevelsWithABentMidtoneUsesALookupImage" : "LevelsWithNeutralMidtonesRunsWithout",
             [bent] {
                 const float vectors[5][4] = {{0.1f, -0.2f, 0.0f, 0.0f},
                                              {0.9f, 1.0f, 1.3f, 1.0f},
                                              {0.5f, 0.5f, bent ? 0.7f : 0.5f, 0.5f},
                                              {0.0f, 0.2f, 0.0f, 0.0f},
                                              {1.0f, 0.8f, 1.0f, 1.0f}};
                 std::vector<uint32_t> words;
                 for (const auto& vector : vectors) {
                     for (float value : vector) {
                         words.push_back(bits(value));
                     }
                 }
                 FilterRun run(basePackage({31, 0x55, 0, 0x2A, {0}, words}));
                 ASSERT_EQ(run.jobs.size(), 1u);
                 const RecordedJob& job = run.jobs[0];
                 EXPECT_EQ(job.id, bent ? 0x0A02u : 0x0A06u);
                 EXPECT_EQ(job.present[2], bent);
                 if (bent) {
                     expectImage(job, 2, 8, 2, kColour);
                 }
                 expectImage(job, 3, 3, 3, kColour);
                 for (int v = 0; v < 5; ++v) {
                     for (int c = 0; c < 4; ++c) {
                         EXPECT_EQ(job.parameterFloats[4 * v + c], std::clamp(vectors[v][c], 0.0f, 1.0f));
                     }
                 }
             }});
    }
    cases.push_back(
        {"LevelsGreyWithANeutralMidtoneIsLinear", [] {
             FilterRun run(basePackage(
                 {30, 0x55, 0, 0x2A, {1}, {bits(0.1f), bits(0.9f), bits(0.5f), bits(0.0f), bits(1.0f)}}));
             ASSERT_EQ(run.jobs.size(), 1u);
             EXPECT_EQ(run.jobs[0].id, 0x0A05u);
             EXPECT_FALSE(run.jobs[0].present[2]);
             EXPECT_EQ(run.jobs[0].parameterFloats[0], 0.1f);
             EXPECT_EQ(run.jobs[0].parameterFloats[3], 0.1f); // the scalar in all four lanes
         }});

    // Normal map: x factor -(32 x 0.5 x intensity) / 32767, y factor -(intensity x 32 x 1) / 32767, flipped
    // when the switch is on and true; z offset 128.5 and x/y scale 127.
    for (uint8_t switchBits : {uint8_t(2), uint8_t(1)}) {
        cases.push_back({switchBits == 2 ? "NormalMapFlippingY" : "NormalMap", [switchBits] {
                             const uint8_t byte3 = static_cast<uint8_t>((1u << 4) | (1u << 2) | switchBits);
                             FilterRun run(basePackage(
                                 {35, 0x55, 0x20, byte3, {1}, {bits(0.5f), bits(1.0f), bits(2.0f)}}));
                             ASSERT_EQ(run.jobs.size(), 1u);
                             const RecordedJob& job = run.jobs[0];
                             EXPECT_EQ(job.id, 0x0D00u);
                             expectImage(job, 0, 5, 5, kColour);
                             expectImage(job, 1, 5, 5, kGrey);
                             const float y = -(2.0f * 32.0f * 1.0f) / 32767.0f;
                             EXPECT_FLOAT_EQ(asFloat(job.params[0]), -(32.0f * 0.5f * 2.0f) / 32767.0f);
                             EXPECT_FLOAT_EQ(asFloat(job.params[1]), switchBits == 2 ? -y : y);
                             EXPECT_EQ(asFloat(job.params[2]), 128.5f);
                             EXPECT_EQ(asFloat(job.params[3]), 127.0f);
                             EXPECT_EQ(job.hint, 2u); // x wraps
                         }});
    }

    // A grey blend (kind 0) of mode 7 uses the mode-0 kernel.
    cases.push_back({"AGreyBlendOfModeSevenUsesModeZero", [] {
                         FilterRun run(basePackage({0, 0x55, 0, 7u << 2, {1, 1}, {}}));
                         ASSERT_EQ(run.jobs.size(), 1u);
                         EXPECT_EQ(run.jobs[0].id, 0x0B01u);
                     }});

    // A uniform colour on an 8-bit grey output has pixels, left as the allocation gave them.
    cases.push_back({"AUniformColourOnEightBitGreyAllocatesButDoesNotFill", [] {
                         FilterRun run(basePackage({12, 0x55, 0x02, 1, {}, {bits(0.75f)}}));
                         ASSERT_TRUE(run.result.present);
                         EXPECT_EQ(run.result.format, kTexFormatGrey8);
                         EXPECT_EQ(run.result.pixels.size(), 32u * 32u);
                         for (size_t i = 0; i < run.result.pixels.size(); ++i) {
                             ASSERT_EQ(run.result.pixels[i], kAllocationPattern) << i;
                         }
                     }});
    // A pattern node (8, 9) without a tree is its filled background: a result, no job.
    for (uint8_t kind : {uint8_t(8), uint8_t(9)}) {
        cases.push_back({"Kind" + std::to_string(kind) + "WithoutATreeIsItsBackground", [kind] {
                             test::ProctexTestNode node{kind, 0x55, 0, 0, {}, {0, 0, 0}};
                             FilterRun run(basePackage(node));
                             EXPECT_TRUE(run.jobs.empty());
                             ASSERT_TRUE(run.result.present);
                             EXPECT_EQ(run.result.format, kind == 9 ? kTexFormatRgba8 : kTexFormatGrey16);
                             EXPECT_TRUE(std::all_of(run.result.pixels.begin(), run.result.pixels.end(),
                                                     [](uint8_t b) { return b == 0; }));
                         }});
    }
    // Image imports (32, 33) without embedded data: a cleared image of the node's size, no job.
    for (uint8_t kind : {uint8_t(32), uint8_t(33)}) {
        cases.push_back({"Kind" + std::to_string(kind) + "WithoutSourceIsCleared", [kind] {
                             test::ProctexTestNode node{kind, 0x55, 0, 0, {}, {0, 0, 0}};
                             FilterRun run(basePackage(node));
                             EXPECT_TRUE(run.jobs.empty());
                             ASSERT_TRUE(run.result.present);
                             EXPECT_EQ(run.result.log2Width, 5u);
                             EXPECT_EQ(run.result.pixels,
                                       std::vector<uint8_t>(size_t(32) * 32 * ((kind & 1) != 0 ? 4 : 2), 0));
                         }});
    }
    return cases;
}

void PrintTo(const FilterCase& filterCase, std::ostream* out) {
    *out << filterCase.name;
}

class FilterEvaluatorTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterEvaluatorTest, QueuesTheJobsTheNodesFormulasGive) {
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilterEvaluatorTest, testing::ValuesIn(filterCases()),
                         [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// ---- gradient tables ----

// The key bytes of colour keys (mode 0: position, four bytes) or grey keys (mode 1: position, value,
// tension).
std::vector<uint8_t> colourKeys(const std::vector<std::pair<uint16_t, uint32_t>>& keys) {
    std::vector<uint8_t> out;
    for (const auto& [position, colour] : keys) {
        out.push_back(static_cast<uint8_t>(position));
        out.push_back(static_cast<uint8_t>(position >> 8));
        for (int c = 0; c < 4; ++c) {
            out.push_back(static_cast<uint8_t>(colour >> (8 * c)));
        }
    }
    return out;
}

struct GreyKey {
    uint16_t position;
    uint16_t value;
    int16_t tension;
};

std::vector<uint8_t> greyKeys(const std::vector<GreyKey>& keys) {
    std::vector<uint8_t> out;
    for (const GreyKey& key : keys) {
        for (uint16_t half : {key.position, key.value, static_cast<uint16_t>(key.tension)}) {
            out.push_back(static_cast<uint8_t>(half));
            out.push_back(static_cast<uint8_t>(half >> 8));
        }
    }
    return out;
}

// A gradient map node over the grey node (interpolation mode in byte 3 bits 5-6, the key count in the
// first 16-bit value) with its keys after its code, at the offset the code names.
FilterRun* gradientRun(uint8_t kind, uint32_t count, uint32_t mode, const std::vector<uint8_t>& keyBytes,
                       uint32_t extraOffset = 0) {
    std::vector<uint32_t> words = {count, 0};
    std::vector<uint8_t> padded = keyBytes;
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    for (size_t i = 0; i < padded.size(); i += 4) {
        uint32_t word = 0;
        std::memcpy(&word, padded.data() + i, 4);
        words.push_back(word);
    }
    return new FilterRun(basePackage({kind, 0x55, 0, static_cast<uint8_t>(mode << 5), {1}, words}),
                         [extraOffset](test::ProctexTestBlob& blob) {
                             const uint32_t code = blob.nodeCodeOffsets[2];
                             blob.put32(code + 12, code + 16 + extraOffset);
                         });
}

TEST(GradientMapTest, TwoColourKeysInModeZeroFillTheTableWithASmoothstep) {
    const uint32_t black = 0xFF000000u;
    const uint32_t orange = 0xFF2080F0u;
    std::unique_ptr<FilterRun> run(gradientRun(37, 2, 0, colourKeys({{0, black}, {65535, orange}})));
    ASSERT_EQ(run->jobs.size(), 1u);
    const RecordedJob& job = run->jobs[0];
    EXPECT_EQ(job.id, 0x0700u);
    expectImage(job, 0, 5, 5, kColour);
    expectImage(job, 1, 5, 5, kGrey);
    ASSERT_EQ(job.table.size(), 4096u);
    for (uint32_t e = 0; e < 1024; ++e) {
        const double t = e / 1023.0;
        const double w = t * t * (3.0 - 2.0 * t);
        for (int c = 0; c < 4; ++c) {
            const double from = ((black >> (8 * c)) & 0xFF) / 255.0;
            const double to = ((orange >> (8 * c)) & 0xFF) / 255.0;
            const double expected = (from + (to - from) * w) * 255.0;
            EXPECT_NEAR(job.table[4 * e + c], expected, 0.51) << "entry " << e << " channel " << c;
        }
    }
}

TEST(GradientMapTest, AGreyKeyOfTheLinearTensionInterpolatesLinearlyInTheSixteenBitRange) {
    std::unique_ptr<FilterRun> run(gradientRun(36, 2, 1, greyKeys({{0, 0, 0}, {65535, 65535, -32768}})));
    ASSERT_EQ(run->jobs.size(), 1u);
    const RecordedJob& job = run->jobs[0];
    EXPECT_EQ(job.id, 0x0701u);
    ASSERT_EQ(job.table.size(), 2048u);
    for (uint32_t e = 0; e < 1024; ++e) {
        uint16_t value = 0;
        std::memcpy(&value, job.table.data() + 2 * e, 2);
        EXPECT_NEAR(value, e / 1023.0 * 65535.0, 0.51) << e;
    }
}

TEST(GradientMapTest, KeysInsideTheRangeHoldTheFirstValueBeforeThemAndTheLastAfterThem) {
    // Keys at 1/4 (value 1/2, tension 0: smoothstep) and 3/4 (value 1, tension 2: a bent ramp).
    const uint16_t quarter = 16384;
    const uint16_t threeQuarters = 49151;
    std::unique_ptr<FilterRun> run(
        gradientRun(36, 2, 1, greyKeys({{quarter, 32768, 0}, {threeQuarters, 65535, 256}})));
    ASSERT_EQ(run->jobs.size(), 1u);
    const std::vector<uint8_t>& table = run->jobs[0].table;
    ASSERT_EQ(table.size(), 2048u);
    const double p0 = quarter / 65535.0;
    const double p1 = threeQuarters / 65535.0;
    const double c = 256 / 128.0;
    for (uint32_t e = 0; e < 1024; ++e) {
        uint16_t value = 0;
        std::memcpy(&value, table.data() + 2 * e, 2);
        const double x = e / 1023.0;
        double expected = 0;
        if (e <= static_cast<uint32_t>(p0 * 1023.0)) {
            expected = 32768.0; // the virtual key at 0 repeats the first key
        } else if (e <= static_cast<uint32_t>(p1 * 1023.0)) {
            const double t = (x - p0) / (p1 - p0);
            const double bent = t + c * t * (t - 1.0);
            const double w = bent * bent * (3.0 - 2.0 * bent);
            expected = 32768.0 + (65535.0 - 32768.0) * w;
        } else {
            expected = 65535.0; // the virtual key at 2 repeats the last
        }
        expected = std::clamp(expected, 0.0, 65535.0);
        EXPECT_NEAR(value, expected, 2.0) << e;
    }
}

TEST(GradientMapTest, KeysThatRunPastThePackageEndYieldNothing) {
    std::unique_ptr<FilterRun> run(gradientRun(36, 60000, 1, greyKeys({{0, 0, 0}})));
    EXPECT_TRUE(run->jobs.empty());
    EXPECT_FALSE(run->result.present);
}

} // namespace
} // namespace vireo
