// The box shape and its hull view: the corners in their sign order, each face's corners, winding, plane
// and projection range against the corners themselves (half extents (1, 2, 3): face 1 at -1 with [-1, 1],
// face 4 at -2 with [-2, 2]); the edge tables agreeing with the faces (each edge in exactly its two faces,
// its normal halfway between theirs); bestFace and bestFeatureFace against a brute-force search, with the
// tie between two faces going to the lower index; projectOntoAxis against the projected corners; raycasts
// against a slab model over random rays (a miss, a hit beyond the reach and an origin inside report
// nothing; the +x face's normal turned into the world); world bounds against the turned corners; the
// overlap tests against brute-force distances; and setDimensions rebuilding the faces and reaching the
// low-level geometry.
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/SceneStepTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <set>

namespace vireo::physicssdk::geometrytest {
namespace {

// Scales (x, y, z) to unit length, so callers may pass plain ratios such as (1, 0, 1).
Vector3 boxTestUnit(float x, float y, float z) {
    Vector3 v{x, y, z};
    return v.normalize();
}

// Builds the rotation by `angle` radians about an axis of any length: x, y, z hold the unit axis
// times sin(angle / 2) and w holds cos(angle / 2). Normalising the axis first keeps the quaternion
// at unit length. A turn of 0.5 about z gives about (0, 0, 0.247, 0.969).
Quaternion boxTestTurn(float x, float y, float z, float angle) {
    const Vector3 axis = boxTestUnit(x, y, z);
    const float s = std::sin(angle * 0.5f);
    return Quaternion{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Gives a x b in that order; swapping the arguments flips the sign that the winding check depends
// on.
Vector3 boxTestCross(const Vector3& a, const Vector3& b) {
    Vector3 out;
    return a.crossProductInto(out, b);
}

class BoxShapeTest : public GeometryTestScene {
protected:
    // Makes a box from half extents, so (1, 2, 3) spans 2 by 4 by 6. The tests treat the local
    // pose given here as the world pose as well: a box made at x = 3 is expected to have its world
    // sphere at x = 3.
    BoxShape* box(const Vector3& extents, const Vector3& position = Vector3{0, 0, 0},
                  const Quaternion& turn = Quaternion{0, 0, 0, 1}) {
        ShapeCreationRecord record;
        record.localPosition = position;
        record.localOrientation = turn;
        return makeShape<BoxShape>(record, nullptr, extents);
    }
};

// Exact comparison works here because the extents are small whole numbers and the normals lie
// along the axes, so no step rounds.
TEST_F(BoxShapeTest, CornersAndFacesMatchTheirSignsPlanesAndProjections) {
    BoxShape* shape = box(Vector3{1, 2, 3});
    for (uint32_t i = 0; i < kBoxCornerCount; ++i) {
        // Corners 0 to 3 go round the -z face as (-,-), (+,-), (+,+), (-,+) in x and y, and 4 to 7
        // repeat that at +z. Corner 6 is therefore (+,+,+), here (1, 2, 3).
        const float sx = (i == 1 || i == 2 || i == 5 || i == 6) ? 1.0f : -1.0f;
        const float sy = (i == 2 || i == 3 || i == 6 || i == 7) ? 1.0f : -1.0f;
        const float sz = i >= 4 ? 1.0f : -1.0f;
        EXPECT_EQ(shape->corners[i].x, sx);
        EXPECT_EQ(shape->corners[i].y, 2 * sy);
        EXPECT_EQ(shape->corners[i].z, 3 * sz);
    }
    // The face order is -z, +x, +z, -x, +y, -y. It is part of the contract: other tests name faces
    // by index, and ties go to the lower one.
    const Vector3 normals[kBoxFaceCount] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1},
                                            {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (uint32_t f = 0; f < kBoxFaceCount; ++f) {
        const BoxFace& face = shape->polygon(f);
        EXPECT_EQ(face.vertexCount, 4);
        EXPECT_EQ(face.plane.normal.x, normals[f].x);
        EXPECT_EQ(face.plane.normal.y, normals[f].y);
        EXPECT_EQ(face.plane.normal.z, normals[f].z);
        float lowest = 1e30f;
        float highest = -1e30f;
        for (const Vector3& corner : shape->corners) {
            lowest = std::min(lowest, corner.dot(face.plane.normal));
            highest = std::max(highest, corner.dot(face.plane.normal));
        }
        EXPECT_EQ(face.minProjection, lowest);
        EXPECT_EQ(face.maxProjection, highest);
        // Its four corners lie on its plane and wind counter-clockwise seen from outside.
        for (int k = 0; k < 4; ++k) {
            // The plane holds normal . p + d = 0 with the normal pointing out, so d is minus the
            // half extent: on face 1 a corner has x = 1 and d = -1, which sum to 0.
            EXPECT_EQ(face.plane.normal.dot(shape->corners[face.corners[k]]) + face.plane.d, 0.0f);
        }
        // Two consecutive sides of the face, corner 0 to 1 and corner 1 to 2. Their cross product
        // points along the outward normal when the corners wind counter-clockwise from outside,
        // and against it when they wind the other way.
        Vector3 e0;
        Vector3 e1;
        shape->corners[face.corners[1]].subtractInto(e0, shape->corners[face.corners[0]]);
        shape->corners[face.corners[2]].subtractInto(e1, shape->corners[face.corners[1]]);
        EXPECT_GT(boxTestCross(e0, e1).dot(face.plane.normal), 0.0f) << f;
    }
    EXPECT_EQ(shape->polygon(1).plane.d, -1.0f);
    EXPECT_EQ(shape->polygon(1).minProjection, -1.0f);
    EXPECT_EQ(shape->polygon(1).maxProjection, 1.0f);
    EXPECT_EQ(shape->polygon(4).plane.d, -2.0f);
    EXPECT_EQ(shape->polygon(4).minProjection, -2.0f);
    EXPECT_EQ(shape->polygon(4).maxProjection, 2.0f);
}

TEST_F(BoxShapeTest, EachEdgeLiesInExactlyTheTwoFacesItsRecordNames) {
    BoxShape* shape = box(Vector3{1, 1, 1});
    // Fatal on a mismatch, because the loop below indexes the edge tables up to kBoxEdgeCount.
    ASSERT_EQ(shape->edgeDirectionCount(), kBoxEdgeCount);
    std::set<std::pair<int, int>> seen;
    for (uint32_t e = 0; e < kBoxEdgeCount; ++e) {
        const EdgeFaceRange& record = shape->edgeRecords()[e];
        // A record is a slice of the flat edgeFaces array: faceCount entries starting at offset.
        // Two entries must exist before offset + 1 is read.
        ASSERT_EQ(record.faceCount, 2);
        const uint16_t a = shape->edgeFaces()[record.offset];
        const uint16_t b = shape->edgeFaces()[record.offset + 1];
        // The faces that list edge e, and the corners they join there.
        std::vector<uint32_t> listing;
        std::set<std::pair<int, int>> cornerPairs;
        for (uint32_t f = 0; f < kBoxFaceCount; ++f) {
            const BoxFace& face = shape->polygon(f);
            for (int k = 0; k < 4; ++k) {
                // edgeIndices[k] belongs to the side from corner k to the next one; the modulo
                // closes the loop, so k = 3 joins corner 3 of the face back to corner 0.
                if (face.edgeIndices[k] == e) {
                    listing.push_back(f);
                    const int c0 = face.corners[k];
                    const int c1 = face.corners[(k + 1) % 4];
                    // Neighbouring faces run along their shared edge in opposite directions, since
                    // both wind counter-clockwise. Sorting the pair makes 1 to 2 and 2 to 1 the
                    // same entry, (1, 2).
                    cornerPairs.insert({std::min(c0, c1), std::max(c0, c1)});
                }
            }
        }
        // Also guards the dereference of cornerPairs.begin() below, which needs at least one
        // listing.
        ASSERT_EQ(listing.size(), 2u) << e;
        EXPECT_EQ(cornerPairs.size(), 1u) << "both faces name the same two corners";
        // The insertion fails if an earlier edge already joined these two corners, so the twelve
        // edges must have twelve different corner pairs.
        EXPECT_TRUE(seen.insert(*cornerPairs.begin()).second);
        // Compared as sets, because the order of the two faces within a record is not fixed by
        // this test.
        EXPECT_EQ(std::set<uint32_t>(listing.begin(), listing.end()), (std::set<uint32_t>{a, b}));
        Vector3 halfway;
        // addInto hands back `halfway`, so normalize works on it in place. Two perpendicular unit
        // normals add to length sqrt(2): +x and +z give (0.707, 0, 0.707).
        shape->polygon(a).plane.normal.addInto(halfway, shape->polygon(b).plane.normal).normalize();
        const Vector3& normal = shape->edgeNormals()[e];
        EXPECT_NEAR(normal.x, halfway.x, 1e-6f);
        EXPECT_NEAR(normal.y, halfway.y, 1e-6f);
        EXPECT_NEAR(normal.z, halfway.z, 1e-6f);
    }
}

TEST_F(BoxShapeTest, BestFaceAndBestFeatureFaceAgreeWithASearch) {
    const Quaternion turn = boxTestTurn(1, 2, 3, 0.8f);
    BoxShape* shape = box(Vector3{1, 2, 3}, Vector3{0, 0, 0}, turn);
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(turn);
    pose.translation.setZero();
    // A direction halfway between faces 1 (+x) and 2 (+z) picks face 1.
    EXPECT_EQ(shape->bestFace(boxTestUnit(1, 0, 1), nullptr), 1u);
    // Starts at a value that is neither 0 nor 1, so the check below shows that the call writes the
    // flag even when no edge is chosen. Along -z, face 0 scores 1 and its edges only 0.707.
    uint32_t edgeUsed = 7;
    EXPECT_EQ(shape->bestFeatureFace(Vector3{0, 0, -1}, nullptr, edgeUsed), 0u);
    EXPECT_EQ(edgeUsed, 0u);
    std::mt19937 random(102);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        const Vector3 world = boxTestUnit(component(random), component(random), component(random));
        Vector3 local;
        // The transpose of a rotation is its inverse, so this takes the world direction into the
        // box's frame, where the face and edge normals are stored.
        pose.rotation.transposeTransformInto(world, local);
        uint32_t face = 0;
        for (uint32_t f = 1; f < kBoxFaceCount; ++f) {
            // The strict comparison keeps the lower index on a tie, the same rule as bestFace.
            if (shape->polygon(f).plane.normal.dot(local) > shape->polygon(face).plane.normal.dot(local)) {
                face = f;
            }
        }
        EXPECT_EQ(shape->bestFace(world, &pose), face);
        int edge = -1;
        // The edge search starts from the best face's score, so an edge has to beat the face
        // outright. For local (0.8, 0, 0.6) the +x face scores 0.8 and the edge between +x and +z
        // scores 1.4 x 0.707 = 0.99, so the edge wins. That happens once the second largest
        // component exceeds about 0.414 of the largest.
        float best = shape->polygon(face).plane.normal.dot(local);
        for (uint32_t e = 0; e < kBoxEdgeCount; ++e) {
            if (shape->edgeNormals()[e].dot(local) > best) {
                best = shape->edgeNormals()[e].dot(local);
                edge = static_cast<int>(e);
            }
        }
        uint32_t expected = face;
        if (edge >= 0) {
            const EdgeFaceRange& record = shape->edgeRecords()[edge];
            const uint16_t a = shape->edgeFaces()[record.offset];
            const uint16_t b = shape->edgeFaces()[record.offset + 1];
            // A winning edge still resolves to a face: whichever of its two faces is better
            // aligned, with a tie going to the second one in the record.
            expected =
                shape->polygon(a).plane.normal.dot(local) > shape->polygon(b).plane.normal.dot(local) ? a : b;
        }
        EXPECT_EQ(shape->bestFeatureFace(world, &pose, edgeUsed), expected) << i;
        EXPECT_EQ(edgeUsed, edge >= 0 ? 1u : 0u);
    }
}

TEST_F(BoxShapeTest, TheProjectionOntoAnAxisSpansTheProjectedCorners) {
    BoxShape* unitBox = box(Vector3{1, 1, 1});
    Matrix3x4 identity;
    identity.rotation.setIdentity();
    identity.translation.setZero();
    float low = 0.0f;
    float high = 0.0f;
    // The axis is not normalised, so the range is scaled by its length: corner (1, 1, z) projects
    // to 1 + 1 = 2.
    unitBox->projectOntoAxis(Vector3{1, 1, 0}, identity, low, high);
    EXPECT_EQ(low, -2.0f);
    EXPECT_EQ(high, 2.0f);
    BoxShape* shape = box(Vector3{0.5f, 1.5f, 2.5f});
    Matrix3x4 transform;
    // The identity above cannot tell a rotation from its transpose; this turn about a skew axis
    // can, so it pins down which of the two projectOntoAxis applies.
    transform.rotation.fromQuaternion(boxTestTurn(3, -1, 2, 1.1f));
    transform.translation.set(1, -2, 0.5f);
    Matrix3x3 back;
    transform.rotation.transposeInto(back);
    const Vector3 axis{0.3f, -1.2f, 0.7f};
    shape->projectOntoAxis(axis, transform, low, high);
    // The box placed with the inverse of the transform's 3x3 part: corners R^T c + t projected on the axis.
    float expectedLow = 1e30f;
    float expectedHigh = -1e30f;
    for (const Vector3& corner : shape->corners) {
        Vector3 placed;
        back.transformInto(corner, placed);
        // The projection is linear, so the translation adds one constant to each corner: 0.3 + 2.4
        // + 0.35 = 3.05 here.
        const float along = placed.dot(axis) + transform.translation.dot(axis);
        expectedLow = std::min(expectedLow, along);
        expectedHigh = std::max(expectedHigh, along);
    }
    EXPECT_NEAR(low, expectedLow, 1e-5f);
    EXPECT_NEAR(high, expectedHigh, 1e-5f);
}

// The box's slab model in double precision: the entry parameter of a ray starting outside.
std::optional<double> slabEntry(const Vector3& origin, const Vector3& direction, const Vector3& extents) {
    // The ray is inside the box while it is inside all three slabs, so entry only rises and exit
    // only falls from these wide limits. From (5, 0, 0) along -x with extents of 1, the x slab
    // gives 4 and 6, y and z add no limit, and the result is 4.
    double entry = -1e300;
    double exit = 1e300;
    for (int axis = 0; axis < 3; ++axis) {
        const double o = origin[axis];
        const double d = direction[axis];
        const double e = extents[axis];
        // A ray parallel to a slab never crosses its planes, and dividing by zero would give
        // infinities or NaN. It either misses outright or leaves the interval unchanged.
        if (d == 0.0) {
            if (o < -e || o > e) {
                return std::nullopt;
            }
            continue;
        }
        double t0 = (-e - o) / d;
        double t1 = (e - o) / d;
        // A ray running towards negative values meets the +e plane first, so the two parameters
        // arrive in reverse order.
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        entry = std::max(entry, t0);
        exit = std::min(exit, t1);
    }
    // entry > exit means the ray leaves one slab before it enters another. A negative entry covers
    // both an origin inside the box and a box lying behind the origin.
    if (entry > exit || entry < 0.0) {
        return std::nullopt;
    }
    return entry;
}

TEST_F(BoxShapeTest, RaysEnterTheTurnedBoxWhereTheSlabModelSays) {
    const Quaternion turn = boxTestTurn(-1, 2, 0.5f, 0.6f);
    const Vector3 position{0.5f, -1, 2};
    const Vector3 extents{1, 0.5f, 1.5f};
    BoxShape* shape = box(extents, position, turn);
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(turn);
    pose.translation = position;
    std::mt19937 random(103);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        // Braced initialisers are evaluated left to right, so the draws from the generator keep a
        // fixed order.
        const Vector3 origin{coordinate(random), coordinate(random), coordinate(random)};
        // Aimed near the box, so that about half the rays hit.
        const Vector3 target{position.x + coordinate(random) * 0.4f, position.y + coordinate(random) * 0.4f,
                             position.z + coordinate(random) * 0.4f};
        // The direction has to be of unit length for the slab parameter to equal the distance that
        // raycast reports.
        const Vector3 direction = boxTestUnit(target.x - origin.x, target.y - origin.y, target.z - origin.z);
        Vector3 localOrigin;
        pose.inverseTransformPointInto(origin, localOrigin);
        Vector3 localDirection;
        pose.rotation.transposeTransformInto(direction, localDirection);
        std::optional<double> expected = slabEntry(localOrigin, localDirection, extents);
        // The slab model knows no reach, so hits past the 10 units given to raycast are dropped
        // here.
        if (expected && *expected > 10.0) {
            expected.reset();
        }
        RaycastHit hit;
        const bool hitBox = shape->raycast(Ray{origin, direction}, 10.0f, kHitNormals, hit, false);
        // Stops at the first disagreement, so *expected is only read below when it holds a value.
        ASSERT_EQ(hitBox, expected.has_value()) << i;
        if (!hitBox) {
            continue;
        }
        ++hits;
        EXPECT_NEAR(hit.distance, *expected, 1e-4) << i;
        // The normal is the world image of a face normal, and the point lies on that face.
        Vector3 localNormal;
        pose.rotation.transposeTransformInto(hit.impactNormal, localNormal);
        const int axis = localNormal.largestAbsAxis();
        Vector3 localPoint;
        pose.inverseTransformPointInto(hit.impactPoint, localPoint);
        EXPECT_NEAR(std::fabs(localNormal[axis]), 1.0f, 1e-5f);
        // Multiplying by the normal's sign folds opposite faces together: on the -y face the point
        // is at -0.5 and the normal is -1, giving the extent 0.5.
        EXPECT_NEAR(localPoint[axis] * localNormal[axis], extents[axis], 1e-4f) << i;
    }
    // Keeps the test from passing on misses alone, which would leave distance, normal and point
    // unchecked.
    EXPECT_GT(hits, 60);
}

TEST_F(BoxShapeTest, RayEdgeCasesReportNothingAndTheXFaceNormalIsTurned) {
    const Quaternion turn = boxTestTurn(0, 0, 1, 0.5f);
    BoxShape* shape = box(Vector3{1, 1, 1}, Vector3{0, 0, 0}, turn);
    Matrix3x3 rotation;
    rotation.fromQuaternion(turn);
    Vector3 xAxis;
    // Column 0 of the rotation is the box's x axis in the world, here (cos 0.5, sin 0.5, 0), about
    // (0.878, 0.479, 0).
    rotation.columnInto(0, xAxis);
    RaycastHit hit;
    // From outside along -x of the box: the +x face.
    Vector3 origin;
    xAxis.scaledInto(origin, 5.0f);
    Vector3 inward;
    xAxis.negatedInto(inward);
    // Starts 5 out along the box's x axis with the face at 1, so the distance is 4. Only the
    // smooth normal is asked for, yet the flags checked below report kHitNormals together with the
    // primitive fields.
    ASSERT_TRUE(shape->raycast(Ray{origin, inward}, 10.0f, kHitSmoothNormal, hit, false));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
    EXPECT_NEAR(hit.impactNormal.x, xAxis.x, 1e-6f);
    EXPECT_NEAR(hit.impactNormal.y, xAxis.y, 1e-6f);
    EXPECT_EQ(hit.flags, kHitPrimitiveFields | kHitNormals);
    EXPECT_FALSE(shape->raycast(Ray{origin, inward}, 3.9f, 0, hit, false)) << "beyond the reach";
    EXPECT_FALSE(shape->raycast(Ray{origin, xAxis}, 10.0f, 0, hit, false)) << "pointing away";
    EXPECT_FALSE(shape->raycast(Ray{Vector3{0.2f, 0.1f, 0}, inward}, 10.0f, 0, hit, false)) << "inside";
    // The turn is about z, so the box stays within 1 in z, and a ray at z = 5 misses however long
    // it is.
    EXPECT_FALSE(shape->raycast(Ray{Vector3{5, 5, 5}, Vector3{0, -1, 0}}, 100.0f, 0, hit, false)) << "aside";
}

TEST_F(BoxShapeTest, WorldBoundsHoldTheTurnedCornersExactly) {
    const Quaternion turn = boxTestTurn(1, 1, 1, 0.7f);
    BoxShape* shape = box(Vector3{1, 2, 0.5f}, Vector3{3, -1, 2}, turn);
    MinMaxBox bounds;
    shape->getWorldBounds(bounds);
    MinMaxBox expected;
    // Has to precede the includePoint calls, so that the bounds grow from the corners alone.
    expected.clearToEmpty();
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            for (float sz : {-1.0f, 1.0f}) {
                expected.includePoint(shape->cornerWorld(sx, sy, sz));
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(bounds.minimum[axis], expected.minimum[axis], 1e-5f);
        EXPECT_NEAR(bounds.maximum[axis], expected.maximum[axis], 1e-5f);
    }
    BoundingSphere around;
    shape->computeWorldSphere(around);
    // The radius is the half diagonal, sqrt(5.25) or about 2.291, whatever the turn.
    EXPECT_NEAR(around.radius, std::sqrt(1.0f + 4.0f + 0.25f), 1e-6f);
    EXPECT_EQ(around.centre.x, 3.0f);
    EXPECT_EQ(BoxShape::getZeroVector().lengthSquared(), 0.0f);
}

TEST_F(BoxShapeTest, OverlapTestsAgreeWithBruteForce) {
    const Quaternion turn = boxTestTurn(0.5f, 1, -1, 0.9f);
    BoxShape* shape = box(Vector3{1, 0.5f, 0.75f}, Vector3{0, 0, 0}, turn);
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(turn);
    pose.translation.setZero();
    std::mt19937 random(104);
    std::uniform_real_distribution<float> coordinate(-2.5f, 2.5f);
    for (int i = 0; i < 300; ++i) {
        const Vector3 centre{coordinate(random), coordinate(random), coordinate(random)};
        const float radius = 0.1f + std::fabs(coordinate(random)) * 0.3f;
        Vector3 local;
        pose.inverseTransformPointInto(centre, local);
        double squared = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            // How far the centre lies beyond the box on this axis, zero when within the extent.
            // The root of the summed squares is the distance to the box, so a centre inside it
            // gives 0.
            const double over =
                std::max(0.0, std::fabs(double{local[axis]}) - double{shape->halfExtents[axis]});
            squared += over * over;
        }
        // Near-touching spheres are left out, since single and double precision may round them to
        // opposite sides.
        if (std::fabs(std::sqrt(squared) - radius) > 1e-4) {
            EXPECT_EQ(shape->overlapSphere(BoundingSphere{centre, radius}), std::sqrt(squared) < radius) << i;
        }
        // A box probe, checked by the separating-axis test of the cooking with every axis.
        OrientedBox probe;
        // The probe shares the box's rotation, so the two overlap when, on each shared axis, the
        // centres are no further apart than the two extents together.
        probe.set(centre, Vector3{radius, radius * 2, radius}, pose.rotation);
        EXPECT_EQ(shape->overlapOrientedBox(probe),
                  overlapOrientedBoxes(shape->halfExtents, pose.translation, pose.rotation, probe.extents,
                                       probe.centre, probe.rotation, true));
    }
    // A capsule touching the +x face region and one apart from the box.
    Vector3 xAxis;
    pose.rotation.columnInto(0, xAxis);
    Vector3 nearEnd;
    xAxis.scaledInto(nearEnd, 1.3f);
    Vector3 farEnd;
    xAxis.scaledInto(farEnd, 1.5f);
    // With both ends equal the capsule is a sphere of radius 0.4. Its centre at 1.3 is 0.3 from
    // the +x face and touches; at 1.5 the gap is 0.5 and it does not.
    EXPECT_TRUE(shape->overlapCapsule(simulation::CapsuleVolume{{nearEnd, nearEnd}, 0.4f}));
    EXPECT_FALSE(shape->overlapCapsule(simulation::CapsuleVolume{{farEnd, farEnd}, 0.4f}));
}

class BoxShapeSceneTest : public SceneStepTestScene {};

TEST_F(BoxShapeSceneTest, SetDimensionsRebuildsTheFacesAndReachesTheLowLevelGeometry) {
    makeStepScene(Vector3{0, -9.81f, 0});
    // A null result passes through the cast unchanged, so the assertion below still catches a
    // failed creation.
    auto* shape = static_cast<BoxShape*>(makeStaticBox(Vector3{1, 1, 1}, Vector3{0, 0, 0}));
    ASSERT_NE(shape, nullptr);
    // The scene exposes its low-level scene as a handle, which has to be resolved before the
    // shape's own handle can be looked up in it.
    LowLevelScene* lowLevel = findSceneOfHandle(stepScene->getLowLevelScene());
    ShapeRecord* geometry = lowLevel->findShape(shape->lowLevelObjectA);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->kind, kShapeKindBox);
    // `geometry` was fetched before this call and is read again after it, so the new extents must
    // arrive in the same record, not in a replacement.
    shape->setDimensions(Vector3{2, 3, 4});
    EXPECT_EQ(shape->getDimensions().y, 3.0f);
    // Face 2 is +z, so d becomes minus the new z extent; corner 6 is (+,+,+) and moves to x = 2.
    EXPECT_EQ(shape->polygon(2).plane.d, -4.0f);
    EXPECT_EQ(shape->corners[6].x, 2.0f);
    EXPECT_EQ(geometry->getHalfExtents()[0], 2.0f);
    EXPECT_EQ(geometry->getHalfExtents()[2], 4.0f);
    // setDimensions leaves the world bounds marked stale when it returns, so a change here must
    // not drop the flag.
    EXPECT_TRUE(shape->hasState(kShapeStateBoundsStale));
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
