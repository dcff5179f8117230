// The capsule-against-box sweep leaves out the box's extruded triangles that cannot be reached within the
// limit before it sweeps the capsule's sphere against the rest. Checked against the whole batch: for
// random capsules, directions and limits around axis-aligned boxes of very different sizes (a long
// ground slab as well as small crates), most paths aimed at a point just inside or just outside the
// capsule-grown surface, the sweep answers exactly what the sphere sweep over all the box's extruded
// triangles answers (hit or not, and the same distance and normal bit for bit). A cull that dropped a
// triangle the sphere meets, or kept the wrong one of two, would differ there.
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace vireo::physicssdk {
namespace {

struct BoxShapeCase {
    const char* name;
    Vector3 centre;
    Vector3 extents;
    float radius;
    float halfHeight;
};

// The reference: every extruded triangle of the box, then the sphere batch.
bool wholeBatchSweep(const Vector3& centre, const Vector3& extents, const Capsule& capsule, const Vector3& d,
                     float L, float& distance, Vector3& normal) {
    const Vector3 h{(capsule.segment.second.x - capsule.segment.first.x) * 0.5f,
                    (capsule.segment.second.y - capsule.segment.first.y) * 0.5f,
                    (capsule.segment.second.z - capsule.segment.first.z) * 0.5f};
    const Vector3 mid{(capsule.segment.first.x + capsule.segment.second.x) * 0.5f,
                      (capsule.segment.first.y + capsule.segment.second.y) * 0.5f,
                      (capsule.segment.first.z + capsule.segment.second.z) * 0.5f};
    MinMaxBox bounds;
    bounds.minimum.set(centre.x - extents.x, centre.y - extents.y, centre.z - extents.z);
    bounds.maximum.set(centre.x + extents.x, centre.y + extents.y, centre.z + extents.z);
    Triangle extruded[kBoxExtrudedTriangleCount];
    const uint32_t count = boxTrianglesExtruded(bounds, nullptr, h, extruded, d);
    Vector3 point;
    int32_t index = kSweepNoTriangle;
    float found = 0.0f;
    if (!sweepSphereTriangles(d, found, count, extruded, mid, capsule.radius, L, point, normal, index)) {
        distance = L;
        return false;
    }
    distance = found;
    return true;
}

Vector3 randomUnit(std::mt19937& rng) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (;;) {
        Vector3 v{n(rng), n(rng), n(rng)};
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 1.0e-3f) {
            return Vector3{v.x / length, v.y / length, v.z / length};
        }
    }
}

class CapsuleBoxSweepCull : public ::testing::TestWithParam<BoxShapeCase> {};

TEST_P(CapsuleBoxSweepCull, AnswersWhatTheWholeBatchAnswers) {
    const BoxShapeCase& c = GetParam();
    std::mt19937 rng(20270101u);
    std::uniform_real_distribution<float> unitInterval(0.0f, 1.0f);
    std::uniform_real_distribution<float> signedInterval(-1.0f, 1.0f);
    SweepBox box;
    SweepBox::fromParts(box, c.extents, &c.centre, nullptr);
    uint32_t hits = 0;
    uint32_t misses = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        // A point near the capsule-grown surface of the box: a box point pushed out along a random
        // direction by the reach of the capsule plus or minus a little.
        const Vector3 onBox{c.centre.x + c.extents.x * signedInterval(rng),
                            c.centre.y + c.extents.y * signedInterval(rng),
                            c.centre.z + c.extents.z * signedInterval(rng)};
        const Vector3 axis = trial % 3 == 0 ? Vector3{0.0f, 1.0f, 0.0f} : randomUnit(rng);
        const Vector3 out = randomUnit(rng);
        const float push = c.radius + c.halfHeight * unitInterval(rng) + 0.05f * signedInterval(rng);
        const Vector3 aim{onBox.x + out.x * push, onBox.y + out.y * push, onBox.z + out.z * push};
        // Directions toward the box, along it and away from it; starts back along the direction.
        const Vector3 d = trial % 4 == 0 ? Vector3{-out.x, -out.y, -out.z} : randomUnit(rng);
        const float back = 3.0f * unitInterval(rng);
        const Vector3 mid{aim.x - d.x * back, aim.y - d.y * back, aim.z - d.z * back};
        const Capsule capsule{Segment{Vector3{mid.x - axis.x * c.halfHeight, mid.y - axis.y * c.halfHeight,
                                              mid.z - axis.z * c.halfHeight},
                                      Vector3{mid.x + axis.x * c.halfHeight, mid.y + axis.y * c.halfHeight,
                                              mid.z + axis.z * c.halfHeight}},
                              c.radius};
        // Limits that end before, near and past the aimed point.
        const float L = back * (0.5f + unitInterval(rng)) + 0.01f;

        float expectedDistance = 0.0f;
        Vector3 expectedNormal{0.0f, 0.0f, 0.0f};
        const bool expected =
            wholeBatchSweep(c.centre, c.extents, capsule, d, L, expectedDistance, expectedNormal);
        float distance = -1.0f;
        Vector3 normal{0.0f, 0.0f, 0.0f};
        const bool hit = sweepCapsuleBox(box, capsule, d, L, distance, normal);

        ASSERT_EQ(hit, expected) << c.name << " trial " << trial;
        ASSERT_EQ(distance, expectedDistance) << c.name << " trial " << trial;
        if (hit) {
            ASSERT_EQ(normal.x, expectedNormal.x) << c.name << " trial " << trial;
            ASSERT_EQ(normal.y, expectedNormal.y) << c.name << " trial " << trial;
            ASSERT_EQ(normal.z, expectedNormal.z) << c.name << " trial " << trial;
            ++hits;
        } else {
            ++misses;
        }
    }
    // Both outcomes must have been met often for the comparison to mean anything.
    EXPECT_GT(hits, 400u) << c.name;
    EXPECT_GT(misses, 400u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CapsuleBoxSweepCull,
    ::testing::Values(BoxShapeCase{"crate", {0.3f, -0.2f, 0.1f}, {0.5f, 0.5f, 0.5f}, 0.4f, 0.6f},
                      BoxShapeCase{"ground slab", {50.0f, -0.5f, 0.0f}, {60.0f, 0.5f, 10.0f}, 0.4f, 0.6f},
                      BoxShapeCase{"thin wall", {-2.0f, 1.0f, 4.0f}, {0.05f, 2.0f, 3.0f}, 0.3f, 0.9f},
                      BoxShapeCase{
                          "sphere-like capsule", {1.0f, 2.0f, 3.0f}, {1.5f, 0.2f, 0.7f}, 0.5f, 0.0f}),
    [](const ::testing::TestParamInfo<BoxShapeCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == ' ' || ch == '-') {
                ch = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace vireo::physicssdk
