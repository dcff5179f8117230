// The flat geometry entry points: the exception switch decides whether a division by zero traps (SIGFPE
// in a child process) or answers infinity; the box's six planes hold its faces (every corner on three of
// them, the centre behind all six, the order +x, -x, +y, -y, +z, -z) and a null output is refused; the box
// of a local min/max box under a rotation and translation; the face table turned by the transposed
// rotation, refusing an index past the sixth; the joint anchor and axis carried into each actor's frame,
// an absent actor taking the world values; a sample of the forwarded tests against the test's own
// closed forms; the sweeps along an axis against the gaps the test measures itself; the bounds swept onto
// a set of triangles finding the nearest one under the box, its hint tried first and reported again; the
// root layer's installation putting the sweep query object over these entries into the SDK root's slot;
// a box moved by a pose (its corners the pose's images of the old ones), the box around a capsule (every
// surface sample inside, no larger than it must be), a sphere moved by a rotation and translation (points
// of its surface land on the moved one, an empty sphere stays empty) and a segment's line against a plane.
#include "host/FloatControl.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/GeometryUtility.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "support/NullPhysicsActor.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vireo::physicssdk {
namespace {

class GeometryEntryPointsTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        m_saved = saveFloatUnitState();
    }
    void TearDown() override {
        restoreFloatUnitState(m_saved);
        m_services->release();
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    FloatUnitState m_saved;
};

// A rotation of angle about a unit axis (Rodrigues), row-major.
Matrix3x3 entryPointsRotation(Vector3 axis, float angle) {
    axis.normalize();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    Matrix3x3 m;
    m.setElements(static_cast<float>(t * x * x + c), static_cast<float>(t * x * y - s * z),
                  static_cast<float>(t * x * z + s * y), static_cast<float>(t * x * y + s * z),
                  static_cast<float>(t * y * y + c), static_cast<float>(t * y * z - s * x),
                  static_cast<float>(t * x * z - s * y), static_cast<float>(t * y * z + s * x),
                  static_cast<float>(t * z * z + c));
    return m;
}

// Runs geomSetFpuExceptions(masked) and a float division by zero in a child; answers its wait status.
int entryPointsDivideInChild(bool masked) {
    const pid_t child = fork();
    if (child == 0) {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(SIGFPE, &plain, nullptr);
        geomSetFpuExceptions(masked);
        volatile float numerator = 1.0f;
        volatile float denominator = 0.0f;
        volatile float quotient = numerator / denominator;
        _exit(std::isinf(quotient) ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(GeometryEntryPointsTest, UnmaskedExceptionsTrapADivisionByZeroAndMaskedOnesAnswerInfinity) {
    const int unmasked = entryPointsDivideInChild(false);
    ASSERT_TRUE(WIFSIGNALED(unmasked)) << "status " << unmasked;
    EXPECT_EQ(WTERMSIG(unmasked), SIGFPE);
    const int masked = entryPointsDivideInChild(true);
    ASSERT_TRUE(WIFEXITED(masked)) << "status " << masked;
    EXPECT_EQ(WEXITSTATUS(masked), 0);
}

TEST_F(GeometryEntryPointsTest, TheRoundingAndPrecisionEntriesSetTheControlWordFields) {
    struct Case {
        void (*entry)();
        uint32_t mask;
        uint32_t value;
    };
    const Case cases[] = {
        {geomSetFpuRoundChop, kFloatRoundingMask, kFloatRoundTowardZero},
        {geomSetFpuRoundUp, kFloatRoundingMask, kFloatRoundUp},
        {geomSetFpuRoundDown, kFloatRoundingMask, kFloatRoundDown},
        {geomSetFpuRoundNear, kFloatRoundingMask, kFloatRoundNearest},
        {geomSetFpuPrecision24, kFloatPrecisionMask, kFloatPrecision24},
        {geomSetFpuPrecision53, kFloatPrecisionMask, kFloatPrecision53},
        {geomSetFpuPrecision64, kFloatPrecisionMask, kFloatPrecision64},
    };
    for (const Case& c : cases) {
        c.entry();
        EXPECT_EQ(controlFloatingPoint(0, 0) & c.mask, c.value);
    }
}

TEST_F(GeometryEntryPointsTest, TheSixPlanesOfABoxHoldItsFacesInAxisOrder) {
    OrientedBox box;
    box.set(Vector3(1.0f, -2.0f, 0.5f), Vector3(0.5f, 1.5f, 2.0f),
            entryPointsRotation(Vector3(1.0f, 2.0f, -0.5f), 0.7f));
    Plane planes[6];
    ASSERT_TRUE(geomBoxToPlanes(box, planes));
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 a;
        box.rotation.columnInto(axis, a);
        EXPECT_NEAR(planes[2 * axis].normal.dot(a), 1.0f, 1e-6f);
        EXPECT_NEAR(planes[2 * axis + 1].normal.dot(a), -1.0f, 1e-6f);
    }
    // Each corner lies on exactly the three planes of its faces; the centre is at -extent of each.
    for (int corner = 0; corner < 8; ++corner) {
        Vector3 p = box.centre;
        for (int axis = 0; axis < 3; ++axis) {
            Vector3 a;
            box.rotation.columnInto(axis, a);
            const float sign = (corner >> axis & 1) != 0 ? 1.0f : -1.0f;
            p.x += sign * box.extents[axis] * a.x;
            p.y += sign * box.extents[axis] * a.y;
            p.z += sign * box.extents[axis] * a.z;
        }
        for (int axis = 0; axis < 3; ++axis) {
            const int onPlane = (corner >> axis & 1) != 0 ? 2 * axis : 2 * axis + 1;
            EXPECT_NEAR(planes[onPlane].distanceTo(p), 0.0f, 1e-5f) << corner << " " << axis;
            EXPECT_NEAR(planes[onPlane ^ 1].distanceTo(p), -2.0f * box.extents[axis], 1e-5f);
        }
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(planes[i].distanceTo(box.centre), -box.extents[i / 2], 1e-5f);
    }
}

TEST_F(GeometryEntryPointsTest, BoxPlanesIntoANullOutputAreRefused) {
    OrientedBox box;
    box.set(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), Matrix3x3().setIdentity());
    EXPECT_FALSE(geomBoxToPlanes(box, nullptr));
}

TEST_F(GeometryEntryPointsTest, TheBoxOfBoundsIsCentredByTheTransposedRotation) {
    MinMaxBox bounds;
    bounds.set(-1.0f, 2.0f, 0.0f, 3.0f, 4.0f, 1.0f);
    const Matrix3x3 r = entryPointsRotation(Vector3(0.0f, 1.0f, 1.0f), 1.1f);
    const Vector3 t(5.0f, -1.0f, 2.0f);
    OrientedBox box;
    geomBoxFromBounds(box, bounds, r, t);
    // The local centre (1, 3, 0.5) times transpose(R): component i = sum_j R[j][i] c_j.
    const float c[3] = {1.0f, 3.0f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        float expected = t[i];
        for (int j = 0; j < 3; ++j) {
            expected += r.at(j, i) * c[j];
        }
        EXPECT_NEAR(box.centre[i], expected, 1e-5f);
    }
    EXPECT_EQ(box.extents.x, 2.0f);
    EXPECT_EQ(box.extents.y, 1.0f);
    EXPECT_EQ(box.extents.z, 0.5f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(box.rotation.m[i], r.m[i]);
    }
}

TEST_F(GeometryEntryPointsTest, TheFaceTableIsTurnedByTheTransposedRotationAndEndsAtTheSixth) {
    OrientedBox box;
    box.set(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f),
            entryPointsRotation(Vector3(1.0f, 1.0f, 0.0f), 0.4f));
    for (uint32_t i = 0; i < 6; ++i) {
        Vector3 out;
        ASSERT_TRUE(geomBoxTableAt(box, i, out));
        const Vector3& n = boxFaceNormal(i);
        for (int k = 0; k < 3; ++k) {
            const float expected =
                box.rotation.at(0, k) * n.x + box.rotation.at(1, k) * n.y + box.rotation.at(2, k) * n.z;
            EXPECT_NEAR(out[k], expected, 1e-6f);
        }
    }
    Vector3 untouched(7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(geomBoxTableAt(box, 6, untouched));
    EXPECT_EQ(untouched.x, 7.0f);
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidParameter);
}

class PosedActor final : public NullPhysicsActor {
public:
    explicit PosedActor(const Matrix3x4& pose) : m_pose(pose) {}
    Matrix3x4& getWorldPose(Matrix3x4& out) const override { return out.copyFrom(m_pose); }

private:
    Matrix3x4 m_pose;
};

TEST_F(GeometryEntryPointsTest, WithBothActorsAbsentTheWorldAnchorIsStoredTwice) {
    JointDescriptor descriptor(0);
    const Vector3 anchor(1.5f, -2.0f, 3.25f);
    geomJointSetGlobalAnchor(descriptor, anchor);
    for (const Vector3& local : descriptor.localAnchors) {
        EXPECT_EQ(local.x, anchor.x);
        EXPECT_EQ(local.y, anchor.y);
        EXPECT_EQ(local.z, anchor.z);
    }
}

TEST_F(GeometryEntryPointsTest, AnchorAndAxisGoIntoTheActorsFrameAndBackToTheWorldValues) {
    Matrix3x4 pose;
    pose.setParts(entryPointsRotation(Vector3(0.3f, -1.0f, 0.6f), 2.1f), Vector3(4.0f, 1.0f, -3.0f));
    PosedActor actor(pose);
    JointDescriptor descriptor(0);
    descriptor.actors[1] = &actor;
    const Vector3 anchor(0.5f, 2.0f, -1.0f);
    const Vector3 axis(0.0f, 3.0f, 4.0f);
    geomJointSetGlobalAnchor(descriptor, anchor);
    geomJointSetGlobalAxis(descriptor, axis);
    // The world side keeps the world values, the unit axis and a normal perpendicular to it.
    EXPECT_EQ(descriptor.localAnchors[0].x, anchor.x);
    EXPECT_NEAR(descriptor.localAxes[0].y, 0.6f, 1e-6f);
    EXPECT_NEAR(descriptor.localAxes[0].z, 0.8f, 1e-6f);
    EXPECT_NEAR(descriptor.localNormals[0].dot(descriptor.localAxes[0]), 0.0f, 1e-6f);
    EXPECT_NEAR(descriptor.localNormals[0].dot(descriptor.localNormals[0]), 1.0f, 1e-5f);
    // The actor's side, carried back by the pose, gives the world values again.
    Vector3 worldAnchor;
    pose.transformPointInto(descriptor.localAnchors[1], worldAnchor);
    Vector3 worldAxis;
    pose.rotation.transformInto(descriptor.localAxes[1], worldAxis);
    Vector3 worldNormal;
    pose.rotation.transformInto(descriptor.localNormals[1], worldNormal);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(worldAnchor[k], anchor[k], 1e-5f);
        EXPECT_NEAR(worldAxis[k], descriptor.localAxes[0][k], 1e-5f);
        EXPECT_NEAR(worldNormal[k], descriptor.localNormals[0][k], 1e-5f);
    }
}

TEST_F(GeometryEntryPointsTest, ForwardedTestsAgreeWithClosedForms) {
    // A unit ray from (0, 0, -5) along +z meets the sphere of radius 2 at the origin at distance 3.
    float distance = 0.0f;
    Vector3 point;
    ASSERT_TRUE(geomRaySphere(Vector3(0.0f, 0.0f, -5.0f), Vector3(0.0f, 0.0f, 1.0f), 10.0f,
                              Vector3(0.0f, 0.0f, 0.0f), 2.0f, distance, point));
    EXPECT_NEAR(distance, 3.0f, 1e-5f);
    // The point (3, 0, 0) is 2 from the unit cube's face: squared distance 4.
    const Matrix3x3 identity = Matrix3x3().setIdentity();
    EXPECT_NEAR(geomPointBoxSquaredDistance(Vector3(3.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f),
                                            Vector3(1.0f, 1.0f, 1.0f), identity, nullptr),
                4.0f, 1e-5f);
    // Two unit boxes 2.5 apart on x are separated along the first box's x axis; 1.5 apart they overlap.
    OrientedBox a;
    a.set(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), identity);
    OrientedBox b = a;
    b.centre.x = 2.5f;
    EXPECT_FALSE(geomBoxesOverlap(a, b, true));
    EXPECT_EQ(geomMostSeparatingAxis(a, b, true), 1);
    b.centre.x = 1.5f;
    EXPECT_TRUE(geomBoxesOverlap(a, b, true));
    EXPECT_EQ(geomMostSeparatingAxis(a, b, true), 0);
    // Mass of a sphere of radius 2 at density 3: 4/3 pi 8 x 3.
    EXPECT_NEAR(geomSphereMass(2.0f, 3.0f), 4.0 / 3.0 * M_PI * 8.0 * 3.0, 1e-3);
    EXPECT_TRUE(geomBoxContainsPoint(a, Vector3(0.5f, 0.5f, 0.5f)));
    EXPECT_FALSE(geomBoxContainsPoint(a, Vector3(1.0f, 0.0f, 0.0f)));
}

// p turned by the row-major rotation and shifted.
Vector3 entryPointsMoved(const Matrix3x3& r, const Vector3& t, const Vector3& p) {
    return Vector3(r.m[0] * p.x + r.m[1] * p.y + r.m[2] * p.z + t.x,
                   r.m[3] * p.x + r.m[4] * p.y + r.m[5] * p.z + t.y,
                   r.m[6] * p.x + r.m[7] * p.y + r.m[8] * p.z + t.z);
}

TEST_F(GeometryEntryPointsTest, ABoxMovedByAPoseHasThePosesImagesOfItsCorners) {
    OrientedBox box;
    box.set(Vector3(1.0f, -2.0f, 0.5f), Vector3(0.5f, 1.0f, 2.0f),
            entryPointsRotation(Vector3(1.0f, 2.0f, 3.0f), 0.7f));
    Matrix3x4 pose;
    pose.rotation = entryPointsRotation(Vector3(-1.0f, 0.5f, 2.0f), 1.9f);
    pose.translation.set(3.0f, 4.0f, -5.0f);
    Vector3 before[8];
    Vector3 after[8];
    ASSERT_TRUE(geomBoxCorners(box, before));
    const OrientedBox moved = geomTransformBox(pose, box);
    ASSERT_TRUE(geomBoxCorners(moved, after));
    for (int i = 0; i < 8; ++i) {
        const Vector3 expected = entryPointsMoved(pose.rotation, pose.translation, before[i]);
        EXPECT_NEAR(after[i].x, expected.x, 1e-4f) << i;
        EXPECT_NEAR(after[i].y, expected.y, 1e-4f) << i;
        EXPECT_NEAR(after[i].z, expected.z, 1e-4f) << i;
    }
    EXPECT_EQ(moved.extents.z, box.extents.z);
}

TEST_F(GeometryEntryPointsTest, ASphereMovedByARotationAndTranslationCarriesItsSurfaceAlong) {
    const Matrix3x3 rotation = entryPointsRotation(Vector3(2.0f, -1.0f, 0.5f), 2.3f);
    const Vector3 translation(-3.0f, 0.25f, 7.0f);
    BoundingSphere sphere{Vector3(1.5f, -2.0f, 4.0f), 0.75f};
    const BoundingSphere before = sphere;
    BoundingSphere& answered = geomTransformSphere(sphere, translation, rotation);
    EXPECT_EQ(&answered, &sphere);
    EXPECT_EQ(sphere.radius, before.radius);
    const Vector3 centre = entryPointsMoved(rotation, translation, before.centre);
    EXPECT_NEAR(sphere.centre.x, centre.x, 1e-5f);
    EXPECT_NEAR(sphere.centre.y, centre.y, 1e-5f);
    EXPECT_NEAR(sphere.centre.z, centre.z, 1e-5f);
    // Points of the old surface, moved the same way, lie on the new one.
    const Vector3 directions[] = {Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0.6f, 0.8f),
                                  Vector3(-0.48f, 0.6f, -0.64f)};
    for (const Vector3& d : directions) {
        const Vector3 onSurface(before.centre.x + before.radius * d.x, before.centre.y + before.radius * d.y,
                                before.centre.z + before.radius * d.z);
        const Vector3 moved = entryPointsMoved(rotation, translation, onSurface);
        EXPECT_NEAR(std::sqrt(moved.distanceSquared(sphere.centre)), sphere.radius, 1e-5f);
    }
    BoundingSphere empty{Vector3(0, 0, 0), kEmptySphereRadius};
    geomTransformSphere(empty, translation, rotation);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.centre.x, translation.x);
}

TEST_F(GeometryEntryPointsTest, TheBoxAroundACapsuleHoldsItsSurfaceAndNoMore) {
    Capsule capsule;
    capsule.segment.first.set(1.0f, 2.0f, 3.0f);
    capsule.segment.second.set(4.0f, -1.0f, 5.0f);
    capsule.radius = 0.7f;
    OrientedBox box;
    geomCapsuleToBox(capsule, box);
    const Vector3& a = capsule.segment.first;
    const Vector3& b = capsule.segment.second;
    const Vector3 axis(b.x - a.x, b.y - a.y, b.z - a.z);
    const float length = axis.length();
    // Points on the capsule's surface: around the core at the segment's samples, and its two end caps.
    uint32_t samples = 0;
    for (int k = 0; k <= 10; ++k) {
        const float f = float(k) / 10.0f;
        const Vector3 core(a.x + axis.x * f, a.y + axis.y * f, a.z + axis.z * f);
        for (int i = 0; i < 26; ++i) {
            Vector3 direction(float(i % 3) - 1.0f, float(i / 3 % 3) - 1.0f, float(i / 9) - 1.0f);
            if (direction.isZero()) {
                continue;
            }
            direction.normalize();
            const float r = capsule.radius;
            const Vector3 offset(core.x + direction.x * r - box.centre.x,
                                 core.y + direction.y * r - box.centre.y,
                                 core.z + direction.z * r - box.centre.z);
            Vector3 local;
            box.rotation.transposeTransformInto(offset, local);
            ASSERT_LE(std::fabs(local.x), box.extents.x + 1e-4f) << k << " " << i;
            ASSERT_LE(std::fabs(local.y), box.extents.y + 1e-4f) << k << " " << i;
            ASSERT_LE(std::fabs(local.z), box.extents.z + 1e-4f) << k << " " << i;
            ++samples;
        }
    }
    EXPECT_GT(samples, 200u);
    // The tight box: half the length plus the radius along the core, the radius across it.
    const float volume = 8.0f * box.extents.x * box.extents.y * box.extents.z;
    const float tight = (length + 2.0f * capsule.radius) * 4.0f * capsule.radius * capsule.radius;
    EXPECT_NEAR(volume, tight, 1e-3f * tight);
}

TEST_F(GeometryEntryPointsTest, ASegmentsLineMeetsAPlaneAlongItsUnitDirection) {
    struct Case {
        Segment segment;
        Plane plane;
        float distance;
        Vector3 point;
    };
    // Distances along the unit direction: (0, 0, -5) to z = 1 is 6; (0, 3, 4) toward the origin meets
    // y = 0 after its full length 5; a line parallel to its plane keeps the distance and answers its start.
    const Case cases[] = {
        {{{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 5.0f}}, {{0.0f, 0.0f, 1.0f}, -1.0f}, 6.0f, {0.0f, 0.0f, 1.0f}},
        {{{0.0f, 3.0f, 4.0f}, {0.0f, -3.0f, -4.0f}}, {{0.0f, 1.0f, 0.0f}, 0.0f}, 5.0f, {0.0f, 0.0f, 0.0f}},
        {{{1.0f, 2.0f, 2.0f}, {5.0f, 2.0f, 2.0f}}, {{0.0f, 0.0f, 1.0f}, 0.0f}, -7.0f, {1.0f, 2.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        float distance = -7.0f;
        Vector3 point(9.0f, 9.0f, 9.0f);
        geomSegmentPlane(c.segment, c.plane, distance, point);
        EXPECT_NEAR(distance, c.distance, 1e-5f);
        EXPECT_NEAR(point.x, c.point.x, 1e-5f);
        EXPECT_NEAR(point.y, c.point.y, 1e-5f);
        EXPECT_NEAR(point.z, c.point.z, 1e-5f);
    }
}

TEST_F(GeometryEntryPointsTest, AxisSweepsStopAtTheGapBetweenTheShapes) {
    const Matrix3x3 identity = Matrix3x3().setIdentity();
    const Vector3 down(0.0f, -1.0f, 0.0f);
    // A unit box at the origin; shapes start above it and move down. The gap is the start height less
    // the box's top (1) less the shape's own reach below its centre.
    OrientedBox box;
    box.set(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), identity);
    float distance = -1.0f;
    Vector3 normal;
    Vector3 point;
    const Sphere sphere{Vector3(0.2f, 5.0f, -0.3f), 0.5f};
    ASSERT_TRUE(geomSweepSphereBox(box, sphere, down, 10.0f, distance, normal));
    EXPECT_NEAR(distance, 5.0f - 1.0f - 0.5f, 1e-4f);
    EXPECT_FALSE(geomSweepSphereBox(box, sphere, down, 3.0f, distance, normal));
    const Capsule lying{{Vector3(-0.5f, 4.0f, 0.0f), Vector3(0.5f, 4.0f, 0.0f)}, 0.25f};
    ASSERT_TRUE(geomSweepCapsuleBox(box, lying, down, 10.0f, distance, normal));
    EXPECT_NEAR(distance, 4.0f - 1.0f - 0.25f, 1e-4f);
    // A standing capsule (its lower end at 2) over a lying one along x at height 0 with radius 0.5.
    const Capsule fixed{{Vector3(-2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f)}, 0.5f};
    const Capsule standing{{Vector3(0.5f, 2.0f, 0.0f), Vector3(0.5f, 3.0f, 0.0f)}, 0.25f};
    ASSERT_TRUE(geomSweepCapsuleCapsule(fixed, standing, down, 10.0f, distance, point, normal));
    EXPECT_NEAR(distance, 2.0f - 0.25f - 0.5f, 1e-4f);
    ASSERT_TRUE(geomSweepSphereCapsule(Sphere{Vector3(1.0f, 3.0f, 0.0f), 0.5f}, fixed, down, 10.0f, distance,
                                       point, normal));
    EXPECT_NEAR(distance, 3.0f - 0.5f - 0.5f, 1e-4f);
    // A box of half extents 0.5 centred at height 4 falls on the unit box: gap 4 - 0.5 - 1.
    OrientedBox moving;
    moving.set(Vector3(0.3f, 4.0f, 0.1f), Vector3(0.5f, 0.5f, 0.5f), identity);
    ASSERT_TRUE(geomSweepBoxBox(moving, box, down, 10.0f, point, normal, distance));
    EXPECT_NEAR(distance, 2.5f, 1e-4f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
}

// A horizontal triangle at height y covering x, z in [x0, x0 + 4] x [-2, 2].
Triangle entryPointsFloor(float x0, float y) {
    Triangle t;
    t.set(Vector3(x0, y, -2.0f), Vector3(x0, y, 6.0f), Vector3(x0 + 8.0f, y, -2.0f));
    return t;
}

TEST_F(GeometryEntryPointsTest, SweptBoundsFindTheNearestTriangleUnderTheBoxWithTheHintFirst) {
    // Floors under the box at heights -1, -3 and -0.5 (the last one beside the box, not under it), and one
    // above the box (behind it along the motion).
    const Triangle triangles[] = {entryPointsFloor(-4.0f, -3.0f), entryPointsFloor(-4.0f, -1.0f),
                                  entryPointsFloor(20.0f, -0.5f), entryPointsFloor(-4.0f, 5.0f)};
    const uint32_t count = 4;
    MinMaxBox bounds;
    bounds.set(-0.5f, 0.0f, -0.5f, 0.5f, 1.0f, 0.5f);
    const Vector3 down(0.0f, -1.0f, 0.0f);
    const uint32_t flags[count] = {kDoubleSidedTriangle, kDoubleSidedTriangle, kDoubleSidedTriangle,
                                   kDoubleSidedTriangle};
    // The nearest floor below the box's bottom (0) is the one at -1.
    const uint32_t hints[] = {0, 1, 2, 3};
    for (uint32_t hint : hints) {
        Vector3 point;
        Vector3 normal;
        float distance = 0.0f;
        uint32_t index = 99;
        ASSERT_TRUE(geomSweepBoundsTriangles(count, triangles, nullptr, flags, bounds, down, 10.0f, point,
                                             normal, distance, index, &hint))
            << hint;
        EXPECT_EQ(index, 1u);
        EXPECT_NEAR(distance, 1.0f, 1e-4f);
        // The same sweep again from that index reports the same triangle.
        uint32_t again = index;
        ASSERT_TRUE(geomSweepBoundsTriangles(count, triangles, nullptr, flags, bounds, down, 10.0f, point,
                                             normal, distance, again, nullptr));
        EXPECT_EQ(again, 1u);
    }
    // Too short a sweep reaches none of them.
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    uint32_t index = 0;
    EXPECT_FALSE(geomSweepBoundsTriangles(count, triangles, nullptr, flags, bounds, down, 0.5f, point, normal,
                                          distance, index, nullptr));
}

// Queries that find nothing.
class NoSweepQueries final : public SweepQueryUtility {
public:
    bool sweepBoxBox(const OrientedBox&, const OrientedBox&, const Vector3&, float, Vector3&, Vector3&,
                     float&) override {
        return false;
    }
    bool sweepBoxCapsule(const OrientedBox&, const Segment&, float, const Vector3&, float, float&,
                         Vector3&) override {
        return false;
    }
    bool sweepBoxSphere(const OrientedBox&, const Vector3&, float, const Vector3&, float, float&,
                        Vector3&) override {
        return false;
    }
    bool sweepCapsuleCapsule(const Segment&, float, const Segment&, float, const Vector3&, float, float&,
                             Vector3&, Vector3&) override {
        return false;
    }
    bool sweepSphereCapsule(const Vector3&, float, const Segment&, float, const Vector3&, float, float&,
                            Vector3&, Vector3&) override {
        return false;
    }
    bool sweepBoxTriangles(uint32_t, const TriangleVertices*, const float*, const uint32_t*, const MinMaxBox&,
                           const Vector3&, float, Vector3&, Vector3&, float&, uint32_t&, uint32_t) override {
        return false;
    }
    bool sweepCapsuleTriangles(uint32_t, uint32_t, const TriangleVertices*, const uint32_t*, const Vector3&,
                               float, float, const Vector3&, float, Vector3&, Vector3&, float&, uint32_t&,
                               uint32_t) override {
        return false;
    }
    void closestPointOnBox(const Vector3&, const Vector3&, const Vector3&, const Matrix3x3&,
                           Vector3&) override {}
    void closestPointSegmentBox(const Segment&, const Vector3&, const Vector3&, const Matrix3x3&, float&,
                                Vector3&) override {}
};

TEST_F(GeometryEntryPointsTest, TheRootLayerInstallsTheSweepQueriesOverTheEntries) {
    SweepQueryUtility* const before = getSdkRootSlot();
    setSdkRootSlot(nullptr);
    installSdkRootLayer();
    SweepQueryUtility* queries = getSdkRootSlot();
    ASSERT_EQ(queries, getGeometrySweepQueries());
    // A sphere of radius 0.5 at height 5 falls on the unit box: it stops 3.5 down.
    OrientedBox box;
    box.set(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), Matrix3x3().setIdentity());
    float distance = 0.0f;
    Vector3 normal;
    ASSERT_TRUE(queries->sweepBoxSphere(box, Vector3(0.0f, 5.0f, 0.0f), 0.5f, Vector3(0.0f, -1.0f, 0.0f),
                                        10.0f, distance, normal));
    EXPECT_NEAR(distance, 3.5f, 1e-4f);
    // The point (0, 3, 0) is 2 above the box's top face (box coordinates (0, 1, 0)).
    Vector3 closest;
    queries->closestPointOnBox(Vector3(0.0f, 3.0f, 0.0f), box.centre, box.extents, box.rotation, closest);
    EXPECT_NEAR(closest.y, 1.0f, 1e-6f);
    // A slot filled already is kept.
    NoSweepQueries other;
    setSdkRootSlot(&other);
    installSdkRootLayer();
    EXPECT_EQ(getSdkRootSlot(), &other);
    setSdkRootSlot(before);
}

} // namespace
} // namespace vireo::physicssdk
