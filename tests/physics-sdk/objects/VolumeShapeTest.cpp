// Volume shapes: containment of random points equals the test's own closed forms for a posed sphere, box,
// capsule and convex hull (a cooked box) under an owner on an actor; the boundaries (a point on the sphere
// is inside, one on a box face outside); the convex inner-sphere test answering before any plane and the
// plane test starting at the plane that rejected the last point; world bounds holding the brute-force
// extremes; the descriptor saved back; refused descriptors; and the user-facing setters: each change
// counted by the group, and, while another thread holds the group's mutex, a code-2 report and no change.
#include "physics-sdk/objects/VolumeShape.h"
#include "physics-sdk/foundation/CookingTestFixture.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "support/NullPhysicsActor.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace vireo::physicssdk {
namespace {

// A rotation of angle about an axis (Rodrigues), in double and then rounded.
Matrix3x3 volumeTestRotation(double ax, double ay, double az, double angle) {
    // The axis is normalised here, so callers may pass one of any length, such as (1, 2, 3), but
    // not zero, which would divide by zero and fill the matrix with NaN.
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    const double x = ax / n, y = ay / n, z = az / n;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    Matrix3x3 m;
    // Elements go in row by row for a column vector. About the y axis, for example, the first
    // column is (c, 0, -s), so a positive angle turns +x toward -z.
    m.setElements(float(t * x * x + c), float(t * x * y - s * z), float(t * x * z + s * y),
                  float(t * x * y + s * z), float(t * y * y + c), float(t * y * z - s * x),
                  float(t * x * z - s * y), float(t * y * z + s * x), float(t * z * z + c));
    return m;
}

Matrix3x4 volumeTestPose(const Matrix3x3& r, float x, float y, float z) {
    Matrix3x4 pose;
    pose.setParts(r, Vector3(x, y, z));
    return pose;
}

// A point in double, and a pose applied to one in double.
struct VolumeTestPoint {
    double v[3];
};

// Adds the translation to each row's product with the point. Working in double from the pose's
// floats adds almost no rounding of its own, so a disagreement points at the volume rather than at
// the test's arithmetic.
VolumeTestPoint volumeTestApply(const Matrix3x4& pose, const VolumeTestPoint& p) {
    VolumeTestPoint out;
    for (int r = 0; r < 3; ++r) {
        out.v[r] = pose.translation[r];
        for (int c = 0; c < 3; ++c) {
            out.v[r] += double(pose.rotation.at(r, c)) * p.v[c];
        }
    }
    return out;
}

class PosedOwnerActor final : public NullPhysicsActor {
public:
    Matrix3x4& getWorldPose(Matrix3x4& out) const override { return out.copyFrom(pose); }
    Matrix3x4 pose;
};

class PosedVolumeOwner final : public VolumeShapeOwner {
public:
    void getPose(Matrix3x4& out) const override { out = pose; }
    const PhysicsActor* getActor() const override { return actor; }
    Matrix3x4 pose;
    const PhysicsActor* actor = nullptr;
};

class VolumeShapeTest : public CookingTestFixture {
protected:
    void SetUp() override {
        CookingTestFixture::SetUp();
        m_actor.pose = volumeTestPose(volumeTestRotation(0.2, 1.0, -0.4, 0.9), 3.0f, -1.0f, 2.0f);
        m_owner.pose = volumeTestPose(volumeTestRotation(1.0, 0.0, 0.5, -1.3), -0.5f, 0.25f, 1.0f);
        m_owner.actor = &m_actor;
        // The group is given the addresses of m_owner and m_userWord, so both poses and the
        // owner's actor are set up before it is made.
        m_group = std::make_unique<VolumeShapeGroup>(&m_owner, &m_userWord);
    }
    void TearDown() override {
        // The group goes before the hull that convex descriptors pointed at. Left to its member
        // destructor, it would be destroyed only after the base fixture's TearDown.
        m_group.reset();
        if (m_convex != nullptr) {
            delete m_convex;
        }
        CookingTestFixture::TearDown();
    }

    // The cooked hull of the box of these half extents.
    const ConvexMesh* boxHull(const Vector3& e) {
        // The hull is cooked into a memory stream and loaded back from it. m_convex keeps one hull
        // for TearDown to delete, so a test calls this once.
        std::vector<Vector3> corners;
        for (int k = 0; k < 8; ++k) {
            // The bits of k pick the signs of x, y and z: k = 5 (binary 101) gives (+x, -y, +z).
            corners.push_back(Vector3((k & 1) ? e.x : -e.x, (k & 2) ? e.y : -e.y, (k & 4) ? e.z : -e.z));
        }
        MeshDescription d;
        d.vertexCount = 8;
        d.pointStride = sizeof(Vector3);
        d.points = corners.data();
        // No triangles are supplied, just eight points, so the cooker has to build the hull's
        // faces itself.
        d.flags = kConvexFlagComputeHull;
        PhysicsByteStream stream;
        EXPECT_TRUE(cookConvexMesh(d, stream));
        m_convex = new ConvexMesh();
        EXPECT_TRUE(loadCookedConvexMesh(*m_convex, stream));
        return m_convex;
    }

    // The volume's whole pose: actor x owner x local.
    Matrix3x4 worldPoseOf(const Matrix3x4& local) const {
        Matrix3x4 out;
        Matrix3x4 ownerLocal;
        m_owner.pose.rotation.multiplyIntoOutSecond(ownerLocal.rotation, local.rotation);
        m_owner.pose.transformPointInto(local.translation, ownerLocal.translation);
        m_actor.pose.rotation.multiplyIntoOutSecond(out.rotation, ownerLocal.rotation);
        m_actor.pose.transformPointInto(ownerLocal.translation, out.translation);
        return out;
    }

    PosedOwnerActor m_actor;
    PosedVolumeOwner m_owner;
    int m_userWord = 0;
    std::unique_ptr<VolumeShapeGroup> m_group;
    ConvexMesh* m_convex = nullptr;
};

// The signed closed-form measure of a local point: negative inside, positive outside, its magnitude the
// distance to the surface (exact for the sphere, capsule and box along its nearest axis).
double volumeTestSphere(const VolumeTestPoint& p, double r) {
    return std::sqrt(p.v[0] * p.v[0] + p.v[1] * p.v[1] + p.v[2] * p.v[2]) - r;
}
double volumeTestBox(const VolumeTestPoint& p, const Vector3& e) {
    // The start value lies below any real excess, so the first axis always replaces it. With
    // extents (0.75, 1.5, 0.5), the point (0, 0, 0.6) gives -0.75, -1.5 and 0.1, hence 0.1
    // outside. Past an edge or corner the result is smaller than the true distance, but its sign
    // still holds.
    double worst = -1e30;
    for (int i = 0; i < 3; ++i) {
        worst = std::max(worst, std::fabs(p.v[i]) - e[i]);
    }
    return worst;
}
double volumeTestCapsule(const VolumeTestPoint& p, double r, double h) {
    // Clamps to the segment between the cap centres; h is that segment's length, so the whole
    // capsule is h + 2r long. With r = 0.6 and h = 2, the point (0, 1.7, 0) clamps to y = 1, lies
    // 0.7 away and measures 0.1 outside.
    const double y = std::clamp(p.v[1], -h / 2, h / 2);
    const double dy = p.v[1] - y;
    return std::sqrt(p.v[0] * p.v[0] + dy * dy + p.v[2] * p.v[2]) - r;
}

TEST_F(VolumeShapeTest, ContainmentOfRandomPointsEqualsTheClosedForms) {
    const Vector3 halfExtents(0.75f, 1.5f, 0.5f);
    VolumeShapeDescriptor descriptors[4];
    descriptors[0].kind = kVolumeKindSphere;
    descriptors[0].radius = 1.25f;
    descriptors[1].kind = kVolumeKindBox;
    descriptors[1].dimensions = halfExtents;
    descriptors[2].kind = kVolumeKindCapsule;
    descriptors[2].radius = 0.6f;
    descriptors[2].height = 2.0f;
    descriptors[3].kind = kVolumeKindConvex;
    // The hull has the same half extents as the box volume, so the box's closed form serves for
    // both.
    descriptors[3].convexMesh = boxHull(halfExtents);
    const Matrix3x4 locals[4] = {
        volumeTestPose(volumeTestRotation(0, 1, 0, 0.3), 0.5f, 1.0f, -0.5f),
        volumeTestPose(volumeTestRotation(1, 1, 1, 0.8), -1.0f, 0.0f, 0.5f),
        volumeTestPose(volumeTestRotation(0, 0, 1, 1.1), 0.0f, -0.5f, 1.5f),
        volumeTestPose(volumeTestRotation(1, -2, 0.5, 2.0), 1.0f, 0.5f, 0.0f),
    };
    // The fixed seed repeats the same points in each run of a build, so the index in a failure
    // message can be traced again.
    std::mt19937 random(107);
    std::uniform_real_distribution<double> spread(-2.5, 2.5);
    for (int v = 0; v < 4; ++v) {
        descriptors[v].localPose = locals[v];
        VolumeShape* volume = m_group->createVolume(descriptors[v]);
        ASSERT_NE(volume, nullptr);
        // Must follow creation and come before the first containsPoint, which answers from what
        // prepare has worked out for the current pose.
        volume->prepare();
        const Matrix3x4 world = worldPoseOf(locals[v]);
        int inside = 0;
        int tested = 0;
        for (int i = 0; i < 4000; ++i) {
            // Braced initialisation evaluates left to right, so the three draws always land in x,
            // y and z in that order.
            const VolumeTestPoint local{{spread(random), spread(random), spread(random)}};
            double measure = 0.0;
            switch (v) {
            case 0:
                measure = volumeTestSphere(local, descriptors[0].radius);
                break;
            case 2:
                measure = volumeTestCapsule(local, descriptors[2].radius, descriptors[2].height);
                break;
            default:
                measure = volumeTestBox(local, halfExtents);
                break;
            }
            // Points within float rounding of the surface are left out.
            if (std::fabs(measure) < 1e-4) {
                continue;
            }
            const VolumeTestPoint p = volumeTestApply(world, local);
            const Vector3 point(float(p.v[0]), float(p.v[1]), float(p.v[2]));
            EXPECT_EQ(volume->containsPoint(point), measure < 0.0) << "kind " << v << " point " << i;
            // The group holds just this volume, since each pass releases its own at the end, so
            // the group's answer must equal the volume's.
            EXPECT_EQ(m_group->containsPoint(point), measure < 0.0);
            inside += measure < 0.0 ? 1 : 0;
            ++tested;
        }
        // Both answers were met often.
        EXPECT_GT(inside, tested / 50);
        EXPECT_LT(inside, tested - tested / 50);
        m_group->releaseVolume(volume);
    }
}

TEST_F(VolumeShapeTest, APointOnTheSphereIsInsideAndOneOnABoxFaceIsOutside) {
    // This group has no owner and the descriptors keep their default poses, so the points below
    // can be written directly in the volumes' own space.
    VolumeShapeGroup plain;
    VolumeShapeDescriptor sphere;
    sphere.radius = 2.0f;
    VolumeShapeDescriptor box;
    box.kind = kVolumeKindBox;
    box.dimensions.set(1.0f, 2.0f, 3.0f);
    VolumeShape* s = plain.createVolume(sphere);
    VolumeShape* b = plain.createVolume(box);
    plain.prepare();
    // Chosen so that no rounding blurs the boundary: the squared distance is 4 and so is the
    // squared radius, which makes this a check of the comparison itself.
    EXPECT_TRUE(s->containsPoint(Vector3(0.0f, 2.0f, 0.0f)));
    EXPECT_FALSE(s->containsPoint(Vector3(0.0f, 2.0001f, 0.0f)));
    EXPECT_FALSE(b->containsPoint(Vector3(1.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(b->containsPoint(Vector3(0.0f, 0.0f, -3.0f)));
    EXPECT_TRUE(b->containsPoint(Vector3(0.999f, 1.999f, -2.999f)));
}

TEST_F(VolumeShapeTest, TheConvexInnerSphereAnswersBeforeAnyPlane) {
    VolumeShapeDescriptor d;
    d.kind = kVolumeKindConvex;
    d.convexMesh = boxHull(Vector3(1.0f, 1.0f, 1.0f));
    // The kind set above is what makes the downcast valid. A null result stays null through
    // static_cast, so it can be checked afterwards.
    auto* convex = static_cast<VolumeConvex*>(m_group->createVolume(d));
    ASSERT_NE(convex, nullptr);
    convex->prepare();
    ASSERT_EQ(convex->planeCount, 6u);
    // The nearest face of the cube is 1 from its centre, and 1 squared is 1.
    EXPECT_NEAR(convex->cachedInnerDistanceSquared, 1.0f, 1e-4f);
    const Vector3 centre = convex->cachedCentre;
    // Planes that reject everything: a point within the inner sphere is inside all the same.
    for (uint32_t i = 0; i < convex->planeCount; ++i) {
        // Normals point outward, so a huge positive d puts every point near the volume in front of
        // each plane. This has to come after prepare, which fills in the planes.
        convex->planes[i].d = 1e6f;
    }
    // The offset 0.5 squares to 0.25, under the inner 1, and is accepted without the planes; 1.5
    // squares to 2.25 and goes on to the planes, which reject it. The owner's rotation does not
    // matter, as a sphere has no direction.
    EXPECT_TRUE(convex->containsPoint(Vector3(centre.x + 0.5f, centre.y, centre.z)));
    EXPECT_FALSE(convex->containsPoint(Vector3(centre.x + 1.5f, centre.y, centre.z)));
}

TEST_F(VolumeShapeTest, ThePlaneTestStartsAtThePlaneThatRejectedTheLastPoint) {
    // Without an owner the hull's faces stay aligned with the world axes, so planes can be
    // recognised by their normals.
    VolumeShapeGroup plain;
    VolumeShapeDescriptor d;
    d.kind = kVolumeKindConvex;
    d.convexMesh = boxHull(Vector3(1.0f, 1.0f, 1.0f));
    auto* convex = static_cast<VolumeConvex*>(plain.createVolume(d));
    convex->prepare();
    // The planes' outward normals: find the +x one and the +y one.
    uint32_t plusX = 0;
    uint32_t plusY = 0;
    for (uint32_t i = 0; i < convex->planeCount; ++i) {
        plusX = convex->planes[i].normal.x > 0.9f ? i : plusX;
        plusY = convex->planes[i].normal.y > 0.9f ? i : plusY;
    }
    // Both indices start at 0, so this also stops the test when neither plane was found.
    ASSERT_NE(plusX, plusY);
    // The cached index carries over from call to call, so the order of these queries is part of
    // the test. Here +x is the one plane that can reject the point, wherever the search starts.
    EXPECT_FALSE(convex->containsPoint(Vector3(3.0f, 0.0f, 0.0f)));
    EXPECT_EQ(convex->cachedPlaneIndex, plusX);
    // Outside both the +x and the +y plane: the +x plane, tried first, rejects it.
    EXPECT_FALSE(convex->containsPoint(Vector3(3.0f, 3.0f, 0.0f)));
    EXPECT_EQ(convex->cachedPlaneIndex, plusX);
    // The remembered +x plane accepts this point, so the search moves on to +y and remembers that.
    // The next query repeats (3, 3, 0) and must now be rejected by +y instead.
    EXPECT_FALSE(convex->containsPoint(Vector3(0.0f, 3.0f, 0.0f)));
    EXPECT_EQ(convex->cachedPlaneIndex, plusY);
    EXPECT_FALSE(convex->containsPoint(Vector3(3.0f, 3.0f, 0.0f)));
    EXPECT_EQ(convex->cachedPlaneIndex, plusY);
    // The squared distance from the centre is 3 * 0.81 = 2.43, beyond the inner sphere's 1, so
    // this point is accepted by the planes and not by the shortcut.
    EXPECT_TRUE(convex->containsPoint(Vector3(0.9f, 0.9f, 0.9f)));
}

TEST_F(VolumeShapeTest, WorldBoundsHoldTheBruteForceExtremes) {
    VolumeShapeDescriptor d;
    d.kind = kVolumeKindBox;
    d.dimensions.set(0.5f, 1.0f, 2.0f);
    d.localPose = volumeTestPose(volumeTestRotation(1, 2, 3, 0.7), 1.0f, 0.0f, 0.0f);
    VolumeShape* box = m_group->createVolume(d);
    // The descriptor is reused with its local pose unchanged, so one world pose serves for both
    // volumes below.
    d.kind = kVolumeKindCapsule;
    d.radius = 0.5f;
    d.height = 3.0f;
    VolumeShape* capsule = m_group->createVolume(d);
    const Matrix3x4 world = worldPoseOf(d.localPose);
    // The box's corners and the capsule's extreme points along each axis.
    double boxLow[3] = {1e30, 1e30, 1e30}, boxHigh[3] = {-1e30, -1e30, -1e30};
    for (int k = 0; k < 8; ++k) {
        const VolumeTestPoint c{{(k & 1) ? 0.5 : -0.5, (k & 2) ? 1.0 : -1.0, (k & 4) ? 2.0 : -2.0}};
        const VolumeTestPoint w = volumeTestApply(world, c);
        for (int i = 0; i < 3; ++i) {
            boxLow[i] = std::min(boxLow[i], w.v[i]);
            boxHigh[i] = std::max(boxHigh[i], w.v[i]);
        }
    }
    MinMaxBox bounds;
    box->getWorldBounds(bounds);
    for (int i = 0; i < 3; ++i) {
        // The box's bounds must be tight, equal to the corner extremes and not merely around them.
        // The capsule further down is checked for containment alone.
        EXPECT_NEAR(bounds.minimum[i], boxLow[i], 1e-4);
        EXPECT_NEAR(bounds.maximum[i], boxHigh[i], 1e-4);
    }
    capsule->getWorldBounds(bounds);
    for (int sign : {-1, 1}) {
        // The cap centres sit at half the height, 3 / 2 = 1.5, and a cap reaches its radius of 0.5
        // beyond its centre along every world axis, however the capsule is turned.
        const VolumeTestPoint end = volumeTestApply(world, VolumeTestPoint{{0.0, sign * 1.5, 0.0}});
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(bounds.minimum[i], end.v[i] - 0.5 + 1e-4);
            EXPECT_GE(bounds.maximum[i], end.v[i] + 0.5 - 1e-4);
        }
    }
}

TEST_F(VolumeShapeTest, TheDescriptorIsSavedBackAndRefusedOnesMakeNothing) {
    VolumeShapeDescriptor d;
    d.kind = kVolumeKindCapsule;
    d.radius = 0.25f;
    d.height = 4.0f;
    d.savedWord = 0x5151u;
    d.name = "capsule volume";
    d.localPose = volumeTestPose(volumeTestRotation(0, 1, 0, 0.5), 1.0f, 2.0f, 3.0f);
    VolumeShape* capsule = m_group->createVolume(d);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->userData, &m_userWord);
    EXPECT_EQ(capsule->mutex, &m_group->mutex());
    VolumeShapeDescriptor saved;
    capsule->saveToDescriptor(saved);
    EXPECT_EQ(saved.kind, kVolumeKindCapsule);
    EXPECT_EQ(saved.radius, 0.25f);
    EXPECT_EQ(saved.height, 4.0f);
    EXPECT_EQ(saved.savedWord, 0x5151u);
    EXPECT_STREQ(saved.name, "capsule volume");
    // The pose must come back bit for bit, with no recomputing on the way.
    EXPECT_EQ(std::memcmp(&saved.localPose, &d.localPose, sizeof(Matrix3x4)), 0);
    // A null name is ignored and the present one stays.
    capsule->setName(nullptr);
    EXPECT_STREQ(capsule->getName(), "capsule volume");
    m_group->releaseVolume(capsule);
    // Releasing the volume must also remove its name from the table kept by address.
    EXPECT_EQ(getObjectName(capsule), nullptr);

    struct Refused {
        uint32_t kind;
        float size;
    };
    // Each row breaks one thing: an unknown kind, a negative or NaN size, or, for the convex row,
    // a mesh left unset while the size is good.
    const Refused refused[] = {{4, 1.0f},
                               {kVolumeKindSphere, -1.0f},
                               {kVolumeKindBox, std::nanf("")},
                               {kVolumeKindCapsule, -0.5f},
                               {kVolumeKindConvex, 1.0f}};
    for (const Refused& r : refused) {
        VolumeShapeDescriptor bad;
        bad.kind = r.kind;
        bad.radius = r.size;
        // The size goes into both the radius and the first extent, so whichever field the kind
        // reads gets the bad value.
        bad.dimensions.set(r.size, 1.0f, 1.0f);
        const size_t before = reportsOf(kPhysicsErrorInvalidParameter);
        EXPECT_EQ(m_group->createVolume(bad), nullptr) << r.kind;
        EXPECT_EQ(reportsOf(kPhysicsErrorInvalidParameter), before + 1);
    }
    // The capsule was released above, so a refused descriptor that still left a volume in the
    // group would show here.
    EXPECT_EQ(m_group->volumeCount(), 0u);
}

TEST_F(VolumeShapeTest, UserSettersChangeTheVolumeAndTellTheGroup) {
    VolumeShapeDescriptor d;
    d.kind = kVolumeKindCapsule;
    VolumeShape* capsule = m_group->createVolume(d);
    VolumeShapeInterface& user = capsule->userInterface();
    EXPECT_EQ(user.getVolume(), capsule);
    // Taken after creation, so that the later check counts the setters alone.
    const uint32_t before = m_group->changeCount();
    user.setRadiusAndHeight(0.5f, 6.0f);
    EXPECT_EQ(user.getRadius(), 0.5f);
    EXPECT_EQ(user.getHeight(), 6.0f);
    user.setHeight(2.0f);
    user.setRadius(0.75f);
    const Matrix3x4 pose = volumeTestPose(volumeTestRotation(1, 0, 0, 0.5), 0.0f, 1.0f, 0.0f);
    user.setPose(pose);
    user.setName("renamed");
    // Five calls make five changes: setRadiusAndHeight sets two values but counts once, and the
    // getters in between count nothing.
    EXPECT_EQ(m_group->changeCount(), before + 5);
    EXPECT_EQ(user.getHeight(), 2.0f);
    EXPECT_EQ(user.getRadius(), 0.75f);
    EXPECT_STREQ(user.getName(), "renamed");
    Matrix3x4 got;
    user.getPose(got);
    EXPECT_EQ(std::memcmp(&got, &pose, sizeof(Matrix3x4)), 0);
    EXPECT_EQ(user.getKind(), kVolumeKindCapsule);
    EXPECT_EQ(user.getGroup(), m_group.get());
    EXPECT_EQ(user.getOwner(), &m_owner);
    // A prepared capsule follows the new settings.
    capsule->prepare();
    // The tip lies at height / 2 + radius = 1 + 0.75 = 1.75, so 1.7 is just inside. With the
    // earlier radius of 0.5 the capsule would end at 1.5 and the point would be outside.
    const VolumeTestPoint tip = volumeTestApply(worldPoseOf(pose), VolumeTestPoint{{0.0, 1.7, 0.0}});
    EXPECT_TRUE(capsule->containsPoint(Vector3(float(tip.v[0]), float(tip.v[1]), float(tip.v[2]))));
    EXPECT_TRUE(m_stream.reports.empty());
}

TEST_F(VolumeShapeTest, LockedSettersReportAndChangeNothingWhileAnotherThreadHoldsTheGroup) {
    VolumeShapeDescriptor d;
    d.kind = kVolumeKindBox;
    d.dimensions.set(1.0f, 2.0f, 3.0f);
    VolumeShape* box = m_group->createVolume(d);
    VolumeShapeInterface& user = box->userInterface();
    const uint32_t before = m_group->changeCount();
    // A handshake in two steps: the holder sets 1 once it has the mutex, and this thread sets 2
    // when its setters are done.
    std::atomic<int> phase{0};
    std::thread holder([&] {
        m_group->mutex().lock();
        phase = 1;
        while (phase.load() != 2) {
            std::this_thread::yield();
        }
        m_group->mutex().unlock();
    });
    // Without this wait the setters could run before the mutex is taken, and would then succeed.
    while (phase.load() != 1) {
        std::this_thread::yield();
    }
    // Until the join below, checks must not return early: destroying a std::thread that is still
    // joinable ends the program.
    user.setDimensions(Vector3(5.0f, 5.0f, 5.0f));
    user.setPose(volumeTestPose(volumeTestRotation(0, 1, 0, 1.0), 9.0f, 9.0f, 9.0f));
    user.setName("refused");
    phase = 2;
    holder.join();
    EXPECT_EQ(reportsOf(kPhysicsErrorInvalidOperation), 3u);
    // The old values must stand: the first extent from the descriptor, the default pose and no
    // name.
    EXPECT_EQ(user.getDimensions().x, 1.0f);
    Matrix3x4 pose;
    user.getPose(pose);
    EXPECT_EQ(pose.translation.x, 0.0f);
    EXPECT_EQ(user.getName(), nullptr);
    EXPECT_EQ(m_group->changeCount(), before);
    // Once the holder has let go the setter works.
    user.setDimensions(Vector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(user.getDimensions().x, 5.0f);
}

} // namespace
} // namespace vireo::physicssdk
