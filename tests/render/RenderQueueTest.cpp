// The render queue: items built from a culled set (queue split, material slots, default material,
// override tags, non-finite scale), the fixed comparator chains of the paths, the packed-key sort giving
// each chain's order, and the place of NaN and infinite distances in those orders and in a rendered frame.
#include "render/RenderTestWorld.h"

#include "render/CameraCulling.h"
#include "render/RenderPaths.h"
#include "render/RenderQueue.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vireo {

// Holds the culled set and the two item lists that build() fills, so a test can look at the items
// without drawing a frame.
class RenderQueueTestWorld : public RenderTestWorld {
protected:
    // Culls the camera and builds its items.
    void build(Camera* camera) {
        // Initialises the set on each call, so a test that builds twice destroys the set in
        // between.
        set.init();
        // A failed ASSERT returns from this helper but not from the calling test, which then goes
        // on with whatever the lists hold.
        ASSERT_TRUE(camera->cull(set));
        RenderQueueBuildInput input;
        input.viewMatrix = camera->getWorldToCameraMatrix();
        input.cameraPosition = camera->getPosition();
        input.batchKeysEnabled = areRenderQueueBatchKeysEnabled();
        buildRenderQueueItems(input, set, opaqueItems, transparentItems);
    }
    void TearDown() override {
        // The set and both item arrays release their storage before the base class takes the world
        // down.
        set.destroy();
        opaqueItems.freeStorage();
        transparentItems.freeStorage();
        RenderTestWorld::TearDown();
    }

    VisibleSet set;
    DrawRecordArray opaqueItems{kMemLabelRenderQueue};
    DrawRecordArray transparentItems{kMemLabelRenderQueue};
};

TEST_F(RenderQueueTestWorld, CustomQueue2500IsOpaqueAnd2501Transparent) {
    Camera* camera = makeCamera("camera");
    // The shader's own queue is 2000; the queue given to each material overrides it, and the two
    // values sit on either side of the split.
    Shader* shader = makeShader(2000);
    makeRenderer("at2500", {0.0f, 0.0f, -5.0f}, makeMaterial(shader, 2500));
    makeRenderer("at2501", {0.0f, 0.0f, -6.0f}, makeMaterial(shader, 2501));
    build(camera);
    ASSERT_EQ(opaqueItems.size(), 1u);
    ASSERT_EQ(transparentItems.size(), 1u);
    EXPECT_EQ(opaqueItems[0].renderQueue, 2500);
    EXPECT_EQ(transparentItems[0].renderQueue, 2501);
}

TEST_F(RenderQueueTestWorld, EverySlotIsAnItemAndAnEmptySlotDrawsTheDefaultMaterial) {
    Camera* camera = makeCamera("camera");
    Material* material = makeMaterial(makeShader(2000));
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, -5.0f}, material);
    // Three slots with the last one set again leave slot 1 empty, between two slots that do have a
    // material.
    renderer->setMaterialCount(3);
    renderer->setMaterial(material, 2);
    build(camera);
    ASSERT_EQ(opaqueItems.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(opaqueItems[i].materialIndex, i);
        EXPECT_EQ(opaqueItems[i].subMeshIndex, i);
        EXPECT_EQ(opaqueItems[i].subShaderIndex, -1);
    }
    EXPECT_EQ(opaqueItems[0].material, material);
    EXPECT_EQ(opaqueItems[1].material, getDefaultMaterial());
    EXPECT_EQ(opaqueItems[1].shader, getDefaultShader());
    // The renderer lies 5 units in front of the camera. The view depth is positive, while the sort
    // distance is the negated square, -(5 * 5) = -25, so a larger value means nearer.
    EXPECT_FLOAT_EQ(opaqueItems[0].viewDepth, 5.0f);
    EXPECT_FLOAT_EQ(opaqueItems[0].sortDistance, -25.0f);
}

TEST_F(RenderQueueTestWorld, DistanceBiasAndOrthographicSortingShapeTheSortDistance) {
    Camera* camera = makeCamera("camera");
    RenderTestMeshRenderer* biased = makeRenderer("biased", {0.0f, 0.0f, -4.0f});
    biased->distanceBias = 1.5f;
    build(camera);
    ASSERT_EQ(opaqueItems.size(), 1u);
    // The bias is subtracted from the negated square: -(4 * 4) - 1.5 = -17.5. A positive bias
    // therefore sorts a renderer as if it were farther away, and a negative one as if it were
    // nearer.
    EXPECT_FLOAT_EQ(opaqueItems[0].sortDistance, -16.0f - 1.5f);

    // Orthographic sorting: the view depth alone, so lateral offsets tie.
    VisibleNode a;
    a.worldBounds = {{3.0f, 0.0f, -4.0f}, {0.0f, 0.0f, 0.0f}};
    VisibleNode b;
    b.worldBounds = {{-3.0f, 0.0f, -4.0f}, {0.0f, 0.0f, 0.0f}};
    RenderQueueBuildInput input;
    input.viewMatrix = camera->getWorldToCameraMatrix();
    input.sortOrthographic = true;
    float za, da, zb, db;
    // The first output is the view-space z with its sign, -4 for a node in front of the camera,
    // unlike an item's viewDepth, which is positive there. The second output is the sort distance.
    computeSortDistances(a, input, za, da);
    computeSortDistances(b, input, zb, db);
    EXPECT_FLOAT_EQ(za, -4.0f);
    EXPECT_FLOAT_EQ(da, db);
}

TEST_F(RenderQueueTestWorld, NodeWithNonFiniteScaleMakesNoItem) {
    Camera* camera = makeCamera("camera");
    makeRenderer("r", {0.0f, 0.0f, -5.0f});
    set.init();
    ASSERT_TRUE(camera->cull(set));
    ASSERT_EQ(set.nodes.size(), 1u);
    // The value is changed between culling and building, so the node is still in the visible set
    // and it is the item build that has to leave it out of both lists.
    set.nodes[0].inverseUniformScale = std::numeric_limits<float>::infinity();
    RenderQueueBuildInput input;
    buildRenderQueueItems(input, set, opaqueItems, transparentItems);
    EXPECT_TRUE(opaqueItems.empty());
    EXPECT_TRUE(transparentItems.empty());
}

TEST_F(RenderQueueTestWorld, BatchKeysEnterOnlyWhileTheSwitchIsOn) {
    Camera* camera = makeCamera("camera");
    makeRenderer("r", {0.0f, 0.0f, -5.0f})->batchKey = 42;
    build(camera);
    ASSERT_EQ(opaqueItems.size(), 1u);
    EXPECT_EQ(opaqueItems[0].batchKey, 42);
    setRenderQueueBatchKeysEnabled(false);
    // build() reads the switch again on each call, so turning it off shows in the next items. The
    // set has to be destroyed first because build() initialises it anew.
    set.destroy();
    build(camera);
    EXPECT_EQ(opaqueItems[0].batchKey, 0);
}

// A frame whose queues hold NaN and infinite distances: renderers at a NaN position pass the frustum test,
// and distance biases of minus and plus infinity put a renderer nearest and farthest. There are enough
// renderers that the sort is more than an insertion sort.
TEST_F(RenderQueueTestWorld, AFrameWithNaNAndInfiniteDistancesDrawsTheNaNsWithTheFarthest) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr int kSolidCount = 20;
    constexpr int kGlassCount = 10;
    Camera* camera = makeCamera("camera");
    Material* glass = makeMaterial(makeShader(3000));
    makeRenderer("nanA", {kNaN, 0.0f, -6.0f});
    makeRenderer("glassNaN", {0.0f, kNaN, -6.0f}, glass);
    // The biases work against the positions. This renderer is behind all the finite ones, yet -900
    // minus minus infinity is plus infinity, the nearest value; "farthest" stands near the front
    // at 3.5 units and gets minus infinity. Sorting by position alone would fail.
    makeRenderer("nearest", {0.0f, 0.0f, -30.0f})->distanceBias = -kInfinity;
    makeRenderer("farthest", {0.0f, 0.0f, -3.5f})->distanceBias = kInfinity;
    makeRenderer("glassNearest", {0.0f, 0.0f, -30.0f}, glass)->distanceBias = -kInfinity;
    makeRenderer("glassFarthest", {0.0f, 0.0f, -3.5f}, glass)->distanceBias = kInfinity;
    // Made in an order that neither queue draws in, with a second NaN among them.
    std::vector<std::string> solids(kSolidCount);
    std::vector<std::string> glasses(kGlassCount);
    for (int k = 0; k < kSolidCount; ++k) {
        // 7 and 20 share no factor, so i takes each value from 0 to 19 once, in the order 0, 7,
        // 14, 1, 8 and so on. Names are stored at index i, and a larger i is farther away, so both
        // vectors end up listed near to far whatever the creation order.
        const int i = (7 * k) % kSolidCount;
        solids[i] = "solid" + std::to_string(i);
        makeRenderer(solids[i].c_str(), {0.0f, 0.0f, -3.0f - static_cast<float>(i)});
        if (k == kSolidCount / 2) {
            makeRenderer("nanB", {kNaN, kNaN, kNaN});
        }
        if (i < kGlassCount) {
            glasses[i] = "glass" + std::to_string(i);
            // The quarter offset in z keeps the glass at other depths than the solids, and the
            // small y offset is the same for each glass, so their order still follows i.
            makeRenderer(glasses[i].c_str(), {0.0f, 0.1f, -3.25f - static_cast<float>(i)}, glass);
        }
    }

    using DrawLog = std::vector<std::string>;
    using DrawSet = std::set<std::string>;
    // Both paths are held to the same expected log, although each has its own comparators and pass
    // flags.
    for (int32_t path : {kRenderPathForward, kRenderPathPerVertex}) {
        SCOPED_TRACE(path);
        camera->setRenderPath(path);
        renderTestDrawLog().clear();
        renderCamerasForFrame();
        const DrawLog log = renderTestDrawLog();
        // One draw per renderer: 1 + 20 + 3 opaque and 2 + 10 + 1 transparent make 37. This has to
        // be an ASSERT, since the slices below index the log by these counts.
        ASSERT_EQ(log.size(), 1u + kSolidCount + 3u + 2u + kGlassCount + 1u);
        auto part = [&](size_t first, size_t count) {
            return DrawLog(log.begin() + static_cast<std::ptrdiff_t>(first),
                           log.begin() + static_cast<std::ptrdiff_t>(first + count));
        };
        // Opaque: the nearest, the finite ones near to far, then the farthest with the NaNs.
        EXPECT_EQ(log[0], "nearest");
        EXPECT_EQ(part(1, kSolidCount), solids);
        // The tail is compared as a set because NaN and minus infinity tie on distance, so the
        // order among these three comes from later keys and is not what this test fixes.
        const DrawLog opaqueTail = part(1 + kSolidCount, 3);
        EXPECT_EQ(DrawSet(opaqueTail.begin(), opaqueTail.end()), (DrawSet{"nanA", "nanB", "farthest"}));
        // Transparent: the farthest with the NaN first, the finite ones far to near, the nearest last.
        const size_t glassStart = 1 + kSolidCount + 3;
        const DrawLog transparentHead = part(glassStart, 2);
        EXPECT_EQ(DrawSet(transparentHead.begin(), transparentHead.end()),
                  (DrawSet{"glassNaN", "glassFarthest"}));
        // The glasses are stored near to far and the transparent queue draws far to near, hence
        // the reversed range.
        EXPECT_EQ(part(glassStart + 2, kGlassCount), DrawLog(glasses.rbegin(), glasses.rend()));
        EXPECT_EQ(log.back(), "glassNearest");

        renderTestDrawLog().clear();
        renderCamerasForFrame();
        EXPECT_EQ(renderTestDrawLog(), log) << "the next frame draws in the same order";
    }
}

// ---- comparators over hand-made items ---------------------------------------------------------------------

class RenderQueueComparatorTest : public RenderTestWorld {
protected:
    // Makes items that are alike except for queue and distance. A test then changes one further
    // field at a time, so that a comparison is decided by that field and not by a leftover
    // difference.
    RenderQueueItem item(int16_t queue, float distance) {
        RenderQueueItem it{};
        it.material = material;
        it.shader = shader;
        it.renderQueue = queue;
        it.sortDistance = distance;
        it.lightmapIndex = 255;
        return it;
    }
    // Packs the pass index and the forward path's first-pass flag into one word. The per-vertex
    // path has a flag constant of its own, so tests of that path mostly write their entries out by
    // hand.
    static PassSortEntry entry(int32_t index, uint32_t pass, bool first) {
        return {index, pass | (first ? kPassFlagFirstPass : 0u)};
    }

    void SetUp() override {
        // The base world is set up first, because the shader and material are made through it.
        RenderTestWorld::SetUp();
        shader = makeShader(2000);
        material = makeMaterial(shader);
    }

    Shader* shader = nullptr;
    Material* material = nullptr;
};

TEST_F(RenderQueueComparatorTest, SortingLayerThenOrderThenQueue) {
    // The sort keys ask for items 1, 2, 0, the exact reverse of their queues 3000, 2000, 1000. A
    // comparator that looked at the queue before the key, or that took the -1 as a large unsigned
    // number, would fail here.
    RenderQueueItem items[3] = {item(1000, 0.0f), item(3000, 0.0f), item(2000, 0.0f)};
    items[0].sortKey = makeRendererSortKey(0, 1); // a later layer despite the early queue
    items[1].sortKey = makeRendererSortKey(-1, 0);
    items[2].sortKey = makeRendererSortKey(0, 0);
    const PassSortEntry e0 = entry(0, 0, true), e1 = entry(1, 0, true), e2 = entry(2, 0, true);
    // A comparator gets the item array and two entries that index into it, and returns true when
    // the first entry draws before the second.
    EXPECT_TRUE(compareRenderItemsOpaque(items, e2, e0));
    EXPECT_TRUE(compareRenderItemsOpaque(items, e1, e2)); // lower order first though its queue is higher
    EXPECT_TRUE(compareRenderItemsTransparent(items, e1, e2));
    EXPECT_TRUE(comparePerVertexItemsOpaque(items, e2, e0));
    EXPECT_TRUE(comparePrepassItems(items[1], items[2]));
}

TEST_F(RenderQueueComparatorTest, OpaqueNearerFirstAndTransparentFartherFirst) {
    RenderQueueItem items[2] = {item(2000, -25.0f), item(2000, -4.0f)}; // item 1 is nearer
    const PassSortEntry far = entry(0, 0, true), near = entry(1, 0, true);
    EXPECT_TRUE(compareRenderItemsOpaque(items, near, far));
    EXPECT_FALSE(compareRenderItemsOpaque(items, far, near));
    EXPECT_TRUE(compareRenderItemsTransparent(items, far, near));
    EXPECT_TRUE(comparePerVertexItemsOpaque(items, {1, kPerVertexPassFlagFirstPass},
                                            {0, kPerVertexPassFlagFirstPass}));
    // Neither entry carries a flag, so the two are equal apart from their item and the distance
    // decides.
    EXPECT_TRUE(comparePerVertexItemsTransparent(items, {0, 0}, {1, 0}));
    EXPECT_TRUE(comparePrepassItems(items[1], items[0]));
}

TEST_F(RenderQueueComparatorTest, FirstPassesPrecedeLaterPassesInTheOpaqueList) {
    // Item 0 is the nearer one. The first-pass flag outranks distance, so the expected order is 0
    // first, 1 first, 0 later, 1 later: the far item's first pass still comes before the near
    // item's second pass. The entries start with the later passes in front, so the sort has to
    // move them.
    RenderQueueItem items[2] = {item(2000, -1.0f), item(2000, -50.0f)};
    std::vector<PassSortEntry> entries = {entry(0, 1, false), entry(1, 1, false), entry(1, 0, true),
                                          entry(0, 0, true)};
    std::sort(entries.begin(), entries.end(), PassSortOrder{items, compareRenderItemsOpaque});
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].itemIndex, 0);
    EXPECT_EQ(entries[1].itemIndex, 1);
    EXPECT_NE(entries[1].passFlags & kPassFlagFirstPass, 0u);
    EXPECT_EQ(entries[2].passFlags & kPassFlagFirstPass, 0u);
    EXPECT_EQ(entries[2].itemIndex, 0);
}

TEST_F(RenderQueueComparatorTest, BatchKeysRunDescendingOnTheForwardPathAndAscendingPerVertex) {
    RenderQueueItem items[2] = {item(2000, 0.0f), item(2000, 0.0f)};
    items[0].batchKey = 1;
    items[1].batchKey = 5;
    // Key 5 goes before key 1 here, and the per-vertex check below expects the same pair the other
    // way round.
    EXPECT_TRUE(compareRenderItemsOpaque(items, entry(1, 0, true), entry(0, 0, true)));
    EXPECT_TRUE(comparePerVertexItemsOpaque(items, {0, kPerVertexPassFlagFirstPass},
                                            {1, kPerVertexPassFlagFirstPass}));
    // Both keys 0: the material slot decides.
    items[0].batchKey = 0;
    items[1].batchKey = 0;
    items[0].materialIndex = 2;
    items[1].materialIndex = 1;
    EXPECT_TRUE(compareRenderItemsOpaque(items, entry(1, 0, true), entry(0, 0, true)));
}

TEST_F(RenderQueueComparatorTest, LightmapThenShaderThenMaterialIds) {
    Shader* otherShader = makeShader(2000);
    Material* otherMaterial = makeMaterial(shader);
    // In each check of this test item 1 has to win. The last tie-break prefers the lower index,
    // item 0, so a comparator that ignored the key under test would return false.
    RenderQueueItem items[2] = {item(2000, 0.0f), item(2000, 0.0f)};
    items[0].lightmapIndex = 3;
    items[1].lightmapIndex = 2;
    EXPECT_TRUE(compareRenderItemsOpaque(items, entry(1, 0, true), entry(0, 0, true)));
    // With the lightmaps made equal again, the next key in the chain can decide. The same is done
    // with the shader before the material is tested.
    items[0].lightmapIndex = 255;
    items[1].lightmapIndex = 255;
    // Run-time ids count down: the object made later has the smaller id and comes first.
    items[0].shader = shader;
    items[1].shader = otherShader;
    EXPECT_TRUE(compareRenderItemsOpaque(items, entry(1, 0, true), entry(0, 0, true)));
    items[1].shader = shader;
    items[1].material = otherMaterial;
    EXPECT_TRUE(compareRenderItemsOpaque(items, entry(1, 0, true), entry(0, 0, true)));
}

TEST_F(RenderQueueComparatorTest, EqualItemsFallBackToTheItemIndex) {
    RenderQueueItem items[2] = {item(2000, -1.0f), item(2000, -1.0f)};
    // The lower index comes first in the transparent order too; the fallback is not reversed along
    // with the distance.
    EXPECT_TRUE(compareRenderItemsOpaque(items, entry(0, 0, true), entry(1, 0, true)));
    EXPECT_FALSE(compareRenderItemsOpaque(items, entry(1, 0, true), entry(0, 0, true)));
    EXPECT_TRUE(compareRenderItemsTransparent(items, entry(0, 0, true), entry(1, 0, true)));
    // The pre-pass order is not total: equal items are first in neither direction.
    EXPECT_FALSE(comparePrepassItems(items[0], items[1]));
    EXPECT_FALSE(comparePrepassItems(items[1], items[0]));
}

namespace {

// Items that differ in their distance alone, NaN and both infinities among them, in an order that no
// comparator draws in.
constexpr float kQueueTestNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kQueueTestInfinity = std::numeric_limits<float>::infinity();
// The index into this array becomes the item index: 1 and 5 are NaN, 3 is plus infinity and 4 is
// minus infinity. The expected orders below are written in these indices, so a change here must be
// carried over to them.
constexpr float kQueueTestDistances[] = {
    -5.0f, kQueueTestNaN, -1.0f, kQueueTestInfinity, -kQueueTestInfinity, kQueueTestNaN, 0.0f};
constexpr size_t kQueueTestDistanceCount = std::size(kQueueTestDistances);

// One comparator with the direction it draws in; nearerFirst picks which of the two expected
// orders its result is compared with.
struct QueueTestComparator {
    const char* name;
    PassSortOrder::Function compare;
    bool nearerFirst;
};

} // namespace

TEST_F(RenderQueueComparatorTest, NaNDistancesSortWithTheFarthestInAStrictWeakOrder) {
    RenderQueueItem items[kQueueTestDistanceCount];
    for (size_t i = 0; i < kQueueTestDistanceCount; ++i) {
        items[i] = item(2000, kQueueTestDistances[i]);
    }
    // The nearest (+infinity) first; minus infinity and the NaNs tie as the farthest and go by item index.
    const std::vector<int32_t> nearerFirst = {3, 6, 2, 0, 1, 4, 5};
    // This is not nearerFirst read backwards: the tied items 1, 4, 5 keep ascending order in both,
    // since the index fallback does not turn with the distance.
    const std::vector<int32_t> fartherFirst = {1, 4, 5, 0, 2, 6, 3};
    const QueueTestComparator comparators[] = {
        {"forward opaque", compareRenderItemsOpaque, true},
        {"forward transparent", compareRenderItemsTransparent, false},
        {"per-vertex opaque", comparePerVertexItemsOpaque, true},
        {"per-vertex transparent", comparePerVertexItemsTransparent, false},
    };
    for (const QueueTestComparator& comparator : comparators) {
        SCOPED_TRACE(comparator.name);
        const PassSortOrder less{items, comparator.compare};
        std::vector<PassSortEntry> entries;
        // Entries go in from the highest index down, so the tied ones start in the wrong order and
        // the index fallback has to put them right.
        for (size_t i = kQueueTestDistanceCount; i-- > 0;) {
            // Both paths' first-pass flags are set so that the same entries serve all four
            // comparators. The flags are equal in all entries and so cannot decide a comparison.
            entries.push_back({static_cast<int32_t>(i), kPassFlagFirstPass | kPerVertexPassFlagFirstPass});
        }
        // Transitivity over every triple (the entry orders are total, so this is the whole strict weak
        // order apart from irreflexivity).
        for (const PassSortEntry& a : entries) {
            EXPECT_FALSE(less(a, a)) << a.itemIndex;
            for (const PassSortEntry& b : entries) {
                for (const PassSortEntry& c : entries) {
                    // std::sort requires this property. A plain less-than on floats breaks it,
                    // because NaN is then neither before nor after any number: -5 would tie with
                    // NaN and NaN with -1, although -5 and -1 are ordered.
                    EXPECT_FALSE(less(a, b) && less(b, c) && !less(a, c))
                        << a.itemIndex << " " << b.itemIndex << " " << c.itemIndex;
                }
            }
        }
        std::sort(entries.begin(), entries.end(), less);
        std::vector<int32_t> order;
        for (const PassSortEntry& e : entries) {
            order.push_back(e.itemIndex);
        }
        EXPECT_EQ(order, comparator.nearerFirst ? nearerFirst : fartherFirst);
    }

    // The pre-pass order leaves equal items unordered, so its incomparability must be transitive too.
    auto prepassTies = [&](size_t a, size_t b) {
        // Two items tie when neither comes before the other.
        return !comparePrepassItems(items[a], items[b]) && !comparePrepassItems(items[b], items[a]);
    };
    for (size_t a = 0; a < kQueueTestDistanceCount; ++a) {
        EXPECT_FALSE(comparePrepassItems(items[a], items[a])) << a;
        for (size_t b = 0; b < kQueueTestDistanceCount; ++b) {
            for (size_t c = 0; c < kQueueTestDistanceCount; ++c) {
                const bool ordered =
                    comparePrepassItems(items[a], items[b]) && comparePrepassItems(items[b], items[c]);
                EXPECT_FALSE(ordered && !comparePrepassItems(items[a], items[c]))
                    << a << " " << b << " " << c;
                // If a ties with b and b with c, then a must tie with c. A NaN that tied with
                // finite distances would fail this for two finite distances that differ.
                EXPECT_FALSE(prepassTies(a, b) && prepassTies(b, c) && !prepassTies(a, c))
                    << a << " " << b << " " << c;
            }
        }
    }
    EXPECT_TRUE(comparePrepassItems(items[3], items[6]));
    EXPECT_TRUE(comparePrepassItems(items[0], items[1])) << "a NaN distance draws after every finite one";
    EXPECT_TRUE(prepassTies(1, 4)) << "a NaN distance ties with minus infinity";
}

// Items whose every key is drawn from a few values (so that ties reach deep into each chain), NaN, both
// infinities and both zeros among the distances, null and real shaders and materials, negative layers,
// orders and batch keys, each item with one to three passes in entries made in a shuffled order or in item
// order; and items that differ in their distance alone, whose keys fit one word once the constant bits are
// dropped.
TEST_F(RenderQueueComparatorTest, PackedKeysSortEntriesInEveryComparatorsOrder) {
    // The null entries check that a missing shader or material gets the same place from the packed
    // key as from the comparator.
    Shader* shaders[3] = {shader, makeShader(2000), nullptr};
    Material* materials[3] = {material, makeMaterial(shader), nullptr};
    // -4 appears twice so that plain ties are frequent. Zero and minus zero compare equal but
    // differ in their bits, so a key packed from the raw bits would separate items that the
    // comparators treat as tied.
    const float distances[] = {-4.0f, kQueueTestNaN, 0.0f, -0.0f, kQueueTestInfinity, -kQueueTestInfinity,
                               -4.0f, -1.5f};
    uint32_t seed = 99u;
    // A small generator with a fixed seed gives the same items on every run, so a failure can be
    // repeated. Unsigned overflow wraps by definition, and the low bits are shifted out because
    // they repeat with short periods in a generator of this form.
    auto pick = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 12) % n;
    };
    for (const bool varied : {true, false}) {
        SCOPED_TRACE(varied ? "every key varies" : "only distances vary");
        std::vector<RenderQueueItem> items;
        std::vector<PassSortEntry> forward;
        std::vector<PassSortEntry> perVertex;
        for (int32_t i = 0; i < 600; ++i) {
            RenderQueueItem it = item(2000, distances[pick(8)]);
            const uint32_t passes = varied ? 1 + pick(3) : 1;
            if (varied) {
                it.renderQueue = static_cast<int16_t>(pick(2) == 0 ? 2000 : -3);
                // Both arguments take -1, 0 or 1; the second is passed as unsigned 16 bits, so its
                // -1 arrives as 0xffff.
                it.sortKey = makeRendererSortKey(static_cast<int16_t>(static_cast<int32_t>(pick(3)) - 1),
                                                 static_cast<uint16_t>(static_cast<int32_t>(pick(3)) - 1));
                it.shader = shaders[pick(3)];
                it.material = materials[pick(3)];
                it.lightmapIndex = static_cast<uint16_t>(pick(2) == 0 ? 255 : 3);
                // Gives keys from -1 to 2. Zero has to be among them, as two zero keys let the
                // material slot decide.
                it.batchKey = static_cast<int32_t>(pick(4)) - 1;
                it.materialIndex = static_cast<uint16_t>(pick(3));
                // The two ends of the 16-bit range show whether the packed field has room for the
                // whole value.
                it.secondaryKey = static_cast<uint16_t>(pick(2) == 0 ? 0 : 0xffff);
            }
            items.push_back(it);
            for (uint32_t pass = 0; pass < passes; ++pass) {
                // The multi-pass flag goes on each pass of such an item, the first-pass flag on
                // pass 0 alone. An item with three passes gives 0 with both flags, then 1 and 2
                // with the multi-pass flag.
                const uint32_t multi = passes > 1 ? kPassFlagMultiPass : 0u;
                forward.push_back({i, pass | multi | (pass == 0 ? kPassFlagFirstPass : 0u)});
                const uint32_t vertexMulti = passes > 1 ? kPerVertexPassFlagMultiPass : 0u;
                perVertex.push_back({i, pass | vertexMulti | (pass == 0 ? kPerVertexPassFlagFirstPass : 0u)});
            }
        }
        // As the passes' entries are built: the item order, which alone breaks the last ties.
        const std::vector<PassSortEntry> inItemOrder = forward;
        // The copy above is taken before this reversal, so it keeps the item order.
        std::reverse(forward.begin(), forward.end());
        // Starts the list at its entry 250 and moves the part before that to the end. There are
        // 600 items with at least one pass each, so that position always exists.
        std::rotate(perVertex.begin(), perVertex.begin() + 250, perVertex.end());
        // A case refers to its entry list and does not copy it, so the lists must stay alive and
        // unchanged while the cases run.
        struct Case {
            const char* name;
            PassSortOrder::Function compare;
            PassEntryOrder order;
            const std::vector<PassSortEntry>& entries;
        };
        const Case cases[] = {
            {"forward opaque", compareRenderItemsOpaque, PassEntryOrder::Opaque, forward},
            {"forward transparent", compareRenderItemsTransparent, PassEntryOrder::Transparent, forward},
            {"per-vertex opaque", comparePerVertexItemsOpaque, PassEntryOrder::PerVertexOpaque, perVertex},
            {"per-vertex transparent", comparePerVertexItemsTransparent, PassEntryOrder::PerVertexTransparent,
             perVertex},
            {"forward opaque in item order", compareRenderItemsOpaque, PassEntryOrder::Opaque, inItemOrder},
            {"forward transparent in item order", compareRenderItemsTransparent, PassEntryOrder::Transparent,
             inItemOrder},
        };
        // The parameter is generic because the two results are in different containers. Item index
        // and flags are both written, so two passes of one item that changed places would show.
        auto text = [](const auto& entries) {
            std::string out;
            for (const PassSortEntry& e : entries) {
                out += std::to_string(e.itemIndex) + "/" + std::to_string(e.passFlags) + " ";
            }
            return out;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<PassSortEntry> expected = c.entries;
            // The comparator's own sort is the reference. The entry orders are total, so there is
            // one correct result, and it does not matter that std::sort is not stable.
            std::sort(expected.begin(), expected.end(), PassSortOrder{items.data(), c.compare});
            DynamicArray<PassSortEntry> sorted(kMemLabelRenderQueue);
            for (const PassSortEntry& e : c.entries) {
                sorted.pushBack(e);
            }
            // Sorts in place by keys built from the items; the order argument has to name the same
            // chain as the case's comparator.
            sortPassEntries(items.data(), sorted, c.order);
            EXPECT_EQ(text(sorted), text(expected));
        }
    }
}

TEST_F(RenderQueueComparatorTest, PassEntriesFlagMultiPassItemsAndMarkTheirFirstPass) {
    Material* twoPass = makeMaterial(makeShader(2000, 2));
    DrawRecordArray items(kMemLabelRenderQueue);
    RenderQueueItem single = item(2000, 0.0f);
    RenderQueueItem dual = item(2000, 0.0f);
    dual.material = twoPass;
    // The item's shader is taken from its material so that the two agree; the material was made
    // with a two-pass shader, which should give this item two entries.
    dual.shader = twoPass->getShaderOrDefault();
    items.pushBack(single);
    items.pushBack(dual);
    DynamicArray<PassSortEntry> entries(kMemLabelRenderQueue);
    // The second argument chooses the flag set: false for the forward path's flags, true for the
    // per-vertex ones.
    buildPassSortEntries(items, false, entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].passFlags, kPassFlagFirstPass);
    EXPECT_EQ(entries[1].passFlags, kPassFlagFirstPass | kPassFlagMultiPass);
    // The second pass is index 1 with the multi-pass flag and without the first-pass flag.
    EXPECT_EQ(entries[2].passFlags, 1u | kPassFlagMultiPass);
    // The same array is passed again and entry 1 must once more be the dual item's first pass, so
    // the build has to start the list over and not append to it.
    buildPassSortEntries(items, true, entries);
    EXPECT_EQ(entries[1].passFlags, kPerVertexPassFlagFirstPass | kPerVertexPassFlagMultiPass);
}

} // namespace vireo
