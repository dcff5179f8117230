// The sphere-convex kernel against a box cooked as a hull, where the answer has a closed form the test works
// out in double: for 2,000 random spheres about the hull at random poses, a centre outside the box touches
// it at the clamped point (separation its distance less the radius, normal from there to the centre), a
// centre inside at the face it is least deep behind; a contact comes exactly when that separation is within
// the margin. The kernel table holds the entry once a scene's kernels are installed.

#include "ConvexTestShapes.h"

#include "physics-sdk/lowlevel/narrowphase/KernelFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vireo::physicssdk::lowleveltest::sphereconvextest {
namespace {

constexpr float kSphereConvexMargin = 0.005f;

struct ExpectedContact {
    double separation;
    double normal[3]; // local to the box
};

// The sphere's contact with the box of half extents h about the origin, its centre p local to the box.
ExpectedContact boxSphereContact(const double (&h)[3], const double (&p)[3], double radius) {
    double q[3];
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        q[i] = std::fmax(-h[i], std::fmin(h[i], p[i]));
        inside = inside && q[i] == p[i];
    }
    ExpectedContact out{};
    if (!inside) {
        const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        out.separation = distance - radius;
        for (int i = 0; i < 3; ++i) {
            out.normal[i] = d[i] / distance;
        }
        return out;
    }
    int axis = 0;
    for (int i = 1; i < 3; ++i) {
        if (h[i] - std::fabs(p[i]) < h[axis] - std::fabs(p[axis])) {
            axis = i;
        }
    }
    out.separation = -(h[axis] - std::fabs(p[axis])) - radius;
    out.normal[axis] = p[axis] < 0 ? -1.0 : 1.0;
    return out;
}

class SphereConvexContactsTest : public ConvexKernelFixture {};

TEST_F(SphereConvexContactsTest, RandomSpheresAboutABoxHullTouchItAtTheClosedFormDistanceAndNormal) {
    const double half[3] = {0.5, 0.4, 0.3};
    KernelTestShape hull;
    makeConvexShape(hull, cookHull(convexTestBoxCorners(float(half[0]), float(half[1]), float(half[2]))));
    std::mt19937 random(1107);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> radiusOf(0.05, 0.6);
    int touched = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        const Quaternion rotation = convexTestRandomRotation(random);
        const Vector3 position{float(3 * unit(random)), float(3 * unit(random)), float(3 * unit(random))};
        const ShapePose hullPose = convexTestPose(rotation, position);
        const double local[3] = {1.2 * unit(random), 1.1 * unit(random), 1.0 * unit(random)};
        const double radius = radiusOf(random);
        const Vector3 centre = kernelAdd(
            position, rotation.rotateVector(Vector3{float(local[0]), float(local[1]), float(local[2])}));
        KernelTestShape sphere;
        sphere.record.kind = kShapeKindSphere;
        sphere.record.radius = float(radius);
        const ShapePose spherePose = convexTestPose(Quaternion{0, 0, 0, 1}, centre);
        const ExpectedContact expected = boxSphereContact(half, local, radius);
        // Clear cases only: the float centre lies within a few 1e-7 of the double one.
        if (std::fabs(expected.separation - kSphereConvexMargin) < 1e-4) {
            continue;
        }
        RecordingContactSink sink;
        const bool hit =
            collideSphereConvex(sphere.record, hull.record, spherePose, hullPose, sink, kSphereConvexMargin);
        ASSERT_EQ(hit, expected.separation <= kSphereConvexMargin);
        ASSERT_EQ(sink.contacts.size(), hit ? 1u : 0u);
        if (!hit) {
            continue;
        }
        ++touched;
        const RecordedContact& c = sink.contacts[0];
        EXPECT_NEAR(c.separation, expected.separation, 1e-5);
        const Vector3 normal = rotation.rotateVector(
            Vector3{float(expected.normal[0]), float(expected.normal[1]), float(expected.normal[2])});
        EXPECT_GT(c.normal.dot(normal), 0.9999f);
        EXPECT_EQ(c.featureA, 0u);
        EXPECT_EQ(c.featureB, 0u);
        // The point lies between the two surfaces: half the separation back from the sphere's surface.
        const Vector3 onSphere = kernelAdd(centre, kernelScale(c.normal, -float(radius)));
        const Vector3 point = kernelAdd(onSphere, kernelScale(c.normal, -0.5f * c.separation));
        EXPECT_NEAR(c.point.x, point.x, 1e-4);
        EXPECT_NEAR(c.point.y, point.y, 1e-4);
        EXPECT_NEAR(c.point.z, point.z, 1e-4);
        if (HasFailure()) {
            return;
        }
    }
    // The draw reaches both outcomes many times over.
    EXPECT_GT(touched, 200);
}

TEST_F(SphereConvexContactsTest, TheKernelTableHoldsTheSphereConvexEntryOnceAScenesStarted) {
    installNarrowPhaseKernels();
    EXPECT_EQ(contactFunction(kShapeKindSphere, kShapeKindConvex), &collideSphereConvexInLayer);
    EXPECT_EQ(contactFunction(kShapeKindConvex, kShapeKindSphere), &collideSphereConvexInLayer);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest::sphereconvextest
