// Box and capsule sweeps against a heightfield shape (through its box enumeration and triangle accessor):
// over a flat grid, turned and moved, a falling box and capsule meet the surface at the fraction the test
// computes from the heights, with the surface's up normal, and the same shapes under the surface moving up
// meet nothing (the solid side); over a bumpy grid with holes, turned and moved, random motions from above
// equal the same sweep run on every solid triangle of the grid in world space (the fraction, a solid
// triangle met there, faceIndex = triangleIndex, a normal that faces the motion).
#include "HeightfieldShapeTestScene.h"

#include "physics-sdk/simulation/BoxUtilities.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

Quaternion hfSweepTurnAboutY(float angle) {
    return Quaternion{0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle)};
}

float hfSweepUniform(std::mt19937& engine, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(engine);
}

// The nearest capsule hit within the motion over the triangles, one at a time, or -1.
float hfSweepBruteCapsule(const std::vector<Triangle>& triangles, const Capsule& capsule,
                          const Vector3& motion) {
    float best = kUnlimitedValue;
    for (const Triangle& triangle : triangles) {
        float fraction = 0.0f;
        Vector3 normal, point;
        int32_t index = kSweepNoTriangle;
        if (sweepCapsuleTriangles(1, &triangle, capsule, motion, fraction, normal, point, index) &&
            fraction <= 1.0f && fraction < best) {
            best = fraction;
        }
    }
    return best == kUnlimitedValue ? -1.0f : best;
}

// The nearest box hit within the motion over the triangles (each moved into the box's frame), or -1.
float hfSweepBruteBox(const std::vector<Triangle>& triangles, const OrientedBox& box, const Vector3& motion) {
    Matrix3x3 axes;
    box.rotation.transposeInto(axes);
    const auto local = [&](const Vector3& p) {
        Vector3 out;
        axes.transformInto(Vector3{p.x - box.centre.x, p.y - box.centre.y, p.z - box.centre.z}, out);
        return out;
    };
    Vector3 localMotion;
    axes.transformInto(motion, localMotion);
    const Vector3 minimum{-box.extents.x, -box.extents.y, -box.extents.z};
    Vector3 corners[8];
    minMaxBoxCorners(minimum, box.extents, corners);
    float best = kUnlimitedValue;
    for (const Triangle& world : triangles) {
        Triangle t;
        t.set(local(world.a), local(world.b), local(world.c));
        float distance = 0.0f;
        if (sweepBoxTriangleUnbounded(&distance, nullptr, t, nullptr, kTriangleAllEdgesEnabled, minimum,
                                      box.extents, corners, localMotion, nullptr) &&
            distance < best && distance <= 1.0f) {
            best = distance;
        }
    }
    return best == kUnlimitedValue ? -1.0f : best;
}

class HeightfieldSweepsTest : public HeightfieldShapeTestScene {
protected:
    // Every solid triangle of the shape in world space, with its grid index (2 v + k for the cell whose
    // first corner is vertex v).
    static void solidWorldTriangles(HeightfieldShape& shape, std::vector<Triangle>& out,
                                    std::vector<uint32_t>& indices) {
        for (uint32_t row = 0; row + 1 < shape.rows(); ++row) {
            for (uint32_t column = 0; column + 1 < shape.columns(); ++column) {
                for (uint32_t k = 0; k < 2; ++k) {
                    const uint32_t t = 2 * (row * shape.columns() + column) + k;
                    Vector3 v[3];
                    if (!shape.getTriangle(t, v, nullptr, nullptr, true, true)) {
                        continue;
                    }
                    Triangle triangle;
                    triangle.set(v[0], v[1], v[2]);
                    out.push_back(triangle);
                    indices.push_back(t);
                }
            }
        }
    }
};

TEST_F(HeightfieldSweepsTest, AFallingBoxAndCapsuleMeetAFlatGridAtItsHeightAndNothingFromBelow) {
    HeightfieldTestGrid grid(9, 9);
    for (HeightfieldSample& sample : grid.samples) {
        sample.height = 4;
    }
    // Samples of 4 at a height scale of 0.25: the surface lies 1 above the shape's origin, at world y 1.5.
    const Vector3 position{-3.0f, 0.5f, -2.0f};
    HeightfieldShape* shape = heightfield(grid, 1.0f, 0.25f, 1.0f, position, hfSweepTurnAboutY(0.4f));
    ASSERT_NE(shape, nullptr);
    const float surface = 1.5f;
    const Vector3 fall{0.3f, -3.0f, -0.2f};
    std::mt19937 engine(3);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        // Over the grid's middle (local x, z in [2, 6]), the bottom 0.5 to 2 above the surface.
        Vector3 over;
        shape->getGlobalPose()->transformPointInto(
            Vector3{hfSweepUniform(engine, 2.0f, 6.0f), 0.0f, hfSweepUniform(engine, 2.0f, 6.0f)}, over);
        const float gap = hfSweepUniform(engine, 0.5f, 2.0f);
        const float expected = gap / -fall.y;

        Matrix3x3 upright;
        upright.fromQuaternion(hfSweepTurnAboutY(hfSweepUniform(engine, 0.0f, 3.0f)));
        BoxSweepQuery box;
        box.box.set(Vector3{over.x, surface + gap + 0.2f, over.z}, Vector3{0.3f, 0.2f, 0.4f}, upright);
        SweepHit boxHit;
        ASSERT_TRUE(shape->sweepBox(box, fall, boxHit));
        EXPECT_NEAR(boxHit.fraction, expected, 1e-5f);
        EXPECT_NEAR(boxHit.normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(boxHit.point.y, surface, 1e-4f);
        EXPECT_EQ(boxHit.faceIndex, boxHit.triangleIndex);

        CapsuleSweepQuery capsule;
        const float bottom = surface + gap + 0.3f;
        capsule.capsule =
            Capsule{Segment{Vector3{over.x, bottom, over.z}, Vector3{over.x, bottom + 0.8f, over.z}}, 0.3f};
        SweepHit capsuleHit;
        ASSERT_TRUE(shape->sweepCapsule(capsule, fall, capsuleHit));
        EXPECT_NEAR(capsuleHit.fraction, expected, 1e-5f);
        EXPECT_NEAR(capsuleHit.normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(capsuleHit.point.y, surface, 1e-4f);

        // Under the surface, in the solid, moving up through it: the surface faces away.
        const Vector3 rise{0.0f, 3.0f, 0.0f};
        box.box.centre.y = surface - 1.0f;
        capsule.capsule.segment.first.y = surface - 1.6f;
        capsule.capsule.segment.second.y = surface - 0.8f;
        SweepHit none;
        EXPECT_FALSE(shape->sweepBox(box, rise, none));
        EXPECT_FALSE(shape->sweepCapsule(capsule, rise, none));
    }
}

TEST_F(HeightfieldSweepsTest, SweepsOverABumpyGridWithHolesEqualTheSweepOverEverySolidTriangle) {
    HeightfieldTestGrid grid(10, 12);
    std::mt19937 engine(71);
    std::uniform_int_distribution<int> height(-12, 12);
    for (uint32_t r = 0; r < grid.rows; ++r) {
        for (uint32_t c = 0; c < grid.columns; ++c) {
            grid.at(r, c).height = static_cast<int16_t>(height(engine));
            grid.setTessellated(r, c, (engine() & 1) != 0);
        }
    }
    for (uint32_t k = 0; k < 12; ++k) {
        grid.setMaterial(1 + engine() % 8, 1 + engine() % 10, engine() & 1, kTestHoleMaterial);
    }
    const Vector3 position{1.0f, -0.5f, 2.0f};
    HeightfieldShape* shape = heightfield(grid, 0.7f, 0.1f, 0.9f, position, hfSweepTurnAboutY(-0.7f));
    ASSERT_NE(shape, nullptr);
    std::vector<Triangle> triangles;
    std::vector<uint32_t> indices;
    solidWorldTriangles(*shape, triangles, indices);
    ASSERT_LT(triangles.size(), size_t{2 * 9 * 11});
    const Matrix3x4& pose = *shape->getGlobalPose();
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const bool sweepsBox = (i & 1) == 0;
        Vector3 start;
        pose.transformPointInto(Vector3{hfSweepUniform(engine, 0.5f, 5.8f),
                                        hfSweepUniform(engine, 1.8f, 3.0f),
                                        hfSweepUniform(engine, 0.5f, 9.4f)},
                                start);
        const Vector3 motion{hfSweepUniform(engine, -1.5f, 1.5f), hfSweepUniform(engine, -4.0f, 0.3f),
                             hfSweepUniform(engine, -1.5f, 1.5f)};
        const float size = hfSweepUniform(engine, 0.1f, 0.4f);
        SweepHit hit;
        bool found = false;
        float expected = -1.0f;
        if (sweepsBox) {
            Matrix3x3 rotation;
            const Vector3 axis{hfSweepUniform(engine, -1, 1), hfSweepUniform(engine, -1, 1),
                               hfSweepUniform(engine, -1, 1)};
            const float length = std::sqrt(axis.dot(axis));
            const float angle = hfSweepUniform(engine, 0.0f, 3.0f);
            const float s = std::sin(0.5f * angle) / (length > 0.0f ? length : 1.0f);
            rotation.fromQuaternion(Quaternion{axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)});
            BoxSweepQuery query;
            query.box.set(start, Vector3{size, 0.6f * size, 1.4f * size}, rotation);
            found = shape->sweepBox(query, motion, hit);
            expected = hfSweepBruteBox(triangles, query.box, motion);
        } else {
            CapsuleSweepQuery query;
            query.capsule = Capsule{
                Segment{start, Vector3{start.x + size, start.y + 0.5f * size, start.z - size}}, 0.5f * size};
            found = shape->sweepCapsule(query, motion, hit);
            expected = hfSweepBruteCapsule(triangles, query.capsule, motion);
        }
        ASSERT_EQ(found, expected >= 0.0f);
        if (!found) {
            continue;
        }
        ++hits;
        EXPECT_NEAR(hit.fraction, expected, 1e-5f);
        EXPECT_NE(std::find(indices.begin(), indices.end(), hit.triangleIndex), indices.end())
            << "a solid triangle of the grid";
        EXPECT_EQ(hit.faceIndex, hit.triangleIndex);
        EXPECT_LE(hit.normal.dot(motion), 1e-5f);
    }
    EXPECT_GT(hits, 120);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
