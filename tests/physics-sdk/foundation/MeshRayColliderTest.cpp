// Covers the mesh ray collider against a brute-force ray-triangle loop over the mesh, for every compact
// tree variant, for a scattered and a grid mesh, with the triangles reordered and kept in place, before
// and after a save and load: all hits of infinite rays with and without back-face culling, the closest
// hit of rays and segments, and first-contact answers. Also: a reused collider casts the segment it was
// given (the walk shortens it only while it runs), a ray missing the model's bounds visits the root only,
// temporal coherence answers from the cached triangle, a model of one leaf is tested triangle by triangle, a
// model whose tables name missing triangles is refused, and the box-tree walks return the leaves the ray
// crosses (a superset of the brute-force hits) front to back.
#include "MeshTreeTestSupport.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/cooking/BoxTree.h"
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"
#include "physics-sdk/foundation/cooking/RayQueries.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace vireo::physicssdk {
namespace {

// The index refers to the mesh in its current order, so after a reordering build it can be
// compared directly with the indices the collider records.
struct BruteHit {
    uint32_t triangle;
    float distance;
};

// Every triangle the ray meets at a distance in [0, maxDistance).
std::vector<BruteHit> bruteForceHits(const TestMesh& mesh, const Segment& ray, bool cull, float maxDistance) {
    std::vector<BruteHit> hits;
    for (uint32_t i = 0; i < mesh.view.triangleCount; ++i) {
        const uint32_t* t = &mesh.triangles[3 * i];
        float d = 0, u = 0, v = 0;
        // The second half of a Segment is used here as a direction, not an end point, so d is a
        // length along the ray only when that direction has length one. The range test is strict:
        // a hit at exactly maxDistance does not count.
        if (intersectRayTriangle(ray.first, ray.second, mesh.vertices[t[0]], mesh.vertices[t[1]],
                                 mesh.vertices[t[2]], d, u, v, cull) &&
            !rayQuerySignSet(d) && d < maxDistance) {
            hits.push_back({i, d});
        }
    }
    return hits;
}

// Starts each ray in [-16, 16)^3 and aims it at a point in [-10, 10)^3, where the meshes lie, so
// that many rays cross them. The braces fix the order of the random draws, and the seed then
// repeats the same rays on each run with one standard library.
std::vector<Segment> makeRays(uint32_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> from(-16.0f, 16.0f);
    std::uniform_real_distribution<float> to(-10.0f, 10.0f);
    std::vector<Segment> rays;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3 o{from(rng), from(rng), from(rng)};
        Vector3 d{to(rng) - o.x, to(rng) - o.y, to(rng) - o.z};
        // Unit length makes hit distances comparable with maxDistance as plain lengths.
        d.normalize();
        rays.push_back(Segment{o, d});
    }
    return rays;
}

// A hit record takes four words, the first being the triangle index. The list is sorted because a
// tree walk meets triangles in its own order; duplicates stay in, so a triangle recorded twice
// would not pass an equality check.
std::vector<uint32_t> recordedTriangles(const GrowableArray& hits) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < countHitRecords(hits); ++i)
        out.push_back(hits.data[4 * i]);
    std::sort(out.begin(), out.end());
    return out;
}

float recordedDistance(const GrowableArray& hits, uint32_t record) {
    // The second word of a record holds the bits of a float, so they are copied rather than
    // converted from an integer value.
    float d;
    std::memcpy(&d, &hits.data[4 * record + 1], 4);
    return d;
}

// The mesh's triangle index a hit names, mapped back to the original order when the build reordered it.
uint32_t originalTriangle(const TestMesh& built, const TestMesh& original, uint32_t triangle) {
    // Matches the three vertex indices in their stored order; a triangle whose corners had been
    // rotated would not be found and would give 0xFFFFFFFF.
    const uint32_t* t = &built.triangles[3 * triangle];
    for (uint32_t i = 0; i < original.view.triangleCount; ++i)
        if (std::equal(t, t + 3, &original.triangles[3 * i]))
            return i;
    return 0xFFFFFFFFu;
}

// One parameter set: lean and quantised select the tree layout, grid selects the mesh, and reorder
// lets the build permute the triangle list instead of keeping an order table.
struct VariantCase {
    bool lean;
    bool quantised;
    bool grid;
    bool reorder;
};

class MeshRayColliderBruteForceTest : public MeshTreeFixture,
                                      public testing::WithParamInterface<VariantCase> {
protected:
    void SetUp() override {
        // The base set-up installs the services and the secondary allocator, so it has to come
        // before the model is built.
        MeshTreeFixture::SetUp();
        const VariantCase& c = GetParam();
        // The grid has 14 x 14 x 2 = 392 triangles, the soup 400 scattered ones plus 20 copies,
        // 420 together.
        m_original = c.grid ? makeGridMesh(14) : makeSoupMesh(400, 20, 7);
        m_mesh = m_original;
        // The copied view still points into m_original's arrays. Without this call a reordering
        // build would permute the original, and nothing would be left to compare the new order
        // with.
        m_mesh.bind();
        TreeBuildSettings settings;
        settings.mesh = &m_mesh.view;
        settings.variantLean = c.lean;
        settings.variantQuantised = c.quantised;
        settings.reorderTriangles = c.reorder;
        ASSERT_TRUE(m_model.build(settings));
        // A model without a tree is tested triangle by triangle, which would leave the chosen tree
        // variant untested.
        ASSERT_NE(m_model.tree(), nullptr);
    }

    // Checks every answer of the collider over model against the brute-force loop.
    void checkAgainstBruteForce(const MeshCollisionModel& model) {
        // One collider and one hits array serve all casts, four for each ray and culling mode, so
        // settings or records left over from an earlier cast would show up as a wrong answer.
        const std::vector<Segment> rays = makeRays(300, 11);
        GrowableArray hits;
        MeshRayCollider collider;
        collider.hits = &hits;
        uint32_t crossing = 0;
        for (size_t r = 0; r < rays.size(); ++r) {
            const Segment& ray = rays[r];
            for (bool cull : {true, false}) {
                collider.cullBackFaces = cull;
                // All hits of an infinite ray.
                collider.flags = 0;
                collider.closestHitOnly = false;
                collider.maxDistance = kCoordinateMax;
                // The return value says that the query could run, not that something was hit: rays
                // that miss the mesh must return true as well.
                ASSERT_TRUE(collider.collide(ray, &model, nullptr, nullptr));
                const std::vector<BruteHit> all = bruteForceHits(m_mesh, ray, cull, kCoordinateMax);
                std::vector<uint32_t> expected;
                for (const BruteHit& h : all)
                    expected.push_back(h.triangle);
                std::sort(expected.begin(), expected.end());
                ASSERT_EQ(recordedTriangles(hits), expected) << "ray " << r << " cull " << cull;
                // Counts pairs of ray and culling mode, so a ray that hits in both modes adds two,
                // and the highest possible value is 600.
                crossing += all.empty() ? 0 : 1;
                // Closest hit of the ray and of a segment.
                for (float range : {kCoordinateMax, 20.0f}) {
                    // The flags are still 0 from the cast above; only the mode and the range
                    // change.
                    collider.closestHitOnly = true;
                    collider.maxDistance = range;
                    ASSERT_TRUE(collider.collide(ray, &model, nullptr, nullptr));
                    const std::vector<BruteHit> inRange = bruteForceHits(m_mesh, ray, cull, range);
                    // In this mode the array ends with a single record however many triangles were
                    // met on the way, and with none when the range holds no hit.
                    ASSERT_EQ(countHitRecords(hits), inRange.empty() ? 0u : 1u) << "ray " << r;
                    if (!inRange.empty()) {
                        const auto nearest =
                            std::min_element(inRange.begin(), inRange.end(),
                                             [](auto& a, auto& b) { return a.distance < b.distance; });
                        // Compares distances and not triangles, since the copies in the soup tie
                        // at the same distance and any of them is a valid answer. The equality is
                        // exact, so the collider's distance has to match the loop's to the last
                        // bit.
                        EXPECT_EQ(recordedDistance(hits, 0), nearest->distance) << "ray " << r;
                    }
                    // The walk may shorten its range at a hit, but the caller's setting has to be
                    // back in place when the cast returns.
                    EXPECT_EQ(collider.maxDistance, range);
                }
                // First contact.
                collider.closestHitOnly = false;
                collider.maxDistance = kCoordinateMax;
                collider.flags = kFirstContact;
                ASSERT_TRUE(collider.collide(ray, &model, nullptr, nullptr));
                ASSERT_EQ(collider.hasContact() != 0, !all.empty()) << "ray " << r;
                if (!all.empty()) {
                    ASSERT_EQ(countHitRecords(hits), 1u);
                    // First contact may stop at any hit, not necessarily the nearest, so the
                    // recorded triangle only has to be among the expected ones, which were sorted
                    // above.
                    EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), hits.data[0]));
                }
            }
        }
        // If most rays missed, comparing empty lists would pass without showing anything.
        EXPECT_GT(crossing, 60u); // the rays do cross the mesh
    }

    TestMesh m_original;
    TestMesh m_mesh;
    MeshCollisionModel m_model;
};

TEST_P(MeshRayColliderBruteForceTest, EveryAnswerEqualsTheBruteForceLoop) {
    checkAgainstBruteForce(m_model);
}

TEST_P(MeshRayColliderBruteForceTest, EveryAnswerEqualsTheBruteForceLoopAfterSaveAndLoad) {
    // Saves in both byte orders; the load has to recognise a swapped stream by itself, as it is
    // given only the buffer.
    for (bool swap : {false, true}) {
        const std::vector<uint8_t> bytes = modelBytes(m_model, swap);
        ByteReader reader(bytes);
        MeshCollisionModel loaded;
        ASSERT_TRUE(loaded.readModel(reader.buffer)) << swap;
        // The loaded model needs its mesh bound before a cast. It has to be m_mesh, not
        // m_original, because the saved tree refers to triangles in the order the build left them.
        loaded.bindMesh(&m_mesh.view);
        checkAgainstBruteForce(loaded);
    }
}

TEST_P(MeshRayColliderBruteForceTest, ReorderingKeepsTheMeshTrianglesAndDropsTheOrderTable) {
    const VariantCase& c = GetParam();
    // With the triangles kept in place, the table holds one entry per triangle; once the list
    // itself is permuted, no table is needed.
    EXPECT_EQ(m_model.secondTableCount(), c.reorder ? 0u : m_mesh.view.triangleCount);
    std::vector<uint32_t> mapped;
    for (uint32_t i = 0; i < m_mesh.view.triangleCount; ++i)
        mapped.push_back(originalTriangle(m_mesh, m_original, i));
    // Sorting brings equal indices together, which std::unique needs in order to count distinct
    // ones. The soup's 420 triangles reduce to 400, the grid's 392 stay 392; a lost triangle would
    // lower the count.
    std::sort(mapped.begin(), mapped.end());
    // Every original triangle is still there (the copies map to the first of them).
    EXPECT_EQ(std::unique(mapped.begin(), mapped.end()) - mapped.begin(),
              static_cast<long>(c.grid ? m_mesh.view.triangleCount : 400));
}

// The soup runs all four layouts in place. The grid runs three of them reordered and the full
// float one in place.
INSTANTIATE_TEST_SUITE_P(
    Variants, MeshRayColliderBruteForceTest,
    testing::Values(VariantCase{true, true, false, false}, VariantCase{true, false, false, false},
                    VariantCase{false, true, false, false}, VariantCase{false, false, false, false},
                    VariantCase{true, true, true, true}, VariantCase{true, false, true, true},
                    VariantCase{false, true, true, true}, VariantCase{false, false, true, false}),
    [](const auto& info) {
        // Builds the test's name from the four fields, for example LeanPackedSoupInPlace for the
        // first case. Names must be unique within the suite, so a new field that distinguishes
        // cases has to appear here too.
        const VariantCase& c = info.param;
        return std::string(c.lean ? "Lean" : "Full") + (c.quantised ? "Packed" : "Float") +
               (c.grid ? "Grid" : "Soup") + (c.reorder ? "Reordered" : "InPlace");
    });

// ---- behaviours of one collider ----

class MeshRayColliderTest : public MeshTreeFixture {};

// The grid's heights stay within [-2, 2], so the first ray, from y = 5, hits at a distance of 3 to
// 7, and the second, from y = 25, at 23 to 27. Both lie inside the range of 30, but a limit left
// at the first hit would hide the second.
TEST_F(MeshRayColliderTest, AReusedColliderCastsTheSegmentItWasGiven) {
    TestMesh mesh = makeGridMesh(8);
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&mesh.view, false));
    GrowableArray hits;
    MeshRayCollider collider;
    collider.hits = &hits;
    collider.maxDistance = 30.0f;
    collider.cullBackFaces = false;
    // A first ray with a near hit, then one whose hit lies beyond the first one's distance.
    const Segment nearRay{Vector3{0.3f, 5.0f, 0.2f}, Vector3{0, -1, 0}};
    const Segment farRay{Vector3{0.3f, 25.0f, 0.2f}, Vector3{0, -1, 0}};
    ASSERT_TRUE(collider.collide(nearRay, &model, nullptr, nullptr));
    ASSERT_TRUE(collider.hasContact());
    ASSERT_TRUE(collider.collide(farRay, &model, nullptr, nullptr));
    EXPECT_TRUE(collider.hasContact());
    EXPECT_EQ(bruteForceHits(mesh, farRay, false, 30.0f).size(), countHitRecords(hits));
}

// The ray runs along x at y = 30, far above heights of at most 2, so the root's bounds alone can
// reject it.
TEST_F(MeshRayColliderTest, ARayMissingTheModelsBoundsVisitsOnlyTheRoot) {
    TestMesh mesh = makeGridMesh(8);
    for (int variant = 0; variant < 4; ++variant) {
        TreeBuildSettings settings;
        settings.mesh = &mesh.view;
        // Bit 1 of the counter selects lean and bit 0 quantised: variant 2 is lean and not
        // quantised.
        settings.variantLean = (variant & 2) != 0;
        settings.variantQuantised = (variant & 1) != 0;
        MeshCollisionModel model;
        ASSERT_TRUE(model.build(settings));
        GrowableArray hits;
        MeshRayCollider collider;
        collider.hits = &hits;
        // The two ranges cover the infinite ray and the bounded segment.
        for (float range : {kCoordinateMax, 50.0f}) {
            collider.maxDistance = range;
            ASSERT_TRUE(
                collider.collide(Segment{Vector3{0, 30, 0}, Vector3{1, 0, 0}}, &model, nullptr, nullptr));
            EXPECT_EQ(collider.nodesVisited, 1u) << variant;
            EXPECT_EQ(collider.triangleTests, 0u) << variant;
            EXPECT_EQ(hits.count, 0u) << variant;
        }
    }
}

TEST_F(MeshRayColliderTest, TemporalCoherenceAnswersFromTheCachedTriangle) {
    TestMesh mesh = makeGridMesh(8);
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&mesh.view, false));
    GrowableArray hits;
    MeshRayCollider collider;
    collider.hits = &hits;
    collider.flags = kFirstContact | kTemporalCoherence;
    const Segment ray{Vector3{0.3f, 5.0f, 0.2f}, Vector3{0, -1, 0}};
    ASSERT_EQ(collider.validateSettings(), nullptr);
    ASSERT_TRUE(collider.collide(ray, &model, nullptr, nullptr));
    ASSERT_TRUE(collider.hasContact());
    // A copy keeps the second cast's input apart from the member in which the collider reports its
    // result.
    const uint32_t cached = collider.hitTriangle;
    ASSERT_TRUE(collider.collide(ray, &model, nullptr, &cached));
    EXPECT_NE(collider.flags & kTemporalHit, 0u);
    // No node visited and a single triangle test show that the cached triangle gave the answer
    // without a tree walk.
    EXPECT_EQ(collider.nodesVisited, 0u);
    EXPECT_EQ(collider.triangleTests, 1u);
}

TEST_F(MeshRayColliderTest, AModelOfOneLeafIsTestedTriangleByTriangle) {
    TestMesh mesh = makeSoupMesh(1, 0, 3);
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&mesh.view, false));
    EXPECT_NE(model.flags() & kModelNoTree, 0u);
    EXPECT_EQ(model.tree(), nullptr);
    const Vector3 c = mesh.vertices[0];
    // The centroid lies inside the triangle, so a vertical ray through it hits unless the triangle
    // is seen edge-on.
    const Vector3 centroid{(c.x + mesh.vertices[1].x + mesh.vertices[2].x) / 3,
                           (c.y + mesh.vertices[1].y + mesh.vertices[2].y) / 3,
                           (c.z + mesh.vertices[1].z + mesh.vertices[2].z) / 3};
    GrowableArray hits;
    MeshRayCollider collider;
    collider.hits = &hits;
    // The corners are random and the triangle may face either way, so culling could drop the hit.
    collider.cullBackFaces = false;
    const Segment ray{Vector3{centroid.x, centroid.y + 50, centroid.z}, Vector3{0, -1, 0}};
    ASSERT_TRUE(collider.collide(ray, &model, nullptr, nullptr));
    EXPECT_EQ(countHitRecords(hits), 1u);
    EXPECT_EQ(collider.triangleTests, 1u);
}

TEST_F(MeshRayColliderTest, AModelNamingTrianglesTheMeshLacksIsRefused) {
    TestMesh mesh = makeSoupMesh(50, 0, 5);
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&mesh.view, false));
    TestMesh smaller = makeSoupMesh(10, 0, 5);
    // The tables were built for 50 triangles while the mesh now bound has 10. The refusal is
    // expected from the cast, before an index past the end is used.
    model.bindMesh(&smaller.view);
    MeshRayCollider collider;
    EXPECT_FALSE(collider.collide(Segment{Vector3{0, 20, 0}, Vector3{0, -1, 0}}, &model, nullptr, nullptr));
    EXPECT_FALSE(collider.collide(Segment{Vector3{0, 20, 0}, Vector3{0, -1, 0}}, nullptr, nullptr, nullptr));
}

// A leaf holds up to four triangles and is returned whole, so the walk may also collect triangles
// the ray misses. Only the other direction is checked: no real hit may be absent.
TEST_F(MeshRayColliderTest, TheBoxTreeWalkCollectsEveryTriangleTheBruteForceLoopHits) {
    TestMesh mesh = makeSoupMesh(300, 0, 19);
    TriangleSourceBuilder builder;
    builder.triangles = mesh.view.triangles;
    builder.vertices = mesh.view.vertices;
    builder.primitiveCount = mesh.view.triangleCount;
    builder.leafLimit = 4;
    BoxTree tree;
    ASSERT_TRUE(tree.build(&builder));
    RayCollider collider;
    uint32_t crossing = 0;
    for (const Segment& ray : makeRays(300, 23)) {
        for (float range : {kCoordinateMax, 15.0f}) {
            collider.maxDistance = range;
            GrowableArray indices;
            ASSERT_TRUE(collider.collectAlongRay(ray, &tree, indices));
            std::vector<uint32_t> collected(indices.data, indices.data + indices.count);
            std::sort(collected.begin(), collected.end());
            for (const BruteHit& hit : bruteForceHits(mesh, ray, false, range)) {
                EXPECT_TRUE(std::binary_search(collected.begin(), collected.end(), hit.triangle));
                // Counts hits here, not rays.
                ++crossing;
            }
        }
    }
    EXPECT_GT(crossing, 60u);
}

TEST_F(MeshRayColliderTest, BoxTreeWalksReturnTheLeavesTheRayCrosses) {
    // Unit boxes along x at 0, 2, 4, ...; a ray along x at y = 0.5 crosses all, one at y = 5 none.
    std::vector<MinMaxBox> boxes(16);
    // Box i spans x from 2i to 2i + 1, which leaves a gap of 1 between neighbours; the last one
    // ends at x = 31.
    for (uint32_t i = 0; i < boxes.size(); ++i)
        boxes[i].set(2.0f * i, 0, 0, 2.0f * i + 1, 1, 1);
    BoxSourceBuilder builder;
    builder.boxes = boxes.data();
    builder.primitiveCount = 16;
    BoxTree tree;
    ASSERT_TRUE(tree.build(&builder));
    RayCollider collider;
    for (const auto& [y, expected] : {std::make_tuple(0.5f, 16u), std::make_tuple(5.0f, 0u)}) {
        GrowableArray indices;
        ASSERT_TRUE(
            collider.collectAlongRay(Segment{Vector3{-5, y, 0.5f}, Vector3{1, 0, 0}}, &tree, indices));
        EXPECT_EQ(indices.count, expected);
    }
    // Front to back: the segment callback sees the leaves in increasing x and may stop the walk.
    struct Visit {
        std::vector<uint32_t> seen;
    } visit;
    // From x = 40 the ray enters box 15 after 9 units and leaves box 0 after 40, so the range
    // covers the whole row and only the callback can end the walk early.
    collider.maxDistance = 100.0f;
    ASSERT_TRUE(collider.walkAlongSegment(
        Segment{Vector3{40, 0.5f, 0.5f}, Vector3{-1, 0, 0}}, &tree,
        [](const uint32_t* primitives, uint32_t count, float*, void* user) -> uint32_t {
            auto& v = *static_cast<Visit*>(user);
            v.seen.insert(v.seen.end(), primitives, primitives + count);
            // A nonzero result stops the walk, zero lets it go on.
            return v.seen.size() >= 3 ? 1u : 0u;
        },
        &visit));
    EXPECT_EQ(visit.seen, (std::vector<uint32_t>{15, 14, 13}));
}

} // namespace
} // namespace vireo::physicssdk
