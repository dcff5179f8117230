/*
 * Decides, with a yes or no answer, whether two shapes of given kinds overlap, and enters these
 * tests in the trigger table of the shape-pair dispatch. A table entry reads the geometry and pose
 * from its two shapes, builds world-space volumes and passes them to a volume test. Mesh tests run
 * a collider kept in the pair's scratch, while sphere, box and capsule against a hull share one
 * template that remembers its last result in the pair's cache. That cache lets the next call try
 * the previous answer first, and the scratch lets colliders and result lists be reused between
 * calls.
 */
#include "physics-sdk/simulation/ShapeOverlaps.h"

#include "physics-sdk/collision/SegmentDistances.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/ConvexHullView.h"
#include "physics-sdk/simulation/DistanceQueries.h"
#include "physics-sdk/simulation/HullOverlaps.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace vireo::physicssdk {

// The two edge direction arrays are released explicitly by the destructor; the remaining members
// are left to their own destructors.
PairTestScratch::PairTestScratch() = default;
PairTestScratch::~PairTestScratch() {
    edgeDirectionsA.release();
    edgeDirectionsB.release();
}

namespace {

// Stays squared so that callers can compare it with a squared reach and need no square root.
float squaredDistanceBetween(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

Segment segmentOf(const simulation::CapsuleVolume& capsule) {
    Segment segment;
    segment.first = capsule.ends[0];
    segment.second = capsule.ends[1];
    return segment;
}

// The box's axes as rows, the form the mesh colliders take.
OrientedBox rowBoxOf(const OrientedBox& box) {
    OrientedBox out = box;
    box.rotation.transposeInto(out.rotation);
    return out;
}

// Turns the pose into the 4x4 form that the mesh colliders take as the mesh's placement, which
// lets the other volume stay in world coordinates.
ColumnMatrix4x4 meshMatrixOf(const Matrix3x4& pose) {
    ColumnMatrix4x4 matrix;
    poseToMatrix4x4(matrix, pose.translation, pose.rotation);
    return matrix;
}

// Every mesh query of an overlap test: the first triangle found ends it, nothing is taken from an
// earlier query's results, and triangles are tested exactly.
template <typename Collider> void prepareOverlapQuery(Collider& collider, PairTestScratch& scratch) {
    // The colliders live in the scratch and keep their settings from one query to the next, so
    // every setting an overlap test depends on is written again before each query.
    collider.setFirstContact(true);
    collider.setTemporalCoherence(false);
    collider.setPrimitiveTests(true);
    // The colliders append to this list through the touch cache, so triangles left by the previous
    // pair have to go first.
    scratch.touchedTriangles.clear();
}

// ---- the cached hull test ----

float floatOfBits(uint32_t bits) {
    // Copies the bytes because reading an integer through a float pointer would break the aliasing
    // rules. Together with bitsOfFloat it lets the cache's integer index field carry a radius
    // without losing a bit.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t bitsOfFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What the cached hull test asks of the other volume: its world centre, its interval on a world axis, and,
// once placed in the hull's frame, its centre there and whether it touches a hull triangle.
struct SphereAgainstHull {
    BoundingSphere world;
    Vector3 local{0.0f, 0.0f, 0.0f};

    // centre and interval work in world space and are valid at once, whereas localCentre and
    // touchesTriangle depend on placeIn having run for the current hull pose. The box and capsule
    // variants below follow the same contract, which volumeOverlapsHull relies on.
    const Vector3& centre() const { return world.centre; }
    void interval(const Vector3& axis, float& low, float& high) const {
        const float along = world.centre.dot(axis);
        low = along - world.radius;
        high = along + world.radius;
    }
    // The radius is used unchanged in the hull's frame, since a pose of rotation and translation
    // preserves lengths.
    void placeIn(const Matrix3x4& pose) { pose.inverseTransformPointInto(world.centre, local); }
    const Vector3& localCentre() const { return local; }
    bool touchesTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2) const {
        // The comparison is strict, so a sphere that merely grazes the triangle does not touch it:
        // radius 2 at distance 2 gives 4 < 4, which is false.
        return pointTriangleDistanceSquared(local, p0, p1, p2) < world.radius * world.radius;
    }
};

// Keeps the box in both frames: the world one for projecting on an axis, the local one for testing
// triangles in the hull's coordinates.
struct BoxAgainstHull {
    OrientedBox world;
    Vector3 local{0.0f, 0.0f, 0.0f};
    Matrix3x3 localAxes; // the box's axes in the hull's frame, as columns

    const Vector3& centre() const { return world.centre; }
    void interval(const Vector3& axis, float& low, float& high) const {
        Vector3 column;
        float reach = 0.0f;
        const float extents[3] = {world.extents.x, world.extents.y, world.extents.z};
        for (int i = 0; i < 3; ++i) {
            world.rotation.columnInto(i, column);
            // Each box axis adds its half extent scaled by how far it leans along the test axis,
            // and fabs picks the farther of its two ends. With extents (1, 2, 3) and a test axis
            // along the box's y, the reach is 2; halfway between x and y it is about 0.707 + 1.414
            // = 2.12.
            reach += std::fabs(axis.dot(column)) * extents[i];
        }
        const float along = world.centre.dot(axis);
        low = along - reach;
        high = along + reach;
    }
    void placeIn(const Matrix3x4& pose) {
        pose.inverseTransformPointInto(world.centre, local);
        // The transposed hull rotation is its inverse, so multiplying it with the box's world
        // rotation gives the box's axes as the hull sees them.
        Matrix3x3 back;
        pose.rotation.transposeInto(back);
        back.multiplyInto(world.rotation, localAxes);
    }
    const Vector3& localCentre() const { return local; }
    // Takes a point from the hull's frame to the box's own, where the box is centred on the origin
    // and aligned with the axes. triangleBoxOverlap expects its vertices in exactly that form.
    Vector3 intoBox(const Vector3& p) const {
        Vector3 offset;
        p.subtractInto(offset, local);
        Vector3 out;
        localAxes.transposeTransformInto(offset, out);
        return out;
    }
    bool touchesTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2) const {
        return triangleBoxOverlap(intoBox(p0), intoBox(p1), intoBox(p2), world.extents);
    }
};

struct CapsuleAgainstHull {
    simulation::CapsuleVolume world;
    Vector3 mid{0.0f, 0.0f, 0.0f};
    Segment local;

    // The midpoint is computed once here because it serves as the capsule's centre in the cached
    // tests; placeIn later maps it along with the two ends.
    explicit CapsuleAgainstHull(const simulation::CapsuleVolume& capsule) : world(capsule) {
        capsule.ends[0].addInto(mid, capsule.ends[1]);
        mid.scaleInPlace(0.5f);
    }
    const Vector3& centre() const { return mid; }
    void interval(const Vector3& axis, float& low, float& high) const {
        const float a = world.ends[0].dot(axis);
        const float b = world.ends[1].dot(axis);
        // The ends can project in either order, so the smaller one gives the low bound. Ends at 5
        // and 2 with radius 1 give the interval from 1 to 6.
        low = (a < b ? a : b) - world.radius;
        high = (a < b ? b : a) + world.radius;
    }
    Vector3 localMid{0.0f, 0.0f, 0.0f};
    void placeIn(const Matrix3x4& pose) {
        pose.inverseTransformPointInto(world.ends[0], local.first);
        pose.inverseTransformPointInto(world.ends[1], local.second);
        pose.inverseTransformPointInto(mid, localMid);
    }
    const Vector3& localCentre() const { return localMid; }
    bool touchesTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2) const {
        // The three null arguments leave out the optional details of the closest points; the
        // squared distance is enough here.
        return simulation::segmentTriangleSquaredDistance(local, p0, p1, p2, nullptr, nullptr, nullptr) <
               world.radius * world.radius;
    }
};

// Tests one hull triangle, named by its position in the index array, against the volume. The
// volume must already be placed in the hull's frame, because the vertices are used untransformed.
bool hullTriangleTouched(const ShapeHullView& hull, uint32_t triangle, const auto& volume) {
    const uint32_t* corners = hull.triangleIndices() + 3 * triangle;
    const Vector3* vertices = hull.vertices();
    const uint32_t count = hull.vertexCount();
    // A triangle that refers to a vertex beyond the hull's count is treated as untouched, which
    // keeps the lookups below within the vertex array.
    if (corners[0] >= count || corners[1] >= count || corners[2] >= count) {
        return false;
    }
    return volume.touchesTriangle(vertices[corners[0]], vertices[corners[1]], vertices[corners[2]]);
}

// Whether the separating polygon of the cache leaves the volume's interval apart from the hull's on the
// axis between the two centres.
bool separatedAlongCentres(const auto& volume, const ShapeHullView& hull, const Matrix3x4& pose) {
    // A result of true is conclusive, since two bodies whose intervals are disjoint on any axis
    // cannot meet. A result of false proves nothing and sends the caller on to the full scan.
    BoundingSphere sphere;
    hull.localSphere(sphere);
    Vector3 hullCentre;
    pose.transformPointInto(sphere.centre, hullCentre);
    Vector3 axis;
    volume.centre().subtractInto(axis, hullCentre);
    const float length = axis.length();
    // Written as a negated comparison so that a NaN length is caught together with zero.
    // Coinciding centres give no direction to normalise, and the division below would fail on
    // them.
    if (!(length > 0.0f)) {
        return false;
    }
    axis.scaleInPlace(1.0f / length);
    float hullLow = 0.0f;
    float hullHigh = 0.0f;
    hull.projectOntoAxis(axis, hullProjectionTransform(pose), hullLow, hullHigh);
    float low = 0.0f;
    float high = 0.0f;
    volume.interval(axis, low, high);
    // Intervals that just meet do not count as separated, so the touching case is left to the full
    // scan.
    return low > hullHigh || high < hullLow;
}

// Answers the overlap question in up to three stages: a quick check chosen by the last result, a
// scan of the polygon planes against the volume's centre, then a test of the hull's triangles.
// Whichever stage of the scan decides also rewrites the cache for the next call. The early returns
// leave the cache as it is, because the fact it holds has just been confirmed or was still enough.
template <typename Volume>
bool volumeOverlapsHull(Volume& volume, const ShapeHullView& hull, const Matrix3x4& pose,
                        OverlapPairCache& cache) {
    // Has to come first: the triangle and witness checks below, as well as the plane scan, read
    // the volume's position in the hull's frame.
    volume.placeIn(pose);
    const uint32_t polygons = hull.polygonCount();
    switch (cache.cacheKind) {
    case kCacheSeparatingPolygon:
        if (separatedAlongCentres(volume, hull, pose)) {
            return false;
        }
        break;
    case kCacheTouchingTriangle:
        // Shapes may have moved since the triangle was stored, so it is tested again in the
        // current poses. A hit settles the answer at once, while a miss falls through to the full
        // scan.
        if (cache.cachedIndex < hull.triangleCount() &&
            hullTriangleTouched(hull, cache.cachedIndex, volume)) {
            return true;
        }
        break;
    case kCacheWitnessInside: {
        // The witness is kept in the hull's frame, so the ball stays inside the hull however it moves.
        const BoundingSphere ball{cache.witness, floatOfBits(cache.cachedIndex)};
        // For this cache kind the index field holds the ball's radius as float bits, so it must
        // not be read as an index. If the centre has moved less than that radius from the witness,
        // it is still inside the hull and no plane needs checking.
        if (sphereContainsPoint(ball, volume.localCentre())) {
            return true;
        }
        break;
    }
    default:
        break;
    }

    // The full scan, the cached separating polygon first (polygon 0 takes its place in the order).
    const uint32_t first =
        cache.cacheKind == kCacheSeparatingPolygon && cache.cachedIndex < polygons ? cache.cachedIndex : 0;
    // Tracks the largest signed distance from the centre to the polygon planes, starting from a
    // value below any expected one. For a centre inside the hull, that is minus the distance to
    // the nearest plane.
    float largest = -kCoordinateMax;
    uint32_t separating = 0;
    bool separatingFound = false;
    for (uint32_t k = 0; k < polygons; ++k) {
        // Swaps the remembered polygon with polygon 0 so that each is visited once. With 5
        // polygons and first equal to 3, the order is 3, 1, 2, 0, 4.
        const uint32_t p = k == 0 ? first : (k == first ? 0 : k);
        const float distance = hull.polygon(p).plane.distanceTo(volume.localCentre());
        if (distance > largest) {
            largest = distance;
        }
        // One plane with the centre in front of it shows that the centre is outside, so the scan
        // can stop. It does not show that the volume is clear of the hull, since the volume has a
        // size of its own; the triangles still decide that.
        if (distance > 0.0f) {
            separating = p;
            separatingFound = true;
            break;
        }
    }
    // The centre is strictly behind every plane, so it lies inside the hull and the volume
    // overlaps it. The count is checked because a hull without polygons would leave largest at its
    // negative starting value and pass as containing the centre.
    if (polygons != 0 && largest < 0.0f) {
        cache.cacheKind = kCacheWitnessInside;
        cache.witness = volume.localCentre();
        // Distances of -0.9, -0.2 and -0.5 give largest = -0.2, so a ball of radius 0.2 around the
        // centre fits inside the hull and is stored as the witness.
        cache.cachedIndex = bitsOfFloat(-largest);
        return true;
    }
    // The centre is not inside, so an overlap has to show up on the surface. Without an index
    // array the count becomes zero and the loop is skipped.
    const uint32_t triangles = hull.triangleIndices() != nullptr ? hull.triangleCount() : 0;
    for (uint32_t t = 0; t < triangles; ++t) {
        if (hullTriangleTouched(hull, t, volume)) {
            cache.cacheKind = kCacheTouchingTriangle;
            cache.cachedIndex = t;
            return true;
        }
    }
    cache.cacheKind = kCacheSeparatingPolygon;
    // No plane may have been recorded, for instance when the centre lies exactly on one and
    // largest is 0. Polygon 0 is stored then, which just means that the next scan starts in its
    // usual order.
    cache.cachedIndex = separatingFound ? separating : 0;
    return false;
}

// ---- the overlap table's entries ----

const Matrix3x4& poseOf(ShapeCore* shape) {
    return *shape->getGlobalPose();
}

BoundingSphere worldSphere(ShapeCore* shape) {
    return BoundingSphere{poseOf(shape).translation, shape->getSphereRadius()};
}

// The box's axes are the columns of the pose's rotation.
OrientedBox worldBox(ShapeCore* shape) {
    OrientedBox box;
    Vector3 extents;
    shape->getBoxHalfExtents(extents);
    const Matrix3x4& pose = poseOf(shape);
    box.set(pose.translation, extents, pose.rotation);
    return box;
}

// The capsule's segment runs along its local y axis.
simulation::CapsuleVolume worldCapsule(ShapeCore* shape) {
    const Matrix3x4& pose = poseOf(shape);
    Vector3 axis;
    pose.rotation.columnInto(1, axis);
    // Scaling the unit axis by the half height gives the offset from the middle to each end, so
    // the segment is twice the half height long, and the rounded caps reach one radius further.
    axis.scaleInPlace(shape->getCapsuleHalfHeight());
    simulation::CapsuleVolume capsule;
    pose.translation.subtractInto(capsule.ends[0], axis);
    pose.translation.addInto(capsule.ends[1], axis);
    capsule.radius = shape->getCapsuleRadius();
    return capsule;
}

// Planes are held in world space whatever their actor's pose.
Plane worldPlane(ShapeCore* shape) {
    Plane plane;
    shape->getPlaneGeometry(plane.normal, plane.d);
    return plane;
}

// The pair's cache, or a fresh one for a caller that keeps none.
class CacheOrLocal {
public:
    // Points either at the caller's cache or at the member m_local, so the hull tests can always
    // write through a reference. A copy of such an object would still point at the m_local of its
    // source, so it is meant to stay a local variable.
    explicit CacheOrLocal(OverlapPairCache* cache) : m_cache(cache != nullptr ? cache : &m_local) {}
    OverlapPairCache& operator*() { return *m_cache; }

private:
    OverlapPairCache m_local;
    OverlapPairCache* m_cache;
};

bool overlapPlaneSphere(ShapeCore* plane, ShapeCore* sphere, OverlapPairCache*, PairTestScratch*) {
    const BoundingSphere s = worldSphere(sphere);
    // Measures how far the sphere's lowest point is from the plane. Touching counts, and so does a
    // sphere entirely behind the plane: a centre at distance 2 with radius 2 gives 0, which is an
    // overlap.
    return worldPlane(plane).distanceTo(s.centre) - s.radius <= 0.0f;
}

bool overlapPlaneBox(ShapeCore* plane, ShapeCore* box, OverlapPairCache*, PairTestScratch*) {
    return planeOverlapsOrientedBox(worldPlane(plane), worldBox(box));
}

bool overlapPlaneCapsule(ShapeCore* plane, ShapeCore* capsule, OverlapPairCache*, PairTestScratch*) {
    return planeOverlapsCapsuleVolume(worldCapsule(capsule), worldPlane(plane));
}

// A hull triangle lies on or behind the plane exactly when one of its vertices does.
bool overlapPlaneConvex(ShapeCore* plane, ShapeCore* convex, OverlapPairCache*, PairTestScratch*) {
    const ShapeHullSource source(convex);
    const ShapeHullView* hull = source.view();
    // A shape that offers no hull view overlaps nothing. The other convex tests here answer the
    // same way.
    if (hull == nullptr) {
        return false;
    }
    const Plane p = worldPlane(plane);
    const Matrix3x4& pose = poseOf(convex);
    const Vector3* vertices = hull->vertices();
    for (uint32_t i = 0; i < hull->vertexCount(); ++i) {
        Vector3 world;
        pose.transformPointInto(vertices[i], world);
        if (p.distanceTo(world) <= 0.0f) {
            return true;
        }
    }
    return false;
}

// Runs the test with the caller's scratch, or with a temporary one that lives until the test
// returns. The result is the same either way, but a null scratch costs the construction of its
// colliders on each call.
template <typename Test> bool withScratch(PairTestScratch* scratch, Test test) {
    if (scratch != nullptr) {
        return test(*scratch);
    }
    PairTestScratch local;
    return test(local);
}

bool overlapPlaneMesh(ShapeCore* plane, ShapeCore* mesh, OverlapPairCache*, PairTestScratch* scratch) {
    const TriangleMeshData* data = mesh->getTriangleMeshData();
    // The null check short-circuits, so a mesh shape without data reports no overlap and neither
    // the scratch nor the collider is touched.
    return data != nullptr && withScratch(scratch, [&](PairTestScratch& s) {
               return planeOverlapsMesh(worldPlane(plane), *data, poseOf(mesh), s);
           });
}

bool overlapSphereSphere(ShapeCore* a, ShapeCore* b, OverlapPairCache*, PairTestScratch*) {
    return sphereOverlapsSphere(worldSphere(a), worldSphere(b));
}

bool overlapSphereBox(ShapeCore* sphere, ShapeCore* box, OverlapPairCache*, PairTestScratch*) {
    return sphereOverlapsOrientedBox(worldSphere(sphere), worldBox(box));
}

bool overlapSphereCapsule(ShapeCore* sphere, ShapeCore* capsule, OverlapPairCache*, PairTestScratch*) {
    return sphereOverlapsCapsuleVolume(worldSphere(sphere), worldCapsule(capsule));
}

bool overlapSphereConvex(ShapeCore* sphere, ShapeCore* convex, OverlapPairCache* cache, PairTestScratch*) {
    // The source is a named local so that it outlives the hull pointer taken from it, which is
    // used until the return statement has finished.
    const ShapeHullSource source(convex);
    const ShapeHullView* hull = source.view();
    CacheOrLocal pairCache(cache);
    return hull != nullptr && sphereOverlapsHull(worldSphere(sphere), *hull, poseOf(convex), *pairCache);
}

bool overlapSphereMesh(ShapeCore* sphere, ShapeCore* mesh, OverlapPairCache*, PairTestScratch* scratch) {
    const TriangleMeshData* data = mesh->getTriangleMeshData();
    return data != nullptr && withScratch(scratch, [&](PairTestScratch& s) {
               return sphereOverlapsMesh(worldSphere(sphere), *data, poseOf(mesh), s);
           });
}

bool overlapBoxBox(ShapeCore* a, ShapeCore* b, OverlapPairCache*, PairTestScratch*) {
    const OrientedBox ba = worldBox(a);
    const OrientedBox bb = worldBox(b);
    return overlapOrientedBoxes(ba.extents, ba.centre, ba.rotation, bb.extents, bb.centre, bb.rotation, true);
}

bool overlapBoxCapsule(ShapeCore* box, ShapeCore* capsule, OverlapPairCache*, PairTestScratch*) {
    return orientedBoxOverlapsCapsuleVolume(worldBox(box), worldCapsule(capsule));
}

bool overlapBoxConvex(ShapeCore* box, ShapeCore* convex, OverlapPairCache* cache, PairTestScratch*) {
    const ShapeHullSource source(convex);
    const ShapeHullView* hull = source.view();
    CacheOrLocal pairCache(cache);
    return hull != nullptr && orientedBoxOverlapsHull(worldBox(box), *hull, poseOf(convex), *pairCache);
}

bool overlapBoxMesh(ShapeCore* box, ShapeCore* mesh, OverlapPairCache*, PairTestScratch* scratch) {
    const TriangleMeshData* data = mesh->getTriangleMeshData();
    return data != nullptr && withScratch(scratch, [&](PairTestScratch& s) {
               return orientedBoxOverlapsMesh(worldBox(box), *data, poseOf(mesh), s);
           });
}

bool overlapCapsuleCapsule(ShapeCore* a, ShapeCore* b, OverlapPairCache*, PairTestScratch*) {
    const simulation::CapsuleVolume ca = worldCapsule(a);
    const simulation::CapsuleVolume cb = worldCapsule(b);
    const float reach = ca.radius + cb.radius;
    // Two capsules overlap when their inner segments come closer than the sum of the radii. With
    // radii 1 and 2 the squared distance must be below 9, so capsules that only touch do not
    // count.
    return simulation::segmentSegmentSquaredDistance(segmentOf(ca), segmentOf(cb), nullptr, nullptr) <
           reach * reach;
}

bool overlapCapsuleConvex(ShapeCore* capsule, ShapeCore* convex, OverlapPairCache* cache, PairTestScratch*) {
    const ShapeHullSource source(convex);
    const ShapeHullView* hull = source.view();
    CacheOrLocal pairCache(cache);
    return hull != nullptr && capsuleOverlapsHull(worldCapsule(capsule), *hull, poseOf(convex), *pairCache);
}

bool overlapCapsuleMesh(ShapeCore* capsule, ShapeCore* mesh, OverlapPairCache*, PairTestScratch* scratch) {
    const TriangleMeshData* data = mesh->getTriangleMeshData();
    return data != nullptr && withScratch(scratch, [&](PairTestScratch& s) {
               return capsuleOverlapsMesh(worldCapsule(capsule), *data, poseOf(mesh), s);
           });
}

bool overlapConvexConvex(ShapeCore* a, ShapeCore* b, OverlapPairCache*, PairTestScratch* scratch) {
    const ShapeHullSource sourceA(a);
    const ShapeHullSource sourceB(b);
    const ShapeHullView* hullA = sourceA.view();
    const ShapeHullView* hullB = sourceB.view();
    return hullA != nullptr && hullB != nullptr && withScratch(scratch, [&](PairTestScratch& s) {
               return hullsOverlap(*hullA, *hullB, poseOf(a), poseOf(b), s);
           });
}

// Two triangle meshes are reported as apart whatever their poses, and the arguments are not read.
bool overlapMeshMesh(ShapeCore*, ShapeCore*, OverlapPairCache*, PairTestScratch*) {
    return false;
}

} // namespace

// ---- volume tests ----

bool sphereOverlapsSphere(const BoundingSphere& a, const BoundingSphere& b) {
    const float reach = a.radius + b.radius;
    // Strict, so spheres of radius 1 and 2 with centres 3 apart compare 9 < 9 and do not overlap.
    return squaredDistanceBetween(a.centre, b.centre) < reach * reach;
}

bool sphereOverlapsCapsuleVolume(const BoundingSphere& sphere, const simulation::CapsuleVolume& capsule) {
    const float reach = sphere.radius + capsule.radius;
    return pointSegmentDistanceSquared(capsule.ends[0], capsule.ends[1], sphere.centre, nullptr) <
           reach * reach;
}

bool sphereOverlapsOrientedBox(const BoundingSphere& sphere, const OrientedBox& box) {
    Vector3 offset;
    sphere.centre.subtractInto(offset, box.centre);
    Vector3 local;
    // Expresses the centre in the box's own axes, where finding the closest box point is a matter
    // of clamping each coordinate by itself.
    box.rotation.transposeTransformInto(offset, local);
    float coordinates[3] = {local.x, local.y, local.z};
    const float extents[3] = {box.extents.x, box.extents.y, box.extents.z};
    bool clamped = false;
    for (int i = 0; i < 3; ++i) {
        if (coordinates[i] < -extents[i]) {
            coordinates[i] = -extents[i];
            clamped = true;
        } else if (coordinates[i] > extents[i]) {
            coordinates[i] = extents[i];
            clamped = true;
        }
    }
    // Nothing was clamped, so the centre lies in the box or on its surface, and the spheres
    // overlaps it whatever its radius.
    if (!clamped) {
        return true;
    }
    Vector3 closest;
    box.rotation.transformInto(Vector3{coordinates[0], coordinates[1], coordinates[2]}, closest);
    closest.addInPlace(box.centre);
    // Touching counts here, unlike in the sphere and capsule tests above. With half extents of 1,
    // a centre at local (3, 0, 0) clamps to (1, 0, 0), and a radius of 2 gives 4 <= 4.
    return squaredDistanceBetween(sphere.centre, closest) <= sphere.radius * sphere.radius;
}

bool planeOverlapsCapsuleVolume(const simulation::CapsuleVolume& capsule, const Plane& plane) {
    // The signed distance changes linearly along the segment, so its smallest value is at one of
    // the ends and the two checks cover the whole capsule. A capsule completely behind the plane
    // also counts.
    return plane.distanceTo(capsule.ends[0]) < capsule.radius ||
           plane.distanceTo(capsule.ends[1]) < capsule.radius;
}

bool planeOverlapsOrientedBox(const Plane& plane, const OrientedBox& box) {
    Vector3 corners[8];
    simulation::computeBoxCorners(box, corners);
    // The corner deepest behind the plane decides, so it is enough to find one corner on or behind
    // it. A box lying wholly behind the plane is an overlap as well.
    for (const Vector3& corner : corners) {
        if (plane.distanceTo(corner) <= 0.0f) {
            return true;
        }
    }
    return false;
}

bool sphereContainsPoint(const BoundingSphere& sphere, const Vector3& point) {
    return squaredDistanceBetween(point, sphere.centre) <= sphere.radius * sphere.radius;
}

bool orientedBoxOverlapsCapsuleVolume(const OrientedBox& box, const simulation::CapsuleVolume& capsule) {
    // The two caps are tried first as plain spheres; the distance from the whole segment to the
    // box is computed only when neither reaches it.
    if (sphereOverlapsOrientedBox(BoundingSphere{capsule.ends[0], capsule.radius}, box) ||
        sphereOverlapsOrientedBox(BoundingSphere{capsule.ends[1], capsule.radius}, box)) {
        return true;
    }
    return simulation::segmentBoxSquaredDistance(segmentOf(capsule), box.centre, box.extents, box.rotation,
                                                 nullptr, nullptr) < capsule.radius * capsule.radius;
}

namespace {

// The triangle's interval on the axis against the box's projected radius.
bool separatesOnAxis(const Vector3& axis, const Vector3& v0, const Vector3& v1, const Vector3& v2,
                     const Vector3& halfExtents) {
    // The axis need not have unit length, because the triangle's interval and the box's radius
    // scale with it alike. A zero axis, as from an edge parallel to a box axis, makes all of them
    // 0 and so never separates.
    const float p0 = axis.dot(v0);
    const float p1 = axis.dot(v1);
    const float p2 = axis.dot(v2);
    const float low = std::fmin(p0, std::fmin(p1, p2));
    const float high = std::fmax(p0, std::fmax(p1, p2));
    const float radius = halfExtents.x * std::fabs(axis.x) + halfExtents.y * std::fabs(axis.y) +
                         halfExtents.z * std::fabs(axis.z);
    return low > radius || high < -radius;
}

// The box corners nearest to and farthest from the plane along its normal lie on opposite sides or on it.
bool planeCrossesBox(const Vector3& normal, const Vector3& pointOnPlane, const Vector3& halfExtents) {
    const float n[3] = {normal.x, normal.y, normal.z};
    const float e[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    const float p[3] = {pointOnPlane.x, pointOnPlane.y, pointOnPlane.z};
    float nearest[3];
    float farthest[3];
    for (int i = 0; i < 3; ++i) {
        // Picks, for each axis, the box side lying against the normal and, below, the side lying
        // along it. With normal (0, 0, 1), a point at z = 0.5 and half extents of 1, low is -1.5
        // and high is 0.5, so the plane crosses; at z = 2 they are -3 and -1, and it does not.
        nearest[i] = (n[i] > 0.0f ? -e[i] : e[i]) - p[i];
        farthest[i] = (n[i] > 0.0f ? e[i] : -e[i]) - p[i];
    }
    const float low = n[0] * nearest[0] + n[1] * nearest[1] + n[2] * nearest[2];
    const float high = n[0] * farthest[0] + n[1] * farthest[1] + n[2] * farthest[2];
    return low <= 0.0f && high >= 0.0f;
}

} // namespace

// Separating-axis test for a triangle given in the box's frame, with the box centred on the
// origin. It tries nine axes from edge pairs, the three box axes and finally the triangle's plane;
// one separating axis is enough to answer false, and only passing them all means overlap.
bool triangleBoxOverlap(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& halfExtents) {
    Vector3 edges[3];
    v1.subtractInto(edges[0], v0);
    v2.subtractInto(edges[1], v1);
    v0.subtractInto(edges[2], v2);
    const Vector3 boxAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (const Vector3& edge : edges) {
        for (const Vector3& boxAxis : boxAxes) {
            Vector3 axis;
            edge.crossInto(axis, boxAxis);
            if (separatesOnAxis(axis, v0, v1, v2, halfExtents)) {
                return false;
            }
        }
    }
    for (const Vector3& boxAxis : boxAxes) {
        if (separatesOnAxis(boxAxis, v0, v1, v2, halfExtents)) {
            return false;
        }
    }
    Vector3 normal;
    // Two edges of the triangle span its plane, so their cross product is its normal. It stays
    // unnormalised because planeCrossesBox looks only at signs.
    edges[0].crossInto(normal, edges[1]);
    return planeCrossesBox(normal, v0, halfExtents);
}

bool sphereOverlapsMesh(const BoundingSphere& sphere, const TriangleMeshData& mesh, const Matrix3x4& pose,
                        PairTestScratch& scratch) {
    // The collider belongs to the scratch, so one scratch cannot serve two queries at the same
    // time.
    SphereMeshCollider& query = scratch.sphereMeshQuery;
    prepareOverlapQuery(query, scratch);
    SphereTouchCache cache;
    cache.resultList = &scratch.touchedTriangles;
    const ColumnMatrix4x4 meshMatrix = meshMatrixOf(pose);
    // The sphere is given in world space without a matrix of its own, and meshMatrix places the
    // mesh. The contact flag is read only if the query reports that it ran.
    const bool ran =
        query.collide(cache, Sphere{sphere.centre, sphere.radius}, mesh.collisionModel, nullptr, &meshMatrix);
    return ran && query.hasContact();
}

bool capsuleOverlapsMesh(const simulation::CapsuleVolume& capsule, const TriangleMeshData& mesh,
                         const Matrix3x4& pose, PairTestScratch& scratch) {
    CapsuleMeshCollider& query = scratch.capsuleMeshQuery;
    prepareOverlapQuery(query, scratch);
    CapsuleTouchCache cache;
    cache.resultList = &scratch.touchedTriangles;
    const ColumnMatrix4x4 meshMatrix = meshMatrixOf(pose);
    const bool ran = query.collide(cache, Capsule{segmentOf(capsule), capsule.radius}, mesh.collisionModel,
                                   nullptr, &meshMatrix);
    return ran && query.hasContact();
}

bool orientedBoxOverlapsMesh(const OrientedBox& box, const TriangleMeshData& mesh, const Matrix3x4& pose,
                             PairTestScratch& scratch) {
    BoxMeshCollider& query = scratch.boxMeshQuery;
    prepareOverlapQuery(query, scratch);
    // This setting belongs to the box collider alone, so it is made here and not in
    // prepareOverlapQuery.
    query.setFullTest(true);
    BoxTouchCache cache;
    cache.resultList = &scratch.touchedTriangles;
    const ColumnMatrix4x4 meshMatrix = meshMatrixOf(pose);
    // The collider expects the box's axes as rows, whereas worldBox supplies them as columns,
    // hence the conversion. Passing the box unconverted would turn it the opposite way.
    const bool ran = query.collide(cache, rowBoxOf(box), mesh.collisionModel, nullptr, &meshMatrix);
    return ran && query.hasContact();
}

bool planeOverlapsMesh(const Plane& plane, const TriangleMeshData& mesh, const Matrix3x4& pose,
                       PairTestScratch& scratch) {
    PlanesMeshCollider& query = scratch.planeMeshQuery;
    prepareOverlapQuery(query, scratch);
    PlanesTouchCache cache;
    cache.resultList = &scratch.touchedTriangles;
    const ColumnMatrix4x4 meshMatrix = meshMatrixOf(pose);
    // The collider takes an array of planes, so the single plane is passed by address with a count
    // of 1.
    const bool ran = query.collide(cache, &plane, 1, mesh.collisionModel, &meshMatrix);
    return ran && query.hasContact();
}

bool sphereOverlapsHull(const BoundingSphere& sphere, const ShapeHullView& hull, const Matrix3x4& pose,
                        OverlapPairCache& cache) {
    SphereAgainstHull volume{sphere};
    return volumeOverlapsHull(volume, hull, pose, cache);
}

bool orientedBoxOverlapsHull(const OrientedBox& box, const ShapeHullView& hull, const Matrix3x4& pose,
                             OverlapPairCache& cache) {
    BoxAgainstHull volume{box};
    return volumeOverlapsHull(volume, hull, pose, cache);
}

bool capsuleOverlapsHull(const simulation::CapsuleVolume& capsule, const ShapeHullView& hull,
                         const Matrix3x4& pose, OverlapPairCache& cache) {
    CapsuleAgainstHull volume(capsule);
    return volumeOverlapsHull(volume, hull, pose, cache);
}

// Transposes the rotation but keeps the translation as it is, so the result is not the inverse
// pose. It is the form in which separatedAlongCentres hands the pose to projectOntoAxis.
Matrix3x4 hullProjectionTransform(const Matrix3x4& pose) {
    Matrix3x4 out;
    pose.rotation.transposeInto(out.rotation);
    out.translation = pose.translation;
    return out;
}

// Gives other code the sphere against mesh entry, which is otherwise out of reach in the unnamed
// namespace.
TriggerTest sphereMeshOverlapTest() {
    return &overlapSphereMesh;
}

// Writes one function per pair of kinds, with the lower kind first. Each test casts nothing and
// checks no kinds, so it must be called with its shapes in that same order: overlapPlaneSphere
// would ask a sphere for its plane geometry if they were swapped.
void fillShapeOverlapTests(ShapePairDispatch& dispatch) {
    const auto entry = [&dispatch](int32_t lower, int32_t higher, TriggerTest test) {
        dispatch.triggerTests[shapePairSlot(lower, higher)] = test;
    };
    entry(kShapePlane, kShapeSphere, overlapPlaneSphere);
    entry(kShapePlane, kShapeBox, overlapPlaneBox);
    entry(kShapePlane, kShapeCapsule, overlapPlaneCapsule);
    entry(kShapePlane, kShapeConvex, overlapPlaneConvex);
    entry(kShapePlane, kShapeTriangleMesh, overlapPlaneMesh);
    entry(kShapeSphere, kShapeSphere, overlapSphereSphere);
    entry(kShapeSphere, kShapeBox, overlapSphereBox);
    entry(kShapeSphere, kShapeCapsule, overlapSphereCapsule);
    entry(kShapeSphere, kShapeConvex, overlapSphereConvex);
    entry(kShapeSphere, kShapeTriangleMesh, overlapSphereMesh);
    entry(kShapeBox, kShapeBox, overlapBoxBox);
    entry(kShapeBox, kShapeCapsule, overlapBoxCapsule);
    entry(kShapeBox, kShapeConvex, overlapBoxConvex);
    entry(kShapeBox, kShapeTriangleMesh, overlapBoxMesh);
    entry(kShapeCapsule, kShapeCapsule, overlapCapsuleCapsule);
    entry(kShapeCapsule, kShapeConvex, overlapCapsuleConvex);
    entry(kShapeCapsule, kShapeTriangleMesh, overlapCapsuleMesh);
    entry(kShapeConvex, kShapeConvex, overlapConvexConvex);
    entry(kShapeTriangleMesh, kShapeTriangleMesh, overlapMeshMesh);
}

} // namespace vireo::physicssdk
