// Covers the pattern node (kinds 8 and 9) rendered through the real runtime, its walk, cell parameters,
// bins, band jobs and the band rasteriser: the level weights summing to 1 for f in {0, 0.5, 1, 2} and depths
// up to 8, and weight 1 where the formula divides by 0 (f = -1, odd depth); disc and square instances
// (plain, scaled, rotated) covering exactly the pixels whose centres the test's own geometry puts inside; the
// walk's edge cases (level factor 1 weighing each level 1 / (D + 1), select indices of -1.5, -1.4 and beyond
// the count, repeat counts 0 and 3 with the iteration slot and the seed stepped per iteration, if/else on 0.0
// and on not-a-number, the one-child bit with a zero offset, a lone bottom-right quadrant, a zero scale
// drawing nothing but walking its children, a wrapped instance drawn again one period to the left); damaged
// trees as a table (child offsets outside the blob, unaligned, at an ancestor, a self-referencing quad, a
// quad chain past the depth cap and an if/else chain past the nesting cap,
// repeat counts of 1e9 and not-a-number): a finished image, a report, nothing out of bounds; a tiny wrap
// period replicating only up to its cap; a drawn image input through its pyramid; a 64-pixel image's pyramid
// (six halved levels against the test's 2 x 2 average model, none stored below 16 pixels); programs sampling
// a grey input, and refused when they read it as colour; a tree fanning out without end stopped by the visit
// budget, records stopped at the pixel layer budget, and wrapped copies covering no pixel stopped at the draw
// budget; a chain of quads whose four children are all the
// next one measured once per node (its depth without a report, where measuring every path would pass the
// visit budget); and one worker and four giving the same bytes for
// grey and colour trees, also with thousands of records over several chunks in order-dependent bins, and
// for deep trees whose subtrees are walked on worker slots (a program storing a variable below the split
// walking the tree again on one thread).
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenExpression.h"
#include "proctex/eval/TexgenPattern.h"
#include "proctex/eval/TexgenPatternState.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"
#include "support/ProctexPackageWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace vireo {
namespace {

uint32_t ptBits(float value) {
    uint32_t b = 0;
    std::memcpy(&b, &value, 4);
    return b;
}

// ---- level weights ----

TEST(PatternWeightTest, LevelWeightsSumToOneForEveryFactorAndDepth) {
    for (float f : {0.0f, 0.5f, 1.0f, 2.0f}) {
        for (uint32_t depth = 0; depth <= 8; ++depth) {
            const float weight = patternRootWeight(f, depth);
            double sum = 0.0;
            for (uint32_t k = 0; k <= depth; ++k) {
                sum += std::pow(static_cast<double>(f), static_cast<double>(k)) * weight;
            }
            EXPECT_NEAR(sum, 1.0, 1e-6 * (depth + 1)) << "f " << f << " depth " << depth;
        }
    }
}

TEST(PatternWeightTest, AFactorOfMinusOneWithAnOddDepthWeighsOne) {
    for (uint32_t depth : {1u, 3u, 7u}) {
        EXPECT_EQ(patternRootWeight(-1.0f, depth), 1.0f) << depth;
    }
    // An even depth keeps the formula: (1 + 1) / (1 + 1) = 1 as well, but finite.
    EXPECT_EQ(patternRootWeight(-1.0f, 2), 1.0f);
}

// ---- the tree builder ----

// A tree laid out after the node's parameters; node offsets are blob offsets, known once the base is.
struct PatternTreeWords {
    uint32_t base = 0;
    std::vector<uint32_t> words;
    uint32_t at(size_t index) const { return base + 4 * static_cast<uint32_t>(index); }
    size_t here() const { return words.size(); }
};

// Builds the tree's words for a base offset; returns the index of the root node.
using PatternTreeBuild = std::function<size_t(PatternTreeWords&)>;

// Quad node header bytes.
uint32_t ptQuadHeader(uint8_t byte0, uint8_t byte1, uint8_t byte2, uint8_t byte3) {
    return uint32_t(byte0) | uint32_t(byte1) << 8 | uint32_t(byte2) << 16 | uint32_t(byte3) << 24;
}

constexpr uint8_t kPtDrawShape = 1;
constexpr uint8_t kPtDrawImage = 2;
constexpr uint8_t kPtOneChild = 0x10;
constexpr uint8_t kPtMaximum = 0x20; // byte 2 bit 5: the maximum variant

// A quad node's parameter stream with every slot constant: colour (one value for grey), position,
// offset, scale, rotation, shape value.
struct PatternQuadParams {
    float colour[4] = {1, 1, 1, 1};
    float position[2] = {0, 0};
    float offset[2] = {0, 0};
    float scale[2] = {1, 1};
    float rotation = 0;
    float shape = 0;
    uint32_t positionProgram = 0; // when nonzero, position is this program (mode 2)
};

// Appends a quad node (and its stream) and returns its index; children are patched by the caller.
size_t ptAddQuad(PatternTreeWords& t, bool colour, uint8_t drawing, uint8_t index, const PatternQuadParams& p,
                 uint8_t byte2Extra = 0) {
    const size_t node = t.here();
    const uint8_t positionMode = p.positionProgram != 0 ? 2 : 1;
    // Extents present as (0, 0): the box comes from the scale and rotation.
    t.words.push_back(ptQuadHeader(static_cast<uint8_t>(0x10 | 1 << 2 | positionMode),
                                   1 << 6 | 1 << 4 | 1 << 2 | 1, static_cast<uint8_t>(drawing | byte2Extra),
                                   index));
    t.words.push_back(0); // the stream, patched below
    for (int k = 0; k < 4; ++k) {
        t.words.push_back(0);
    }
    t.words[node + 1] = t.at(t.here());
    t.words.push_back(ptBits(0.0f));
    t.words.push_back(ptBits(0.0f));
    if (colour) {
        for (float c : p.colour) {
            t.words.push_back(ptBits(c));
        }
    } else {
        t.words.push_back(ptBits(p.colour[3]));
    }
    if (p.positionProgram != 0) {
        t.words.push_back(p.positionProgram);
    } else {
        t.words.push_back(ptBits(p.position[0]));
        t.words.push_back(ptBits(p.position[1]));
    }
    for (float v : {p.offset[0], p.offset[1], p.scale[0], p.scale[1], p.rotation, p.shape}) {
        t.words.push_back(ptBits(v));
    }
    return node;
}

void ptSetChild(PatternTreeWords& t, size_t node, uint32_t quadrant, size_t child) {
    t.words[node + 2 + quadrant] = t.at(child);
}

// A program of literal words ending in kOpEnd; returns its offset.
uint32_t ptAddProgram(PatternTreeWords& t, std::initializer_list<uint32_t> code) {
    const uint32_t at = t.at(t.here());
    for (uint32_t w : code) {
        t.words.push_back(w);
    }
    t.words.push_back(kOpEnd);
    return at;
}

uint32_t ptLiteral(PatternTreeWords& t, float value) {
    return ptAddProgram(t, {kOpPushLiteral, ptBits(value)});
}

// ---- running a pattern node ----

struct PatternSetup {
    bool colour = false;
    uint8_t log2Side = 5;
    uint8_t wrap = 0; // bit 0 x, bit 1 y
    float levelFactor = 0.0f;
    float intensity = 1.0f;
    float window[4] = {0, 1, 0, 1};
    float clip[4] = {0, 1, 0, 1};
    bool drawsInput = false;   // node 0 is a uniform colour drawn as image 0
    bool samplesInput = false; // node 0 is a uniform colour the programs sample as input 0
    float inputGrey = 0.5f;
};

std::vector<uint32_t> g_patternPixels;
bool g_patternPresent = false;
uint8_t g_patternFormat = 0;
uint32_t g_patternNode = 0;
uint32_t g_patternSubtreesOnSlots = 0;

// When set, runs in place of the pattern node's evaluation, with the package the runtime evaluates.
std::function<void(TexgenPackage*)> g_patternInsideEvaluation;

void patternEvaluate(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node) {
    if (g_patternInsideEvaluation && node == g_patternNode) {
        g_patternInsideEvaluation(request->package);
        return;
    }
    evaluateNode(request, frame, node);
    const TexgenImage* result = request->package->nodes[node].result;
    if (node != g_patternNode || result == nullptr || result->pixels == nullptr) {
        return;
    }
    finishKernelJobs(request->package);
    g_patternSubtreesOnSlots = request->package->patternSubtreesOnSlots;
    g_patternPresent = true;
    g_patternFormat = result->format;
    g_patternPixels.assign(reinterpret_cast<const uint32_t*>(result->pixels),
                           reinterpret_cast<const uint32_t*>(result->pixels + texgenImageByteSize(result)));
}

void* patternAllocate(size_t size, size_t alignment) {
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void patternFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

test::ProctexTestPackage patternPackage(const PatternSetup& s, const std::vector<uint32_t>& tree,
                                        uint32_t root) {
    test::ProctexTestPackage package;
    std::vector<uint32_t> words;
    const uint8_t byte4 = 1 << 5 | 1 << 3; // window and clip window constant
    words.push_back(byte4 | (s.samplesInput ? 0x02u : 0u) | (s.drawsInput ? 1u : 0u) << 16);
    words.push_back(root);
    if (s.samplesInput) {
        words.push_back(1); // the sampled list: one node, node 0
        words.push_back(0);
    }
    if (s.drawsInput) {
        words.push_back(0); // the drawn image: node 0
    }
    if (s.colour) {
        for (int i = 0; i < 4; ++i) {
            words.push_back(0);
        }
    } else {
        words.push_back(0);
    }
    words.push_back(ptBits(s.levelFactor));
    words.push_back(ptBits(s.intensity));
    for (float v : s.window) {
        words.push_back(ptBits(v));
    }
    for (float v : s.clip) {
        words.push_back(ptBits(v));
    }
    words.insert(words.end(), tree.begin(), tree.end());
    const uint8_t byte2 = static_cast<uint8_t>((s.wrap & 1) << 5 | (s.wrap & 2) << 6);
    const uint8_t byte3 = 1 << 4 | 1 << 6 | 1 << 2;
    const uint8_t size = static_cast<uint8_t>(s.log2Side << 4 | s.log2Side);
    if (s.drawsInput || s.samplesInput) {
        package.nodes.push_back({12, size, 0, 1, {}, {ptBits(s.inputGrey)}});
        package.edgeCount = 1;
    }
    package.nodes.push_back({static_cast<uint8_t>(s.colour ? 9 : 8), size, byte2, byte3, {}, words});
    package.outputs.push_back({1, 0, 0, static_cast<uint32_t>(package.nodes.size() - 1)});
    return package;
}

// The words of the node's code before its tree.
uint32_t patternTreeStartInCode(const PatternSetup& s) {
    return 4 + 4 * (2 + (s.samplesInput ? 2 : 0) + (s.drawsInput ? 1 : 0) + (s.colour ? 4 : 1) + 2 + 8);
}

struct PatternResult {
    bool present = false;
    uint8_t format = 0;
    uint32_t side = 0;
    std::vector<uint32_t> words;
    std::vector<std::string> reports;
    uint32_t subtreesOnSlots = 0;

    uint16_t grey(uint32_t x, uint32_t y) const {
        uint16_t v = 0;
        std::memcpy(
            &v, reinterpret_cast<const uint8_t*>(words.data()) + 2 * size_t(tiledPixelIndex(x, y, log2())),
            2);
        return v;
    }
    const uint8_t* rgba(uint32_t x, uint32_t y) const {
        return reinterpret_cast<const uint8_t*>(words.data()) + 4 * size_t(tiledPixelIndex(x, y, log2()));
    }
    uint32_t log2() const {
        uint32_t l = 0;
        while ((1u << l) < side) {
            ++l;
        }
        return l;
    }
};

PatternResult renderPattern(const PatternSetup& s, const PatternTreeBuild& build, int32_t cores = 1,
                            const std::function<void(test::ProctexTestBlob&, uint32_t)>& damage = nullptr) {
    // The first pass finds where the node's code lands; the second writes the tree for that base.
    PatternTreeWords first;
    build(first);
    test::ProctexTestBlob blob = test::writeProctexPackage(patternPackage(s, first.words, 0));
    const uint32_t code = blob.nodeCodeOffsets.back();
    PatternTreeWords tree;
    tree.base = code + patternTreeStartInCode(s);
    const size_t root = build(tree);
    blob = test::writeProctexPackage(patternPackage(s, tree.words, tree.at(root)));
    if (damage) {
        damage(blob, tree.base);
    }
    PatternResult result;
    result.side = 1u << s.log2Side;
    ReportCapture reports;
    installTexgenEvaluation();
    g_texgenEvalHooks.evaluateNode = patternEvaluate;
    g_patternPresent = false;
    g_patternSubtreesOnSlots = 0;
    g_patternPixels.clear();
    g_patternNode = static_cast<uint32_t>(s.drawsInput || s.samplesInput ? 1 : 0);
    TexgenInstance* instance = nullptr;
    texgenOverrideCoreCount(cores);
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenOverrideCoreCount(0);
    texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&patternAllocate));
    texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&patternFree));
    TexgenPackage* package = nullptr;
    EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    const uint32_t output = 0;
    EXPECT_EQ(texgenQueueRender(package, 0, &output, 1, 1), kTexgenSuccess);
    EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    g_texgenEvalHooks.evaluateNode = evaluateNode;
    result.present = g_patternPresent;
    result.format = g_patternFormat;
    result.words = g_patternPixels;
    result.reports = reports.messages;
    result.subtreesOnSlots = g_patternSubtreesOnSlots;
    return result;
}

// ---- coverage of discs and squares ----

struct PatternCoverageCase {
    const char* name;
    uint32_t shape;
    float position[2]; // added to the root cell's centre (0.5, 0.5)
    float scale[2];
    float rotation; // turns
};

class PatternCoverageTest : public ::testing::TestWithParam<PatternCoverageCase> {};

TEST_P(PatternCoverageTest, AnInstanceCoversThePixelsWhoseCentresLieInside) {
    const PatternCoverageCase c = GetParam();
    PatternSetup s;
    s.log2Side = 6;
    const PatternResult r = renderPattern(s, [&](PatternTreeWords& t) {
        PatternQuadParams p;
        p.position[0] = c.position[0];
        p.position[1] = c.position[1];
        p.scale[0] = c.scale[0];
        p.scale[1] = c.scale[1];
        p.rotation = c.rotation;
        return ptAddQuad(t, false, kPtDrawShape, static_cast<uint8_t>(c.shape), p);
    });
    ASSERT_TRUE(r.present);
    const double cx = 0.5 + c.position[0];
    const double cy = 0.5 + c.position[1];
    const double angle = 2.0 * M_PI * c.rotation;
    uint32_t drawn = 0;
    for (uint32_t y = 0; y < r.side; ++y) {
        for (uint32_t x = 0; x < r.side; ++x) {
            // The pixel centre in instance units: rotate back, divide by the scale (the cell size is 1).
            const double dx = (x + 0.5) / r.side - cx;
            const double dy = (y + 0.5) / r.side - cy;
            const double u = (std::cos(angle) * dx + std::sin(angle) * dy) / c.scale[0];
            const double v = (-std::sin(angle) * dx + std::cos(angle) * dy) / c.scale[1];
            const double edge = c.shape == kShapeDisc ? u * u + v * v : std::max(std::fabs(u), std::fabs(v));
            if (std::fabs(edge - 1.0) < 2e-3) {
                continue; // on the edge: the polynomial rotation may put it either side
            }
            const uint16_t expected = edge < 1.0 ? 0x7FFF : 0;
            EXPECT_EQ(r.grey(x, y), expected) << c.name << " at " << x << ", " << y;
            drawn += expected != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(drawn, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PatternCoverageTest,
    ::testing::Values(PatternCoverageCase{"Disc", kShapeDisc, {0, 0}, {0.25f, 0.25f}, 0},
                      PatternCoverageCase{"OffCentreEllipse", kShapeDisc, {0.13f, -0.2f}, {0.3f, 0.11f}, 0},
                      PatternCoverageCase{"RotatedEllipse", kShapeDisc, {0, 0}, {0.35f, 0.1f}, 0.1f},
                      PatternCoverageCase{"Square", kShapeSquare, {0.01f, 0.02f}, {0.2f, 0.2f}, 0},
                      PatternCoverageCase{"Diamond", kShapeSquare, {0, 0}, {0.2f, 0.2f}, 0.125f},
                      PatternCoverageCase{"ClippedRectangle", kShapeSquare, {0.4f, 0}, {0.3f, 0.1f}, 0.05f}),
    [](const ::testing::TestParamInfo<PatternCoverageCase>& info) { return info.param.name; });

// ---- walk edge cases ----

// A quad that fills the output with a square of the given alpha (scale 0.5 from the root cell's centre).
size_t ptAddFill(PatternTreeWords& t, float alpha) {
    PatternQuadParams p;
    p.colour[3] = alpha;
    p.scale[0] = p.scale[1] = 0.5f;
    return ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p);
}

uint16_t ptGrey(float alpha) {
    return static_cast<uint16_t>(std::lround(std::min(alpha, 1.0f) * 32767.0f));
}

// Select node with three fill children of alphas 0.25, 0.5, 0.75 and an index program.
size_t ptAddSelect(PatternTreeWords& t, float index) {
    const size_t node = t.here();
    t.words.push_back(2u << 5 | 3u << 24);
    for (int k = 0; k < 4; ++k) {
        t.words.push_back(0);
    }
    t.words[node + 1] = ptLiteral(t, index);
    for (uint32_t k = 0; k < 3; ++k) {
        t.words[node + 2 + k] = t.at(ptAddFill(t, 0.25f * (k + 1)));
    }
    return node;
}

struct PatternSelectCase {
    float index;
    uint32_t child;
};

class PatternSelectTest : public ::testing::TestWithParam<PatternSelectCase> {};

TEST_P(PatternSelectTest, TheIndexPlusOneHalfRoundedTowardZeroPicksTheChild) {
    const PatternSelectCase c = GetParam();
    const PatternResult r =
        renderPattern(PatternSetup{}, [&](PatternTreeWords& t) { return ptAddSelect(t, c.index); });
    ASSERT_TRUE(r.present);
    EXPECT_EQ(r.grey(3, 7), ptGrey(0.25f * (c.child + 1))) << c.index;
}

INSTANTIATE_TEST_SUITE_P(Indices, PatternSelectTest,
                         ::testing::Values(PatternSelectCase{0.0f, 0}, PatternSelectCase{1.4f, 1},
                                           PatternSelectCase{1.6f, 2}, PatternSelectCase{-1.4f, 0},
                                           PatternSelectCase{-1.5f, 2}, PatternSelectCase{7.0f, 2},
                                           PatternSelectCase{NAN, 0}, PatternSelectCase{1e30f, 2}));

// A repeat node: first child a fill of 0.25, per iteration a square of alpha 0.125 whose position program
// reads the iteration slot (x offset = iteration / 8 - 0.4, so each iteration draws its own column band).
size_t ptAddRepeat(PatternTreeWords& t, uint32_t fixedCount, const float* countProgram) {
    const size_t node = t.here();
    t.words.push_back(3u << 5 | (countProgram != nullptr ? 0x10u : 0u) | fixedCount << 24);
    for (int k = 0; k < 3; ++k) {
        t.words.push_back(0);
    }
    if (countProgram != nullptr) {
        t.words[node + 3] = ptLiteral(t, *countProgram);
    }
    t.words[node + 1] = t.at(ptAddFill(t, 0.25f));
    PatternQuadParams p;
    p.colour[3] = 0.125f;
    p.scale[0] = 1.0f / 32; // one pixel wide
    p.scale[1] = 0.5f;
    p.positionProgram =
        ptAddProgram(t, {kOpLoadVariable | kGlobalCellIteration << 16, kOpPushLiteral, ptBits(0.125f),
                         kOpMultiply, kOpPushLiteral, ptBits(-0.4f), kOpAdd, kOpPushZero});
    t.words[node + 2] = t.at(ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p));
    return node;
}

struct PatternRepeatCase {
    uint32_t fixed;
    bool program;
    float counted;
    uint32_t expected; // iterations drawn
};

class PatternRepeatTest : public ::testing::TestWithParam<PatternRepeatCase> {};

TEST_P(PatternRepeatTest, ARepeatWalksItsFirstChildOnceAndItsOtherChildPerIteration) {
    const PatternRepeatCase c = GetParam();
    const PatternResult r = renderPattern(PatternSetup{}, [&](PatternTreeWords& t) {
        return ptAddRepeat(t, c.fixed, c.program ? &c.counted : nullptr);
    });
    ASSERT_TRUE(r.present);
    for (uint32_t i = 0; i < 7; ++i) {
        // Iteration i's one-pixel column: x = (0.1 + i / 8) * 32 - 0.5 rounded, i.e. column 3 + 4 i.
        const uint32_t x = 3 + 4 * i;
        const uint16_t expected = ptGrey(i < c.expected ? 0.375f : 0.25f);
        EXPECT_EQ(r.grey(x, 12), expected) << "iteration " << i;
    }
    EXPECT_EQ(r.grey(1, 12), ptGrey(0.25f));
}

INSTANTIATE_TEST_SUITE_P(Counts, PatternRepeatTest,
                         ::testing::Values(PatternRepeatCase{0, false, 0, 0},
                                           PatternRepeatCase{3, false, 0, 3},
                                           PatternRepeatCase{0, true, 2.4f, 2},
                                           PatternRepeatCase{0, true, -3.0f, 0},
                                           PatternRepeatCase{0, true, NAN, 0}));

TEST(PatternWalkTest, EachIterationSeesTheSeedSteppedOnceMore) {
    // The count program sets the cell's seed; each iteration's square sits at x = the first random number
    // of the position pair from its seed, one pixel wide.
    constexpr uint32_t kSeed = 0x12345678u;
    float seedAsFloat = 0.0f;
    std::memcpy(&seedAsFloat, &kSeed, 4);
    const PatternResult r = renderPattern(PatternSetup{}, [&](PatternTreeWords& t) {
        const size_t repeat = t.here();
        t.words.push_back(3u << 5 | 0x10u);
        for (int k = 0; k < 3; ++k) {
            t.words.push_back(0);
        }
        t.words[repeat + 3] =
            ptAddProgram(t, {kOpPushLiteral, ptBits(seedAsFloat), kOpSetSeed, kOpPushLiteral, ptBits(3.0f)});
        PatternQuadParams p;
        p.scale[0] = 1.0f / 64; // half a pixel each side of the centre
        p.scale[1] = 0.5f;
        p.positionProgram = ptAddProgram(
            t, {kOpLoadSeed, kOpPushOne, kOpRandom, kOpPushLiteral, ptBits(-0.5f), kOpAdd, kOpPushZero});
        t.words[repeat + 2] = t.at(ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p, kPtMaximum));
        return repeat;
    });
    ASSERT_TRUE(r.present);
    std::vector<bool> lit(32, false);
    uint32_t seed = kSeed;
    for (int i = 0; i < 3; ++i) {
        seed = seed * 0x598232B9u + 0x38C5u;
        const uint32_t state = seed * kCellPositionPair[0] + kCellPositionPair[1];
        const double x = static_cast<double>(state & 0xFFFFFF) / 16777216.0;
        lit[static_cast<size_t>(x * 32.0)] = true; // the pixel whose centre is within half a pixel
    }
    for (uint32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(r.grey(x, 16) != 0, lit[x]) << x;
    }
}

TEST(PatternWalkTest, LevelFactorOneWeighsEveryLevelOneOverTheDepthPlusOne) {
    PatternSetup s;
    s.levelFactor = 1.0f;
    const PatternResult r = renderPattern(s, [&](PatternTreeWords& t) {
        // A fill of the root, and one child fill walked in all four quadrants: a chain of two quads.
        const size_t root = ptAddFill(t, 1.0f);
        t.words[root] |= uint32_t(kPtOneChild) << 16;
        ptSetChild(t, root, 0, ptAddFill(t, 1.0f));
        return root;
    });
    ASSERT_TRUE(r.present);
    const int32_t level = static_cast<int32_t>(std::lround((1.0f / 3.0f) * 32767.0f));
    EXPECT_EQ(r.grey(7, 25), 2 * level);
}

TEST(PatternWalkTest, AHugeRepeatCountStopsAtItsCapWithAReport) {
    const float count = 1e9f;
    const PatternResult r =
        renderPattern(PatternSetup{}, [&](PatternTreeWords& t) { return ptAddRepeat(t, 0, &count); });
    ASSERT_TRUE(r.present);
    // Every column was drawn (and more than once: the iterations past 7 land beyond the output).
    EXPECT_EQ(r.grey(3 + 4 * 6, 12), ptGrey(0.375f));
    EXPECT_FALSE(r.reports.empty());
}

struct PatternConditionCase {
    float value;
    float expected;
};

class PatternConditionTest : public ::testing::TestWithParam<PatternConditionCase> {};

TEST_P(PatternConditionTest, AnIfElseWalksTheTrueChildUnlessTheResultIsZero) {
    const PatternConditionCase c = GetParam();
    const PatternResult r = renderPattern(PatternSetup{}, [&](PatternTreeWords& t) {
        const size_t node = t.here();
        t.words.push_back(1u << 5);
        for (int k = 0; k < 3; ++k) {
            t.words.push_back(0);
        }
        t.words[node + 3] = ptLiteral(t, c.value);
        t.words[node + 1] = t.at(ptAddFill(t, 0.25f)); // false
        t.words[node + 2] = t.at(ptAddFill(t, 0.75f)); // true
        return node;
    });
    ASSERT_TRUE(r.present);
    EXPECT_EQ(r.grey(20, 9), ptGrey(c.expected)) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Conditions, PatternConditionTest,
                         ::testing::Values(PatternConditionCase{0.0f, 0.25f},
                                           PatternConditionCase{-0.0f, 0.25f},
                                           PatternConditionCase{1.0f, 0.75f},
                                           PatternConditionCase{NAN, 0.75f}));

TEST(PatternWalkTest, QuadrantsWithOffsetsAreWalkedAndTheOneChildBitWithAZeroOffsetStops) {
    // Without the bit: only the bottom-right child, a square filling its cell (scale 0.5 of size 0.5).
    const PatternResult r = renderPattern(PatternSetup{}, [&](PatternTreeWords& t) {
        PatternQuadParams none;
        none.scale[0] = 0; // draws nothing, children still walked
        const size_t root = ptAddQuad(t, false, kPtDrawShape, kShapeSquare, none);
        PatternQuadParams p;
        p.scale[0] = p.scale[1] = 0.5f;
        ptSetChild(t, root, 3, ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p));
        return root;
    });
    ASSERT_TRUE(r.present);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            EXPECT_EQ(r.grey(x, y), x >= 16 && y >= 16 ? 0x7FFF : 0) << x << ", " << y;
        }
    }
    // With the bit and a zero first offset the other offsets are not walked.
    const PatternResult none = renderPattern(PatternSetup{}, [&](PatternTreeWords& t) {
        PatternQuadParams off;
        off.scale[0] = 0;
        const size_t root = ptAddQuad(t, false, kPtDrawShape, kShapeSquare, off, kPtOneChild);
        PatternQuadParams p;
        p.scale[0] = p.scale[1] = 0.5f;
        ptSetChild(t, root, 3, ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p));
        return root;
    });
    ASSERT_TRUE(none.present);
    EXPECT_EQ(none.grey(24, 24), 0);
    // With the bit and a first offset, that one child is walked in all four quadrants.
    const PatternResult all = renderPattern(PatternSetup{}, [&](PatternTreeWords& t) {
        PatternQuadParams off;
        off.scale[0] = 0;
        const size_t root = ptAddQuad(t, false, kPtDrawShape, kShapeSquare, off, kPtOneChild);
        PatternQuadParams p;
        p.scale[0] = p.scale[1] = 0.25f;
        ptSetChild(t, root, 0, ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p));
        return root;
    });
    ASSERT_TRUE(all.present);
    for (uint32_t q = 0; q < 4; ++q) {
        const uint32_t x = (q & 1) * 16 + 8;
        const uint32_t y = (q >> 1) * 16 + 8;
        EXPECT_EQ(all.grey(x, y), 0x7FFF) << q;
        EXPECT_EQ(all.grey(x - 8, y - 8), 0) << q;
    }
}

TEST(PatternWalkTest, AWrappedInstanceCrossingTheRightEdgeIsDrawnAgainOnePeriodToTheLeft) {
    for (uint8_t wrap : {uint8_t(0), uint8_t(1)}) {
        PatternSetup s;
        s.wrap = wrap;
        const PatternResult r = renderPattern(s, [&](PatternTreeWords& t) {
            PatternQuadParams p;
            p.position[0] = 0.45f; // centre x 0.95, half width 0.1: [0.85, 1.05]
            p.scale[0] = p.scale[1] = 0.1f;
            return ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p);
        });
        ASSERT_TRUE(r.present);
        EXPECT_EQ(r.grey(30, 16), 0x7FFF) << int(wrap);
        // The copy one period to the left covers [-0.15, 0.05]: pixel 0 (centre 1/64).
        EXPECT_EQ(r.grey(0, 16), wrap != 0 ? 0x7FFF : 0) << int(wrap);
        EXPECT_EQ(r.grey(5, 16), 0);
    }
}

TEST(PatternWalkTest, ATinyPeriodReplicatesOnlyTheCopiesThatMeetTheOutputUpToItsCap) {
    PatternSetup s;
    s.wrap = 1;
    s.clip[1] = 1e-6f; // a period of a millionth: a wide instance covers a million of them
    const PatternResult r = renderPattern(s, [&](PatternTreeWords& t) {
        PatternQuadParams p;
        p.scale[0] = p.scale[1] = 0.3f;
        return ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p, kPtMaximum);
    });
    ASSERT_TRUE(r.present);
    EXPECT_EQ(r.grey(16, 16), 0x7FFF);
    EXPECT_EQ(r.grey(16, 2), 0);
}

// ---- damaged trees ----

struct PatternDamageCase {
    const char* name;
    std::function<size_t(PatternTreeWords&)> build;
};

class PatternDamageTest : public ::testing::TestWithParam<PatternDamageCase> {};

TEST_P(PatternDamageTest, ADamagedTreeRendersWhatItCanAndReports) {
    const PatternResult r = renderPattern(PatternSetup{}, GetParam().build);
    ASSERT_TRUE(r.present);
    EXPECT_FALSE(r.reports.empty());
    // What every tree keeps sound: the fill of the root (alpha 0.25).
    EXPECT_EQ(r.grey(16, 16), ptGrey(0.25f));
}

// A root fill whose first quadrant child is the given offset.
size_t ptRootWithChild(PatternTreeWords& t, std::function<uint32_t(PatternTreeWords&, size_t)> child) {
    const size_t root = ptAddFill(t, 0.25f);
    t.words[root + 2] = child(t, root);
    return root;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, PatternDamageTest,
    ::testing::Values(PatternDamageCase{"ChildPastTheBlob",
                                        [](PatternTreeWords& t) {
                                            return ptRootWithChild(
                                                t, [](PatternTreeWords&, size_t) { return 0x7FFFFFF0u; });
                                        }},
                      PatternDamageCase{"ChildWhoseWordsRunPastTheBlob",
                                        [](PatternTreeWords& t) {
                                            // The last word of the code's padding: a quad header whose other
                                            // words lie outside.
                                            return ptRootWithChild(t, [](PatternTreeWords& tw, size_t) {
                                                return tw.at(tw.here()) + 12;
                                            });
                                        }},
                      PatternDamageCase{"UnalignedChild",
                                        [](PatternTreeWords& t) {
                                            return ptRootWithChild(t, [](PatternTreeWords& tw, size_t root) {
                                                return tw.at(root) + 2;
                                            });
                                        }},
                      PatternDamageCase{"ChildAtItsAncestor",
                                        [](PatternTreeWords& t) {
                                            // root -> a quad that draws nothing -> root: a cycle through the
                                            // first quadrants.
                                            const size_t root = ptAddFill(t, 0.25f);
                                            PatternQuadParams off;
                                            off.scale[0] = 0;
                                            const size_t loop =
                                                ptAddQuad(t, false, kPtDrawShape, kShapeSquare, off);
                                            ptSetChild(t, loop, 0, root);
                                            ptSetChild(t, root, 0, loop);
                                            // The fill's maximum variant keeps the root's value however often
                                            // it is walked.
                                            t.words[root] |= uint32_t(kPtMaximum) << 16;
                                            return root;
                                        }},
                      PatternDamageCase{"IfElseThatIsItsOwnChild",
                                        [](PatternTreeWords& t) {
                                            const size_t root = ptAddFill(t, 0.25f);
                                            t.words[root] |= uint32_t(kPtMaximum) << 16;
                                            const size_t node = t.here();
                                            t.words.push_back(1u << 5);
                                            t.words.push_back(0);
                                            t.words.push_back(0);
                                            t.words.push_back(0);
                                            t.words[node + 1] = t.at(node);
                                            t.words[node + 2] = t.at(node);
                                            t.words[node + 3] = ptLiteral(t, 0.0f);
                                            t.words[root + 2] = t.at(node);
                                            return root;
                                        }},
                      PatternDamageCase{"QuadChainDeeperThanTheDepthCap",
                                        [](PatternTreeWords& t) {
                                            // 40 distinct quads, each drawing nothing and walking the next
                                            // in its first quadrant: no cycle, only depth.
                                            const size_t root = ptAddFill(t, 0.25f);
                                            PatternQuadParams off;
                                            off.scale[0] = 0;
                                            size_t parent = root;
                                            for (int level = 0; level < 40; ++level) {
                                                const size_t quad =
                                                    ptAddQuad(t, false, kPtDrawShape, kShapeSquare, off);
                                                ptSetChild(t, parent, 0, quad);
                                                parent = quad;
                                            }
                                            return root;
                                        }},
                      PatternDamageCase{"IfElseChainNestedPastTheCap",
                                        [](PatternTreeWords& t) {
                                            // 300 distinct if/else nodes, each of whose false branch (the one
                                            // taken) is the next.
                                            const size_t root = ptAddFill(t, 0.25f);
                                            const uint32_t condition = ptLiteral(t, 0.0f);
                                            t.words[root + 2] = t.at(t.here());
                                            for (int level = 0; level < 300; ++level) {
                                                const size_t node = t.here();
                                                t.words.push_back(1u << 5);
                                                t.words.push_back(0);
                                                t.words.push_back(0);
                                                t.words.push_back(condition);
                                                if (level + 1 < 300) {
                                                    t.words[node + 1] = t.at(node + 4);
                                                }
                                            }
                                            return root;
                                        }},
                      PatternDamageCase{"SelectWithChildrenPastTheBlob",
                                        [](PatternTreeWords& t) {
                                            const size_t root = ptAddFill(t, 0.25f);
                                            const size_t node = t.here();
                                            t.words.push_back(2u << 5 |
                                                              255u << 24); // 255 children, none written
                                            t.words.push_back(0);
                                            t.words[root + 2] = t.at(node);
                                            return root;
                                        }}),
    [](const ::testing::TestParamInfo<PatternDamageCase>& info) { return info.param.name; });

// ---- drawn images ----

TEST(PatternImageTest, ADrawnImageInputCoversItsInstanceWithItsPixels) {
    PatternSetup s;
    s.drawsInput = true;
    s.inputGrey = 0.5f;
    const PatternResult r = renderPattern(s, [&](PatternTreeWords& t) {
        PatternQuadParams p;
        p.scale[0] = p.scale[1] = 0.25f; // half the output, centred
        return ptAddQuad(t, false, kPtDrawImage, 0, p, kPtMaximum);
    });
    ASSERT_TRUE(r.present);
    const uint16_t half = static_cast<uint16_t>(std::lround(0.5f * 32767.0f));
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
            // Inside, away from the instance's border where bilinear reads meet the outside value.
            if (x >= 9 && x < 23 && y >= 9 && y < 23) {
                EXPECT_NEAR(r.grey(x, y), half, 1) << x << ", " << y;
            } else if (!inside) {
                EXPECT_EQ(r.grey(x, y), 0) << x << ", " << y;
            }
        }
    }
}

// ---- sampled images ----

TEST(PatternImageTest, ProgramsSampleTheirInputsAndAColourReadOfAGreyInputEndsTheProgram) {
    for (uint32_t op : {uint32_t(kOpSampleGray), uint32_t(kOpSampleColor)}) {
        PatternSetup s;
        s.samplesInput = true;
        // 0.6 is 0x4CCC: read as colour, its bytes would be channels of 0.8 and 0.3.
        s.inputGrey = 0.6f;
        const PatternResult r = renderPattern(s, [&](PatternTreeWords& t) {
            PatternQuadParams p;
            p.scale[0] = p.scale[1] = 0.25f;
            // Position x = the sample at the input's first pixel (0.6 for grey), y = 0.
            p.positionProgram = ptAddProgram(t, {kOpPushZero, kOpPushZero, op, kOpPushZero});
            return ptAddQuad(t, false, kPtDrawShape, kShapeSquare, p);
        });
        ASSERT_TRUE(r.present);
        // A grey read moves the square to the right edge ([0.85, 1.35]); a colour read of the grey image is
        // refused, so the position takes its default and the square stays in the middle.
        const bool moved = op == kOpSampleGray;
        EXPECT_EQ(r.grey(30, 16), moved ? 0x7FFF : 0) << op;
        EXPECT_EQ(r.grey(16, 16), moved ? 0 : 0x7FFF) << op;
    }
}

// ---- pyramids ----

TEST(PatternPyramidTest, ASixtyFourPixelImageGetsSixHalvedLevelsNoneBelowSixteenPixels) {
    bool ran = false;
    g_patternInsideEvaluation = [&](TexgenPackage* package) {
        ran = true;
        TexgenImage* base = texgenImageCreate(package->instance, 6, 6, kTexFormatGrey16);
        ASSERT_NE(base, nullptr);
        ASSERT_TRUE(texgenImageAllocatePixels(package, base));
        // The test's model: nominal levels of plain rows, each the rounded 2 x 2 average of the one before.
        std::vector<std::vector<uint32_t>> model(1, std::vector<uint32_t>(64 * 64));
        uint32_t seed = 99;
        for (uint32_t y = 0; y < 64; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const uint16_t v = static_cast<uint16_t>(seed >> 17);
                reinterpret_cast<uint16_t*>(base->pixels)[tiledPixelIndex(x, y, 6)] = v;
                model[0][y * 64 + x] = v;
            }
        }
        for (uint32_t k = 1; k <= 6; ++k) {
            const uint32_t side = 64u >> k;
            model.emplace_back(side * side);
            for (uint32_t y = 0; y < side; ++y) {
                for (uint32_t x = 0; x < side; ++x) {
                    const std::vector<uint32_t>& up = model[k - 1];
                    const uint32_t sum = up[(2 * y) * 2 * side + 2 * x] + up[(2 * y) * 2 * side + 2 * x + 1] +
                                         up[(2 * y + 1) * 2 * side + 2 * x] +
                                         up[(2 * y + 1) * 2 * side + 2 * x + 1];
                    model[k][y * side + x] = (sum + 2) / 4;
                }
            }
        }
        PatternRenderState state{};
        state.instance = package->instance;
        state.package = package;
        PatternPyramid pyramid{};
        pyramid.levels[0] = base;
        buildMipPyramid(&state, &pyramid);
        finishKernelJobs(package);
        EXPECT_EQ(pyramid.levelCount, 6u);
        for (uint32_t k = 1; k <= pyramid.levelCount; ++k) {
            const TexgenImage* level = pyramid.levels[k];
            ASSERT_NE(level, nullptr);
            const uint32_t nominal = 6 - k;
            const uint32_t stored = std::max(nominal, 4u);
            EXPECT_EQ(level->log2Width, stored) << k;
            EXPECT_EQ(level->log2Height, stored) << k;
            // Every stored pixel holds its nominal pixel (a square of them below 16 pixels), within one unit
            // per halving of the model's rounding.
            int32_t worst = 0;
            for (uint32_t y = 0; y < (1u << stored); ++y) {
                for (uint32_t x = 0; x < (1u << stored); ++x) {
                    const uint32_t i = x >> (stored - nominal);
                    const uint32_t j = y >> (stored - nominal);
                    const int32_t got =
                        reinterpret_cast<const uint16_t*>(level->pixels)[tiledPixelIndex(x, y, stored)];
                    worst = std::max(worst,
                                     std::abs(got - static_cast<int32_t>(model[k][j * (1u << nominal) + i])));
                }
            }
            EXPECT_LE(worst, static_cast<int32_t>(k)) << "level " << k;
        }
        EXPECT_EQ(pyramid.levels[7], nullptr);
        state.pyramids = &pyramid;
        state.pyramidCount = 1;
        releasePatternPyramids(&state);
    };
    const PatternResult r =
        renderPattern(PatternSetup{}, [&](PatternTreeWords& t) { return ptAddFill(t, 1.0f); });
    g_patternInsideEvaluation = nullptr;
    EXPECT_TRUE(ran);
}

// ---- one worker and many ----

// A four-level tree of shapes whose positions, colours and shape values come from seeded programs.
size_t ptAddRandomTree(PatternTreeWords& t, bool colour, uint32_t depth) {
    PatternQuadParams p;
    p.scale[0] = p.scale[1] = 0.45f;
    p.positionProgram = ptAddProgram(
        t, {kOpLoadSeed, kOpPushLiteral, ptBits(0.2f), kOpRandom, kOpPushLiteral, ptBits(0.2f), kOpRandom});
    p.colour[0] = 0.9f;
    p.colour[1] = 0.4f;
    p.colour[2] = 0.7f;
    p.colour[3] = 0.8f;
    const uint8_t shape = static_cast<uint8_t>(depth * 3 % kPatternShapeCount);
    const size_t node = ptAddQuad(t, colour, kPtDrawShape, shape, p, depth % 2 == 0 ? 0 : kPtMaximum);
    if (depth < 4) {
        for (uint32_t q = 0; q < 4; ++q) {
            if ((q + depth) % 3 != 0) {
                ptSetChild(t, node, q, ptAddRandomTree(t, colour, depth + 1));
            }
        }
    }
    return node;
}

// A repeat of 2500 random picks between a brightening cone and a darkening square (both by saturating add,
// so their order matters): thousands of records over several chunks and ring fills.
size_t ptAddManyRecords(PatternTreeWords& t, bool colour) {
    const size_t repeat = t.here();
    t.words.push_back(3u << 5 | 0x10u);
    for (int k = 0; k < 3; ++k) {
        t.words.push_back(0);
    }
    t.words[repeat + 3] = ptLiteral(t, 2500.0f);
    const size_t select = t.here();
    t.words.push_back(2u << 5 | 2u << 24);
    for (int k = 0; k < 3; ++k) {
        t.words.push_back(0);
    }
    t.words[repeat + 2] = t.at(select);
    t.words[select + 1] = ptAddProgram(t, {kOpLoadSeed, kOpPushLiteral, ptBits(2.0f), kOpRandom});
    for (uint32_t k = 0; k < 2; ++k) {
        PatternQuadParams p;
        p.scale[0] = p.scale[1] = 0.05f;
        p.colour[0] = 0.3f;
        p.colour[3] = k == 0 ? 0.6f : -0.08f;
        p.positionProgram = ptAddProgram(t, {kOpLoadSeed, kOpPushLiteral, ptBits(1.0f), kOpRandom,
                                             kOpPushLiteral, ptBits(-0.5f), kOpAdd, kOpPushLiteral,
                                             ptBits(1.0f), kOpRandom, kOpPushLiteral, ptBits(-0.5f), kOpAdd});
        t.words[select + 2 + k] =
            t.at(ptAddQuad(t, colour, kPtDrawShape, k == 0 ? kShapeCone : kShapeSquare, p));
    }
    return repeat;
}

TEST(PatternWalkTest, RecordsStopWhenTheyWouldCoverTheOutputMoreThanItsLayerBudget) {
    // 4096 repeats of a fill covering all 32 x 32 pixels: only kPatternPixelLayers of them are drawn.
    const PatternResult r = renderPattern(PatternSetup{}, [&](PatternTreeWords& t) {
        const size_t repeat = t.here();
        t.words.push_back(3u << 5 | 0x10u);
        for (int k = 0; k < 3; ++k) {
            t.words.push_back(0);
        }
        t.words[repeat + 3] = ptLiteral(t, 4096.0f);
        t.words[repeat + 2] = t.at(ptAddFill(t, 0.001f));
        return repeat;
    });
    ASSERT_TRUE(r.present);
    const int32_t layer = static_cast<int32_t>(std::lround(0.001 * 32767.0));
    EXPECT_EQ(r.grey(5, 9), layer * static_cast<int32_t>(kPatternPixelLayers));
    EXPECT_FALSE(r.reports.empty());
}

TEST(PatternWalkTest, WrappedCopiesThatCoverNoPixelStopAtTheDrawBudget) {
    // 4096 x 2 draws of an instance too small to cover a pixel centre, wrapped with a period of a millionth
    // on both axes: 32 x 32 copies each, 8 Mi copies in all, twice the draw budget, none of them drawn.
    PatternSetup s;
    s.wrap = 3;
    s.clip[1] = 1e-6f;
    s.clip[3] = 1e-6f;
    constexpr uint32_t kOuter = 4096;
    constexpr uint32_t kInner = 2;
    static_assert(uint64_t(kOuter) * kInner * kPatternMaxCopies * kPatternMaxCopies > kPatternDrawBudget);
    const PatternResult r = renderPattern(s, [&](PatternTreeWords& t) {
        const auto addRepeat = [&](float count) {
            const size_t repeat = t.here();
            t.words.push_back(3u << 5 | 0x10u);
            for (int k = 0; k < 3; ++k) {
                t.words.push_back(0);
            }
            t.words[repeat + 3] = ptLiteral(t, count);
            return repeat;
        };
        const size_t outer = addRepeat(static_cast<float>(kOuter));
        const size_t inner = addRepeat(static_cast<float>(kInner));
        PatternQuadParams tiny;
        tiny.scale[0] = tiny.scale[1] = 1e-7f;
        const size_t quad = ptAddQuad(t, false, kPtDrawShape, kShapeSquare, tiny, kPtMaximum);
        t.words[outer + 2] = t.at(inner);
        t.words[inner + 2] = t.at(quad);
        return outer;
    });
    ASSERT_TRUE(r.present);
    EXPECT_TRUE(std::all_of(r.words.begin(), r.words.end(), [](uint32_t w) { return w == 0; }));
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_NE(r.reports[0].find("draw budget"), std::string::npos) << r.reports[0];
}

TEST(PatternWalkTest, ASubtreeSharedByEveryQuadrantIsMeasuredOnceForTheDepth) {
    // Fourteen quads, each with the next as all four children: 4^13 paths, fourteen nodes.
    constexpr uint32_t kLevels = 14;
    uint32_t chain = 0;
    auto build = [&](PatternTreeWords& t) {
        const size_t root = ptAddFill(t, 0.25f);
        std::vector<size_t> quads;
        for (uint32_t i = 0; i < kLevels; ++i) {
            quads.push_back(ptAddQuad(t, false, kPtDrawShape, kShapeSquare, PatternQuadParams{}));
        }
        for (uint32_t i = 0; i + 1 < kLevels; ++i) {
            for (uint32_t q = 0; q < 4; ++q) {
                ptSetChild(t, quads[i], q, quads[i + 1]);
            }
        }
        chain = t.at(quads[0]);
        return root; // the rendered tree stays plain; the chain is measured on its own
    };
    bool ran = false;
    g_patternInsideEvaluation = [&](TexgenPackage* package) {
        ran = true;
        PatternRenderState state{};
        state.instance = package->instance;
        state.package = package;
        EXPECT_EQ(computePatternDepth(&state, chain), kLevels);
        EXPECT_FALSE(state.reported);
    };
    const PatternResult r = renderPattern(PatternSetup{}, build);
    g_patternInsideEvaluation = nullptr;
    EXPECT_TRUE(ran);
    (void)r;
}

TEST(PatternWalkTest, AVisitBudgetEndsATreeThatFansOutWithoutEnd) {
    // A quad whose four children are itself: 4^24 cells before the depth cap, stopped by the budget.
    const PatternResult r = renderPattern(PatternSetup{}, [&](PatternTreeWords& t) {
        const size_t root = ptAddFill(t, 0.25f);
        PatternQuadParams off;
        off.scale[0] = 0;
        const size_t loop = ptAddQuad(t, false, kPtDrawShape, kShapeSquare, off);
        for (uint32_t q = 0; q < 4; ++q) {
            ptSetChild(t, loop, q, loop);
        }
        ptSetChild(t, root, 0, loop);
        return root;
    });
    ASSERT_TRUE(r.present);
    EXPECT_EQ(r.grey(16, 16), ptGrey(0.25f));
    EXPECT_FALSE(r.reports.empty());
}

TEST(PatternWorkersTest, ManyRecordsInOrderDependentBinsGiveTheSameBytesOnOneWorkerAndFour) {
    for (bool colour : {false, true}) {
        PatternSetup s;
        s.colour = colour;
        s.log2Side = 7;
        s.wrap = 3;
        const PatternTreeBuild build = [&](PatternTreeWords& t) { return ptAddManyRecords(t, colour); };
        const PatternResult one = renderPattern(s, build, 1);
        const PatternResult four = renderPattern(s, build, 4);
        ASSERT_TRUE(one.present);
        ASSERT_TRUE(four.present);
        EXPECT_EQ(one.words, four.words) << (colour ? "colour" : "grey");
        EXPECT_TRUE(one.reports.empty());
        // Neither one flat value (all dark or all saturated): the order of the adds shows.
        EXPECT_TRUE(
            std::any_of(one.words.begin(), one.words.end(), [&](uint32_t w) { return w != one.words[0]; }));
    }
}

// A quad tree of levels quad levels, every level's node the four children of the one above (4^(levels - 1)
// cells at the bottom), placing cones and squares by saturating add and by maximum at seeded random places:
// the order of the records shows in the image. With storeAt set, the program of that level's position
// also stores a variable.
size_t ptAddDeepTree(PatternTreeWords& t, bool colour, uint32_t levels, uint32_t storeAt = ~0u) {
    std::vector<size_t> nodes;
    for (uint32_t level = 0; level < levels; ++level) {
        PatternQuadParams p;
        p.scale[0] = p.scale[1] = 0.6f;
        p.colour[0] = 0.2f + 0.1f * level;
        p.colour[1] = 0.9f - 0.1f * level;
        p.colour[2] = 0.5f;
        p.colour[3] = level % 3 == 2 ? -0.3f : 0.35f;
        if (level == storeAt) {
            p.positionProgram =
                ptAddProgram(t, {kOpLoadSeed, kOpPushLiteral, ptBits(0.3f), kOpRandom,
                                 kOpStoreVariable | 20u << 16, kOpPushLiteral, ptBits(0.3f), kOpRandom});
        } else {
            p.positionProgram = ptAddProgram(t, {kOpLoadSeed, kOpPushLiteral, ptBits(0.3f), kOpRandom,
                                                 kOpPushLiteral, ptBits(0.3f), kOpRandom});
        }
        const uint8_t shape = level % 2 == 0 ? kShapeCone : kShapeSquare;
        nodes.push_back(ptAddQuad(t, colour, kPtDrawShape, shape, p, level % 4 == 1 ? kPtMaximum : 0));
    }
    for (uint32_t level = 0; level + 1 < levels; ++level) {
        for (uint32_t q = 0; q < 4; ++q) {
            ptSetChild(t, nodes[level], q, nodes[level + 1]);
        }
    }
    return nodes[0];
}

TEST(PatternWorkersTest, ADeepTreeWalkedOnWorkerSlotsGivesTheSingleThreadBytes) {
    struct Case {
        const char* name;
        bool colour;
        uint32_t levels;
        uint32_t storeAt;
        bool onSlots; // whether the four-worker walk keeps its slots' work
    };
    // Seven levels split at quad depth 2: sixteen subtrees of five levels each. A store below the split
    // makes the split walk give way to the single-thread one; a store above it does not.
    const Case cases[] = {
        {"grey", false, 7, ~0u, true},
        {"colour", true, 7, ~0u, true},
        {"eight levels", true, 8, ~0u, true},
        {"a store above the split", false, 7, 0, true},
        {"a store below the split", false, 7, 4, false},
        {"five levels, no split", false, 5, ~0u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternSetup s;
        s.colour = c.colour;
        s.log2Side = 7;
        s.levelFactor = 0.9f;
        s.wrap = 3;
        const PatternTreeBuild build = [&](PatternTreeWords& t) {
            return ptAddDeepTree(t, c.colour, c.levels, c.storeAt);
        };
        const PatternResult one = renderPattern(s, build, 1);
        const PatternResult four = renderPattern(s, build, 4);
        ASSERT_TRUE(one.present);
        ASSERT_TRUE(four.present);
        EXPECT_EQ(one.subtreesOnSlots, 0u);
        const uint32_t split = c.levels > 5 ? c.levels - 5 : 0;
        EXPECT_EQ(four.subtreesOnSlots, c.onSlots ? 1u << (2 * split) : 0u);
        EXPECT_TRUE(one.words == four.words);
        EXPECT_TRUE(one.reports.empty());
        EXPECT_TRUE(four.reports.empty());
        EXPECT_TRUE(
            std::any_of(one.words.begin(), one.words.end(), [&](uint32_t w) { return w != one.words[0]; }));
    }
}

TEST(PatternWorkersTest, OneWorkerAndFourGiveTheSameBytes) {
    for (bool colour : {false, true}) {
        PatternSetup s;
        s.colour = colour;
        s.log2Side = 7;
        s.levelFactor = 0.8f;
        s.wrap = 3;
        const PatternTreeBuild build = [&](PatternTreeWords& t) { return ptAddRandomTree(t, colour, 0); };
        const PatternResult one = renderPattern(s, build, 1);
        const PatternResult four = renderPattern(s, build, 4);
        ASSERT_TRUE(one.present);
        ASSERT_TRUE(four.present);
        EXPECT_EQ(one.words, four.words) << (colour ? "colour" : "grey");
        // Neither one flat value (all dark or all saturated): the order of the adds shows.
        EXPECT_TRUE(
            std::any_of(one.words.begin(), one.words.end(), [&](uint32_t w) { return w != one.words[0]; }));
    }
}

} // namespace
} // namespace vireo
