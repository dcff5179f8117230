// The swept and resting tests of one cloth particle against one shape: a particle moving into a hull,
// a box and a sphere from just outside a face is stopped at the face (the hit time from the test's own
// slab arithmetic); the box's resting test picks the nearest face with ties going to the earlier face in
// the order -x, +x, -y, +y, -z, +z (a table of ties); resting contacts average and leave the count as
// their hit time; a swept hit replaces a proximity contact and an earlier hit is kept over a later one;
// a move parallel to a hull face outside it records nothing; the closest point of a triangle in its
// seven regions against brute force.
#include "ClothTestScene.h"
#include "physics-sdk/cloth/ParticleContacts.h"

#include <algorithm>

namespace vireo::physicssdk {

namespace {

constexpr float kSweepHalf = 0.15f;
constexpr float kSweepRadius = 0.01f;

std::vector<Vector3> sweepCubeCorners(float half) {
    std::vector<Vector3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(Vector3{(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
    }
    return corners;
}

} // namespace

class ParticleSweepTest : public ClothTestScene {};

TEST_F(ParticleSweepTest, AParticleMovingIntoAHullBoxOrSphereFromJustOutsideAFaceIsStoppedThere) {
    makeClothScene();
    ShapeCore* hull = addStaticConvex(Vector3{0, 0, 0}, sweepCubeCorners(kSweepHalf));
    ShapeCreationRecord boxRecord;
    boxRecord.kind = kShapeBox;
    boxRecord.localPosition.set(5.0f, 0.0f, 0.0f);
    boxRecord.halfExtents.setAll(kSweepHalf);
    ShapeCore* box = addStaticShape(boxRecord);
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(box, nullptr);
    const float grown = kSweepHalf + kSweepRadius;
    const Vector3 start{-grown - 1e-5f, 0.0028f, 0.1236f};
    const Vector3 end{start.x + 0.0234f, start.y + 0.0072f, start.z - 0.006f};
    // The slab arithmetic of the -x face: the fraction of the move at which x reaches -grown.
    const float expected = (-grown - start.x) / (end.x - start.x);
    for (ShapeCore* shape : {hull, box}) {
        const Vector3 offset = shape == box ? Vector3{5.0f, 0.0f, 0.0f} : Vector3{0.0f, 0.0f, 0.0f};
        ParticleSweep sweep;
        initParticleSweep(sweep, Vector3{start.x + offset.x, start.y, start.z},
                          Vector3{end.x + offset.x, end.y, end.z}, kSweepRadius);
        ASSERT_TRUE(sweepParticleAgainstShape(*shape, sweep, false)) << (shape == box ? "box" : "hull");
        EXPECT_NEAR(sweep.hitTime, expected, 1e-3f);
        EXPECT_NEAR(sweep.hitNormal.x, -1.0f, 1e-6f);
        EXPECT_EQ(sweep.hitShape, shape);
    }
    ShapeCore* sphere = addStaticSphere(Vector3{0, 5, 0}, 0.2f);
    ParticleSweep sweep;
    initParticleSweep(sweep, Vector3{0, 5.5f, 0}, Vector3{0, 5.0f, 0}, kSweepRadius);
    ASSERT_TRUE(sweepParticleAgainstShape(*sphere, sweep, false));
    EXPECT_NEAR(sweep.hitTime, (0.5f - 0.21f) / 0.5f, 1e-5f);
    EXPECT_NEAR(sweep.hitNormal.y, 1.0f, 1e-5f);
}

TEST_F(ParticleSweepTest, AMoveParallelToAHullFaceOutsideItRecordsNothing) {
    makeClothScene();
    ShapeCore* hull = addStaticConvex(Vector3{0, 0, 0}, sweepCubeCorners(kSweepHalf));
    ParticleSweep sweep;
    initParticleSweep(sweep, Vector3{-0.1f, 0.3f, 0.0f}, Vector3{0.1f, 0.3f, 0.0f}, kSweepRadius);
    EXPECT_FALSE(sweepParticleAgainstShape(*hull, sweep, false));
    EXPECT_EQ(sweep.hitTime, -1.0f);
}

struct BoxTieCase {
    const char* name;
    Vector3 point;
    Vector3 normal;
};

// Points of a cube of half extent 1 (radius 0) at equal distances from several faces: the earliest face
// of the order -x, +x, -y, +y, -z, +z among the nearest wins.
const BoxTieCase kBoxTies[] = {
    {"AllSixTie", {0, 0, 0}, {-1, 0, 0}},
    {"PlusXAndPlusYTie", {0.5f, 0.5f, 0}, {1, 0, 0}},
    {"MinusYAndMinusZTie", {0, -0.5f, -0.5f}, {0, -1, 0}},
    {"PlusYAndPlusZTie", {0, 0.5f, 0.5f}, {0, 1, 0}},
    {"MinusZAlone", {0, 0, -0.5f}, {0, 0, -1}},
    {"PlusZAlone", {0, 0, 0.5f}, {0, 0, 1}},
    {"MinusXPlusYPlusZTie", {-0.5f, 0.5f, 0.5f}, {-1, 0, 0}},
};

TEST(ParticleRestingContactTest, TheBoxPicksTheNearestFaceAndTiesGoToTheEarlierFace) {
    for (const BoxTieCase& c : kBoxTies) {
        SCOPED_TRACE(c.name);
        Vector3 out;
        Vector3 normal;
        ASSERT_TRUE(restingContactBox(Vector3{1, 1, 1}, c.point, 0.0f, out, normal));
        EXPECT_EQ(normal.x, c.normal.x);
        EXPECT_EQ(normal.y, c.normal.y);
        EXPECT_EQ(normal.z, c.normal.z);
        // The corrected point lies on the chosen face, the other coordinates kept.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(out[axis], c.normal[axis] != 0.0f ? c.normal[axis] : c.point[axis]);
        }
    }
}

TEST(ParticleRestingContactTest, PlaneSphereAndCapsuleTouchAtTheirClosedForms) {
    Vector3 out;
    Vector3 normal;
    // A plane y = 0 (normal up, distance 0): a point exactly at r touches, beyond it does not.
    EXPECT_TRUE(restingContactPlane(Vector3{0, 1, 0}, 0.0f, Vector3{1, 0.25f, 2}, 0.25f, out, normal));
    EXPECT_EQ(out.y, 0.25f);
    EXPECT_FALSE(restingContactPlane(Vector3{0, 1, 0}, 0.0f, Vector3{1, 0.2501f, 2}, 0.25f, out, normal));
    ASSERT_TRUE(restingContactSphere(1.0f, Vector3{0, 0.5f, 0}, 0.25f, out, normal));
    EXPECT_FLOAT_EQ(out.y, 1.25f);
    // On the capsule's axis beyond its end the clamp picks the end point: pushed out along the axis.
    ASSERT_TRUE(restingContactCapsule(0.5f, 1.0f, Vector3{0, 1.2f, 0}, 0.1f, out, normal));
    EXPECT_FLOAT_EQ(out.y, 1.6f);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
}

TEST_F(ParticleSweepTest, RestingContactsAverageSweptHitsBeatProximityAndEarlierHitsWin) {
    makeClothScene();
    ShapeCore* shape = addStaticSphere(Vector3{0, -10, 0}, 0.5f);
    ASSERT_NE(shape, nullptr);
    ParticleSweep sweep;
    initParticleSweep(sweep, Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.1f);
    EXPECT_TRUE(sweep.addProximity(0.05f, Vector3{0, 1, 0}, Vector3{0, 1, 0}, shape));
    EXPECT_FLOAT_EQ(sweep.hitTime, -0.5f);
    EXPECT_FALSE(sweep.addProximity(0.08f, Vector3{0, 1, 0}, Vector3{0, 1, 0}, shape))
        << "a larger gap loses";
    EXPECT_TRUE(sweep.addSweptHit(0.6f, Vector3{0, 1, 0}, shape));
    EXPECT_TRUE(sweep.addSweptHit(0.4f, Vector3{0, 1, 0}, shape));
    EXPECT_FALSE(sweep.addSweptHit(0.5f, Vector3{0, 1, 0}, shape)) << "a later hit loses";
    EXPECT_FALSE(sweep.addProximity(0.01f, Vector3{0, 1, 0}, Vector3{0, 1, 0}, shape));
    EXPECT_FLOAT_EQ(sweep.hitTime, 0.4f);
    sweep.addRestingContact(Vector3{0, 2, 0}, Vector3{0, 1, 0}, shape);
    sweep.addRestingContact(Vector3{0, 4, 0}, Vector3{1, 0, 0}, shape);
    EXPECT_EQ(sweep.hitTime, 2.0f);
    EXPECT_NEAR(sweep.hitPoint.y, 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(sweep.hitNormal.x, 0.5f);
    EXPECT_FLOAT_EQ(sweep.hitNormal.y, 0.5f);
    EXPECT_FALSE(sweep.addSweptHit(0.1f, Vector3{0, 1, 0}, shape)) << "a resting contact beats every hit";
}

TEST(ParticleRestingContactTest, TheClosestPointOfATriangleMatchesBruteForceInEveryRegion) {
    const Vector3 a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 1};
    const Vector3 points[] = {{-1, 1, -1},      {3, 0.5f, -1},    {-1, 0, 2},      {1, 2, -1},
                              {1.5f, -1, 1.5f}, {-1, 0.3f, 0.5f}, {0.5f, 1, 0.25f}};
    for (const Vector3& p : points) {
        const Vector3 q = closestPointOnTriangle(a, b, c, p);
        // Brute force over a fine grid of barycentric points.
        double best = 1e30;
        for (int i = 0; i <= 400; ++i) {
            for (int j = 0; i + j <= 400; ++j) {
                const double s = i / 400.0, t = j / 400.0;
                const double x = 2 * s - p.x, y = -p.y, z = t - p.z;
                best = std::min(best, x * x + y * y + z * z);
            }
        }
        const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        EXPECT_NEAR(dx * dx + dy * dy + dz * dz, best, 1e-4);
    }
}

} // namespace vireo::physicssdk
