// Mesh patch segmentation: a closed cube is one convex patch of six smooth regions; an open flat grid is
// one patch and one region; a shallow convex ridge is two regions merged into one; a sharp concave valley
// splits into two patches; random closed meshes (convex and bumpy) give patches that are convex within the
// tolerance by the test's own plane distances, every patch id and region id in use, and region ids that
// count 0, 1, 2, ... in order of first appearance inside each patch; no edges, no vertices.
#include "physics-sdk/foundation/cooking/MeshPatchBuilder.h"

#include "physics-sdk/foundation/SdkMath.h"
#include "support/CookingTestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Copies the ids out so that they can be compared as a whole. The builder must have built at least
// n triangles, since patchIds is a plain pointer without a length.
std::vector<uint32_t> patchIdsOf(const MeshPatchBuilder& b, uint32_t n) {
    return std::vector<uint32_t>(b.patchIds, b.patchIds + n);
}
std::vector<uint32_t> patchRegionsOf(const MeshPatchBuilder& b, uint32_t n) {
    return std::vector<uint32_t>(b.regionIds, b.regionIds + n);
}

// Two quads along x = 0 meeting at the ridge line x = 0: the left quad flat, the right one tilted down
// (convex) or up (concave) by the angle.
CookingTestMesh patchFold(double angle, bool convex) {
    // Triangles 0 and 1 form the left quad and 2 and 3 the right one. All are wound to face +z
    // when flat, and the shared edge 1-2 is run in opposite directions by its two triangles, so
    // the angle between the quads' normals is the angle passed in.
    CookingTestMesh m;
    // For 0.8 radians the right quad's outer edge lies at x of about 0.697 and z of about -0.717
    // when convex, or +0.717 when concave.
    const float dz = float((convex ? -1.0 : 1.0) * std::sin(angle));
    const float dx = float(std::cos(angle));
    m.vertices = {{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 1, 0}, {dx, 0, dz}, {dx, 1, dz}};
    m.triangles = {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2};
    return m;
}

// Each plane distance of every patch corner to every patch triangle, in double precision.
void patchExpectConvex(const CookingTestMesh& m, const std::vector<uint32_t>& patch) {
    // A set, because neighbouring triangles share corners and each needs testing only once per
    // plane.
    std::set<uint32_t> corners;
    for (uint32_t t : patch) {
        corners.insert(m.triangles.begin() + 3 * t, m.triangles.begin() + 3 * t + 3);
    }
    for (uint32_t t : patch) {
        const Vector3& a = m.vertices[m.triangles[3 * t]];
        const Vector3& b = m.vertices[m.triangles[3 * t + 1]];
        const Vector3& c = m.vertices[m.triangles[3 * t + 2]];
        const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double w[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        // The normal follows the winding, so a positive distance means in front of the triangle. A
        // triangle without area would make the length zero and the distances meaningless, so the
        // mesh must not contain any.
        double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (uint32_t v : corners) {
            const Vector3& p = m.vertices[v];
            const double d = (n[0] * (p.x - a.x) + n[1] * (p.y - a.y) + n[2] * (p.z - a.z)) / len;
            // Only the upper side is bounded: a corner may lie any distance behind a plane, but
            // not in front by more than the tolerance. The extra 1e-5 leaves room for rounding.
            EXPECT_LE(d, kPatchConvexTolerance + 1e-5) << "triangle " << t << " vertex " << v;
        }
    }
}

} // namespace

TEST(MeshPatchBuilderTest, AClosedCubeIsOneConvexPatchOfSixRegions) {
    CookingServicesScope scope;
    const CookingTestMesh cube = cookingUnitCube();
    MeshPatchBuilder builder;
    ASSERT_TRUE(builder.build(12, cube.triangles.data(), cube.vertices.data()));
    EXPECT_EQ(builder.patchCount, 1u);
    EXPECT_EQ(patchIdsOf(builder, 12), std::vector<uint32_t>(12, 0u));
    EXPECT_EQ(builder.regionCount, 6u);
    const auto regions = patchRegionsOf(builder, 12);
    for (uint32_t f = 0; f < 6; ++f) {
        // Relies on the cube listing the two triangles of each side next to each other. The check
        // on the set's size then makes sure that no two sides share a region.
        EXPECT_EQ(regions[2 * f], regions[2 * f + 1]) << "face " << f;
    }
    EXPECT_EQ(std::set<uint32_t>(regions.begin(), regions.end()).size(), 6u);
    EXPECT_TRUE(scope.stream.reports.empty());
}

TEST(MeshPatchBuilderTest, AnOpenFlatGridIsOnePatchAndOneRegion) {
    CookingServicesScope scope;
    // The border edges of the grid belong to a single triangle, so this also covers edges that
    // have no neighbour across them.
    const CookingTestMesh grid = cookingFlatGrid(5, 4);
    MeshPatchBuilder builder;
    ASSERT_TRUE(builder.build(grid.triangleCount(), grid.triangles.data(), grid.vertices.data()));
    EXPECT_EQ(builder.patchCount, 1u);
    EXPECT_EQ(builder.regionCount, 1u);
    EXPECT_EQ(patchIdsOf(builder, grid.triangleCount()), std::vector<uint32_t>(grid.triangleCount(), 0u));
    EXPECT_EQ(patchRegionsOf(builder, grid.triangleCount()), std::vector<uint32_t>(grid.triangleCount(), 0u));
}

TEST(MeshPatchBuilderTest, FoldsSplitIntoRegionsAndPatchesByTheirAngleAndSide) {
    CookingServicesScope scope;
    // Turns the merge limit from a cosine into an angle, so that it can be compared with the sharp
    // angle. If the limits were the other way round, no crease could be both sharp and mergeable
    // and the second case would test nothing.
    const double mergeAngle = std::acos(double(kPatchMergeCosine));
    ASSERT_LT(kPatchSharpAngle, mergeAngle) << "the merge case needs a crease between the two angles";
    // One fold with the patch count and the region id expected for each of the four triangles.
    struct FoldCase {
        const char* name;
        double angle;
        bool convex;
        uint32_t patches;
        std::vector<uint32_t> regions;
    };
    const double between = 0.5 * (kPatchSharpAngle + mergeAngle);
    // Region ids start again at 0 in each patch, which is why the concave valley expects four
    // zeros although it has two patches.
    for (const FoldCase& c : {
             FoldCase{"gentle crease: one region", 0.5 * kPatchSharpAngle, true, 1, {0, 0, 0, 0}},
             FoldCase{"sharp but close normals: two regions merged", between, true, 1, {0, 0, 0, 0}},
             FoldCase{"sharp convex ridge: two regions, one patch", 0.8, true, 1, {0, 0, 1, 1}},
             FoldCase{"sharp concave valley: two patches", 0.8, false, 2, {0, 0, 0, 0}},
         }) {
        const CookingTestMesh m = patchFold(c.angle, c.convex);
        MeshPatchBuilder builder;
        ASSERT_TRUE(builder.build(4, m.triangles.data(), m.vertices.data())) << c.name;
        EXPECT_EQ(builder.patchCount, c.patches) << c.name;
        EXPECT_EQ(patchRegionsOf(builder, 4), c.regions) << c.name;
        const auto patches = patchIdsOf(builder, 4);
        EXPECT_EQ(patches[0], patches[1]) << c.name;
        EXPECT_EQ(patches[2], patches[3]) << c.name;
        EXPECT_EQ(patches[0] != patches[2], c.patches == 2) << c.name;
        // The region count is one more than the largest id in use and not a sum over patches: the
        // ridge gives 2, while the valley gives 1 for its two patches.
        EXPECT_EQ(builder.regionCount, 1 + *std::max_element(c.regions.begin(), c.regions.end())) << c.name;
    }
}

TEST(MeshPatchBuilderTest, RandomMeshesGiveConvexPatchesWithRegionsNumberedInOrder) {
    CookingServicesScope scope;
    std::mt19937 random(44);
    for (int round = 0; round < 8; ++round) {
        CookingTestMesh m = cookingRandomClosedMesh(random, 2);
        // Even rounds move each vertex onto the unit sphere; odd rounds keep the bumps, so they
        // may split into several patches.
        if (round % 2 == 0) {
            for (Vector3& v : m.vertices) {
                v.normalize(); // convex: one patch
            }
        }
        const uint32_t n = m.triangleCount();
        MeshPatchBuilder builder;
        ASSERT_TRUE(builder.build(n, m.triangles.data(), m.vertices.data()));
        std::map<uint32_t, std::vector<uint32_t>> patches;
        for (uint32_t t = 0; t < n; ++t) {
            ASSERT_LT(builder.patchIds[t], builder.patchCount);
            ASSERT_LT(builder.regionIds[t], builder.regionCount);
            // Triangles are added in ascending order, and the check of first appearance below
            // depends on that.
            patches[builder.patchIds[t]].push_back(t);
        }
        // The map holds only ids that occur. As each id was found to be below the patch count,
        // equal sizes mean that no patch is empty.
        EXPECT_EQ(patches.size(), builder.patchCount);
        if (round % 2 == 0) {
            EXPECT_EQ(builder.patchCount, 1u);
        }
        uint32_t largestRegion = 0;
        for (const auto& [id, triangles] : patches) {
            patchExpectConvex(m, triangles);
            // The smallest region id not yet seen in this patch. Ids 0, 0, 1, 0, 2 pass, as each
            // is at most the next new one, while 0, 2 fails because 2 is above 1.
            uint32_t next = 0;
            for (uint32_t t : triangles) {
                EXPECT_LE(builder.regionIds[t], next) << "first appearance order in patch " << id;
                next = std::max(next, builder.regionIds[t] + 1);
                largestRegion = std::max(largestRegion, builder.regionIds[t]);
            }
        }
        EXPECT_EQ(builder.regionCount, largestRegion + 1);
    }
    EXPECT_TRUE(scope.stream.reports.empty());
}

TEST(MeshPatchBuilderTest, NoTrianglesOrNoVerticesAnswerFalse) {
    CookingServicesScope scope;
    const CookingTestMesh cube = cookingUnitCube();
    MeshPatchBuilder builder;
    EXPECT_FALSE(builder.build(12, cube.triangles.data(), nullptr));
    EXPECT_FALSE(builder.build(0, cube.triangles.data(), cube.vertices.data()));
    // The builder has never completed a build, so after two refusals its id array must still be
    // null.
    EXPECT_EQ(builder.patchIds, nullptr);
}

} // namespace vireo::physicssdk
