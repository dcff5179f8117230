// Overlaps against heightfields: the segment crossing test against a brute-force scan of every grid edge
// (the segment's plan crossing the edge's, the segment in the solid there, the edge active and beside a
// solid triangle) on random segments, with segments above the surface, over holes and across inactive
// edges; the sphere and capsule tests against the test's own distance to the solid triangles on random
// volumes above the surface, a centre in the solid, a centre in the solid over a hole, and a solid-above
// heightfield; the oriented box and convex hull tests on a ridge and a peak (a corner in the solid, an edge
// across the ridge, the peak's vertex inside the box, a box clear of the surface); and the trigger table's
// heightfield rows: sphere, box, capsule and convex hull in a touching and a separated pose through the
// dispatch (a hull beside the grid too), and the pairs without an entry.
#include "HeightfieldShapeTestScene.h"

#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/ConvexShape.h"
#include "physics-sdk/simulation/HeightfieldOverlaps.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <random>

namespace vireo::physicssdk::geometrytest {
namespace {

using Point = std::array<double, 3>;

class HeightfieldOverlapsTest : public HeightfieldShapeTestScene {
protected:
    static HeightfieldTestGrid randomGrid(uint32_t rows, uint32_t columns, uint32_t seed, bool holes) {
        HeightfieldTestGrid grid(rows, columns);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> h(-6, 6);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < columns; ++c) {
                grid.at(r, c).height = static_cast<int16_t>(h(rng));
                grid.setTessellated(r, c, (rng() & 1) != 0);
                if (holes && rng() % 9 == 0) {
                    grid.setMaterial(r, c, rng() & 1, kTestHoleMaterial);
                }
            }
        }
        return grid;
    }
    // The local corners of a triangle (unit scales).
    static std::array<Point, 3> localCorners(const HeightfieldTestGrid& grid, uint32_t triangle) {
        const auto k = grid.corners(triangle);
        std::array<Point, 3> out;
        for (int i = 0; i < 3; ++i) {
            out[i] = Point{k[i][0], k[i][2], k[i][1]};
        }
        return out;
    }
    // The least distance from the point to a solid triangle of the grid.
    static double distanceToSolid(const HeightfieldTestGrid& grid, const Point& p) {
        double best = 1e30;
        for (uint32_t t = 0; t < 2 * grid.rows * grid.columns; ++t) {
            const uint32_t v = t / 2;
            if (v / grid.columns >= grid.rows - 1 || v % grid.columns >= grid.columns - 1 || grid.isHole(t)) {
                continue;
            }
            const auto k = localCorners(grid, t);
            best = std::min(best, testPointTriangleSquared(p, k[0], k[1], k[2]));
        }
        return std::sqrt(best);
    }
    // Whether the point lies over the grid, below the surface (unit scales, solid below).
    static bool belowSurface(const HeightfieldTestGrid& grid, const Point& p) {
        return p[0] >= 0 && p[2] >= 0 && p[0] < grid.rows - 1 && p[2] < grid.columns - 1 &&
               p[1] <= grid.heightAt(p[0], p[2]);
    }
};

// ---- segment crossing ----

TEST_F(HeightfieldOverlapsTest, SegmentCrossingsMatchABruteForceScanOfTheGridEdges) {
    const HeightfieldTestGrid grid = randomGrid(9, 8, 41, true);
    HeightfieldShape* shape = heightfield(grid);
    // Each active edge with a solid triangle: does the segment's plan cross it where the segment is at or
    // below the edge? Degenerate segments (a crossing near a vertex or at the edge's height) are skipped.
    const auto bruteForce = [&](const Vector3& a, const Vector3& b, bool& degenerate) {
        bool hit = false;
        degenerate = false;
        for (uint32_t e = 0; e < 3 * grid.rows * grid.columns; ++e) {
            if (!shape->isValidEdge(e) || !shape->isEdgeActive(e) || shape->solidTriangleOfEdge(e) == -1) {
                continue;
            }
            Vector3 start;
            Vector3 vector;
            shape->getEdge(e, start, vector);
            // Solve a + s (b - a) = start + t vector in the plan (x, z).
            const double ax = a.x, az = a.z, dx = b.x - a.x, dz = b.z - a.z;
            const double ex = vector.x, ez = vector.z;
            const double det = dx * (-ez) - dz * (-ex);
            if (std::fabs(det) < 1e-12) {
                continue;
            }
            const double rx = start.x - ax, rz = start.z - az;
            const double s = (rx * (-ez) - rz * (-ex)) / det;
            const double t = (dx * rz - dz * rx) / det;
            if (s < -1e-4 || s > 1 + 1e-4 || t < -1e-4 || t > 1 + 1e-4) {
                continue;
            }
            if (s < 1e-4 || s > 1 - 1e-4 || t < 1e-3 || t > 1 - 1e-3) {
                degenerate = true;
                continue;
            }
            const double segmentHeight = a.y + s * (b.y - a.y);
            const double edgeHeight = start.y + t * vector.y;
            if (std::fabs(segmentHeight - edgeHeight) < 1e-3) {
                degenerate = true;
            }
            hit = hit || segmentHeight <= edgeHeight;
        }
        return hit;
    };
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> x(-1.0f, 9.0f);
    std::uniform_real_distribution<float> z(-1.0f, 8.0f);
    std::uniform_real_distribution<float> y(-7.0f, 9.0f);
    int hits = 0;
    int tested = 0;
    for (int i = 0; i < 400; ++i) {
        const Vector3 a{x(rng), y(rng), z(rng)};
        const Vector3 b{x(rng), y(rng), z(rng)};
        bool degenerate = false;
        const bool expected = bruteForce(a, b, degenerate);
        if (degenerate) {
            continue;
        }
        SegmentCrossingResult result;
        segmentCrossesHeightfield(*shape, a, b, result);
        EXPECT_EQ(result.hit, expected ? 1u : 0u) << i;
        hits += expected ? 1 : 0;
        ++tested;
    }
    EXPECT_GT(tested, 300);
    EXPECT_GT(hits, 50);
    EXPECT_LT(hits, tested - 50);
}

TEST_F(HeightfieldOverlapsTest, SegmentsCrossOnlyActiveEdgesBesideSolidTriangles) {
    // Flat at 0 with a ridge of height 4 along row 3, and both triangles of cell (1, 1) holes.
    HeightfieldTestGrid grid(7, 6);
    for (uint32_t c = 0; c < 6; ++c) {
        grid.at(3, c).height = 4;
    }
    grid.setMaterial(1, 1, 0, kTestHoleMaterial);
    grid.setMaterial(1, 1, 1, kTestHoleMaterial);
    HeightfieldShape* shape = heightfield(grid);
    struct Row {
        const char* what;
        Vector3 start;
        Vector3 end;
        uint32_t hit;
    };
    const Row rows[] = {
        {"above the flat part", {0.5f, 0.5f, 0.5f}, {1.9f, 0.5f, 4.5f}, 0},
        {"under the flat part, across its inactive edges", {0.5f, -1.0f, 2.5f}, {2.4f, -1.0f, 4.5f}, 0},
        {"under the ridge's top, across it", {2.5f, 3.0f, 2.3f}, {3.5f, 3.0f, 2.3f}, 1},
        {"over the ridge's top", {2.5f, 4.5f, 2.3f}, {3.5f, 4.5f, 2.3f}, 0},
        {"touching the ridge's top", {2.5f, 4.0f, 2.5f}, {3.5f, 4.0f, 2.5f}, 1},
        {"in from outside under the border", {-1.0f, -1.0f, 2.5f}, {0.5f, -1.0f, 2.5f}, 1},
        {"under the holes' edges only", {1.2f, -1.0f, 1.1f}, {1.2f, -1.0f, 1.9f}, 0},
        {"from under the holes across the border of the holes", {1.5f, -0.5f, 1.5f}, {1.5f, -0.5f, 2.5f}, 1},
    };
    for (const Row& row : rows) {
        SegmentCrossingResult result;
        result.point = Vector3{7, 8, 9};
        segmentCrossesHeightfield(*shape, row.start, row.end, result);
        EXPECT_EQ(result.hit, row.hit) << row.what;
        EXPECT_EQ(result.point.x, 7.0f) << row.what;
    }
}

// ---- spheres and capsules ----

TEST_F(HeightfieldOverlapsTest, SpheresOverlapWhereTheirDistanceToASolidTriangleIsWithinTheRadius) {
    const HeightfieldTestGrid grid = randomGrid(10, 9, 5, true);
    HeightfieldShape* shape = heightfield(grid);
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> x(-1.5f, 10.5f);
    std::uniform_real_distribution<float> z(-1.5f, 9.5f);
    std::uniform_real_distribution<float> y(-8.0f, 10.0f);
    std::uniform_real_distribution<float> radius(0.1f, 2.0f);
    int overlaps = 0;
    int tested = 0;
    for (int i = 0; i < 500; ++i) {
        const Vector3 c{x(rng), y(rng), z(rng)};
        const float r = radius(rng);
        const Point p{c.x, c.y, c.z};
        bool expected;
        if (belowSurface(grid, p)) {
            expected = !grid.isHole(grid.triangleAt(p[0], p[2]));
        } else {
            const double d = distanceToSolid(grid, p);
            if (std::fabs(d - r) < 1e-3) {
                continue;
            }
            expected = d <= r;
        }
        EXPECT_EQ(sphereOverlapsHeightfield(*shape, c, r), expected) << i;
        overlaps += expected ? 1 : 0;
        ++tested;
    }
    EXPECT_GT(overlaps, 50);
    EXPECT_LT(overlaps, tested - 50);
}

TEST_F(HeightfieldOverlapsTest, ASphereWhoseCentreIsInTheSolidOverAHoleDoesNotOverlap) {
    HeightfieldTestGrid grid(4, 4);
    grid.setMaterial(1, 1, 0, kTestHoleMaterial);
    HeightfieldShape* shape = heightfield(grid);
    // Centre under the hole of cell (1, 1)'s first triangle, near solid triangles all round.
    EXPECT_FALSE(sphereOverlapsHeightfield(*shape, Vector3{1.2f, -0.1f, 1.2f}, 0.9f));
    EXPECT_TRUE(sphereOverlapsHeightfield(*shape, Vector3{1.8f, -0.1f, 1.8f}, 0.05f));
    EXPECT_TRUE(sphereOverlapsHeightfield(*shape, Vector3{1.2f, 0.5f, 1.2f}, 0.9f));
}

TEST_F(HeightfieldOverlapsTest, ASolidAboveHeightfieldReversesTheSides) {
    HeightfieldTestGrid grid(4, 4);
    grid.thickness = 5.0f;
    HeightfieldShape* shape = heightfield(grid);
    EXPECT_TRUE(sphereOverlapsHeightfield(*shape, Vector3{1.5f, 0.5f, 1.5f}, 0.1f));
    EXPECT_FALSE(sphereOverlapsHeightfield(*shape, Vector3{1.5f, 5.5f, 1.5f}, 0.1f));
    EXPECT_FALSE(sphereOverlapsHeightfield(*shape, Vector3{1.5f, -0.5f, 1.5f}, 0.4f));
    EXPECT_TRUE(sphereOverlapsHeightfield(*shape, Vector3{1.5f, -0.5f, 1.5f}, 0.6f));
    // Its vertical extent test: a volume wholly below a solid that starts at the surface.
    HeightfieldTestGrid extent(4, 4);
    extent.verticalExtent = 3.0f;
    HeightfieldShape* raised = heightfield(extent);
    EXPECT_FALSE(sphereOverlapsHeightfield(*raised, Vector3{1.5f, -0.5f, 1.5f}, 0.4f));
    EXPECT_TRUE(sphereOverlapsHeightfield(*raised, Vector3{1.5f, 1.0f, 1.5f}, 0.4f));
}

TEST_F(HeightfieldOverlapsTest, CapsulesAboveTheSurfaceOverlapWhereTheirAxisComesWithinTheRadius) {
    const HeightfieldTestGrid grid = randomGrid(9, 9, 77, true);
    HeightfieldShape* shape = heightfield(grid);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-1.0f, 9.0f);
    std::uniform_real_distribution<float> y(-2.0f, 10.0f);
    std::uniform_real_distribution<float> step(-2.0f, 2.0f);
    std::uniform_real_distribution<float> radius(0.1f, 1.5f);
    int overlaps = 0;
    int tested = 0;
    for (int i = 0; i < 200; ++i) {
        const Vector3 a{x(rng), y(rng), x(rng)};
        const Vector3 b{a.x + step(rng), a.y + step(rng), a.z + step(rng)};
        const float r = radius(rng);
        // The axis sampled finely: every sample above the surface, the least distance to the solid.
        bool above = true;
        double d = 1e30;
        constexpr int kSamples = 40;
        for (int k = 0; k <= kSamples; ++k) {
            const double s = double(k) / kSamples;
            const Point p{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)};
            above = above && !belowSurface(grid, p);
            d = std::min(d, distanceToSolid(grid, p));
        }
        // The sampled distance is at most the step's half length above the true one.
        const double slack = 0.5 * std::sqrt(12.0) / kSamples + 1e-3;
        if (!above || std::fabs(d - r) < slack) {
            continue;
        }
        EXPECT_EQ(capsuleOverlapsHeightfield(*shape, a, b, r), d <= r) << i;
        overlaps += d <= r ? 1 : 0;
        ++tested;
    }
    EXPECT_GT(overlaps, 20);
    EXPECT_LT(overlaps, tested - 20);
    // A capsule lying flat just above a flat part touches it through its features and edges only.
    HeightfieldTestGrid flat(5, 5);
    HeightfieldShape* level = heightfield(flat);
    EXPECT_TRUE(
        capsuleOverlapsHeightfield(*level, Vector3{0.5f, 0.3f, 2.0f}, Vector3{3.5f, 0.3f, 2.0f}, 0.31f));
    EXPECT_FALSE(
        capsuleOverlapsHeightfield(*level, Vector3{0.5f, 0.3f, 2.0f}, Vector3{3.5f, 0.3f, 2.0f}, 0.29f));
}

// ---- boxes and hulls ----

// A box's hull for convexHullOverlapsHeightfield: its corners, edges and outward face planes.
struct TestBoxHull {
    Vector3 corners[8];
    uint16_t edges[24];
    Plane planes[6];
    HeightfieldHullView view() const { return HeightfieldHullView{corners, 8, edges, 12, planes, 6}; }
};

TestBoxHull testBoxHull(const OrientedBox& box) {
    TestBoxHull hull;
    for (uint32_t i = 0; i < 8; ++i) {
        const Vector3 local{(i & 1) ? box.extents.x : -box.extents.x,
                            (i & 2) ? box.extents.y : -box.extents.y,
                            (i & 4) ? box.extents.z : -box.extents.z};
        box.rotation.transformInto(local, hull.corners[i]);
        hull.corners[i].addInPlace(box.centre);
    }
    const uint16_t edges[24] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
    std::copy(edges, edges + 24, hull.edges);
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 n;
        box.rotation.columnInto(axis, n);
        const float reach = *box.extents.componentAt(axis);
        for (int side = 0; side < 2; ++side) {
            Vector3 outward = n;
            if (side == 1) {
                outward.negateInPlace();
            }
            hull.planes[2 * axis + side].set(outward, -(outward.dot(box.centre) + reach));
        }
    }
    return hull;
}

TEST_F(HeightfieldOverlapsTest, BoxesAndHullsMeetTheSolidThroughCornersEdgesAndPokingVertices) {
    // A ridge of height 10 along row 5 and, apart from it, a peak of height 10 at (12, 5).
    HeightfieldTestGrid grid(16, 11);
    for (uint32_t c = 0; c < 11; ++c) {
        grid.at(5, c).height = 10;
    }
    grid.at(12, 5).height = 10;
    HeightfieldShape* shape = heightfield(grid);
    const auto box = [](Vector3 centre, Vector3 extents, double turn) {
        OrientedBox out;
        out.centre = centre;
        out.extents = extents;
        Matrix3x3 rotation;
        rotation.fromQuaternion(axisAngle(0, 1, 0, turn));
        out.rotation = rotation;
        return out;
    };
    struct Row {
        const char* what;
        OrientedBox box;
        bool overlaps;
    };
    const Row rows[] = {
        {"a corner under the flat part", box({2.5f, 0.0f, 2.5f}, {0.5f, 0.5f, 0.5f}, 0.3), true},
        {"floating over the flat part", box({2.5f, 1.0f, 2.5f}, {0.5f, 0.5f, 0.5f}, 0.3), false},
        {"an edge across the ridge between its vertices", box({5.0f, 9.5f, 4.5f}, {1.0f, 0.5f, 0.2f}, 0.0),
         true},
        {"above the ridge", box({5.0f, 10.6f, 4.5f}, {1.0f, 0.5f, 0.2f}, 0.0), false},
        {"around the peak's vertex", box({12.0f, 9.0f, 5.0f}, {0.5f, 1.5f, 0.5f}, 0.0), true},
        {"over the peak", box({12.0f, 11.0f, 5.0f}, {0.5f, 0.5f, 0.5f}, 0.7), false},
        {"beside the grid", box({-3.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, 0.0), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(orientedBoxOverlapsHeightfield(*shape, row.box), row.overlaps) << row.what;
        const TestBoxHull hull = testBoxHull(row.box);
        EXPECT_EQ(convexHullOverlapsHeightfield(*shape, hull.view()), row.overlaps) << row.what;
    }
}

// ---- the trigger table ----

class HeightfieldTriggerTest : public HeightfieldShapeTestScene {
protected:
    template <typename Shape, typename... Dimensions>
    Shape* at(const Vector3& position, Dimensions... dimensions) {
        ShapeCreationRecord record;
        record.localPosition = position;
        record.localOrientation = axisAngle(1, 0, 1, 0.4);
        return makeShape<Shape>(record, nullptr, dimensions...);
    }
};

TEST_F(HeightfieldTriggerTest, TheTriggerTableAnswersEachVolumeAgainstTheHeightfield) {
    installSimulationShapeKinds();
    HeightfieldTestGrid grid(6, 6);
    HeightfieldShape* shape = heightfield(grid, 2.0f, 1.0f, 2.0f, Vector3{-5, 1, -5});
    const ShapePairDispatch& dispatch = getShapePairDispatch();
    struct Row {
        const char* what;
        ShapeCore* other;
        bool overlaps;
    };
    const Row rows[] = {
        {"a sphere touching", at<SphereShape>(Vector3{0, 1.4f, 0}, 0.5f), true},
        {"a sphere above", at<SphereShape>(Vector3{0, 1.6f, 0}, 0.5f), false},
        {"a box touching", at<BoxShape>(Vector3{0, 1.5f, 0}, Vector3{0.4f, 0.4f, 0.4f}), true},
        {"a box above", at<BoxShape>(Vector3{0, 2.0f, 0}, Vector3{0.4f, 0.4f, 0.4f}), false},
        {"a capsule touching", at<CapsuleShape>(Vector3{0, 1.6f, 0}, 0.3f, 0.5f), true},
        {"a capsule above", at<CapsuleShape>(Vector3{0, 2.3f, 0}, 0.3f, 0.5f), false},
    };
    for (const Row& row : rows) {
        const TriggerTest test =
            dispatch.triggerTests[shapePairSlot(row.other->getKind(), kShapeHeightfield)];
        ASSERT_NE(test, nullptr) << row.what;
        EXPECT_EQ(test(row.other, shape, nullptr, nullptr), row.overlaps) << row.what;
    }
    // A cube hull turned as the others: its lowest corner, worked out here, a little below or above the
    // surface at height 1; and beside the grid below the surface's height, where it meets nothing.
    ASSERT_TRUE(initPhysicsCooking(&allocator, &stream));
    ConvexMeshCore cube;
    {
        std::vector<Vector3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back(Vector3{(i & 1) ? 0.4f : -0.4f, (i & 2) ? 0.4f : -0.4f, (i & 4) ? 0.4f : -0.4f});
        }
        MeshDescription description;
        description.vertexCount = 8;
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        ASSERT_TRUE(cookConvexMesh(description, cooked));
        cube.userObject = &cube;
        ASSERT_TRUE(cube.load(cooked));
    }
    const auto hullAt = [&](const Vector3& position) {
        ShapeCreationRecord record;
        record.kind = kShapeConvex;
        record.convexMesh = &cube;
        record.localPosition = position;
        record.localOrientation = axisAngle(1, 0, 1, 0.4);
        return makeShape<ConvexShape>(record, nullptr);
    };
    const auto lowestAbove = [&](const Vector3& position) {
        Matrix3x3 turn;
        turn.fromQuaternion(axisAngle(1, 0, 1, 0.4));
        float lowest = 1e30f;
        for (int i = 0; i < 8; ++i) {
            Vector3 corner;
            turn.transformInto(
                Vector3{(i & 1) ? 0.4f : -0.4f, (i & 2) ? 0.4f : -0.4f, (i & 4) ? 0.4f : -0.4f}, corner);
            lowest = std::min(lowest, corner.y + position.y);
        }
        return lowest - 1.0f;
    };
    for (const float gap : {-0.05f, 0.05f}) {
        const Vector3 position{0.3f, 1.0f - lowestAbove(Vector3{0, 1.0f, 0}) + gap, -0.2f};
        ConvexShape* hull = hullAt(position);
        const TriggerTest test = dispatch.triggerTests[shapePairSlot(kShapeConvex, kShapeHeightfield)];
        ASSERT_NE(test, nullptr);
        EXPECT_NEAR(lowestAbove(position), gap, 1e-5f);
        EXPECT_EQ(test(hull, shape, nullptr, nullptr), gap < 0.0f) << "a hull at gap " << gap;
    }
    {
        const TriggerTest test = dispatch.triggerTests[shapePairSlot(kShapeConvex, kShapeHeightfield)];
        ASSERT_NE(test, nullptr);
        EXPECT_FALSE(test(hullAt(Vector3{-8.0f, 0.8f, 0.0f}), shape, nullptr, nullptr)) << "a hull beside";
    }
    cube.releaseData();
    closePhysicsCooking();
    // The pairs the overlap table leaves out are never tested.
    for (int32_t other : {kShapePlane, kShapeWheel, kShapeTriangleMesh, kShapeHeightfield}) {
        EXPECT_EQ(dispatch.triggerTests[shapePairSlot(std::min(other, kShapeHeightfield),
                                                      std::max(other, kShapeHeightfield))],
                  nullptr)
            << other;
    }
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
