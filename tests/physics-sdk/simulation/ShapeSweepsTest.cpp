// The shape kinds' sweep operations: a plane swept by a box and by a capsule as a table (a hit within the
// motion at the fraction worked out by hand, the lowest corner or end cast; a motion parallel to the plane,
// one moving away from it and one that ends short of it report no hit), box-against-sphere equal to
// sphere-against-box with the opposite normal over random motions (a box swept at a sphere shape, and a
// zero-length capsule at the sphere's place swept back at a box shape), capsule-against-box equal to
// box-against-capsule the same way, and the normals pointing from the static shape toward the swept one.
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/SimpleShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vireo::physicssdk::geometrytest {
namespace {

class ShapeSweepsTest : public GeometryTestScene {
protected:
    SphereShape* sphere(const Vector3& position, float radius) {
        ShapeCreationRecord record;
        record.localPosition = position;
        return makeShape<SphereShape>(record, nullptr, radius);
    }
    BoxShape* box(const Vector3& extents, const Vector3& position, const Quaternion& turn) {
        ShapeCreationRecord record;
        record.localPosition = position;
        record.localOrientation = turn;
        return makeShape<BoxShape>(record, nullptr, extents);
    }
    CapsuleShape* capsule(const Vector3& position, const Quaternion& turn, float radius, float halfHeight) {
        ShapeCreationRecord record;
        record.localPosition = position;
        record.localOrientation = turn;
        return makeShape<CapsuleShape>(record, nullptr, radius, halfHeight);
    }
    PlaneShape* plane(const Vector3& normal, float distance) {
        ShapeCreationRecord record;
        record.planeNormal = normal;
        record.planeDistance = distance;
        return makeShape<PlaneShape>(record, nullptr);
    }
};

OrientedBox axisBox(const Vector3& centre, const Vector3& extents) {
    Matrix3x3 identity;
    identity.setIdentity();
    OrientedBox out;
    return out.set(centre, extents, identity);
}

// ---- the plane ----

struct PlaneSweepCase {
    const char* name;
    Vector3 motion;
    bool hit;
    float fraction; // when hit
};

class PlaneSweepTest : public ShapeSweepsTest, public testing::WithParamInterface<PlaneSweepCase> {};

// The plane y = 0 (normal up); a box of half height 0.5 and a capsule of radius 0.5 around a core from
// y = 2 to y = 3, both lowest at y = 1.5, so a fall of 3 meets the plane at fraction 0.5.
TEST_P(PlaneSweepTest, TheLowestPointIsCastAndOnlyAMeetingWithinTheMotionIsAHit) {
    const PlaneSweepCase& c = GetParam();
    PlaneShape* ground = plane(Vector3{0, 1, 0}, 0.0f);
    BoxSweepQuery boxQuery;
    boxQuery.box = axisBox(Vector3{0, 2, 0}, Vector3{1, 0.5f, 1});
    CapsuleSweepQuery capsuleQuery;
    capsuleQuery.capsule = Capsule{Segment{Vector3{0, 3, 0}, Vector3{0, 2, 0}}, 0.5f};
    for (bool boxes : {true, false}) {
        SweepHit hit;
        const bool found = boxes ? ground->sweepBox(boxQuery, c.motion, hit)
                                 : ground->sweepCapsule(capsuleQuery, c.motion, hit);
        ASSERT_EQ(found, c.hit) << (boxes ? "box" : "capsule");
        if (!found) {
            EXPECT_EQ(hit.fraction, kSweepNoHitDistance);
            continue;
        }
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-6f);
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-6f);
        EXPECT_EQ(hit.normal.y, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Motions, PlaneSweepTest,
                         testing::Values(PlaneSweepCase{"StraightDown", Vector3{0, -3, 0}, true, 0.5f},
                                         PlaneSweepCase{"Slanted", Vector3{4, -1.5f, 0}, true, 1.0f},
                                         PlaneSweepCase{"Parallel", Vector3{5, 0, 0}, false, 0.0f},
                                         PlaneSweepCase{"MovingAway", Vector3{0, 3, 0}, false, 0.0f},
                                         PlaneSweepCase{"EndingShort", Vector3{0, -1, 0}, false, 0.0f}),
                         [](const testing::TestParamInfo<PlaneSweepCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- exchanged roles ----

// The distance between the box and the segment, in double: the point-box distance minimised along the
// segment by ternary search (it is convex there).
double startGap(const OrientedBox& box, const Segment& segment) {
    const auto pointGap = [&](double s) {
        double p[3] = {segment.first.x + s * (segment.second.x - segment.first.x) - box.centre.x,
                       segment.first.y + s * (segment.second.y - segment.first.y) - box.centre.y,
                       segment.first.z + s * (segment.second.z - segment.first.z) - box.centre.z};
        double squared = 0.0;
        for (int i = 0; i < 3; ++i) {
            Vector3 axis;
            box.rotation.columnInto(i, axis);
            const double along = p[0] * axis.x + p[1] * axis.y + p[2] * axis.z;
            const double excess = std::fabs(along) - box.extents[i];
            squared += excess > 0.0 ? excess * excess : 0.0;
        }
        return std::sqrt(squared);
    };
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 80; ++k) {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        (pointGap(m1) <= pointGap(m2) ? hi : lo) = pointGap(m1) <= pointGap(m2) ? m2 : m1;
    }
    return pointGap(0.5 * (lo + hi));
}

Quaternion randomTurn(std::mt19937& engine) {
    std::uniform_real_distribution<float> u(-1, 1);
    Quaternion q{u(engine), u(engine), u(engine), u(engine)};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quaternion{q.x / n, q.y / n, q.z / n, q.w / n};
}

Vector3 randomVector(std::mt19937& engine, float lo, float hi) {
    std::uniform_real_distribution<float> u(lo, hi);
    return Vector3{u(engine), u(engine), u(engine)};
}

TEST_F(ShapeSweepsTest, BoxAgainstSphereEqualsSphereAgainstBoxWithTheOppositeNormal) {
    std::mt19937 engine(31);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 centre = randomVector(engine, -4, 4);
        const float radius = std::uniform_real_distribution<float>(0.2f, 1.0f)(engine);
        const Vector3 extents = randomVector(engine, 0.2f, 1.2f);
        const Vector3 boxCentre = randomVector(engine, -4, 4);
        const Quaternion turn = randomTurn(engine);
        const Vector3 motion{centre.x - boxCentre.x + randomVector(engine, -1, 1).x,
                             centre.y - boxCentre.y + randomVector(engine, -1, 1).y,
                             centre.z - boxCentre.z + randomVector(engine, -1, 1).z};
        SphereShape* ball = sphere(centre, radius);
        BoxShape* block = box(extents, boxCentre, turn);
        Matrix3x3 rotation;
        rotation.fromQuaternion(turn);
        // The box swept along motion at the sphere ...
        BoxSweepQuery boxQuery;
        boxQuery.box.set(boxCentre, extents, rotation);
        SweepHit boxHit;
        const bool boxFound = ball->sweepBox(boxQuery, motion, boxHit);
        // ... and the sphere, as a capsule of no length, swept back at the box.
        CapsuleSweepQuery ballQuery;
        ballQuery.capsule = Capsule{Segment{centre, centre}, radius};
        SweepHit ballHit;
        const bool ballFound =
            block->sweepCapsule(ballQuery, Vector3{-motion.x, -motion.y, -motion.z}, ballHit);
        if (startGap(boxQuery.box, Segment{centre, centre}) < radius + 1e-3) {
            continue; // overlapping at the start: the two routes need not agree
        }
        ASSERT_EQ(boxFound, ballFound) << i;
        if (!boxFound) {
            continue;
        }
        ++hits;
        EXPECT_NEAR(boxHit.fraction, ballHit.fraction, 1e-4f) << i;
        EXPECT_NEAR(boxHit.normal.x, -ballHit.normal.x, 1e-3f) << i;
        EXPECT_NEAR(boxHit.normal.y, -ballHit.normal.y, 1e-3f) << i;
        EXPECT_NEAR(boxHit.normal.z, -ballHit.normal.z, 1e-3f) << i;
        // From the static shape toward the swept one: against the swept shape's motion.
        EXPECT_LE(boxHit.normal.dot(motion), 1e-4f) << i;
        EXPECT_GE(ballHit.normal.dot(motion), -1e-4f) << i;
    }
    EXPECT_GT(hits, 30);
}

TEST_F(ShapeSweepsTest, CapsuleAgainstBoxEqualsBoxAgainstCapsuleWithTheOppositeNormal) {
    std::mt19937 engine(32);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 position = randomVector(engine, -4, 4);
        const Quaternion capsuleTurn = randomTurn(engine);
        const float radius = std::uniform_real_distribution<float>(0.2f, 0.8f)(engine);
        const float halfHeight = std::uniform_real_distribution<float>(0.1f, 1.0f)(engine);
        const Vector3 extents = randomVector(engine, 0.2f, 1.2f);
        const Vector3 boxCentre = randomVector(engine, -4, 4);
        const Quaternion turn = randomTurn(engine);
        const Vector3 jitter = randomVector(engine, -1, 1);
        const Vector3 motion{position.x - boxCentre.x + jitter.x, position.y - boxCentre.y + jitter.y,
                             position.z - boxCentre.z + jitter.z};
        CapsuleShape* pill = capsule(position, capsuleTurn, radius, halfHeight);
        BoxShape* block = box(extents, boxCentre, turn);
        Matrix3x3 rotation;
        rotation.fromQuaternion(turn);
        BoxSweepQuery boxQuery;
        boxQuery.box.set(boxCentre, extents, rotation);
        SweepHit boxHit;
        const bool boxFound = pill->sweepBox(boxQuery, motion, boxHit);
        simulation::CapsuleVolume volume;
        pill->getWorldCapsule(volume);
        CapsuleSweepQuery pillQuery;
        pillQuery.capsule = Capsule{Segment{volume.ends[0], volume.ends[1]}, volume.radius};
        SweepHit pillHit;
        const bool pillFound =
            block->sweepCapsule(pillQuery, Vector3{-motion.x, -motion.y, -motion.z}, pillHit);
        if (startGap(boxQuery.box, pillQuery.capsule.segment) < radius + 1e-3) {
            continue;
        }
        ASSERT_EQ(boxFound, pillFound) << i;
        if (!boxFound) {
            continue;
        }
        ++hits;
        EXPECT_NEAR(boxHit.fraction, pillHit.fraction, 1e-4f) << i;
        EXPECT_NEAR(boxHit.normal.x, -pillHit.normal.x, 1e-3f) << i;
        EXPECT_NEAR(boxHit.normal.y, -pillHit.normal.y, 1e-3f) << i;
        EXPECT_NEAR(boxHit.normal.z, -pillHit.normal.z, 1e-3f) << i;
    }
    EXPECT_GT(hits, 30);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
