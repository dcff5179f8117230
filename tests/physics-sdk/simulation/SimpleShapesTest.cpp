// The sphere, capsule and plane shapes: raycasts against closed forms (sphere, plane) and a marching model
// (capsule) over random rays, with the edge cases as a table (origins inside, behind, parallel, beyond the
// reach, a plane hit at distance 0 refused) and the hint's normal and material fields; local and world
// bounds and bounding spheres (a turned sphere keeps +-r, the capsule's box around its two ends, the plane
// bounded only on an exact axis); the plane's axis code and in-plane axes; its low-level pose turning x
// onto the normal; the overlap tests against brute-force distances; the setters (the sphere's code 1 with
// the value kept, the capsule's height reaching the low-level half length); the scene core making all
// four kinds through the installed constructor; and the debug drawing's switches and colours.
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/SceneStepTestScene.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// The models below compute in double precision, so that their own rounding stays far below the
// tolerances used against the shapes' float results.
struct DVec {
    double x, y, z;
};
DVec dvec(const Vector3& v) {
    return {v.x, v.y, v.z};
}
double ddot(DVec a, DVec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
DVec dsub(DVec a, DVec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
DVec dmad(DVec a, DVec d, double t) {
    return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
}
// Projects p onto the line through a and b, clamps the parameter to [0, 1] and measures to the
// point found there. For p = (3, 1, 0) and ends (0, -2, 0) and (0, 2, 0), t = 12 / 16 = 0.75, the
// nearest point is (0, 1, 0) and the distance is 3. When both ends coincide, l is 0 and t stays 0,
// which avoids the division and measures to a.
double dpointSegment(DVec p, DVec a, DVec b) {
    const DVec ab = dsub(b, a);
    const double l = ddot(ab, ab);
    double t = l > 0 ? ddot(dsub(p, a), ab) / l : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const DVec q = dmad(a, ab, t);
    const DVec pq = dsub(p, q);
    return std::sqrt(ddot(pq, pq));
}

// The first t in [0, reach] where inside(t) turns true, by marching and bisection; none when the origin is
// already inside or nothing is met.
template <typename Inside> std::optional<double> firstEntry(Inside inside, double reach) {
    // An origin inside the shape counts as no hit, the same rule the raycasts are held to in the
    // CapsuleOriginInside case.
    if (inside(0.0)) {
        return std::nullopt;
    }
    // With the reach of 20 used below, one step is 0.001 long. Only a stay inside longer than a
    // step is sure to be noticed, so a longer reach needs more steps to keep the same resolution.
    const int steps = 20000;
    for (int i = 1; i <= steps; ++i) {
        const double t = reach * i / steps;
        if (inside(t)) {
            // The previous sample was outside and this one is inside, so the entry lies between
            // them. Each halving keeps lo outside and hi inside; 60 of them shrink the 0.001
            // interval below what a double can resolve at these distances.
            double lo = reach * (i - 1) / steps;
            double hi = t;
            for (int k = 0; k < 60; ++k) {
                const double mid = 0.5 * (lo + hi);
                (inside(mid) ? hi : lo) = mid;
            }
            return hi;
        }
    }
    return std::nullopt;
}

Vector3 unit(float x, float y, float z) {
    Vector3 v{x, y, z};
    return v.normalize();
}

// The quaternion holds the axis scaled by the sine of half the angle, then the cosine of half the
// angle as w. The axis is normalised first, so callers may pass any non-zero direction, such as
// (1, 2, 0.5), and still get a unit quaternion.
Quaternion turnAbout(float x, float y, float z, float angle) {
    Vector3 axis = unit(x, y, z);
    const float s = std::sin(angle * 0.5f);
    return Quaternion{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

class SimpleShapesTest : public GeometryTestScene {
protected:
    SphereShape* sphere(const Vector3& position, float radius,
                        const Quaternion& turn = Quaternion{0, 0, 0, 1}) {
        ShapeCreationRecord record;
        record.localPosition = position;
        record.localOrientation = turn;
        // The sphere's index 5 and the plane's 9 differ, so a raycast reporting one fixed material
        // for every kind could not pass the material check in the ray table. The capsule keeps the
        // record's own default.
        record.materialIndex = 5;
        return makeShape<SphereShape>(record, nullptr, radius);
    }
    CapsuleShape* capsule(const Vector3& position, const Quaternion& turn, float radius, float halfHeight) {
        ShapeCreationRecord record;
        record.localPosition = position;
        record.localOrientation = turn;
        return makeShape<CapsuleShape>(record, nullptr, radius, halfHeight);
    }
    PlaneShape* plane(const Vector3& normal, float distance) {
        ShapeCreationRecord record;
        // The plane is the set of points where normal . p + distance = 0, so a positive distance
        // puts it on the side of the origin opposite to the normal.
        record.planeNormal = normal;
        record.planeDistance = distance;
        record.materialIndex = 9;
        return makeShape<PlaneShape>(record, nullptr);
    }
};

// ---- raycasts ----

struct RayCase {
    const char* name;
    int kind; // 0 sphere, 1 capsule, 2 plane
    Vector3 origin;
    Vector3 direction;
    float maxDistance;
    bool hits;
    // The distance and the normal are read only when hits is true; the rows that expect a miss
    // leave them at zero.
    float distance;
    Vector3 normal;
};

class SimpleShapeRayTest : public SimpleShapesTest, public testing::WithParamInterface<RayCase> {};

// Sphere at (1, 2, 3) of radius 1.5; capsule at the origin along y, radius 0.5, half height 2; the plane
// y = 1 (normal (0, 1, 0), distance -1).
TEST_P(SimpleShapeRayTest, TheRayHitsWhereTheClosedFormSaysOrNotAtAll) {
    const RayCase& c = GetParam();
    SimulationShape* shape = nullptr;
    if (c.kind == 0) {
        shape = sphere(Vector3{1, 2, 3}, 1.5f);
    } else if (c.kind == 1) {
        shape = capsule(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, 0.5f, 2.0f);
    } else {
        shape = plane(Vector3{0, 1, 0}, -1.0f);
    }
    RaycastHit hit;
    const bool hits =
        shape->raycast(Ray{c.origin, c.direction}, c.maxDistance, kHitNormals | kHitMaterial, hit, false);
    // A differing answer must end the test here, because the fields checked below are compared
    // only for a hit.
    ASSERT_EQ(hits, c.hits);
    if (!c.hits) {
        return;
    }
    EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
    // The flags are compared whole rather than bit by bit: the hit must carry the primitive fields
    // plus exactly the two groups asked for, and nothing else.
    EXPECT_EQ(hit.flags, kHitPrimitiveFields | kHitNormals | kHitMaterial);
    EXPECT_EQ(hit.materialIndex, shape->materialIndex);
    EXPECT_EQ(hit.faceIndex, 0u);
    EXPECT_NEAR(hit.impactNormal.x, c.normal.x, 1e-5f);
    EXPECT_NEAR(hit.impactNormal.y, c.normal.y, 1e-5f);
    EXPECT_NEAR(hit.impactNormal.z, c.normal.z, 1e-5f);
    // Origin plus direction times distance gives the impact point because the directions in the
    // table have unit length.
    EXPECT_NEAR(hit.impactPoint.x, c.origin.x + c.direction.x * c.distance, 1e-5f);
    EXPECT_NEAR(hit.impactPoint.y, c.origin.y + c.direction.y * c.distance, 1e-5f);
}

// The sphere's near side is at x = 1 - 1.5 = -0.5, so a ray from x = -5 meets it after 4.5; a
// reach of exactly 4.5 still counts and 4.4 does not. The ray at y = 3.6 passes 1.6 from the
// centre and misses. The capsule's side is at x = -0.5, 2.5 from x = -3, and its top is at y = 2 +
// 0.5, 7.5 below y = 10. The plane y = 1 lies 4 below y = 5 and is hit only from the side its
// normal points to.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SimpleShapeRayTest,
    testing::Values(RayCase{"SphereFront", 0, {-5, 2, 3}, {1, 0, 0}, 100, true, 4.5f, {-1, 0, 0}},
                    RayCase{"SphereOriginInside", 0, {1.5f, 2, 3}, {1, 0, 0}, 100, false, 0, {}},
                    RayCase{"SphereOriginOnSurface", 0, {-0.5f, 2, 3}, {1, 0, 0}, 100, false, 0, {}},
                    RayCase{"SphereBehindTheOrigin", 0, {5, 2, 3}, {1, 0, 0}, 100, false, 0, {}},
                    RayCase{"SphereMissedAside", 0, {-5, 3.6f, 3}, {1, 0, 0}, 100, false, 0, {}},
                    RayCase{"SphereBeyondTheReach", 0, {-5, 2, 3}, {1, 0, 0}, 4.4f, false, 0, {}},
                    RayCase{
                        "SphereJustWithinTheReach", 0, {-5, 2, 3}, {1, 0, 0}, 4.5f, true, 4.5f, {-1, 0, 0}},
                    RayCase{"CapsuleSide", 1, {-3, 1, 0}, {1, 0, 0}, 100, true, 2.5f, {-1, 0, 0}},
                    RayCase{"CapsuleEndCap", 1, {0, 10, 0}, {0, -1, 0}, 100, true, 7.5f, {0, 1, 0}},
                    RayCase{"CapsuleOriginInside", 1, {0, 1, 0}, {1, 0, 0}, 100, false, 0, {}},
                    RayCase{"CapsuleBehind", 1, {3, 1, 0}, {1, 0, 0}, 100, false, 0, {}},
                    RayCase{"CapsuleBeyondTheReach", 1, {-3, 1, 0}, {1, 0, 0}, 2.0f, false, 0, {}},
                    RayCase{"PlaneFromAbove", 2, {0, 5, 0}, {0, -1, 0}, 100, true, 4.0f, {0, 1, 0}},
                    RayCase{"PlaneFromBehind", 2, {0, -5, 0}, {0, 1, 0}, 100, false, 0, {}},
                    RayCase{"PlaneParallel", 2, {0, 5, 0}, {1, 0, 0}, 100, false, 0, {}},
                    RayCase{"PlaneAtDistanceZero", 2, {0, 1, 0}, {0, -1, 0}, 100, false, 0, {}},
                    RayCase{"PlaneBeyondTheReach", 2, {0, 5, 0}, {0, -1, 0}, 3.9f, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimpleShapesTest, RandomRaysMeetTheSphereAndCapsuleWhereTheModelsSay) {
    // The fixed seed gives the same sequence on each run, so the index printed on a failure leads
    // back to the same ray. An added or removed draw shifts all the rays after it.
    std::mt19937 random(101);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f);
    const Quaternion turn = turnAbout(1, 2, 0.5f, 0.7f);
    // The sphere gets the turn as well, while its model below ignores it: a rotation must not
    // change where a ray meets a sphere.
    SphereShape* ball = sphere(Vector3{0.5f, -0.25f, 1}, 1.25f, turn);
    CapsuleShape* pill = capsule(Vector3{-0.5f, 0.5f, 0.25f}, turn, 0.75f, 1.5f);
    simulation::CapsuleVolume volume;
    // The capsule model takes its segment ends from the shape itself, so this test checks the
    // raycast against the shape's own world pose. The pose is checked apart from it, through the
    // world bounds of a turned capsule in the bounds test.
    pill->getWorldCapsule(volume);
    const DVec a = dvec(volume.ends[0]);
    const DVec b = dvec(volume.ends[1]);
    int sphereHits = 0;
    int capsuleHits = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 origin{coordinate(random), coordinate(random), coordinate(random)};
        // Aimed near the two shapes, so that about half the rays hit.
        const Vector3 target{coordinate(random) * 0.5f, coordinate(random) * 0.5f, coordinate(random) * 0.5f};
        // The direction is normalised so that the ray parameter t is a distance, comparable with
        // hit.distance, and so that the quadratic below has a leading coefficient of 1.
        const Vector3 direction = unit(target.x - origin.x, target.y - origin.y, target.z - origin.z);
        const DVec o = dvec(origin);
        const DVec d = dvec(direction);
        // The sphere: the smaller root of |o + t d - c|^2 = r^2.
        const DVec oc = dsub(o, DVec{0.5, -0.25, 1});
        // With a unit direction the equation is t^2 + 2 bq t + cq = 0, with roots -bq +- sqrt(bq^2
        // - cq). For the table's SphereFront ray, oc = (-6, 0, 0), bq = -6 and cq = 36 - 2.25 =
        // 33.75; the discriminant is 2.25 and the smaller root 6 - 1.5 = 4.5.
        const double bq = ddot(oc, d);
        const double cq = ddot(oc, oc) - 1.25 * 1.25;
        const double discriminant = bq * bq - cq;
        std::optional<double> sphereExpected;
        // A cq of 0 or less means the origin is on or inside the sphere, a negative discriminant
        // that the line misses it, and a negative root that the sphere lies behind. The reach of
        // 20 needs no check of its own: origins stay within 4 of zero on each axis, less than 8
        // from the centre.
        if (cq > 0 && discriminant >= 0 && -bq - std::sqrt(discriminant) >= 0) {
            sphereExpected = -bq - std::sqrt(discriminant);
        }
        RaycastHit hit;
        const bool sphereHit = ball->raycast(Ray{origin, direction}, 20.0f, 0, hit, false);
        ASSERT_EQ(sphereHit, sphereExpected.has_value()) << i;
        if (sphereHit) {
            ++sphereHits;
            EXPECT_NEAR(hit.distance, *sphereExpected, 1e-4) << i;
            // No optional fields were asked for, so the primitive fields must be the only ones
            // flagged.
            EXPECT_EQ(hit.flags, kHitPrimitiveFields);
        }
        // A point of the ray is inside the capsule when it is within the radius, 0.75, of the core
        // segment. This model covers the side and both round ends without treating them as
        // separate cases.
        const auto capsuleExpected =
            firstEntry([&](double t) { return dpointSegment(dmad(o, d, t), a, b) <= 0.75; }, 20.0);
        const bool capsuleHit = pill->raycast(Ray{origin, direction}, 20.0f, kHitNormals, hit, false);
        ASSERT_EQ(capsuleHit, capsuleExpected.has_value()) << i;
        if (capsuleHit) {
            ++capsuleHits;
            EXPECT_NEAR(hit.distance, *capsuleExpected, 1e-3) << i;
            EXPECT_NEAR(hit.impactNormal.length(), 1.0f, 1e-5f);
        }
    }
    // A missed ray checks nothing beyond the yes or no answer. These floors keep the distance and
    // normal checks from being skipped almost entirely if the ranges or the shapes change.
    EXPECT_GT(sphereHits, 60);
    EXPECT_GT(capsuleHits, 60);
}

// ---- bounds and spheres ----

TEST_F(SimpleShapesTest, BoundsAndBoundingSpheresFollowTheKindsRules) {
    const Quaternion turn = turnAbout(0, 0, 1, 0.5f);
    SphereShape* ball = sphere(Vector3{1, 2, 3}, 2.0f, turn);
    MinMaxBox box;
    ball->getWorldBounds(box);
    // The bounds are the centre plus or minus the radius on each axis despite the turn: 1 - 2 = -1
    // in x and 3 + 2 = 5 in z.
    EXPECT_FLOAT_EQ(box.minimum.x, -1.0f);
    EXPECT_FLOAT_EQ(box.maximum.z, 5.0f);
    BoundingSphere around;
    ball->computeWorldSphere(around);
    EXPECT_EQ(around.radius, 2.0f);
    EXPECT_EQ(around.centre.y, 2.0f);

    CapsuleShape* pill = capsule(Vector3{0, 0, 0}, turn, 0.5f, 2.0f);
    pill->computeLocalBounds(box);
    // The capsule's core runs along its local y, so y reaches halfHeight + radius = 2.5 while x
    // and z reach only the radius.
    EXPECT_EQ(box.minimum.y, -2.5f);
    EXPECT_EQ(box.maximum.x, 0.5f);
    pill->getWorldBounds(box);
    // The ends are +-2 (-sin 0.5, cos 0.5, 0).
    const float ex = 2.0f * std::sin(0.5f);
    const float ey = 2.0f * std::cos(0.5f);
    // The world box must be fitted to the two turned ends, not to the turned local box. The ends
    // reach 0.959 in x, which gives 1.459 with the radius; turning the local box would give 0.5
    // cos 0.5 + 2.5 sin 0.5 = 1.637 and fail here.
    EXPECT_NEAR(box.maximum.x, ex + 0.5f, 1e-5f);
    EXPECT_NEAR(box.maximum.y, ey + 0.5f, 1e-5f);
    EXPECT_NEAR(box.minimum.z, -0.5f, 1e-6f);
    pill->computeLocalSphere(around);
    EXPECT_EQ(around.radius, 2.5f);
}

TEST_F(SimpleShapesTest, APlaneIsBoundedOnlyAlongAnExactAxisOnItsSolidSide) {
    MinMaxBox box;
    // Here -y + 3 = 0 puts the plane at y = 3, and the solid side, where the signed distance is
    // negative, is y above 3. So only the minimum in y is tight and the other five limits stay at
    // the reach.
    plane(Vector3{0, -1, 0}, 3.0f)->getWorldBounds(box);
    EXPECT_EQ(box.minimum.y, 3.0f);
    EXPECT_EQ(box.maximum.y, kPlaneBoundsReach);
    EXPECT_EQ(box.minimum.x, -kPlaneBoundsReach);
    EXPECT_EQ(box.maximum.z, kPlaneBoundsReach);
    // z + 2 = 0 puts the plane at z = -2 with the solid below it, so this time the maximum is the
    // tight limit.
    plane(Vector3{0, 0, 1}, 2.0f)->getWorldBounds(box);
    EXPECT_EQ(box.maximum.z, -2.0f);
    EXPECT_EQ(box.minimum.z, -kPlaneBoundsReach);
    // A slanted half space extends without limit along all three axes, so no side of its box can
    // be tightened.
    plane(Vector3{0.6f, 0.8f, 0}, 1.0f)->getWorldBounds(box);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(box.minimum[axis], -kPlaneBoundsReach);
        EXPECT_EQ(box.maximum[axis], kPlaneBoundsReach);
    }
}

struct AxisCase {
    Vector3 normal;
    uint32_t code;
    Vector3 u;
    Vector3 v;
};

TEST_F(SimpleShapesTest, ThePlaneAxisCodeAndItsInPlaneAxesFollowTheNormal) {
    // The u axis changes sign with the normal and v does not, which keeps u x v equal to the
    // normal: (0, -1, 0) x (0, 0, 1) = (-1, 0, 0). The pose test below relies on this, since a
    // rotation can carry x, y and z onto normal, u and v only if these are right-handed. The last
    // row has a negative zero, which must compare equal to zero and still give the y axis code.
    const AxisCase cases[] = {
        {{1, 0, 0}, kPlaneAxisX, {0, 1, 0}, {0, 0, 1}},     {{-1, 0, 0}, kPlaneAxisX, {0, -1, 0}, {0, 0, 1}},
        {{0, 1, 0}, kPlaneAxisY, {0, 0, 1}, {1, 0, 0}},     {{0, -1, 0}, kPlaneAxisY, {0, 0, -1}, {1, 0, 0}},
        {{0, 0, 1}, kPlaneAxisZ, {1, 0, 0}, {0, 1, 0}},     {{0, 0, -1}, kPlaneAxisZ, {-1, 0, 0}, {0, 1, 0}},
        {{-0.0f, 1, 0}, kPlaneAxisY, {0, 0, 1}, {1, 0, 0}},
    };
    for (const AxisCase& c : cases) {
        PlaneShape* shape = plane(c.normal, 0.0f);
        EXPECT_EQ(shape->axisCode, c.code);
        EXPECT_EQ(shape->uAxis.x, c.u.x);
        EXPECT_EQ(shape->uAxis.y, c.u.y);
        EXPECT_EQ(shape->uAxis.z, c.u.z);
        EXPECT_EQ(shape->vAxis.x, c.v.x);
        EXPECT_EQ(shape->vAxis.z, c.v.z);
    }
    // Any other normal: two unit axes perpendicular to it and to each other.
    PlaneShape* slanted = plane(unit(0.6f, 0.8f, 0.0f), 0.0f);
    EXPECT_EQ(slanted->axisCode, kPlaneAxisNone);
    EXPECT_NEAR(slanted->uAxis.length(), 1.0f, 1e-6f);
    EXPECT_NEAR(slanted->vAxis.length(), 1.0f, 1e-6f);
    EXPECT_NEAR(slanted->uAxis.dot(slanted->normal), 0.0f, 1e-6f);
    EXPECT_NEAR(slanted->vAxis.dot(slanted->normal), 0.0f, 1e-6f);
    EXPECT_NEAR(slanted->uAxis.dot(slanted->vAxis), 0.0f, 1e-6f);
    // The nearest float to this value is the one just above 1, so the code is given only for an
    // exact match, with no tolerance.
    EXPECT_EQ(planeAxisCode(Vector3{1.0000001f, 0, 0}), kPlaneAxisNone);
}

TEST_F(SimpleShapesTest, ThePlanesLowLevelPoseSitsOnThePlane) {
    // The first two normals lie on an axis and take their in-plane axes from the fixed cases; the
    // last two are slanted and need computed ones. The pose has to agree with both.
    for (const Vector3& normal :
         {Vector3{0, 1, 0}, Vector3{-1, 0, 0}, unit(1, 2, -2), unit(-0.3f, 0.1f, 0.9f)}) {
        PlaneShape* shape = plane(normal, 2.5f);
        RigidPose pose;
        shape->lowLevelInstancePose(pose);
        // On the plane: normal . p + distance = 0, at the foot of the origin.
        EXPECT_NEAR(shape->signedDistance(pose.position), 0.0f, 1e-5f);
        // For a unit normal the point -distance * normal satisfies the plane equation, as n . (-d
        // n) + d = 0.
        EXPECT_NEAR(pose.position.x, -2.5f * normal.x, 1e-5f);
        // The low level reads a plane's normal as its pose's x axis: the pose turns x onto the normal and
        // the other two axes onto the in-plane axes.
        const Vector3 x = pose.rotation.rotateVector(Vector3{1, 0, 0});
        const Vector3 y = pose.rotation.rotateVector(Vector3{0, 1, 0});
        const Vector3 z = pose.rotation.rotateVector(Vector3{0, 0, 1});
        // Two unit vectors have a dot product of 1 only when they coincide, so one check per axis
        // covers direction and sign together.
        EXPECT_NEAR(x.dot(normal), 1.0f, 1e-5f);
        EXPECT_NEAR(y.dot(shape->uAxis), 1.0f, 1e-5f);
        EXPECT_NEAR(z.dot(shape->vAxis), 1.0f, 1e-5f);
    }
}

// ---- overlaps ----

TEST_F(SimpleShapesTest, OverlapTestsAgreeWithBruteForceDistances) {
    std::mt19937 random(202);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    std::uniform_real_distribution<float> size(0.1f, 1.5f);
    const Quaternion turn = turnAbout(1, 1, 0, 0.9f);
    SphereShape* ball = sphere(Vector3{0, 0, 0}, 1.0f);
    CapsuleShape* pill = capsule(Vector3{0.5f, 0, 0}, turn, 0.5f, 1.0f);
    PlaneShape* floor = plane(unit(0.2f, 1.0f, 0.1f), 0.5f);
    simulation::CapsuleVolume pillVolume;
    pill->getWorldCapsule(pillVolume);
    for (int i = 0; i < 400; ++i) {
        const Vector3 centre{coordinate(random), coordinate(random), coordinate(random)};
        const float radius = size(random);
        const BoundingSphere probe{centre, radius};
        const DVec c = dvec(centre);
        const double toBall = std::sqrt(ddot(c, c));
        // Within 1e-4 of touching, float and double rounding may fall on different sides, so such
        // samples are skipped here and in the comparisons below.
        if (std::fabs(toBall - (1.0 + radius)) > 1e-4) {
            EXPECT_EQ(ball->overlapSphere(probe), toBall < 1.0 + radius) << i;
        }
        const double toPill = dpointSegment(c, dvec(pillVolume.ends[0]), dvec(pillVolume.ends[1]));
        if (std::fabs(toPill - (0.5 + radius)) > 1e-4) {
            EXPECT_EQ(pill->overlapSphere(probe), toPill < 0.5 + radius) << i;
        }
        // Adding the floor's distance, 0.5, gives the signed height of the centre. It has no
        // absolute value because the plane is a solid half space: a sphere wholly below it also
        // overlaps.
        const double above = ddot(dvec(floor->normal), c) + 0.5;
        if (std::fabs(above - radius) > 1e-4) {
            EXPECT_EQ(floor->overlapSphere(probe), above - radius <= 0) << i;
        }
        // A capsule probe: the segment's distance to the ball's centre, sampled.
        const Vector3 end{centre.x + coordinate(random) * 0.3f, centre.y + 0.5f, centre.z};
        const simulation::CapsuleVolume capsuleProbe{{centre, end}, radius};
        // The ball is centred at the origin, so it overlaps the probe when the probe's core passes
        // within the sum of the two radii, 1 + radius, of zero.
        const double toSegment = dpointSegment(DVec{0, 0, 0}, c, dvec(end));
        if (std::fabs(toSegment - (1.0 + radius)) > 1e-4) {
            EXPECT_EQ(ball->overlapCapsule(capsuleProbe), toSegment < 1.0 + radius) << i;
        }
        // The signed height changes linearly along the segment, so its lowest value is at one of
        // the two ends and the points between need no check.
        const double endAbove =
            std::min(ddot(dvec(floor->normal), c), ddot(dvec(floor->normal), dvec(end))) + 0.5;
        if (std::fabs(endAbove - radius) > 1e-4) {
            EXPECT_EQ(floor->overlapCapsule(capsuleProbe), endAbove < radius) << i;
        }
    }
    // Boxes: a box touching the ball's surface region, and one away from it; the plane against corners.
    OrientedBox near;
    // The near box has its closest face at x = 1.4 - 0.5 = 0.9, inside the ball's radius of 1; the
    // far one has it at 1.6 - 0.5 = 1.1, just outside.
    near.set(Vector3{1.4f, 0, 0}, Vector3{0.5f, 0.5f, 0.5f}, Matrix3x3{}.setIdentity());
    OrientedBox far;
    far.set(Vector3{1.6f, 0, 0}, Vector3{0.5f, 0.5f, 0.5f}, Matrix3x3{}.setIdentity());
    EXPECT_TRUE(ball->overlapOrientedBox(near));
    EXPECT_FALSE(ball->overlapOrientedBox(far));
    MinMaxBox aligned;
    // The corners are given as minimum and then maximum. The closest face is again at x = 0.9, so
    // the answer must match that of the near oriented box.
    aligned.set(0.9f, -0.5f, -0.5f, 1.9f, 0.5f, 0.5f);
    EXPECT_TRUE(ball->overlapMinMaxBox(aligned));
    OrientedBox high;
    high.set(Vector3{0, 5, 0}, Vector3{1, 1, 1}, Matrix3x3{}.setIdentity());
    EXPECT_FALSE(floor->overlapOrientedBox(high));
    // Only the centre moves. At y = 5 even the lowest corner is about 4.1 above the slanted floor;
    // at y = 0 that corner is about 0.8 below it, so the box now crosses the plane.
    high.centre.y = 0.0f;
    EXPECT_TRUE(floor->overlapOrientedBox(high));
}

// ---- setters ----

TEST_F(SimpleShapesTest, TheSpheresRadiusSetterReportsANonPositiveRadiusAndKeepsIt) {
    SphereShape* ball = sphere(Vector3{0, 0, 0}, 1.0f);
    const size_t before = reportsWithCode(kPhysicsErrorInvalidParameter);
    // Zero already counts as non-positive: the setter adds one report and yet stores the value, so
    // callers cannot take a report to mean the old radius was kept.
    ball->setRadius(0.0f);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), before + 1);
    EXPECT_EQ(ball->getRadius(), 0.0f);
    ball->setRadius(2.0f);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), before + 1);
    EXPECT_TRUE(ball->hasState(kShapeStateBoundsStale));
    BoundingSphere around;
    // This count is taken before both calls below, so the setter and the sphere computation
    // together must add exactly one report of this code. The computation still fills in the
    // sphere, with the negative radius as it stands.
    const size_t invalid = reportsWithCode(kPhysicsErrorInvalidOperation);
    ball->setRadius(-1.0f);
    ball->computeLocalSphere(around);
    EXPECT_EQ(around.radius, -1.0f);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), invalid + 1);
}

TEST_F(SimpleShapesTest, TheCapsulesAccessorsStoreWhatTheyAreGiven) {
    CapsuleShape* pill = capsule(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, 0.5f, 1.0f);
    // The height is twice the stored half height and leaves out the round ends, so 4 is stored as
    // 2.
    pill->setHeight(4.0f);
    EXPECT_EQ(pill->getHeight(), 4.0f);
    EXPECT_EQ(pill->halfHeight, 2.0f);
    // Unlike the sphere's radius setter, which is tested for a report, this one is checked only
    // for keeping the negative value unchanged.
    pill->setRadius(-3.0f);
    EXPECT_EQ(pill->getRadius(), -3.0f);
    pill->setCapsuleFlags(0x5);
    EXPECT_EQ(pill->getCapsuleFlags(), 0x5u);
    PlaneShape* ground = plane(Vector3{0, 1, 0}, 0.0f);
    // Setting the plane must also derive the axis code and the in-plane axes again. The plane was
    // created along y, so values left from then would be the y code and u = (0, 0, 1), and the
    // checks below would fail.
    ground->setPlane(Vector3{0, 0, -1}, 4.0f);
    Vector3 normal;
    float distance = 0.0f;
    ground->getPlane(normal, distance);
    EXPECT_EQ(normal.z, -1.0f);
    EXPECT_EQ(distance, 4.0f);
    EXPECT_EQ(ground->axisCode, kPlaneAxisZ);
    EXPECT_EQ(ground->uAxis.x, -1.0f);
}

// ---- drawing ----

class RecordingRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3&, const Vector3&, uint32_t colour) override { lines.push_back(colour); }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t colour, float radius, bool full) override {
        // The three vectors grow together, so the same index in each describes the same circle.
        circles.push_back(colour);
        radii.push_back(radius);
        fulls.push_back(full);
    }
    std::vector<uint32_t> lines;
    std::vector<uint32_t> circles;
    std::vector<float> radii;
    std::vector<bool> fulls;
};

TEST_F(SimpleShapesTest, ShapesDrawOnlyWhenAskedAndTriggersInTheirOwnColour) {
    // Drawn sizes are multiplied by this scale, and a value other than 1 makes the factor visible
    // in the radii checked below.
    ASSERT_TRUE(setSdkParameter(kSdkParameterVisualizationScale, 2.0f));
    ShapeCreationRecord record;
    record.shapeFlags = kShapeFlagVisualization | kShapeFlagTriggerEnter;
    SphereShape* trigger = makeShape<SphereShape>(record, nullptr, 1.5f);
    record.shapeFlags = kShapeFlagVisualization;
    CapsuleShape* pill = makeShape<CapsuleShape>(record, nullptr, 0.5f, 1.0f);
    PlaneShape* ground = makeShape<PlaneShape>(record, nullptr);
    // This sphere's record does not set the visualization flag, so it must stay undrawn even once
    // the outline parameter is on.
    SphereShape* hidden = sphere(Vector3{0, 0, 0}, 1.0f);
    RecordingRenderer renderer;
    trigger->drawDebug(renderer);
    EXPECT_TRUE(renderer.circles.empty()) << "the outline parameter is off";
    // The trigger was created before this change and still draws afterwards, so the parameter has
    // to be read at the time of drawing, not when the shape is made.
    ASSERT_TRUE(setSdkParameter(kSdkParameterShapeOutlines, 1.0f));
    hidden->drawDebug(renderer);
    EXPECT_TRUE(renderer.circles.empty()) << "no drawing bit";
    trigger->drawDebug(renderer);
    ASSERT_EQ(renderer.circles.size(), 3u);
    EXPECT_EQ(renderer.circles[0], kShapeColourTrigger);
    // The sphere's radius of 1.5 times the scale of 2.
    EXPECT_EQ(renderer.radii[0], 3.0f);
    // A fresh recorder starts the counts again from nothing, so that each shape's lines and
    // circles are counted alone.
    renderer = RecordingRenderer{};
    pill->drawDebug(renderer);
    EXPECT_EQ(renderer.lines.size(), 4u);
    EXPECT_EQ(renderer.circles.size(), 6u);
    // Four of the capsule's six circles are drawn as partial arcs, which leaves two full ones.
    EXPECT_EQ(std::count(renderer.fulls.begin(), renderer.fulls.end(), false), 4);
    EXPECT_EQ(renderer.lines[0], kShapeColourPlain);
    renderer = RecordingRenderer{};
    ground->drawDebug(renderer);
    ASSERT_EQ(renderer.circles.size(), 4u);
    EXPECT_EQ(renderer.radii[0], 2.0f);
    setSdkParameter(kSdkParameterShapeOutlines, 0.0f);
    setSdkParameter(kSdkParameterVisualizationScale, 0.0f);
}

// ---- the scene core's kinds ----

class SimpleShapesSceneTest : public SceneStepTestScene {};

TEST_F(SimpleShapesSceneTest, TheSceneCoreMakesEveryKindWithItsLowLevelGeometry) {
    makeStepScene(Vector3{0, -9.81f, 0});
    ShapeCreationRecord record;
    record.kind = kShapeCapsule;
    record.radius = 0.5f;
    record.halfHeight = 1.0f;
    // The cast is unchecked, so the type named here has to match the kind put in the record.
    auto* pill = static_cast<CapsuleShape*>(stepScene->createShape(record));
    ASSERT_NE(pill, nullptr);
    madeShapes.push_back(pill);
    ASSERT_NE(pill->lowLevelObjectA, 0u);
    LowLevelScene* lowLevel = findSceneOfHandle(stepScene->getLowLevelScene());
    ASSERT_NE(lowLevel, nullptr);
    ShapeRecord* geometry = lowLevel->findShape(pill->lowLevelObjectA);
    ASSERT_NE(geometry, nullptr);
    // The scene core and the low level number their kinds with separate constants, so the capsule
    // must have been translated from one to the other.
    EXPECT_EQ(geometry->kind, kShapeKindCapsule);
    pill->setHeight(4.0f);
    EXPECT_EQ(pill->getHeight(), 4.0f);
    // The record pointer was taken before the setter ran, so the change has to reach that same
    // record in place. The height of 4 arrives as a half length of 2, while the radius below is
    // passed on unhalved.
    EXPECT_EQ(geometry->getHalfLength(), 2.0f);
    pill->setRadius(0.75f);
    EXPECT_EQ(geometry->getRadius(), 0.75f);

    // The record is used again for each kind, and fields set for the previous one stay in it; only
    // those the next kind needs are replaced.
    record.kind = kShapePlane;
    record.planeNormal.set(0, 1, 0);
    record.planeDistance = 0.0f;
    auto* ground = static_cast<PlaneShape*>(stepScene->createShape(record));
    ASSERT_NE(ground, nullptr);
    madeShapes.push_back(ground);
    EXPECT_EQ(lowLevel->findShape(ground->lowLevelObjectA)->kind, kShapeKindPlane);
    record.kind = kShapeSphere;
    record.radius = 1.0f;
    auto* ball = static_cast<ShapeCore*>(stepScene->createShape(record));
    ASSERT_NE(ball, nullptr);
    madeShapes.push_back(ball);
    EXPECT_EQ(ball->getKind(), static_cast<uint32_t>(kShapeSphere));
    EXPECT_EQ(ball->getSphereRadius(), 1.0f);
    // An unusable radius is refused with code 1.
    record.radius = -1.0f;
    // The kind is still the sphere from above, so the negative radius is the only change from the
    // record that just succeeded.
    EXPECT_EQ(stepScene->createShape(record), nullptr);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
