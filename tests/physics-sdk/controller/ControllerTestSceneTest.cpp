// The controller tests' exact sweeps against a brute-force march: for pseudo-random placements of box,
// sphere and capsule pairs, the first distance along the direction at which the shapes' separation
// (computed here in closed form: point-box distances, offsets between upright segments) reaches 0 equals the
// sweep's answer, and paths that pass clear of the obstacle miss; grazing paths are left out.
#include "support/ControllerTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace vireo::physicssdk {

namespace {

struct MarchResult {
    bool hit;
    float distance;
    float closest; // the smallest separation along the whole path
};

// The first t in [0, limit] with separation(t) <= 0, by steps of 1/100 refined by bisection, and the
// smallest separation over the path.
MarchResult sceneTestMarch(const std::function<float(float)>& separation, float limit) {
    MarchResult out{false, 0.0f, separation(0.0f)};
    const int steps = static_cast<int>(limit * 100.0f);
    float previous = 0.0f;
    for (int i = 0; i <= steps; ++i) {
        const float t = limit * static_cast<float>(i) / static_cast<float>(steps);
        const float s = separation(t);
        out.closest = std::min(out.closest, s);
        if (s <= 0.0f && !out.hit) {
            float lo = previous;
            float hi = t;
            for (int k = 0; k < 40; ++k) {
                const float mid = (lo + hi) * 0.5f;
                (separation(mid) <= 0.0f ? hi : lo) = mid;
            }
            out.hit = true;
            out.distance = i == 0 ? 0.0f : hi;
        }
        previous = t;
    }
    return out;
}

Vector3 sceneTestRandomVector(std::mt19937& random, float scale) {
    std::uniform_real_distribution<float> u(-scale, scale);
    return Vector3{u(random), u(random), u(random)};
}

// Two times in three towards the target give or take 1.5 on each axis (mostly hits, many at edges and
// corners), else anywhere.
Vector3 sceneTestRandomDirection(std::mt19937& random, const Vector3& from, const Vector3& target) {
    Vector3 d = sceneTestRandomVector(random, 1.0f);
    if (random() % 3 != 0) {
        d = testSub(testAdd(target, sceneTestRandomVector(random, 1.5f)), from);
    }
    d.normalize();
    return d;
}

class ControllerTestSceneTest : public testing::Test {
protected:
    // Checks the sweep against the march for one placement; grazing paths do not count.
    void expectAgreement(bool hit, float distance, const std::function<float(float)>& separation,
                         float limit) {
        const MarchResult marched = sceneTestMarch(separation, limit);
        if (std::fabs(marched.closest) < 0.02f || (marched.hit && marched.distance > limit - 0.02f)) {
            return;
        }
        ++checked;
        ASSERT_EQ(hit, marched.hit) << "case " << checked;
        if (hit) {
            ++checkedHits;
            EXPECT_NEAR(distance, marched.distance, 0.01f) << "case " << checked;
        }
    }

    std::mt19937 random{20261231};
    TestSweepQuery query;
    int checked = 0;
    int checkedHits = 0;
};

TEST_F(ControllerTestSceneTest, BoxAgainstBoxSweepsAgreeWithAMarch) {
    for (int i = 0; i < 300; ++i) {
        OrientedBox moving, other;
        moving.set(sceneTestRandomVector(random, 3.0f),
                   testAdd(sceneTestRandomVector(random, 0.4f), {0.6f, 0.6f, 0.6f}),
                   Matrix3x3().setIdentity());
        other.set(sceneTestRandomVector(random, 3.0f),
                  testAdd(sceneTestRandomVector(random, 0.4f), {0.6f, 0.6f, 0.6f}),
                  Matrix3x3().setIdentity());
        const Vector3 dir = sceneTestRandomDirection(random, moving.centre, other.centre);
        Vector3 impact, normal;
        float distance = 0.0f;
        const bool hit = query.sweepBoxBox(moving, other, dir, 8.0f, impact, normal, distance);
        const Vector3 sum = testAdd(moving.extents, other.extents);
        expectAgreement(
            hit, distance,
            [&](float t) {
                const Vector3 c = testAdd(moving.centre, testScale(dir, t));
                const float squared = testPointBoxDistanceSquared(c, other.centre, sum);
                return squared == 0.0f ? -1.0f : std::sqrt(squared); // inside counts as met
            },
            8.0f);
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(checkedHits, 100);
}

TEST_F(ControllerTestSceneTest, SphereAndUprightCapsuleAgainstBoxSweepsAgreeWithAMarch) {
    for (int i = 0; i < 300; ++i) {
        OrientedBox box;
        box.set(sceneTestRandomVector(random, 3.0f),
                testAdd(sceneTestRandomVector(random, 0.4f), {0.6f, 0.6f, 0.6f}), Matrix3x3().setIdentity());
        const Vector3 centre = sceneTestRandomVector(random, 3.0f);
        const float radius = 0.3f + 0.2f * float(i % 3);
        const float half = 0.5f * float(i % 2);
        const Vector3 dir = sceneTestRandomDirection(random, centre, box.centre);
        float distance = 0.0f;
        Vector3 normal;
        const Segment segment{testAdd(centre, {0.0f, half, 0.0f}), testSub(centre, {0.0f, half, 0.0f})};
        const bool hit = i % 2 == 0
                             ? query.sweepBoxSphere(box, centre, radius, dir, 8.0f, distance, normal)
                             : query.sweepBoxCapsule(box, segment, radius, dir, 8.0f, distance, normal);
        expectAgreement(
            hit, distance,
            [&](float t) {
                // The upright segment's distance to the box is its centre's distance to the box
                // lengthened by the segment's half length along y.
                const Vector3 c = testAdd(centre, testScale(dir, t));
                const Vector3 grown = testAdd(box.extents, {0.0f, half, 0.0f});
                return std::sqrt(testPointBoxDistanceSquared(c, box.centre, grown)) - radius;
            },
            8.0f);
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(checkedHits, 100);
}

TEST_F(ControllerTestSceneTest, CapsuleAndSphereAgainstCapsuleSweepsAgreeWithAMarch) {
    for (int i = 0; i < 300; ++i) {
        const Vector3 ca = sceneTestRandomVector(random, 3.0f);
        const Vector3 cb = sceneTestRandomVector(random, 3.0f);
        const float ra = 0.3f + 0.1f * float(i % 4);
        const float rb = 0.4f;
        const float halfA = 0.25f + 0.25f * float(i % 3);
        const float halfB = i % 2 == 0 ? 0.0f : 0.6f; // a sphere, or a capsule parallel to the first
        const Segment a{testAdd(ca, {0.0f, halfA, 0.0f}), testSub(ca, {0.0f, halfA, 0.0f})};
        const Segment b{testAdd(cb, {0.0f, halfB, 0.0f}), testSub(cb, {0.0f, halfB, 0.0f})};
        const Vector3 dir = sceneTestRandomDirection(random, cb, ca);
        float distance = 0.0f;
        Vector3 impact, normal;
        // The second capsule, or the sphere, moves.
        const bool hit = i % 2 == 0
                             ? query.sweepSphereCapsule(cb, rb, a, ra, dir, 8.0f, distance, impact, normal)
                             : query.sweepCapsuleCapsule(a, ra, b, rb, dir, 8.0f, distance, impact, normal);
        expectAgreement(
            hit, distance,
            [&](float t) {
                // Two upright segments: the horizontal offset and the gap between their spans along y.
                const Vector3 c = testAdd(cb, testScale(dir, t));
                const float dx = c.x - ca.x;
                const float dz = c.z - ca.z;
                const float gap = std::max(0.0f, std::fabs(c.y - ca.y) - halfA - halfB);
                return std::sqrt(dx * dx + dz * dz + gap * gap) - ra - rb;
            },
            8.0f);
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(checkedHits, 100);
}

} // namespace

} // namespace vireo::physicssdk
