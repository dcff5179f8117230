// Covers the mesh kernels: a hull (a box and a hexagonal prism, cooked) resting on a two-triangle ground mesh
// gets the contacts it gets on a box ground, point for point with the same separations, its triangle as
// the mesh's feature; a box on a sliver triangle gets unit normals, and the kernels' unit vector is unit
// from subnormal to the largest vectors; a resting pair replays its kept list and a far pair keeps an empty
// one; the kept list is the pair's own, replayed through another thread's context without a query; a capsule
// lying on the ground mesh gets its two ends through the kernel table; capsules through the ground mesh
// (upright, tilted, lying across, from below) or sunk past their axis get a contact along the face normal as
// deep as their farther end lies past the ground; a thread whose scratch met a small mesh first gets a fresh
// thread's contacts on a larger one; a hull over a 10^6-triangle mesh (tens of thousands of triangles
// touched) runs on a 256 KiB worker stack; the kept list's entries and which ones can be kept; the mesh
// geometry record's checks of cooked meshes; the capsule-triangle kernel (regions, the face and closest-point
// normals by the edge flags, the distance-r boundary, the deep case's axis, end-cap and edge contacts against
// closed forms); and hulls and boxes dropped on a mesh ground stepped inline and on 1 and 4 worker threads
// giving bodies bit-equal after every step.

#include "ConvexTestShapes.h"
#include "StepTestWorld.h"
#include "ThreadedTaskDispatcher.h"

#include "core/threads/Thread.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/narrowphase/CapsuleTriangleContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexConvexContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/lowlevel/narrowphase/KernelFrames.h"
#include "physics-sdk/primitives/DistanceTests.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "support/StepComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vireo::physicssdk::lowleveltest::convexmeshtest {
namespace {

NarrowPhaseContext contextOf(ContactWorkspace& workspace, PairCacheRef& cache) {
    NarrowPhaseContext context;
    context.resultArea = &workspace;
    context.pairCache = &cache;
    return context;
}

// A hexagonal prism of radius r and half height h about the origin.
std::vector<Vector3> hexagonalPrism(float r, float h) {
    std::vector<Vector3> out;
    for (int i = 0; i < 6; ++i) {
        const double a = M_PI / 3 * i;
        out.push_back(Vector3{float(r * std::cos(a)), -h, float(r * std::sin(a))});
        out.push_back(Vector3{float(r * std::cos(a)), h, float(r * std::sin(a))});
    }
    return out;
}

// The contacts sorted by their place on the ground (x, then z).
std::vector<RecordedContact> byGroundPlace(std::vector<RecordedContact> contacts) {
    std::sort(contacts.begin(), contacts.end(), [](const RecordedContact& a, const RecordedContact& b) {
        if (std::fabs(a.point.x - b.point.x) > 1e-4f) {
            return a.point.x < b.point.x;
        }
        return a.point.z < b.point.z;
    });
    return contacts;
}

// The triangle of the mesh whose (x, z) footprint holds the point, by its barycentric coordinates in double;
// -1 when none does.
int64_t containingTriangle(const TriangleMeshData& mesh, double x, double z) {
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Vector3& a = mesh.vertices[mesh.triangles[3 * t]];
        const Vector3& b = mesh.vertices[mesh.triangles[3 * t + 1]];
        const Vector3& c = mesh.vertices[mesh.triangles[3 * t + 2]];
        const double det =
            (double(b.x) - a.x) * (double(c.z) - a.z) - (double(c.x) - a.x) * (double(b.z) - a.z);
        const double u = ((x - a.x) * (double(c.z) - a.z) - (double(c.x) - a.x) * (z - a.z)) / det;
        const double v = ((double(b.x) - a.x) * (z - a.z) - (x - a.x) * (double(b.z) - a.z)) / det;
        if (u >= 0 && v >= 0 && u + v <= 1) {
            return t;
        }
    }
    return -1;
}

void expectSameContacts(const std::vector<RecordedContact>& a, const std::vector<RecordedContact>& b) {
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(RecordedContact) * a.size()), 0);
}

} // namespace

class ConvexMeshContactsTest : public ConvexKernelFixture {
protected:
    // The 20 x 20 square about the origin at y = 0 as two triangles (diagonal x = z), normals up.
    TriangleMeshData& twoTriangleGround() {
        const std::vector<Vector3> vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
        const std::vector<uint32_t> triangles = {0, 3, 2, 0, 2, 1};
        return cookMesh(vertices, triangles);
    }
};

TEST_F(ConvexMeshContactsTest, AHullOnATwoTriangleGroundGetsTheContactsItGetsOnABoxGround) {
    KernelTestShape ground;
    const TriangleMeshData& groundMesh = twoTriangleGround();
    makeMeshShape(ground, groundMesh);
    KernelTestShape groundBox;
    makeBoxShape(groundBox, 10.0f, 0.5f, 10.0f);
    const ShapePose groundPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0});
    const ShapePose groundBoxPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, -0.5f, 0});
    struct Row {
        const char* name;
        std::vector<Vector3> points;
        float halfHeight;
    };
    const Row rows[] = {{"a box", convexTestBoxCorners(0.6f, 0.3f, 0.4f), 0.3f},
                        {"a hexagonal prism", hexagonalPrism(0.7f, 0.25f), 0.25f}};
    ContactWorkspace workspace;
    std::mt19937 random(41);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KernelTestShape hull;
        makeConvexShape(hull, cookHull(row.points));
        for (int trial = 0; trial < 200; ++trial) {
            SCOPED_TRACE(trial);
            // Inside the triangle x > z, clear of its edges and of the diagonal.
            const float x = float(4.0 + 2.0 * unit(random));
            const float z = float(-4.0 + 2.0 * unit(random));
            const float depth = float(0.0125 + 0.0075 * unit(random));
            const Vector3 tiltAxis = kernelUnitOrZero(Vector3{float(unit(random)), 0, float(unit(random))});
            const Quaternion rotation =
                convexTestMultiply(convexTestAxisAngle(tiltAxis, 0.001 * unit(random)),
                                   convexTestAxisAngle(Vector3{0, 1, 0}, M_PI * unit(random)));
            const ShapePose pose = convexTestPose(rotation, Vector3{x, row.halfHeight - depth, z});
            RecordingContactSink onBox;
            PairCacheRef boxCache;
            ASSERT_TRUE(collideBoxConvex(groundBox.record, hull.record, groundBoxPose, pose, onBox,
                                         contextOf(workspace, boxCache)));
            RecordingContactSink onMesh;
            PairCacheRef meshCache;
            ASSERT_TRUE(collideConvexMesh(hull.record, ground.record, pose, groundPose, onMesh,
                                          contextOf(workspace, meshCache)));
            const std::vector<RecordedContact> expected = byGroundPlace(onBox.contacts);
            const std::vector<RecordedContact> found = byGroundPlace(onMesh.contacts);
            ASSERT_EQ(found.size(), expected.size());
            for (size_t i = 0; i < found.size(); ++i) {
                EXPECT_NEAR(found[i].point.x, expected[i].point.x, 1e-4f);
                EXPECT_NEAR(found[i].point.z, expected[i].point.z, 1e-4f);
                EXPECT_NEAR(found[i].separation, expected[i].separation, 1e-5f);
                // The box ground is shape 0 there: its normal points down, the mesh's up.
                EXPECT_NEAR(found[i].normal.y, 1.0f, 1e-5f);
                EXPECT_NEAR(expected[i].normal.y, -1.0f, 1e-5f);
                EXPECT_EQ(found[i].featureA, 0u);
                EXPECT_EQ(int64_t{found[i].featureB},
                          containingTriangle(groundMesh, found[i].point.x, found[i].point.z));
            }
            if (HasFailure()) {
                return;
            }
        }
    }
}

TEST_F(ConvexMeshContactsTest, ARestingPairReplaysItsListAndAFarPairKeepsAnEmptyOne) {
    KernelTestShape ground;
    makeMeshShape(ground, twoTriangleGround());
    KernelTestShape hull;
    makeConvexShape(hull, cookHull(convexTestBoxCorners(0.5f, 0.5f, 0.5f)));
    const ShapePose groundPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0});
    const Quaternion rotation = convexTestAxisAngle(Vector3{0, 1, 0}, 0.4);
    ContactWorkspace workspace;
    PairCacheRef cache;
    const ShapePose resting = convexTestPose(rotation, Vector3{4, 0.49f, -4});
    RecordingContactSink first;
    ASSERT_TRUE(collideConvexMesh(hull.record, ground.record, resting, groundPose, first,
                                  contextOf(workspace, cache)));
    bool fresh = true;
    const auto* record =
        static_cast<const ConvexMeshPairRecord*>(cache.ownedRecord(sizeof(ConvexMeshPairRecord), fresh));
    ASSERT_EQ(record->valid, 1u);
    EXPECT_EQ(record->entryCount, 1u); // one triangle under the box, clipped once
    RecordingContactSink replayed;
    ASSERT_TRUE(collideConvexMesh(hull.record, ground.record, resting, groundPose, replayed,
                                  contextOf(workspace, cache)));
    expectSameContacts(replayed.contacts, first.contacts);

    // Far above: the query finds nothing, an empty list is kept and answers at once while the pose holds.
    PairCacheRef far;
    const ShapePose above = convexTestPose(rotation, Vector3{4, 5, -4});
    RecordingContactSink none;
    EXPECT_FALSE(
        collideConvexMesh(hull.record, ground.record, above, groundPose, none, contextOf(workspace, far)));
    const auto* empty =
        static_cast<const ConvexMeshPairRecord*>(far.ownedRecord(sizeof(ConvexMeshPairRecord), fresh));
    EXPECT_EQ(empty->valid, 1u);
    EXPECT_EQ(empty->entryCount, 0u);
    EXPECT_FALSE(
        collideConvexMesh(hull.record, ground.record, above, groundPose, none, contextOf(workspace, far)));
    EXPECT_TRUE(none.contacts.empty());
    // Moved down onto the ground by far more than the tolerance: it touches.
    RecordingContactSink down;
    EXPECT_TRUE(
        collideConvexMesh(hull.record, ground.record, resting, groundPose, down, contextOf(workspace, far)));
    expectSameContacts(down.contacts, first.contacts);
}

// A fuzz finding: a sliver triangle, one corner 6e-23 from another, whose normal's squared length falls far
// below the normal floats. Normalised from that square, the normal came out 1.17 long, and a box the
// triangle met as its reference face got contacts along it. Every contact's normal is of unit length, for
// the box held at a few tilts over the triangle.
TEST_F(ConvexMeshContactsTest, ASliverTrianglesContactsHaveUnitNormals) {
    const std::vector<Vector3> vertices = {{-0.5f, 0, 0}, {-1.0f, 0.1f, 1.0f}, {0, 0, 0}};
    const std::vector<uint32_t> triangles = {0, 1, 2};
    TriangleMeshData& mesh = cookMesh(vertices, triangles);
    ASSERT_EQ(mesh.vertexCount, 3u);
    // The finding's corners, written over the cooked ones (the cooker refuses a triangle this thin).
    for (uint32_t v = 0; v < 3; ++v) {
        if (mesh.vertices[v].x == -0.5f) {
            mesh.vertices[v] = Vector3{-0x1.0132p-74f, -0x1.7e7cp-76f, 0.0f};
        }
    }
    KernelTestShape ground;
    makeMeshShape(ground, mesh);
    KernelTestShape box;
    makeBoxShape(box, 0.5f, 0.5f, 0.5f);
    ContactWorkspace workspace;
    size_t reported = 0;
    for (const double tilt : {0.0, 0.05, 0.1, 0.2, -0.1}) {
        SCOPED_TRACE(tilt);
        const Quaternion rotation = convexTestAxisAngle(Vector3{1, 0, 0}, tilt);
        const ShapePose meshPose = convexTestPose(rotation, Vector3{0, 0, 0});
        const ShapePose boxPose = convexTestPose(rotation, Vector3{-0.5f, 0.05f, 0.5f});
        PairCacheRef cache;
        RecordingContactSink sink;
        collideBoxMesh(box.record, ground.record, boxPose, meshPose, sink, contextOf(workspace, cache));
        for (const RecordedContact& contact : sink.contacts) {
            EXPECT_NEAR(contact.normal.length(), 1.0f, 1e-5f);
        }
        reported += sink.contacts.size();
    }
    EXPECT_GT(reported, 0u);
}

// The kernels' unit vector keeps its direction and unit length from the smallest subnormal vectors to the
// largest floats (against the vector's direction in double), and is zero for the zero vector and for vectors
// that are not finite.
TEST(KernelUnitVector, IsUnitForEveryNonZeroFiniteVectorAndZeroOtherwise) {
    const Vector3 directions[] = {
        {0, 1, 0},
        {-0.3f, 1.0f, -0.47f},
        {1e-7f, 1.0f, 0.3f},
        {1.0f, 1.0f, 1.0f},
    };
    const float scales[] = {1.0f, 1e-20f, 1e-22f, 1e-30f, 1e-38f, 1e-44f, 1e20f, 1e30f, 3e38f};
    for (const Vector3& direction : directions) {
        for (const float scale : scales) {
            const Vector3 a{direction.x * scale, direction.y * scale, direction.z * scale};
            const double length = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
            if (!(length > 0.0)) {
                continue; // underflowed to zero
            }
            SCOPED_TRACE(testing::Message() << direction.x << " " << direction.y << " " << scale);
            const Vector3 unit = kernelUnitOrZero(a);
            EXPECT_NEAR(unit.x, double(a.x) / length, 1e-6);
            EXPECT_NEAR(unit.y, double(a.y) / length, 1e-6);
            EXPECT_NEAR(unit.z, double(a.z) / length, 1e-6);
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Vector3& a :
         {Vector3{0, 0, 0}, Vector3{nan, 1, 0}, Vector3{infinity, 0, 0}, Vector3{1e-30f, -infinity, 0}}) {
        const Vector3 unit = kernelUnitOrZero(a);
        EXPECT_EQ(unit.x, 0.0f);
        EXPECT_EQ(unit.y, 0.0f);
        EXPECT_EQ(unit.z, 0.0f);
    }
}

// A new thread's stamps grow to the count plus 256, rounded down to whole blocks of 256, zero-filled with
// the stamp at the new capacity; a later call with a count they hold changes nothing; the touched-triangle
// list is never touched.
TEST_F(ConvexMeshContactsTest, VisitStampsGrowInWholeBlocksOf256AndLeaveTheTouchedListAlone) {
    struct Row {
        uint32_t count;
        uint32_t capacity;
    };
    const Row rows[] = {{1, 256}, {255, 256}, {256, 512}, {513, 768}};
    const uint32_t touched[3] = {7, 3, 11};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        ContactWorkspace workspace;
        for (const uint32_t t : touched) {
            workspace.array.pushBack(t);
        }
        workspace.reserveVisitStamps(row.count);
        ASSERT_EQ(workspace.visitCapacity(), row.capacity);
        EXPECT_EQ(workspace.currentVisitStamp(), row.capacity);
        for (uint32_t i = 0; i < row.capacity; ++i) {
            ASSERT_EQ(workspace.visitStamps()[i], 0u) << i;
        }
        workspace.visitStamps()[0] = 0xABCD; // a mark the kept stamps must keep
        const uint32_t* stamps = workspace.visitStamps();
        for (const uint32_t again : {row.count / 2, row.count, row.capacity}) {
            workspace.reserveVisitStamps(again);
            EXPECT_EQ(workspace.visitCapacity(), row.capacity) << again;
            EXPECT_EQ(workspace.visitStamps(), stamps) << again;
            EXPECT_EQ(workspace.visitStamps()[0], 0xABCDu) << again;
        }
        ASSERT_EQ(workspace.array.count, 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(workspace.array.data[i], touched[i]);
        }
    }
}

TEST_F(ConvexMeshContactsTest, APairsKeptListIsFoundThroughAnotherThreadsContextWithoutAQuery) {
    // The list is the pair's own: the next update, on another thread with its own scratch and ring,
    // replays it (no mesh query fills that thread's touched list) and gets the same contacts.
    KernelTestShape ground;
    makeMeshShape(ground, twoTriangleGround());
    KernelTestShape hull;
    makeConvexShape(hull, cookHull(hexagonalPrism(0.6f, 0.3f)));
    const ShapePose groundPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0});
    const ShapePose resting =
        convexTestPose(convexTestAxisAngle(Vector3{0, 1, 0}, 0.9), Vector3{5, 0.29f, -3});
    ContactWorkspace first;
    ContactWorkspace second;
    PairRecordRing firstRing;
    PairRecordRing secondRing;
    firstRing.init(kThreadContextRingCapacity);
    secondRing.init(kThreadContextRingCapacity);
    PairCacheRef cache;
    NarrowPhaseContext one = contextOf(first, cache);
    one.cacheRing = &firstRing;
    NarrowPhaseContext two = contextOf(second, cache);
    two.cacheRing = &secondRing;
    RecordingContactSink a;
    ASSERT_TRUE(collideConvexMesh(hull.record, ground.record, resting, groundPose, a, one));
    EXPECT_GT(first.array.count, 0u);
    RecordingContactSink b;
    ASSERT_TRUE(collideConvexMesh(hull.record, ground.record, resting, groundPose, b, two));
    EXPECT_EQ(second.array.count, 0u);
    EXPECT_EQ(second.visitCapacity(), 0u);
    expectSameContacts(b.contacts, a.contacts);
}

TEST_F(ConvexMeshContactsTest, ACapsuleLyingOnTheGroundMeshGetsItsTwoEndsThroughTheTable) {
    installNarrowPhaseKernels();
    KernelTestShape ground;
    const TriangleMeshData& groundMesh = twoTriangleGround();
    makeMeshShape(ground, groundMesh);
    KernelTestShape capsule;
    capsule.record.kind = kShapeKindCapsule;
    capsule.record.radius = 0.3f;
    capsule.record.halfLength = 1.0f;
    const ShapePose groundPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0});
    // Along x, 0.01 into the ground, inside the triangle x > z.
    const ShapePose lying = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{5, 0.29f, -3});
    RecordingContactSink sink;
    ContactWorkspace workspace;
    PairCacheRef cache;
    ASSERT_TRUE(collideCapsuleMesh(capsule.record, ground.record, lying, groundPose, sink,
                                   contextOf(workspace, cache)));
    ASSERT_EQ(sink.contacts.size(), 2u);
    for (const RecordedContact& c : sink.contacts) {
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-6f);
        EXPECT_NEAR(c.separation, -0.01f, 1e-5f);
        EXPECT_NEAR(c.point.y, 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(c.point.x - 5.0f), 1.0f, 1e-5f);
        EXPECT_EQ(int64_t{c.featureB}, containingTriangle(groundMesh, c.point.x, c.point.z));
    }
    // The table's entry moves the separations by the resting depth less the contact distance.
    RecordingContactSink layered;
    NarrowPhaseContext context = contextOf(workspace, cache);
    context.contactDistance = 0.02f;
    ASSERT_TRUE(contactFunction(kShapeKindCapsule, kShapeKindTriangleMesh)(
        capsule.record, ground.record, lying, groundPose, layered, context));
    ASSERT_EQ(layered.contacts.size(), 2u);
    EXPECT_NEAR(layered.contacts[0].separation, -0.01f + kKernelRestingDepth - 0.02f, 1e-5f);
}

TEST_F(ConvexMeshContactsTest, ACapsuleThroughTheGroundOrSunkPastItsAxisIsPushedOutAlongTheFaceNormal) {
    // Capsules whose segment crosses the ground, or lies under it within the radius: no edge moved along the
    // normal meets them and no end lies over the face within the radius, yet each touches the ground. Each
    // gets a contact along the ground's normal turned to the side of its segment's middle, as deep as its
    // farther end lies past the ground plus the radius.
    KernelTestShape ground;
    const TriangleMeshData& groundMesh = twoTriangleGround();
    makeMeshShape(ground, groundMesh);
    const ShapePose groundPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0});
    struct Row {
        const char* name;
        Vector3 low, high; // the segment's ends
        float radius;
    };
    const double tilt = 35.0 * M_PI / 180.0;
    const float across = float(0.8 * std::sin(tilt));
    const float up = float(0.8 * std::cos(tilt));
    const Row rows[] = {
        {"upright through the middle, on the shared edge", {0, -0.3f, 0}, {0, 1.7f, 0}, 0.25f},
        {"tilted through one triangle", {4 - across, 0.3f - up, -4}, {4 + across, 0.3f + up, -4}, 0.2f},
        {"lying across, its low end one and a half radii deep", {7, -0.15f, -3}, {3, 0.4f, -3}, 0.3f},
        {"pushed up from below, mostly through", {-4, -1.4f, 3}, {-4, 0.4f, 3}, 0.25f},
        {"lying flat, its axis half a radius under the ground", {4, -0.15f, -3}, {6, -0.15f, -3}, 0.3f},
    };
    ContactWorkspace workspace;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Vector3 middle = kernelScale(kernelAdd(row.low, row.high), 0.5f);
        const Vector3 along = kernelSub(row.high, row.low);
        const float length = std::sqrt(along.lengthSquared());
        const Vector3 direction = kernelScale(along, 1.0f / length);
        // The capsule's own axis is x: turn it onto the segment's direction.
        const Vector3 turn = kernelCross(Vector3{1, 0, 0}, direction);
        const float turnLength = std::sqrt(turn.lengthSquared());
        const Quaternion rotation =
            turnLength == 0.0f ? Quaternion{0, 0, 0, 1}
                               : convexTestAxisAngle(kernelScale(turn, 1.0f / turnLength),
                                                     std::atan2(double(turnLength), double(direction.x)));
        KernelTestShape capsule;
        capsule.record.kind = kShapeKindCapsule;
        capsule.record.radius = row.radius;
        capsule.record.halfLength = 0.5f * length;
        // The ground's normal is +y; the side of the middle decides the push, the farther end the depth.
        const float side = middle.y > 0.0f ? 1.0f : -1.0f;
        const float expected = std::min(side * row.low.y, side * row.high.y) - row.radius;
        RecordingContactSink sink;
        PairCacheRef cache;
        EXPECT_TRUE(collideCapsuleMesh(capsule.record, ground.record, convexTestPose(rotation, middle),
                                       groundPose, sink, contextOf(workspace, cache)));
        // Through the shared edge, the triangle that keeps that edge in its deep test may add the edge's own
        // shallower contact: every contact lies on the ground and none is deeper than the push needs.
        bool pushedOut = false;
        for (const RecordedContact& c : sink.contacts) {
            EXPECT_NEAR(c.point.y, 0.0f, 1e-5f);
            EXPECT_GE(c.separation, expected - 1e-5f);
            EXPECT_LT(c.featureB, groundMesh.triangleCount);
            pushedOut |= std::fabs(c.normal.x) < 1e-5f && std::fabs(c.normal.y - side) < 1e-5f &&
                         std::fabs(c.normal.z) < 1e-5f && std::fabs(c.separation - expected) < 1e-5f;
        }
        EXPECT_TRUE(pushedOut) << "no contact along " << side << " y, " << expected << " deep";
    }
}

TEST_F(ConvexMeshContactsTest, AThreadThatMetASmallerMeshFirstGetsAFreshThreadsContactsOnALargerOne) {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    convexTestGrid(2, 1.0f, vertices, triangles);
    KernelTestShape small;
    makeMeshShape(small, cookMesh(vertices, triangles));
    convexTestGrid(40, 0.5f, vertices, triangles);
    KernelTestShape large;
    makeMeshShape(large, cookMesh(vertices, triangles));
    KernelTestShape hull;
    makeConvexShape(hull, cookHull(convexTestBoxCorners(0.8f, 0.3f, 0.6f)));
    const ShapePose meshPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0});
    const ShapePose onSmall =
        convexTestPose(convexTestAxisAngle(Vector3{0, 1, 0}, 0.2), Vector3{1, 0.29f, 1});
    const ShapePose onLarge =
        convexTestPose(convexTestAxisAngle(Vector3{0, 1, 0}, 0.7), Vector3{10.1f, 0.29f, 9.7f});

    ContactWorkspace used;
    PairCacheRef smallCache;
    RecordingContactSink smallContacts;
    ASSERT_TRUE(collideConvexMesh(hull.record, small.record, onSmall, meshPose, smallContacts,
                                  contextOf(used, smallCache)));
    const uint32_t smallCapacity = used.visitCapacity();
    PairCacheRef usedCache;
    RecordingContactSink usedContacts;
    ASSERT_TRUE(collideConvexMesh(hull.record, large.record, onLarge, meshPose, usedContacts,
                                  contextOf(used, usedCache)));
    EXPECT_GT(used.visitCapacity(), smallCapacity); // the stamps grew for the larger mesh

    ContactWorkspace fresh;
    PairCacheRef freshCache;
    RecordingContactSink freshContacts;
    ASSERT_TRUE(collideConvexMesh(hull.record, large.record, onLarge, meshPose, freshContacts,
                                  contextOf(fresh, freshCache)));
    EXPECT_GE(freshContacts.contacts.size(), 4u);
    expectSameContacts(usedContacts.contacts, freshContacts.contacts);
}

namespace {

struct StackRun {
    const ShapeRecord* hull;
    const ShapeRecord* mesh;
    ShapePose hullPose;
    ShapePose meshPose;
    ContactWorkspace* workspace;
    RecordingContactSink sink;
    bool touched = false;
};

uint32_t runOnSmallStack(void* data) {
    auto* run = static_cast<StackRun*>(data);
    PairCacheRef cache;
    run->touched = collideConvexMesh(*run->hull, *run->mesh, run->hullPose, run->meshPose, run->sink,
                                     contextOf(*run->workspace, cache));
    return 0;
}

} // namespace

TEST_F(ConvexMeshContactsTest, AHullOverAMillionTriangleMeshRunsOnA256KiBWorkerStack) {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    convexTestGrid(708, 0.25f, vertices, triangles); // 1,002,528 triangles
    ASSERT_GE(triangles.size() / 3, 1000000u);
    KernelTestShape mesh;
    makeMeshShape(mesh, buildMesh(vertices, triangles));
    KernelTestShape hull;
    // 120 x 120 cells under the hull: tens of thousands of touched triangles, whose per-call lists would
    // not fit the worker's stack.
    makeConvexShape(hull, cookHull(convexTestBoxCorners(15.0f, 0.5f, 15.0f)));
    auto* workspace = new ContactWorkspace();
    StackRun run;
    run.hull = &hull.record;
    run.mesh = &mesh.record;
    run.hullPose = convexTestPose(convexTestAxisAngle(Vector3{0, 1, 0}, 0.3), Vector3{88.1f, 0.49f, 90.3f});
    run.meshPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0});
    run.workspace = workspace;
    Thread worker;
    worker.run(&runOnSmallStack, &run, 256 * 1024, -1);
    worker.waitForExit(false);
    EXPECT_TRUE(run.touched);
    EXPECT_GT(workspace->array.count, 20000u);
    EXPECT_GE(run.sink.contacts.size(), 4u);
    for (const RecordedContact& c : run.sink.contacts) {
        EXPECT_NEAR(c.separation, -0.01f, 1e-4f);
    }
    delete workspace;
}

TEST_F(ConvexMeshContactsTest, AKeptEntryHoldsTriangleAndPolygonAndATriangleOrPolygonPastThemIsNotKept) {
    std::mt19937 random(9);
    std::uniform_int_distribution<uint32_t> triangle(0, kConvexMeshCachedTriangleLimit - 1);
    std::uniform_int_distribution<uint32_t> polygon(0, kConvexMeshCachedPolygonLimit - 1);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t t = i == 0 ? kConvexMeshCachedTriangleLimit - 1 : triangle(random);
        const uint32_t p = i == 0 ? kConvexMeshCachedPolygonLimit - 1 : polygon(random);
        const bool reference = (i & 1) != 0;
        uint32_t t2 = 0, p2 = 0;
        bool reference2 = !reference;
        decodeConvexMeshEntry(encodeConvexMeshEntry(t, p, reference), t2, p2, reference2);
        EXPECT_EQ(t2, t);
        EXPECT_EQ(p2, p);
        EXPECT_EQ(reference2, reference);
    }
    EXPECT_TRUE(convexMeshEntryKeepable(kConvexMeshCachedTriangleLimit - 1, 255));
    EXPECT_FALSE(convexMeshEntryKeepable(kConvexMeshCachedTriangleLimit, 0));
    EXPECT_FALSE(convexMeshEntryKeepable(0, 256));
}

TEST_F(ConvexMeshContactsTest, TheMeshRecordRefusesMeshesWhoseIndicesLeaveTheirArraysOrThatLackTheirIds) {
    struct Row {
        const char* name;
        void (*damage)(TriangleMeshData& mesh);
    };
    const Row rows[] = {
        {"a corner equal to the vertex count", [](TriangleMeshData& m) { m.triangles[4] = m.vertexCount; }},
        {"a corner with the high bit", [](TriangleMeshData& m) { m.triangles[0] = 0x80000000u; }},
        {"no polygon id array", [](TriangleMeshData& m) { m.triangleRegionCount = 0; }},
        {"no group id array", [](TriangleMeshData& m) { m.triangleGroupCount = 0; }},
        {"a vertex that is not finite", [](TriangleMeshData& m) { m.vertices[1].z = NAN; }},
        {"a vertex past the coordinate range", [](TriangleMeshData& m) { m.vertices[2].y = -1e30f; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Vector3> vertices;
        std::vector<uint32_t> triangles;
        convexTestGrid(3, 1.0f, vertices, triangles);
        TriangleMeshData& mesh = cookMesh(vertices, triangles);
        TriangleMeshGeometry accepted;
        ASSERT_TRUE(makeTriangleMeshGeometry(accepted, mesh));
        const size_t reports = m_stream.reports.size();
        row.damage(mesh);
        TriangleMeshGeometry geometry;
        EXPECT_FALSE(makeTriangleMeshGeometry(geometry, mesh));
        EXPECT_EQ(geometry.mesh, nullptr);
        ASSERT_EQ(m_stream.reports.size(), reports + 1);
        EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInvalidParameter);
    }
}

// ---- capsule-triangle ----

TEST(CapsuleTriangleRegions, BarycentricRegionsFollowTheExactComparisons) {
    struct Row {
        float u, v;
        int region;
    };
    const Row rows[] = {{0, 0, 0},    {0, 1, 2},          {0, 0.5f, 5},    {1, 0, 1},    {1, 0.2f, 7},
                        {0.3f, 0, 3}, {0.5f, 0.4999f, 4}, {0.2f, 0.3f, 6}, {-0.0f, 0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(classifyBarycentricRegion(r.u, r.v), r.region) << r.u << " " << r.v;
    }
    // Face normals: the interior always, a vertex when neither adjacent edge is active, an edge when its
    // own bit is clear.
    EXPECT_TRUE(regionUsesFaceNormal(0x38, 0.2f, 0.3f));
    EXPECT_FALSE(regionUsesFaceNormal(0x00, 1.0f, 0.2f));
    EXPECT_TRUE(regionUsesFaceNormal(0x10, 0.0f, 0.0f));
    EXPECT_FALSE(regionUsesFaceNormal(0x08, 0.0f, 0.0f));
    EXPECT_FALSE(regionUsesFaceNormal(0x10, 0.5f, 0.5f));
    EXPECT_TRUE(regionUsesFaceNormal(0x08, 0.5f, 0.5f));
    EXPECT_FALSE(regionUsesFaceNormal(0x20, 0.0f, 0.5f));
}

class CapsuleTriangleTest : public LowLevelLayerFixture {
protected:
    // The triangle (0,0,0), (4,0,0), (0,0,4) seen from +y, wound so (t1 - t0) x (t2 - t0) points up.
    const Vector3 triangle[3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
    const AxisFrame identity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
};

TEST_F(CapsuleTriangleTest, ACapsuleLyingOverTheInteriorGetsItsTwoEndCapsAlongTheFaceNormal) {
    const float radius = 0.5f;
    const float height = 0.45f; // the axis 0.45 above: 0.05 deep
    Segment segment{{0.5f, height, 1.0f}, {1.5f, height, 1.0f}};
    RecordingContactSink sink;
    const uint32_t count = collideCapsuleTriangle(identity, 0x38, triangle, segment, radius, sink, 17);
    ASSERT_EQ(count, sink.contacts.size());
    ASSERT_GE(count, 2u);
    int endCaps = 0;
    for (const RecordedContact& c : sink.contacts) {
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-6f);
        EXPECT_EQ(c.featureB, 17u);
        if (std::fabs(c.separation - (height - radius)) < 1e-5f && std::fabs(c.point.y) < 1e-5f) {
            ++endCaps;
        }
    }
    EXPECT_EQ(endCaps, 2);
    // At exactly the radius nothing touches.
    RecordingContactSink none;
    Segment touching{{0.5f, 0.5f, 1.0f}, {1.5f, 0.5f, 1.0f}};
    EXPECT_EQ(collideCapsuleTriangle(identity, 0x38, triangle, touching, radius, none, 0), 0u);
    EXPECT_TRUE(none.contacts.empty());
}

TEST_F(CapsuleTriangleTest,
       NearAnEdgeTheNormalIsTheFacesWhenTheEdgeIsInactiveAndTheClosestDirectionWhenActive) {
    // Across the edge t0-t1 (x = 0), sloping down outwards: the closest points are on that edge.
    const float radius = 0.3f;
    Segment segment{{-0.6f, 0.05f, 1.0f}, {0.4f, 0.3f, 1.0f}};
    float s = 0, u = 0, v = 0;
    const float d2 =
        segmentTriangleSquaredDistance(triangle[0], segment, triangle[1], triangle[2], &s, &u, &v);
    ASSERT_LT(d2, radius * radius);
    ASSERT_EQ(classifyBarycentricRegion(u, v), 3); // on the edge t0-t1
    const Vector3 onSegment =
        kernelAdd(segment.first, kernelScale(kernelSub(segment.second, segment.first), s));
    const Vector3 onTriangle =
        kernelAdd(triangle[0], kernelAdd(kernelScale(kernelSub(triangle[1], triangle[0]), u),
                                         kernelScale(kernelSub(triangle[2], triangle[0]), v)));
    const Vector3 closest = kernelUnitOrZero(kernelSub(onSegment, onTriangle));
    for (const uint8_t flags : {uint8_t{0x00}, uint8_t{0x38}}) {
        SCOPED_TRACE(int(flags));
        RecordingContactSink sink;
        const uint32_t count = collideCapsuleTriangle(identity, flags, triangle, segment, radius, sink, 0);
        EXPECT_EQ(count, sink.contacts.size());
        const Vector3 expected = flags == 0 ? Vector3{0, 1, 0} : closest;
        for (const RecordedContact& c : sink.contacts) {
            EXPECT_NEAR(c.normal.x, expected.x, 1e-5f);
            EXPECT_NEAR(c.normal.y, expected.y, 1e-5f);
            EXPECT_NEAR(c.normal.z, expected.z, 1e-5f);
            EXPECT_LT(c.separation, 0.0f);
            EXPECT_GT(c.separation, -radius);
        }
    }
}

TEST_F(CapsuleTriangleTest, ASegmentThroughTheTriangleTakesTheLeastOverlapAxisTowardsItsMiddle) {
    const float radius = 0.2f;
    // Upright through the interior, mostly above: the face axis, pointing up.
    Segment upright{{1.0f, -0.3f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    Vector3 axis{0, 0, 0};
    float depth = 0;
    ASSERT_TRUE(separateCapsuleTriangle(triangle, 0, upright, radius, &depth, &axis));
    EXPECT_NEAR(depth, 0.5f, 1e-5f); // the segment's low end 0.3 + r below
    EXPECT_NEAR(axis.y, 1.0f, 1e-6f);
    // Mostly below: the axis points down towards the middle.
    Segment low{{1.0f, -1.0f, 1.0f}, {1.0f, 0.3f, 1.0f}};
    ASSERT_TRUE(separateCapsuleTriangle(triangle, 0, low, radius, &depth, &axis));
    EXPECT_NEAR(axis.y, -1.0f, 1e-6f);
    EXPECT_NEAR(depth, 0.5f, 1e-5f);
    // Tilted through the edge t0-t1: the edge cross axis overlaps least; contacts are reported along it,
    // pointing from the triangle towards the segment's middle.
    Segment across{{-1.0f, -0.1f, 1.0f}, {1.0f, 0.1f, 1.0f}};
    ASSERT_TRUE(separateCapsuleTriangle(triangle, 0, across, radius, &depth, &axis));
    const Vector3 c =
        kernelUnitOrZero(kernelCross(Vector3{0, 0, 4}, kernelUnitOrZero(Vector3{2.0f, 0.2f, 0})));
    EXPECT_NEAR(std::fabs(axis.dot(c)), 1.0f, 1e-5f);
    EXPECT_GT(axis.dot(Vector3{-4.0f / 3.0f, 0, 1.0f - 4.0f / 3.0f}), 0.0f);
    RecordingContactSink sink;
    EXPECT_GT(collideCapsuleTriangle(identity, 0x38, triangle, across, radius, sink, 3), 0u);
    for (const RecordedContact& contact : sink.contacts) {
        EXPECT_NEAR(contact.normal.dot(axis), 1.0f, 1e-5f);
        EXPECT_LT(contact.separation, 0.0f);
        EXPECT_EQ(contact.featureB, 3u);
    }
    // Far to the side, every axis of the deep test is checked: a separated one answers false.
    Segment beside{{9.0f, -1.0f, 9.0f}, {9.0f, 1.0f, 9.0f}};
    EXPECT_FALSE(separateCapsuleTriangle(triangle, 0, beside, radius, nullptr, nullptr));
}

// ---- whole steps ----

namespace {

const Vector3 kMeshStepGravity{0, -9.81f, 0};

void dispatchMeshSteps(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* userData) {
    auto* dispatcher = static_cast<ThreadedTaskDispatcher*>(userData);
    if (phase == kDispatchPhaseSubmit) {
        dispatcher->submit(task, taskData);
    } else {
        dispatcher->waitForAll();
    }
}

struct MeshBodyState {
    Vector3 position;
    Quaternion orientation;
    Vector3 linear;
    Vector3 angular;
};

} // namespace

class ConvexMeshStepTest : public ConvexKernelFixture {
protected:
    LowLevelBody* addHull(StepTestWorld& world, ConvexGeometry& geometry, const Vector3& position,
                          const Quaternion& orientation) {
        LowLevelShapeDescriptor shape;
        shape.kind = kShapeKindConvex;
        shape.cooked = &geometry.bounds;
        ShapeRecord* record = world.scene->createShape(shape);
        EXPECT_NE(record, nullptr);
        LowLevelBodyDescriptor body{};
        body.position = position;
        body.orientation = orientation;
        const Vector3 size = kernelSub(geometry.bounds.maximum, geometry.bounds.minimum);
        const float mass = 1.0f;
        body.inverseMass = 1.0f / mass;
        body.inverseInertia = Vector3{12.0f / (mass * (size.y * size.y + size.z * size.z)),
                                      12.0f / (mass * (size.x * size.x + size.z * size.z)),
                                      12.0f / (mass * (size.x * size.x + size.y * size.y))};
        body.linearAcceleration = kMeshStepGravity;
        body.linearSpeedLimit = FLT_MAX;
        body.angularSpeedLimit = FLT_MAX;
        body.iterationCount = 8;
        body.reportThreshold = kNoReportThreshold;
        LowLevelBody* made = world.scene->createBody(body);
        EXPECT_NE(made, nullptr);
        world.addObject(record, made, Vector3{0, 0, 0});
        return made;
    }

    // The bodies' states after the last step; every body's state after every step goes to the trace.
    std::vector<MeshBodyState> runScene(ThreadedTaskDispatcher* dispatcher, TriangleMeshGeometry& ground,
                                        ConvexGeometry& hull, testsupport::StepTrace& trace) {
        StepTestWorld world(4);
        installNarrowPhaseKernels();
        world.pairTemplate.switch2 = 1;
        if (dispatcher != nullptr) {
            world.scene->setDispatcher(&dispatchMeshSteps, dispatcher);
            world.scene->dynamics()->setBodiesPerTask(2);
        }
        LowLevelShapeDescriptor groundShape;
        groundShape.kind = kShapeKindTriangleMesh;
        groundShape.cooked = &ground.bounds;
        world.addObject(world.scene->createShape(groundShape), nullptr, Vector3{0, 0, 0});
        std::vector<LowLevelBody*> bodies;
        for (int i = 0; i < 8; ++i) {
            const Quaternion turn =
                convexTestAxisAngle(kernelUnitOrZero(Vector3{0.3f * i, 1, 0.1f}), 0.3 * i);
            bodies.push_back(addHull(
                world, hull, Vector3{1.5f + 2.2f * (i % 4), 0.8f + 0.4f * i, 1.5f + 3.0f * (i / 4)}, turn));
        }
        for (int i = 0; i < 3; ++i) {
            bodies.push_back(world.addBox(Vector3{0.4f, 0.3f, 0.5f}, Vector3{2.0f + 3.0f * i, 0.5f, 8.0f},
                                          1.0f, kMeshStepGravity));
        }
        for (int i = 0; i < 90; ++i) {
            world.step(1.0f / 60.0f);
            testsupport::addLowLevelBodies(trace.emplace_back(), bodies);
        }
        std::vector<MeshBodyState> states;
        for (const LowLevelBody* body : bodies) {
            states.push_back(MeshBodyState{body->position, body->orientation, body->linearVelocity,
                                           body->angularVelocity});
        }
        return states;
    }
};

TEST_F(ConvexMeshStepTest, HullsAndBoxesOnAMeshGroundOnOneAndFourWorkersGiveBodiesBitEqualAfterEveryStep) {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    convexTestGrid(12, 1.0f, vertices, triangles);
    TriangleMeshGeometry ground;
    ASSERT_TRUE(makeTriangleMeshGeometry(ground, cookMesh(vertices, triangles)));
    ConvexGeometry hull;
    ASSERT_TRUE(makeConvexGeometry(hull, cookHull(hexagonalPrism(0.5f, 0.3f))));
    testsupport::StepTrace inlinedTrace;
    const std::vector<MeshBodyState> inlined = runScene(nullptr, ground, hull, inlinedTrace);
    // Everything came to rest on the ground, not through it.
    for (const MeshBodyState& s : inlined) {
        EXPECT_GT(s.position.y, 0.2f);
        EXPECT_LT(s.position.y, 0.6f);
    }
    for (const uint32_t threads : {1u, 4u}) {
        ThreadedTaskDispatcher dispatcher(threads);
        testsupport::StepTrace trace;
        runScene(&dispatcher, ground, hull, trace);
        EXPECT_GT(dispatcher.submitted(), 0u);
        EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(inlinedTrace, trace)))
            << threads << " threads";
    }
}

} // namespace vireo::physicssdk::lowleveltest::convexmeshtest
