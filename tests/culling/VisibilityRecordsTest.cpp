// The records and small machinery of the visibility queries: the matrix, box and triangle operations, the
// frustum planes and the light culling volume; the query context (arena lending and giving back, no room,
// statistics, exception masks) and result lists; the query view (column-order matrices, the depth remap,
// clip planes beyond 16) and the culling view (tiling into parts, far planes, mirroring, the frustum box);
// the packed trees (child numbering across the count directory's blocks, walkers and their clearing, the
// frustum walker's order of offering children to its filter, the visit tree's 2047 nodes); and the coverage
// masks (chunk runs, clipped ORs, the quad merge, the depth raise).
#include "culling/CoverageMask.h"
#include "culling/PackedKdTree.h"
#include "culling/QueryContext.h"
#include "culling/QueryView.h"
#include "culling/VisibilityMath.h"
#include "culling/VisibilityRuntime.h"
#include "support/ReportCapture.h"
#include "support/VisibilityDataWriter.h"
#include "support/VisibilityTestViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Records the statistics a query reports.
class VisibilityRecordsSink : public DiagnosticsSink {
public:
    void drawLine(const float*, const float*, const float*) override {}
    void drawBox(const float*, const float*, const float*) override {}
    void drawQuad(const float*, const float*, const float*, const float*, const float*) override {}
    void reportStatistic(const char* name, int32_t value) override {
        names.push_back(name);
        values.push_back(value);
    }
    std::vector<std::string> names;
    std::vector<int32_t> values;
};

} // namespace

// ---- matrices, boxes and triangles ----

TEST(VisibilityMathTest, InversesTakeTheAffineOrTheCofactorPath) {
    const float affine[16] = {0, -2, 0, 1, 2, 0, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1};
    float inverse[16], product[16];
    invertMatrixCofactor(inverse, affine);
    EXPECT_EQ(inverse[12], 0.0f);
    EXPECT_EQ(inverse[15], 1.0f);
    multiplyMatrixInto(product, inverse, affine);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
    }
    // A projective matrix of determinant exactly 1 returns its adjugate unscaled.
    const float unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1};
    EXPECT_EQ(matrixDeterminant4x4(unit), 1.0f);
    invertMatrixCofactor(inverse, unit);
    EXPECT_EQ(inverse[14], -1.0f);
    EXPECT_EQ(inverse[15], 1.0f);
}

TEST(VisibilityMathTest, BasisOrthoAndBoundsFollowTheirRules) {
    float basis[16];
    const float up[3] = {0.0f, 0.0f, 1.0f};
    basisFromDirection(basis, up);
    const float expected[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(basis[i], expected[i]) << i;
    }
    float ortho[16];
    makeOrthoProjection(ortho, -2, 2, 0, 4, 1, 3);
    const float corner[3] = {2.0f, 0.0f, 3.0f};
    float out[4];
    transformPoint4(ortho, corner, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    const float box[6] = {-1, -1, 1, 1, 1, 3};
    float bounds[6];
    transformBoxBounds(bounds, ortho, box);
    EXPECT_FLOAT_EQ(bounds[2], 0.0f);
    EXPECT_FLOAT_EQ(bounds[5], 1.0f);
}

TEST(VisibilityMathTest, TriangleDistancesCoverInsideEdgesVerticesAndDegenerateTriangles) {
    const float v0[3] = {0, 0, 0}, v1[3] = {4, 0, 0}, v2[3] = {0, 4, 0};
    struct Case {
        float point[3];
        float expected;
    };
    const Case cases[] = {{{1, 1, 0}, 0.0f},  {{1, 1, 2}, 4.0f}, {{-1, -1, 0}, 2.0f},
                          {{2, -3, 0}, 9.0f}, {{3, 3, 0}, 2.0f}, {{6, -1, 0}, 5.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(pointTriangleDistanceSquared(v1, v2, c.point, v0), c.expected, 1e-5f)
            << c.point[0] << " " << c.point[1] << " " << c.point[2];
    }
    const float line[3] = {8, 0, 0};
    EXPECT_EQ(pointTriangleDistanceSquared(v1, line, v0, v0), kEmptyBoxBound);
}

TEST(VisibilityMathTest, TheLightVolumeKeepsPlanesFacingAgainstTheSweepAndAddsSilhouettes) {
    const float eye[3] = {0, 0, 0}, forward[3] = {0, 0, 1};
    float vp[16];
    {
        const VisibilityTestCamera camera = visibilityLookCamera(eye, forward, 60.0f, 0.1f, 100.0f);
        std::memcpy(vp, camera.clip, sizeof(vp));
    }
    float planes[6][4];
    ASSERT_TRUE(frustumPlanesFromMatrix(vp, planes));
    float volume[kLightVolumeMostPlanes][4];
    const float down[3] = {0, -1, 0};
    const int32_t count = buildLightCullingVolume(vp, down, planes, volume);
    EXPECT_GE(count, 5);
    EXPECT_LE(count, 11);
    // A point inside the frustum, and one above it (along the sweep's reverse) both lie inside.
    const float inside[3] = {0, 0, 10}, above[3] = {0, 50, 10}, beside[3] = {80, 0, 10};
    auto contains = [&](const float* p) {
        for (int32_t i = 0; i < count; ++i) {
            if (volume[i][0] * p[0] + volume[i][1] * p[1] + volume[i][2] * p[2] + volume[i][3] < -1e-4f) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(contains(inside));
    EXPECT_TRUE(contains(above));
    EXPECT_FALSE(contains(beside));
    // An infinite far plane reports a false flag.
    float infinite[16];
    std::memcpy(infinite, vp, sizeof(infinite));
    for (int c = 0; c < 4; ++c) {
        infinite[8 + c] = infinite[12 + c];
    }
    EXPECT_FALSE(frustumPlanesFromMatrix(infinite, planes));
}

// ---- the query context ----

TEST(VisibilityContextTest, AContextLendsTheFreeArenaAndGivesEverythingBack) {
    std::vector<uint8_t> block(kVisibilityRuntimeBlockBytes);
    VisibilityRuntime* runtime = createVisibilityRuntime(block.data(), nullptr);
    VisibilityRecordsSink sink;
    VisibilityRuntime::setDiagnosticsSink(runtime, &sink);
    uint8_t* top = runtime->arena.top;
    const uint32_t csr = queryMaskExceptions();
    queryRestoreExceptions(csr);
    QueryContext ctx;
    ctx.open(runtime, kQueryFlagReportStatistics);
    EXPECT_EQ((queryMaskExceptions() & kQueryExceptionMasks), kQueryExceptionMasks);
    EXPECT_NE(ctx.statistics, nullptr);
    EXPECT_EQ(runtime->arena.top, ctx.space.end);
    EXPECT_NE(ctx.allocateTable(100), nullptr);
    EXPECT_EQ(ctx.allocateBlock(1 << 20), nullptr);
    ctx.count(kQueryCounterCellsCompleted);
    ctx.count(kQueryCounterCellsCompleted);
    ctx.count(kQueryCounterZones);
    ctx.count(kQueryCounterObjectsTested);
    ctx.close();
    EXPECT_EQ(runtime->arena.top, top);
    EXPECT_EQ(queryMaskExceptions(), csr);
    queryRestoreExceptions(csr);
    ASSERT_EQ(sink.values.size(), 2u) << "only the reported counters that were set";
    EXPECT_EQ(sink.values[0], 1);
    EXPECT_EQ(sink.values[1], 2);

    // An arena with fewer than 16 free bytes lends nothing; 16 to 31 lend 0 bytes.
    for (ptrdiff_t room : {8, 24}) {
        runtime->arena.top = runtime->arena.end - room;
        uint8_t* before = runtime->arena.top;
        QueryContext tight;
        tight.open(runtime, 0);
        EXPECT_EQ(tight.statistics, nullptr);
        EXPECT_EQ(tight.allocateBlock(16), nullptr);
        tight.close();
        EXPECT_EQ(runtime->arena.top, before);
    }
    ResultList list{nullptr, 4, 0};
    int32_t entries[4];
    ResultList::init(&list, entries, 4, 0);
    for (int i = 0; i < 6; ++i) {
        list.append(i);
    }
    EXPECT_EQ(list.count, 6);
    EXPECT_EQ(minResultCount(&list), 4);
    EXPECT_EQ(entries[3], 3);
}

// ---- query and culling views ----

TEST(VisibilityViewTest, SetCameraTransposesRemapsAndClipPlanesAreBounded) {
    alignas(16) uint8_t memory[sizeof(QueryView) + 16];
    EXPECT_EQ(QueryView::init(nullptr), nullptr);
    QueryView* view = QueryView::init(memory + 4);
    float columnOrder[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const float position[3] = {1, 2, 3};
    QueryView::setCamera(memory + 4, columnOrder, position, 0, 0);
    EXPECT_EQ(view->clipMatrix[3], 5.0f);
    EXPECT_EQ(view->clipMatrix[7], 6.0f);
    EXPECT_EQ(view->clipMatrix[11], 7.0f);
    const float rowOrder[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    QueryView::setCamera(memory + 4, rowOrder, position, 1, 1);
    EXPECT_EQ(view->clipMatrix[10], 0.5f);
    EXPECT_EQ(view->clipMatrix[11], 0.5f);
    std::vector<float> planes(20 * 4, 1.0f);
    {
        ReportCapture reports;
        QueryView::setClipPlanes(memory + 4, planes.data(), 20);
        EXPECT_EQ(reports.count(), 1u);
    }
    EXPECT_EQ(view->clipPlaneCount, kMaxQueryViewClipPlanes);
    QueryView::setClipPlanes(memory + 4, planes.data(), -3);
    EXPECT_EQ(view->clipPlaneCount, 0);
}

TEST(VisibilityViewTest, PartsTileTheGridAsDescribed) {
    struct Case {
        int32_t part, count;
        int32_t rect[4];
    };
    const Case cases[] = {
        {0, 1, {0, 0, 128, 128}},       {1, 2, {64, 0, 128, 128}},  {0, 3, {0, 0, 48, 128}},
        {1, 3, {48, 0, 96, 128}},       {2, 3, {96, 0, 128, 128}},  {3, 5, {48, 64, 128, 128}},
        {63, 64, {112, 112, 128, 128}}, {5, 7, {64, 64, 128, 128}}, {6, 7, {96, 0, 128, 64}}};
    for (const Case& c : cases) {
        int32_t rect[4];
        cullingViewPartRectangle(c.part, c.count, rect);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rect[i], c.rect[i]) << c.part << " of " << c.count << " bound " << i;
        }
    }
}

TEST(VisibilityViewTest, FarPlanesMirroringAndTheFrustumBox) {
    QueryView view;
    QueryView::init(&view);
    // Orthographic: depth z in 1..11, row 3 = (0, 0, 0, 1).
    const float ortho[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.1f, -0.1f, 0, 0, 0, 1};
    const float origin[3] = {0, 0, 0};
    QueryView::setCamera(&view, ortho, origin, 0, 1);
    CullingView culling;
    culling.build(view, 0.0f, 0, 1);
    EXPECT_EQ(culling.farValid, 1);
    EXPECT_NEAR(culling.farDistance, 10.0f, 1e-4f);
    EXPECT_NEAR(culling.frustumBoxMin[2], 1.0f, 1e-4f);
    EXPECT_NEAR(culling.frustumBoxMax[0], 2.0f, 1e-4f);
    EXPECT_EQ(culling.mirrored, 0);
    culling.build(view, 0.5f, 0, 1);
    EXPECT_EQ(culling.inflated, 1);
    EXPECT_GT(culling.frustumBoxMax[0], 1e30f) << "a margin leaves the box unbounded";
    float mirrored[16];
    std::memcpy(mirrored, ortho, sizeof(mirrored));
    mirrored[0] = -0.5f;
    QueryView::setCamera(&view, mirrored, origin, 0, 1);
    culling.build(view, 0.0f, 0, 1);
    EXPECT_EQ(culling.mirrored, 1);
    // An infinite far plane: row 3 - row 2 has a zero normal.
    const float infinite[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -0.1f, 0, 0, 1, 0};
    QueryView::setCamera(&view, infinite, origin, 0, 1);
    culling.build(view, 0.0f, 0, 1);
    EXPECT_EQ(culling.farValid, 0);
    EXPECT_EQ(culling.farDistance, kNoFarDistance);
    EXPECT_GT(culling.frustumBoxMax[2], 1e30f);
    // A reset view keeps no planes (the guarded test then keeps every box).
    culling.reset();
    EXPECT_EQ(culling.planeCount, 0);
    alignas(16) static uint8_t targetMemory[kDepthTargetBlockBytes];
    DepthTarget* target = DepthTarget::init(targetMemory + 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(target) % 16, 0u);
    EXPECT_EQ(target->depth, nullptr);
}

// ---- packed trees ----

TEST(VisibilityTreeTest, ChildrenFollowTheCountDirectoryAcrossItsBlocks) {
    // A chain along x: node 2k + 1 is a leaf and node 2k + 2 splits again, for 70000 nodes; the last is a
    // leaf. The children of inner node k (the r-th inner node) are 2r - 1 and 2r.
    VisibilityTreeDescription description;
    const uint32_t n = 70001;
    for (uint32_t k = 0; k < n; ++k) {
        description.kinds.push_back((k == 0 || (k % 2 == 0 && k + 2 < n)) ? 0 : kKdLeaf);
    }
    const std::vector<uint32_t> words = visibility_writer_detail::treeWords(description);
    PackedKdTree tree{};
    tree.nodeCount = n;
    tree.kinds = words.data();
    tree.directory = words.data() + kdKindWords(n);
    int32_t inner = 0;
    for (uint32_t k = 0; k < n; ++k) {
        inner += description.kinds[k] != kKdLeaf ? 1 : 0;
        if (k == 15 || k == 16 || k == 255 || k == 256 || k == 65535 || k == 65536 || k == 69999) {
            EXPECT_EQ(innerCountThrough(tree, k), inner) << k;
        }
    }
}

TEST(VisibilityTreeTest, WalkersFindLeavesAndTheVisitTreeHands2047Nodes) {
    VisibilityTreeDescription description;
    description.kinds = {0, kKdLeaf, kKdLeaf};
    description.splits = {5.0f, 0.0f, 0.0f};
    const std::vector<uint32_t> words = visibility_writer_detail::treeWords(description);
    PackedKdTree tree{};
    tree.nodeCount = 3;
    tree.kinds = words.data();
    tree.directory = words.data() + kdKindWords(3);
    tree.splitBase = reinterpret_cast<const uint8_t*>(description.splits.data());
    tree.splitCount = 3;
    const float low[3] = {0, 0, 0}, high[3] = {10, 10, 10};
    PointWalker walker;
    KdWalkEntry leaf;
    const float onSplit[3] = {5, 1, 1};
    ASSERT_TRUE(walker.begin(tree, low, high, onSplit));
    ASSERT_TRUE(walker.nextLeaf(leaf));
    EXPECT_EQ(leaf.node, 2) << "a point on the split goes to the upper child";
    const float onFace[3] = {0, 10, 0}, outside[3] = {-1, 0, 0};
    EXPECT_TRUE(walker.begin(tree, low, high, onFace));
    EXPECT_FALSE(walker.begin(tree, low, high, outside));
    PackedKdTree single{};
    const std::vector<uint32_t> one = {kKdLeaf};
    single.nodeCount = 1;
    single.kinds = one.data();
    single.directory = one.data() + 1;
    DebugKdWalker debug;
    debug.begin(single, low, high);
    ASSERT_TRUE(debug.nextLeaf(leaf));
    EXPECT_EQ(leaf.node, 0);
    EXPECT_FALSE(debug.nextLeaf(leaf));

    static VisitTree visit;
    visit.reset();
    for (int i = 0; i < 2047; ++i) {
        EXPECT_NE(visit.take(), 0);
    }
    EXPECT_EQ(visit.overflow, 0);
    EXPECT_EQ(visit.take(), 0);
    EXPECT_EQ(visit.overflow, 1);
}

namespace {

// Fills a walker with a pattern, clears it and checks that every byte is zero but the entries' node indices,
// which are -1.
template <typename Walker> void recordsExpectClearedWalker(void (*clear)(Walker&), const char* what) {
    static Walker walker;
    std::memset(static_cast<void*>(&walker), 0xAB, sizeof(walker));
    clear(walker);
    Walker expected;
    std::memset(static_cast<void*>(&expected), 0, sizeof(expected));
    for (KdWalkEntry& entry : expected.stack) {
        entry.node = -1;
    }
    EXPECT_EQ(std::memcmp(&walker, &expected, sizeof(walker)), 0) << what;
    EXPECT_EQ(walker.count, 0) << what;
    EXPECT_EQ(walker.stack[kKdWalkStackEntries - 1].node, -1) << what;
}

struct RecordsOffer {
    int32_t node;
    int slot;
    uint16_t parentVisit;
};

// A push filter that records what it is offered and pushes it, or refuses everything.
struct RecordsFilter {
    std::vector<RecordsOffer> offers;
    bool pushes = true;

    static bool offer(FrustumKdWalker& walker, const KdWalkEntry& candidate, uint16_t parentVisit, int slot,
                      void* user) {
        auto& self = *static_cast<RecordsFilter*>(user);
        self.offers.push_back({candidate.node, slot, parentVisit});
        return self.pushes && walker.push(candidate);
    }
};

} // namespace

TEST(VisibilityTreeTest, ClearedWalkersAreZeroWithEveryEntryNamingNoNode) {
    recordsExpectClearedWalker<KdWalker>(initKdWalkerRecording, "the start-cell walker");
    recordsExpectClearedWalker<FrustumKdWalker>(initFrustumKdWalker, "the frustum walker");
    recordsExpectClearedWalker<DebugKdWalker>(initDebugKdWalker, "the debug walker");
}

// The frustum walker offers each inner node's upper child (slot 2) and then its lower child (slot 1) to its
// filter, under the parent's visit node; what the filter pushes comes back lower first, and a root that is a
// leaf comes back once.
TEST(VisibilityTreeTest, TheFrustumWalkerOffersTheUpperChildFirstAndReturnsWhatItsFilterPushed) {
    VisibilityTreeDescription description;
    description.kinds = {0, 1, kKdLeaf, kKdLeaf, kKdLeaf};
    const std::vector<uint32_t> words = visibility_writer_detail::treeWords(description);
    PackedKdTree tree{};
    tree.nodeCount = 5;
    tree.kinds = words.data();
    tree.directory = words.data() + kdKindWords(5);
    const float low[3] = {0, 0, 0}, high[3] = {10, 10, 10};
    static VisitTree visit;
    visit.reset();
    visit.root = 77;
    for (const bool pushes : {true, false}) {
        static FrustumKdWalker walker;
        initFrustumKdWalker(walker);
        RecordsFilter filter;
        filter.pushes = pushes;
        walker.filter = &RecordsFilter::offer;
        walker.filterUser = &filter;
        walker.begin(tree, low, high, FrustumKdWalkerQuery{nullptr, &visit, nullptr, nullptr, 0.0f});
        ASSERT_EQ(walker.count, 1);
        EXPECT_EQ(walker.stack[0].visit, 77) << "the root carries the visit tree's root";
        std::vector<int32_t> leaves;
        KdWalkEntry leaf;
        while (walker.nextLeaf(leaf)) {
            leaves.push_back(leaf.node);
        }
        if (pushes) {
            // Root 0 splits into 1 (lower, inner) and 2 (upper); node 1 into 3 and 4.
            ASSERT_EQ(filter.offers.size(), 4u);
            EXPECT_EQ(filter.offers[0].node, 2);
            EXPECT_EQ(filter.offers[0].slot, 2);
            EXPECT_EQ(filter.offers[0].parentVisit, 77);
            EXPECT_EQ(filter.offers[1].node, 1);
            EXPECT_EQ(filter.offers[1].slot, 1);
            EXPECT_EQ(filter.offers[2].node, 4);
            EXPECT_EQ(filter.offers[3].node, 3);
            EXPECT_EQ(leaves, (std::vector<int32_t>{3, 4, 2}));
        } else {
            EXPECT_EQ(filter.offers.size(), 2u);
            EXPECT_TRUE(leaves.empty());
        }
    }
    // A root that is itself a leaf, given as the entry to start from; and a tree without nodes.
    PackedKdTree single{};
    const std::vector<uint32_t> one = {kKdLeaf};
    single.nodeCount = 1;
    single.kinds = one.data();
    single.directory = one.data() + 1;
    static FrustumKdWalker walker;
    initFrustumKdWalker(walker);
    KdWalkEntry root = kdRootEntry(single, low, high);
    root.visit = 5;
    walker.begin(single, low, high, FrustumKdWalkerQuery{}, &root);
    KdWalkEntry leaf;
    ASSERT_TRUE(walker.nextLeaf(leaf));
    EXPECT_EQ(leaf.node, 0);
    EXPECT_EQ(leaf.visit, 5);
    EXPECT_FALSE(walker.nextLeaf(leaf));
    PackedKdTree empty{};
    walker.begin(empty, low, high, FrustumKdWalkerQuery{});
    EXPECT_FALSE(walker.nextLeaf(leaf));
}

// ---- coverage masks and the depth map ----

TEST(VisibilityCoverageTest, ChunkRunsAreFirstFitAndEndAt1024) {
    static MaskChunkPool pool;
    static uint32_t full[kFullMaskBytes / 4];
    pool.reset(full);
    EXPECT_EQ(pool.findFreeRun(1025), -1);
    pool.bitmap[0] = 0x0000FFFFu; // chunks 0..15 used
    pool.bitmap[1] = 0xFFFF0000u; // chunks 48..63 used
    EXPECT_EQ(pool.findFreeRun(32), 16) << "a run from one word into the next";
    EXPECT_EQ(pool.findFreeRun(33), 64);
    pool.reset(full);
    for (uint32_t i = 0; i < 1024; ++i) {
        ASSERT_NE(pool.allocate(1), nullptr) << i;
    }
    EXPECT_EQ(pool.allocate(1), nullptr);
}

TEST(VisibilityCoverageTest, ClippedOrsTheQuadMergeAndTheDepthRaise) {
    static MaskChunkPool pool;
    static uint32_t full[kFullMaskBytes / 4];
    std::memset(full, 0xFF, sizeof(full));
    pool.reset(full);
    CoverageRect source{};
    ASSERT_TRUE(source.growToCover(pool, {0, 0, 16, 8}));
    std::memset(source.masks, 0xFF, source.cells() * 4u);
    CoverageRect target{};
    ASSERT_TRUE(target.growToCover(pool, {0, 0, 16, 8}));
    EXPECT_TRUE(target.orMasksClipped(source, {5, 0, 6, 4}));
    EXPECT_EQ(*target.block(1, 0), 0x2222) << "only column 1 of block 1";
    EXPECT_FALSE(target.orMasksClipped(source, {5, 0, 6, 4})) << "nothing new";

    // A quad that covers the whole 16 x 8 area rasterises as every pixel; small and large ranges agree.
    CoverageRect quadTarget{};
    ASSERT_TRUE(quadTarget.growToCover(pool, {0, 0, 16, 8}));
    const float quad[4][3] = {
        {-1.0f, -1.0f, 1.0f}, {-0.7f, -1.0f, 1.0f}, {-0.7f, -0.8f, 1.0f}, {-1.0f, -0.8f, 1.0f}};
    EXPECT_TRUE(quadTarget.mergeInsideQuad({0, 0, 16, 8}, quad, false, source));
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            EXPECT_EQ(*quadTarget.block(bx, by), 0xFFFF) << bx << " " << by;
        }
    }
    // A thin quad inside block (0, 0) only.
    CoverageRect thin{};
    ASSERT_TRUE(thin.growToCover(pool, {0, 0, 16, 8}));
    const float sliver[4][3] = {
        {-0.99f, -0.99f, 1.0f}, {-0.98f, -0.99f, 1.0f}, {-0.98f, -0.98f, 1.0f}, {-0.99f, -0.98f, 1.0f}};
    EXPECT_TRUE(thin.mergeInsideQuad({0, 0, 16, 8}, sliver, true, source));
    EXPECT_NE(*thin.block(0, 0), 0);
    EXPECT_EQ(*thin.block(2, 0), 0);

    std::vector<float> map(kDepthGridPixels, 0.0f);
    DepthSurface surface{nullptr, map.data(), 0.3f, 0, nullptr};
    surface.raiseToDepth(target, 0.5f);
    EXPECT_EQ(map[depthMapIndex(5, 0)], 0.5f);
    EXPECT_EQ(map[depthMapIndex(4, 0)], 0.0f);
    surface.raiseToDepth(target, 0.2f);
    EXPECT_EQ(map[depthMapIndex(5, 0)], 0.5f) << "the raise keeps the larger depth";
    EXPECT_EQ(surface.maximum, 0.5f);
    EXPECT_TRUE(target.anyCoveredVisible({4, 0, 8, 4}, nullptr, 0.9f));
    EXPECT_FALSE(target.anyCoveredVisible({8, 0, 16, 4}, nullptr, 0.9f));
    EXPECT_FALSE(target.anyCoveredVisible({4, 0, 8, 4}, map.data(), 0.9f)) << "behind the input depth";
}

} // namespace vireo
