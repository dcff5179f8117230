// The heightfield shape's grid rules and queries: every triangle's corners, edges, convexity and boundary
// bits, every edge's convexity, activity, boundary and solid triangle, every vertex's activity and solid
// triangle against the table heightfield_grid_reference.py computes from the rules (both tessellations,
// holes, a solid-below grid with a mirrored row scale and a solid-above one without boundary edges); the
// point queries and normals against the test's plane through the triangle's corners; vertex and smooth
// normals on a planar grid (and a vertex beside holes only, without one); vertical rays at 100
// random points hitting at the height the test interpolates (from above and, leaving the solid, from
// below), also over a grid whose vertical extent reaches 1e17 below it; level rays through every cell's
// centre meeting split cells' diagonals; a ray whose first surface crossing lies over a hole going on to the
// next solid triangle; the box enumeration against a brute-force scan of the cells (batches of 128, the
// first-only flag, a box under the surface); the parameter setters' checks; the local bounds with a negative
// row scale; and the debug lines.
#include "HeightfieldGridReferenceTable.h"
#include "HeightfieldShapeTestScene.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

namespace vireo::physicssdk::geometrytest {
namespace {

HeightfieldTestGrid heightfieldTestGridOf(const HeightfieldGridCase& c) {
    HeightfieldTestGrid grid(c.rows, c.columns);
    for (uint32_t v = 0; v < c.rows * c.columns; ++v) {
        grid.samples[v].height = c.heights[v];
        grid.samples[v].materialAndTessellation =
            static_cast<uint8_t>(c.material0[v] | (c.tessellated[v] ? kHeightfieldTessellationBit : 0));
        grid.samples[v].secondMaterial = c.material1[v];
    }
    grid.verticalExtent = c.verticalExtent;
    grid.thickness = c.thickness;
    grid.convexEdgeThreshold = c.convexEdgeThreshold;
    grid.flags = c.noBoundaryEdges ? 1u : 0u;
    return grid;
}

struct HeightfieldReference {
    const char* name;
    const HeightfieldGridCase* grid;
    const HeightfieldTriangleCase* triangles;
    size_t triangleCount;
    const HeightfieldEdgeCase* edges;
    size_t edgeCount;
    const HeightfieldVertexCase* vertices;
    size_t vertexCount;
};

template <size_t T, size_t E, size_t V>
HeightfieldReference
heightfieldReference(const char* name, const HeightfieldGridCase& grid, const HeightfieldTriangleCase (&t)[T],
                     const HeightfieldEdgeCase (&e)[E], const HeightfieldVertexCase (&v)[V]) {
    return {name, &grid, t, T, e, E, v, V};
}

const HeightfieldReference kHeightfieldReferences[] = {
    heightfieldReference("SolidBelow", kHeightfieldGridSolidBelow, kHeightfieldTrianglesSolidBelow,
                         kHeightfieldEdgesSolidBelow, kHeightfieldVerticesSolidBelow),
    heightfieldReference("SolidAbove", kHeightfieldGridSolidAbove, kHeightfieldTrianglesSolidAbove,
                         kHeightfieldEdgesSolidAbove, kHeightfieldVerticesSolidAbove),
};

class HeightfieldGridRulesTest : public HeightfieldShapeTestScene,
                                 public testing::WithParamInterface<HeightfieldReference> {};

TEST_P(HeightfieldGridRulesTest, TrianglesEdgesAndVerticesFollowTheReferenceRules) {
    static_assert(kHeightfieldReferenceHole == kTestHoleMaterial, "the table's hole is the fixture's");
    const HeightfieldReference& reference = GetParam();
    const HeightfieldGridCase& c = *reference.grid;
    const HeightfieldTestGrid grid = heightfieldTestGridOf(c);
    const float heightScale = 0.5f;
    HeightfieldShape* shape = heightfield(grid, c.rowScale, heightScale, c.columnScale);
    ASSERT_TRUE(shape->isValid());
    const auto localVertex = [&](uint32_t v) {
        return Vector3{float(v / c.columns) * c.rowScale, float(c.heights[v]) * heightScale,
                       float(v % c.columns) * c.columnScale};
    };
    for (size_t i = 0; i < reference.triangleCount; ++i) {
        const HeightfieldTriangleCase& t = reference.triangles[i];
        SCOPED_TRACE(testing::Message() << reference.name << " triangle " << t.triangle);
        Vector3 corners[3];
        Vector3 normals[3];
        uint32_t flags = 0xFFFF;
        EXPECT_EQ(shape->getTriangle(t.triangle, corners, normals, &flags, false, false), t.solid);
        for (int k = 0; k < 3; ++k) {
            const Vector3 expected = localVertex(t.vertices[k]);
            EXPECT_EQ(corners[k].x, expected.x);
            EXPECT_EQ(corners[k].y, expected.y);
            EXPECT_EQ(corners[k].z, expected.z);
            EXPECT_EQ((flags >> k) & 1u, t.edgeConvex[k] ? 1u : 0u) << "edge " << t.edges[k];
            EXPECT_EQ((flags >> (4 + k)) & 1u, t.edgeBoundary[k] ? 1u : 0u) << "edge " << t.edges[k];
        }
        const Vector3 n = shape->faceNormalSample(t.triangle);
        EXPECT_NEAR(n.x, t.sampleNormal[0], 1e-6f);
        EXPECT_NEAR(n.y, t.sampleNormal[1], 1e-6f);
        EXPECT_NEAR(n.z, t.sampleNormal[2], 1e-6f);
        // The local face normal points to the open side and is perpendicular to the triangle.
        const Vector3 local = shape->faceNormalLocal(t.triangle);
        Vector3 e0;
        Vector3 e1;
        corners[1].subtractInto(e0, corners[0]);
        corners[2].subtractInto(e1, corners[0]);
        EXPECT_NEAR(local.dot(e0), 0.0f, 1e-4f);
        EXPECT_NEAR(local.dot(e1), 0.0f, 1e-4f);
        EXPECT_EQ(local.y > 0.0f, c.verticalExtent <= 0.0f && c.thickness <= 0.0f);
    }
    for (size_t i = 0; i < reference.edgeCount; ++i) {
        const HeightfieldEdgeCase& e = reference.edges[i];
        SCOPED_TRACE(testing::Message() << reference.name << " edge " << e.edge);
        ASSERT_EQ(shape->isValidEdge(e.edge), e.valid);
        if (!e.valid) {
            continue;
        }
        EXPECT_EQ(shape->isEdgeConvex(e.edge), e.convex);
        EXPECT_EQ(shape->isEdgeActive(e.edge), e.active);
        EXPECT_EQ(shape->isEdgeOnBoundary(e.edge), e.boundary);
        EXPECT_EQ(shape->solidTriangleOfEdge(e.edge), e.solidTriangle);
    }
    for (size_t i = 0; i < reference.vertexCount; ++i) {
        const HeightfieldVertexCase& v = reference.vertices[i];
        SCOPED_TRACE(testing::Message() << reference.name << " vertex " << v.vertex);
        EXPECT_EQ(shape->isVertexActive(v.vertex), v.active);
        EXPECT_EQ(shape->solidTriangleOfVertex(v.vertex), v.solidTriangle);
    }
    // Past the last cell no triangle exists: code 1, false, flags zeroed.
    stream.reports.clear();
    Vector3 corners[3];
    uint32_t flags = 7;
    EXPECT_FALSE(shape->getTriangle(2 * c.rows * c.columns, corners, nullptr, &flags, false, false));
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
}

INSTANTIATE_TEST_SUITE_P(Grids, HeightfieldGridRulesTest, testing::ValuesIn(kHeightfieldReferences),
                         [](const testing::TestParamInfo<HeightfieldReference>& info) {
                             return info.param.name;
                         });

// ---- point queries and rays ----

class HeightfieldShapeTest : public HeightfieldShapeTestScene {
protected:
    // A rows x columns grid of random heights in [-40, 40] and random tessellation bits.
    static HeightfieldTestGrid randomGrid(uint32_t rows, uint32_t columns, uint32_t seed) {
        HeightfieldTestGrid grid(rows, columns);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> h(-40, 40);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < columns; ++c) {
                grid.at(r, c).height = static_cast<int16_t>(h(rng));
                grid.setTessellated(r, c, (rng() & 1) != 0);
            }
        }
        return grid;
    }
};

TEST_F(HeightfieldShapeTest, PointQueriesFollowThePlaneOfTheTriangleUnderThePoint) {
    HeightfieldTestGrid grid = randomGrid(9, 7, 11);
    grid.setMaterial(3, 2, 1, kTestHoleMaterial);
    HeightfieldShape* shape = heightfield(grid, 2.0f, 0.25f, 1.5f);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> along(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        const float x = along(rng) * 8.0f * 2.0f;
        const float z = along(rng) * 6.0f * 1.5f;
        const uint32_t triangle = grid.triangleAt(x / 2.0, z / 1.5);
        EXPECT_TRUE(shape->isInside(x, z));
        EXPECT_NEAR(shape->getHeightAt(x, z), modelHeight(grid, *shape, x, z), 1e-4);
        const int32_t expected = grid.isHole(triangle) ? -1 : static_cast<int32_t>(triangle);
        EXPECT_EQ(shape->getTriangleIndexAt(x, z), expected);
        EXPECT_EQ(shape->getMaterialAt(x, z), expected < 0 ? kHeightfieldNoMaterialHere : kTestSolidMaterial);
        // The face normal stands on the triangle's plane: its slope in local units is the plane's.
        const Vector3 n = shape->getNormalAt(x, z);
        const double dx =
            (modelHeight(grid, *shape, x + 1e-3, z) - modelHeight(grid, *shape, x - 1e-3, z)) / 2e-3;
        const double dz =
            (modelHeight(grid, *shape, x, z + 1e-3) - modelHeight(grid, *shape, x, z - 1e-3)) / 2e-3;
        if (grid.triangleAt((x + 1e-3) / 2.0, z / 1.5) == triangle &&
            grid.triangleAt((x - 1e-3) / 2.0, z / 1.5) == triangle &&
            grid.triangleAt(x / 2.0, (z + 1e-3) / 1.5) == triangle &&
            grid.triangleAt(x / 2.0, (z - 1e-3) / 1.5) == triangle) {
            EXPECT_NEAR(-n.x / n.y, dx, 1e-3);
            EXPECT_NEAR(-n.z / n.y, dz, 1e-3);
        }
    }
    // Off the grid: height 0, no triangle, no material, zero normals.
    for (const auto& [x, z] : {std::pair{-0.1f, 1.0f}, {1.0f, -0.1f}, {16.0f, 1.0f}, {1.0f, 9.0f}}) {
        EXPECT_FALSE(shape->isInside(x, z));
        EXPECT_EQ(shape->getHeightAt(x, z), 0.0f);
        EXPECT_EQ(shape->getTriangleIndexAt(x, z), -1);
        EXPECT_EQ(shape->getMaterialAt(x, z), kHeightfieldNoMaterialHere);
        EXPECT_TRUE(shape->getNormalAt(x, z).isZero());
        EXPECT_TRUE(shape->getSmoothNormalAt(x, z).isZero());
    }
}

TEST_F(HeightfieldShapeTest, OnAPlanarGridVertexAndSmoothNormalsAreThePlanesNormal) {
    // Heights 2 row + 3 column: every triangle lies in one plane, whose sample-space normal is (-2, 1, -3).
    HeightfieldTestGrid grid(5, 6);
    for (uint32_t r = 0; r < 5; ++r) {
        for (uint32_t c = 0; c < 6; ++c) {
            grid.at(r, c).height = static_cast<int16_t>(2 * r + 3 * c);
            grid.setTessellated(r, c, (r + c) % 2 == 0);
        }
    }
    // The corner vertex 0 touches only cell 0's triangles: with both holes it has no normal.
    grid.setMaterial(0, 0, 0, kTestHoleMaterial);
    grid.setMaterial(0, 0, 1, kTestHoleMaterial);
    HeightfieldShape* shape = heightfield(grid, 2.0f, 0.5f, 4.0f);
    const double length = std::sqrt(4.0 + 1.0 + 9.0);
    const double expected[3] = {-2.0 / length / 2.0, 1.0 / length / 0.5, -3.0 / length / 4.0};
    EXPECT_TRUE(shape->getVertexNormal(0).isZero());
    for (uint32_t v = 1; v < 30; ++v) {
        const Vector3 n = shape->getVertexNormal(v);
        EXPECT_NEAR(n.x, expected[0], 1e-5) << v;
        EXPECT_NEAR(n.y, expected[1], 1e-5) << v;
        EXPECT_NEAR(n.z, expected[2], 1e-5) << v;
    }
    const Vector3 smooth = shape->getSmoothNormalAt(5.1f, 9.3f);
    EXPECT_NEAR(smooth.x, expected[0], 1e-5);
    EXPECT_NEAR(smooth.y, expected[1], 1e-5);
    EXPECT_NEAR(smooth.z, expected[2], 1e-5);
}

TEST_F(HeightfieldShapeTest, VerticalRaysHitAtTheInterpolatedHeight) {
    const HeightfieldTestGrid grid = randomGrid(17, 13, 23);
    const Vector3 position{5.0f, -2.0f, 3.0f};
    const Quaternion turn = axisAngle(0, 1, 0, 0.6);
    HeightfieldShape* shape = heightfield(grid, 0.75f, 0.1f, 1.25f, position, turn);
    const Matrix3x4& pose = *shape->getGlobalPose();
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> along(0.02f, 0.98f);
    for (int i = 0; i < 100; ++i) {
        const float x = along(rng) * 16.0f * 0.75f;
        const float z = along(rng) * 12.0f * 1.25f;
        const double expected = modelHeight(grid, *shape, x, z);
        const uint32_t triangle = grid.triangleAt(x / 0.75, z / 1.25);
        for (const float from : {60.0f, -60.0f}) {
            SCOPED_TRACE(testing::Message() << "point " << i << " from " << from);
            // The world ray along the shape's y axis through the local point (x, from, z).
            Vector3 origin;
            pose.transformPointInto(Vector3{x, from, z}, origin);
            Vector3 direction;
            pose.rotation.transformInto(Vector3{0.0f, from > 0 ? -1.0f : 1.0f, 0.0f}, direction);
            RaycastHit hit;
            ASSERT_TRUE(shape->raycast(Ray{origin, direction}, 500.0f,
                                       kHitDistance | kHitFaceIndex | kHitFaceNormal, hit, false));
            Vector3 local;
            pose.inverseTransformPointInto(hit.impactPoint, local);
            EXPECT_NEAR(local.x, x, 1e-4);
            EXPECT_NEAR(local.z, z, 1e-4);
            EXPECT_NEAR(local.y, expected, 1e-3);
            EXPECT_NEAR(hit.distance, std::fabs(from - expected), 1e-3);
            EXPECT_EQ(hit.faceIndex, triangle);
            EXPECT_EQ(hit.flags, kHitImpact | kHitDistance | kHitFaceIndex | kHitFaceNormal);
            Vector3 upWorld;
            pose.rotation.transformInto(Vector3{0, 1, 0}, upWorld);
            EXPECT_GT(hit.impactNormal.dot(upWorld), 0.0f);
        }
    }
}

// A fuzz finding: with a vertical extent of -1.44e17 the ray's segment reaches that far below the grid, and
// the hit, taken from the segment's far end, lay at 0 where the surface was at -957. Vertical rays from
// above over such a grid hit at the height the test interpolates.
TEST_F(HeightfieldShapeTest, AVerticalRayWhoseSegmentReachesFarBelowTheGridHitsAtTheInterpolatedHeight) {
    HeightfieldTestGrid grid = randomGrid(6, 5, 31);
    grid.verticalExtent = -1.44e17f;
    HeightfieldShape* shape = heightfield(grid, 1.0f, 0.5f, 1.0f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> along(0.02f, 0.98f);
    for (int i = 0; i < 20; ++i) {
        const float x = along(rng) * 5.0f;
        const float z = along(rng) * 4.0f;
        SCOPED_TRACE(testing::Message() << "point " << i);
        const double expected = modelHeight(grid, *shape, x, z);
        RaycastHit hit;
        ASSERT_TRUE(
            shape->raycast(Ray{Vector3{x, 50.0f, z}, Vector3{0, -1, 0}}, 3.8e22f, kHitDistance, hit, false));
        EXPECT_NEAR(hit.impactPoint.y, expected, 1e-3 * (std::fabs(expected) + 1.0));
        EXPECT_NEAR(hit.distance, 50.0 - expected, 1e-3 * (std::fabs(expected) + 1.0));
    }
}

TEST_F(HeightfieldShapeTest, RaysThroughCellCentresMeetEverySplitCellsDiagonal) {
    // Steep random heights and split and unsplit cells: a level ray along a row or column line's middle
    // passes every cell's centre, where the two diagonals cross. The first hit lies on the surface.
    HeightfieldTestGrid grid = randomGrid(12, 12, 31);
    for (HeightfieldSample& sample : grid.samples) {
        sample.height = static_cast<int16_t>(sample.height * 25);
    }
    HeightfieldShape* shape = heightfield(grid, 1.0f, 0.5f, 1.0f);
    int hits = 0;
    for (int line = 0; line < 11; ++line) {
        for (const float level : {-300.0f, -100.0f, 0.0f, 100.0f, 300.0f}) {
            const float middle = line + 0.5f;
            const Ray rays[2] = {Ray{Vector3{0.0f, level, middle}, Vector3{1, 0, 0}},
                                 Ray{Vector3{middle, level, 0.0f}, Vector3{0, 0, 1}}};
            for (const Ray& ray : rays) {
                RaycastHit hit;
                if (!shape->raycast(ray, 11.0f, kHitDistance, hit, false)) {
                    continue;
                }
                ++hits;
                EXPECT_NEAR(hit.impactPoint.y, level, 1e-3f);
                EXPECT_NEAR(hit.impactPoint.y,
                            modelHeight(grid, *shape, hit.impactPoint.x, hit.impactPoint.z), 2e-3)
                    << "line " << line << " level " << level << " at " << hit.impactPoint.x << ", "
                    << hit.impactPoint.z;
            }
        }
    }
    EXPECT_GT(hits, 40);
}

TEST_F(HeightfieldShapeTest, ARayWhoseFirstCrossingLiesOverAHoleGoesOnToTheNextSolidTriangle) {
    // Flat at 0 for rows 0 to 4, a drop to -20 from row 5 on; both triangles of cells (2, c) are holes.
    HeightfieldTestGrid grid(9, 4);
    for (uint32_t r = 5; r < 9; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            grid.at(r, c).height = -20;
        }
    }
    for (uint32_t c = 0; c < 3; ++c) {
        grid.setMaterial(2, c, 0, kTestHoleMaterial);
        grid.setMaterial(2, c, 1, kTestHoleMaterial);
    }
    HeightfieldShape* shape = heightfield(grid);
    // Along +x at z = 1.3, falling 0.2 per row from 0.5 at x = 0.2: it meets the level 0 at x = 2.7, over
    // the holes, runs under the flat part and leaves the solid where the surface drops away below it.
    Vector3 direction{1.0f, -0.2f, 0.0f};
    direction.normalize();
    const Ray ray{Vector3{0.2f, 0.5f, 1.3f}, direction};
    RaycastHit hit;
    ASSERT_TRUE(shape->raycast(ray, 100.0f, kHitDistance | kHitFaceIndex, hit, false));
    EXPECT_GT(hit.impactPoint.x, 4.0f);
    EXPECT_LT(hit.impactPoint.x, 5.0f);
    EXPECT_NEAR(hit.impactPoint.y, modelHeight(grid, *shape, hit.impactPoint.x, hit.impactPoint.z), 1e-3);
    EXPECT_NEAR(hit.impactPoint.y, 0.5f - 0.2f * (hit.impactPoint.x - 0.2f), 1e-4);
    EXPECT_EQ(hit.faceIndex, grid.triangleAt(hit.impactPoint.x, hit.impactPoint.z));
    EXPECT_FALSE(grid.isHole(hit.faceIndex));
    // With the holes filled the same ray stops over cell row 2.
    HeightfieldTestGrid filled(9, 4);
    filled.samples = grid.samples;
    for (uint32_t c = 0; c < 3; ++c) {
        filled.setMaterial(2, c, 0, kTestSolidMaterial);
        filled.setMaterial(2, c, 1, kTestSolidMaterial);
    }
    HeightfieldShape* solid = heightfield(filled);
    RaycastHit first;
    ASSERT_TRUE(solid->raycast(ray, 100.0f, kHitDistance, first, false));
    EXPECT_NEAR(first.impactPoint.x, 2.7f, 1e-4);
    EXPECT_NEAR(first.impactPoint.y, 0.0f, 1e-4);
    // A vertical ray over a hole passes through it.
    RaycastHit none;
    EXPECT_FALSE(shape->raycast(Ray{Vector3{2.5f, 10.0f, 1.5f}, Vector3{0, -1, 0}}, 100.0f, kHitDistance,
                                none, false));
    EXPECT_EQ(none.flags, 0u);
}

TEST_F(HeightfieldShapeTest, RaysThatMissStopShortOrLeaveTheGridReportNothing) {
    const HeightfieldTestGrid grid = randomGrid(6, 6, 3);
    HeightfieldShape* shape = heightfield(grid);
    RaycastHit hit;
    // Beside the grid, pointing away, and stopping above the surface.
    EXPECT_FALSE(shape->raycast(Ray{Vector3{-3.0f, 10.0f, 2.0f}, Vector3{0, -1, 0}}, 100.0f, kHitDistance,
                                hit, false));
    EXPECT_FALSE(
        shape->raycast(Ray{Vector3{2.0f, 60.0f, 2.0f}, Vector3{0, 1, 0}}, 100.0f, kHitDistance, hit, false));
    EXPECT_FALSE(
        shape->raycast(Ray{Vector3{2.0f, 60.0f, 2.0f}, Vector3{0, -1, 0}}, 10.0f, kHitDistance, hit, false));
    // Only the asked-for fields are flagged; the material carries the high bits.
    shape->setMaterialIndexHighBits(0x100);
    ASSERT_TRUE(shape->raycast(Ray{Vector3{2.2f, 60.0f, 2.6f}, Vector3{0, -1, 0}}, 100.0f,
                               kHitMaterial | kHitShape, hit, false));
    EXPECT_EQ(hit.flags, kHitImpact | kHitMaterial | kHitShape);
    EXPECT_EQ(hit.materialIndex, 0x100 | kTestSolidMaterial);
}

// ---- box enumeration ----

class RecordingHeightfieldTriangleReport final : public HeightfieldTriangleReport {
public:
    void onTriangles(uint32_t count, const uint32_t* triangles) override {
        batches.push_back(count);
        for (uint32_t i = 0; i < count; ++i) {
            seen.push_back(triangles[i]);
        }
    }
    std::vector<uint32_t> batches;
    std::vector<uint32_t> seen;
};

TEST_F(HeightfieldShapeTest, TheBoxEnumerationReportsTheSolidTrianglesOfTheCellsTheBoxMeets) {
    HeightfieldTestGrid grid = randomGrid(20, 20, 8);
    grid.setMaterial(4, 4, 0, kTestHoleMaterial);
    grid.setMaterial(6, 5, 1, kTestHoleMaterial);
    HeightfieldShape* shape = heightfield(grid, 1.0f, 0.5f, 2.0f);
    const auto bruteForce = [&](const MinMaxBox& box) {
        std::vector<uint32_t> out;
        for (uint32_t r = 0; r + 1 < grid.rows; ++r) {
            for (uint32_t c = 0; c + 1 < grid.columns; ++c) {
                // The cell's open plan overlaps the box's (in sample units: z over the column scale 2).
                if (!(r < box.maximum.x && r + 1 > box.minimum.x && c < box.maximum.z / 2.0 &&
                      c + 1 > box.minimum.z / 2.0)) {
                    continue;
                }
                const uint32_t v = r * grid.columns + c;
                const double bottom = box.minimum.y / 0.5;
                const double top = box.maximum.y / 0.5;
                const int h[4] = {grid.height(v), grid.height(v + 1), grid.height(v + grid.columns),
                                  grid.height(v + grid.columns + 1)};
                const bool above = std::all_of(h, h + 4, [&](int x) { return x > top; });
                const bool below = std::all_of(h, h + 4, [&](int x) { return x < bottom; });
                if (above || below) {
                    continue;
                }
                for (uint32_t t : {2 * v, 2 * v + 1}) {
                    if (!grid.isHole(t)) {
                        out.push_back(t);
                    }
                }
            }
        }
        return out;
    };
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> coordinate(-2.0f, 21.0f);
    std::uniform_real_distribution<float> height(-25.0f, 25.0f);
    for (int i = 0; i < 60; ++i) {
        float x0 = coordinate(rng), x1 = coordinate(rng), z0 = 2 * coordinate(rng), z1 = 2 * coordinate(rng);
        float y0 = height(rng), y1 = height(rng);
        MinMaxBox box;
        box.set(std::min(x0, x1) + 0.01f, std::min(y0, y1), std::min(z0, z1) + 0.01f,
                std::max(x0, x1) + 0.02f, std::max(y0, y1), std::max(z0, z1) + 0.02f);
        RecordingHeightfieldTriangleReport report;
        const std::vector<uint32_t> expected = bruteForce(box);
        EXPECT_EQ(shape->overlapBoxTriangles(box, 0, report), !expected.empty()) << i;
        EXPECT_EQ(report.seen, expected) << i;
        for (size_t b = 0; b + 1 < report.batches.size(); ++b) {
            EXPECT_EQ(report.batches[b], kHeightfieldBoxBatch);
        }
    }
    // The whole grid in one box: more than 128 triangles in full batches of 128 and a last one; with the
    // first-only flag one batch of one.
    MinMaxBox all;
    all.set(-1.0f, -100.0f, -1.0f, 30.0f, 100.0f, 50.0f);
    RecordingHeightfieldTriangleReport report;
    EXPECT_TRUE(shape->overlapBoxTriangles(all, 0, report));
    const size_t solid = 2 * 19 * 19 - 2;
    ASSERT_EQ(report.seen.size(), solid);
    EXPECT_EQ(report.batches.size(), (solid + 127) / 128);
    RecordingHeightfieldTriangleReport one;
    EXPECT_TRUE(shape->overlapBoxTriangles(all, kHeightfieldBoxFirstOnly, one));
    EXPECT_EQ(one.batches, std::vector<uint32_t>{1});
    // A box under every corner, and one beside the grid, report nothing.
    MinMaxBox under;
    under.set(0.5f, -100.0f, 0.5f, 10.0f, -30.0f, 10.0f);
    RecordingHeightfieldTriangleReport none;
    EXPECT_FALSE(shape->overlapBoxTriangles(under, 0, none));
    MinMaxBox beside;
    beside.set(-5.0f, -100.0f, 0.5f, -1.0f, 100.0f, 10.0f);
    EXPECT_FALSE(shape->overlapBoxTriangles(beside, 0, none));
    EXPECT_TRUE(none.batches.empty());
}

TEST_F(HeightfieldShapeTest, AWorldBoxIsCarriedIntoTheShapeFrameFirst) {
    const HeightfieldTestGrid grid = randomGrid(8, 8, 4);
    const Vector3 position{100.0f, 0.0f, -50.0f};
    HeightfieldShape* shape = heightfield(grid, 1.0f, 1.0f, 1.0f, position);
    MinMaxBox world;
    world.set(102.2f, -100.0f, -47.8f, 102.4f, 100.0f, -47.6f);
    RecordingHeightfieldTriangleReport report;
    EXPECT_TRUE(shape->overlapBoxTriangles(world, kHeightfieldBoxInWorld, report));
    const uint32_t v = 2 * 8 + 2;
    EXPECT_EQ(report.seen, (std::vector<uint32_t>{2 * v, 2 * v + 1}));
    RecordingHeightfieldTriangleReport local;
    EXPECT_FALSE(shape->overlapBoxTriangles(world, 0, local));
}

// ---- parameters and bounds ----

TEST_F(HeightfieldShapeTest, SettersCheckTheirValuesKeepThemAndReachTheLowLevelHeightfield) {
    const HeightfieldTestGrid grid = randomGrid(4, 5, 1);
    HeightfieldShape* shape = heightfield(grid, 1.0f, 1.0f, 1.0f);
    const LowLevelHeightfield* lowLevel = shape->lowLevelHeightfield();
    ASSERT_NE(lowLevel, nullptr);
    stream.reports.clear();
    // Within the small constant of the current value: nothing changes.
    shape->setRowScale(1.0f + 0.5f * kHeightfieldShapeTinyScale);
    EXPECT_EQ(shape->getRowScale(), 1.0f);
    shape->setRowScale(-2.0f);
    EXPECT_EQ(shape->getRowScale(), -2.0f);
    EXPECT_EQ(shape->getInverseRowScale(), -0.5f);
    EXPECT_EQ(lowLevel->rowScale(), -2.0f);
    shape->setColumnScale(4.0f);
    EXPECT_EQ(lowLevel->columnScale(), 4.0f);
    shape->setHeightScale(0.25f);
    EXPECT_EQ(lowLevel->heightScale(), 0.25f);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 0u);
    // Values the shape keeps with code 1.
    struct Row {
        const char* what;
        std::function<void()> set;
        std::function<bool()> kept;
    };
    const Row rows[] = {
        {"a height scale of 0", [&] { shape->setHeightScale(0.0f); },
         [&] {
             return shape->getHeightScale() == 0.0f &&
                    shape->getInverseHeightScale() == kHeightfieldNoInverse;
         }},
        {"a column scale of 0", [&] { shape->setColumnScale(0.0f); },
         [&] {
             return shape->getColumnScale() == 0.0f &&
                    shape->getInverseColumnScale() == kHeightfieldNoInverse;
         }},
        {"material high bits with a low bit", [&] { shape->setMaterialIndexHighBits(0x181); },
         [&] { return shape->getMaterialIndexHighBits() == 0x181; }},
        {"a hole material above 0x7F", [&] { shape->setHoleMaterial(0x80); },
         [&] { return shape->getHoleMaterial() == 0x80 && lowLevel->holeMaterial() == 0x80; }},
        {"flags above 1", [&] { shape->setHeightfieldFlags(2); },
         [&] { return shape->getHeightfieldFlags() == 2; }},
    };
    for (const Row& row : rows) {
        stream.reports.clear();
        row.set();
        EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u) << row.what;
        EXPECT_TRUE(row.kept()) << row.what;
    }
    stream.reports.clear();
    shape->setHeightfieldFlags(2);
    shape->setHeightfieldFlags(1);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 0u);
    EXPECT_EQ(lowLevel->flags() & kHeightfieldSmoothNormals, kHeightfieldSmoothNormals);
}

TEST_F(HeightfieldShapeTest, LocalBoundsSpanTheGridInOrderAndTheHeightsWidenedByTheExtents) {
    HeightfieldTestGrid grid(3, 4);
    grid.at(1, 1).height = -7;
    grid.at(2, 3).height = 9;
    grid.thickness = -3.0f;
    HeightfieldShape* shape = heightfield(grid, -2.0f, 0.5f, 1.5f);
    MinMaxBox bounds;
    shape->computeLocalBounds(bounds);
    EXPECT_EQ(bounds.minimum.x, -4.0f);
    EXPECT_EQ(bounds.maximum.x, 0.0f);
    EXPECT_EQ(bounds.minimum.y, -3.5f - 3.0f);
    EXPECT_EQ(bounds.maximum.y, 4.5f);
    EXPECT_EQ(bounds.minimum.z, 0.0f);
    EXPECT_EQ(bounds.maximum.z, 4.5f);
    BoundingSphere sphere;
    shape->computeLocalSphere(sphere);
    EXPECT_NEAR(sphere.radius, 0.5f * std::sqrt(16.0f + 11.0f * 11.0f + 4.5f * 4.5f), 1e-5f);
    // A point exactly on the last row line belongs to the last cell at fraction 1.
    EXPECT_NEAR(shape->heightAtSample(2.0f, 3.0f), 4.5f, 1e-6f);
}

// ---- drawing ----

class CountingDebugRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3&, const Vector3&, uint32_t colour) override { ++lines[colour]; }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override {}
    std::map<uint32_t, size_t> lines;
};

TEST_F(HeightfieldShapeTest, DebugDrawingOutlinesTheSolidTrianglesAndTheirFaceNormals) {
    HeightfieldTestGrid grid(3, 3);
    grid.setMaterial(0, 0, 1, kTestHoleMaterial);
    HeightfieldShape* shape = heightfield(grid);
    shape->setFlags(kShapeFlagVisualization);
    const float before[4] = {
        getSdkParameter(kSdkParameterVisualizationScale), getSdkParameter(kSdkParameterShapeOutlines),
        getSdkParameter(kSdkParameterFaceNormals), getSdkParameter(kSdkParameterActiveEdges)};
    setSdkParameter(kSdkParameterVisualizationScale, 1.0f);
    setSdkParameter(kSdkParameterShapeOutlines, 1.0f);
    setSdkParameter(kSdkParameterFaceNormals, 0.5f);
    setSdkParameter(kSdkParameterActiveEdges, 0.0f);
    CountingDebugRenderer renderer;
    shape->drawDebug(renderer);
    EXPECT_EQ(renderer.lines[0xFFFF0000u], 3u * 7u);
    EXPECT_EQ(renderer.lines[0xFF0000FFu], 7u);
    setSdkParameter(kSdkParameterVisualizationScale, before[0]);
    setSdkParameter(kSdkParameterShapeOutlines, before[1]);
    setSdkParameter(kSdkParameterFaceNormals, before[2]);
    setSdkParameter(kSdkParameterActiveEdges, before[3]);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
