/*
 * Turns a plane, sphere, box, capsule, convex hull or second triangle mesh that touches a triangle
 * mesh into contact points for a MeshContactSink. fillMeshContactRoutines puts one routine per
 * shape kind into the dispatch; a routine wraps the point-contact pair in a sink, takes the
 * scene's MeshContactContext or builds one for the call, and runs the matching generator. Plane,
 * sphere and capsule generators query the mesh's collision model for candidate triangles and test
 * those; box and convex go to a low-level kernel, or to a height-surface routine when the mesh's
 * height axis is 0 to 2. Mesh pairs sample the vertices of one mesh in the penetration map of the
 * other, both ways round. The context's caches share one result list, so the indices of a query
 * must be read before the next query starts.
 */
#include "physics-sdk/simulation/MeshContacts.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"
#include "physics-sdk/scenecore/ConvexMeshData.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/simulation/BoxHeightMeshContacts.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/ConvexHeightMeshContacts.h"
#include "physics-sdk/simulation/ConvexShape.h"
#include "physics-sdk/simulation/DistanceQueries.h"
#include "physics-sdk/simulation/SweepVectorMath.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

// The memory tag of a context's vertex stamps.
constexpr int32_t kPhysicsTagMeshVertexStamps = 104;

// One latch for the whole process, shared by all scenes and threads: meshMeshPairGate sets it with
// its first warning and stays quiet from then on.
std::atomic<bool> g_meshPairWarned{false};

} // namespace

// The winding a, b, c sets the side the normal points to, and meshContactDistance is positive on
// that side. With a = (0,0,3), b = (1,0,3), c = (0,1,3) the normal is (0,0,1) and d is -3, so a
// point at z = 5 lies at distance 2.
Plane meshContactPlaneThrough(const Vector3& a, const Vector3& b, const Vector3& c) {
    Plane out;
    out.normal = unit(cross(sub(b, a), sub(c, a)));
    out.d = -dot(out.normal, a);
    return out;
}

namespace {

// This is a true distance only because meshContactPlaneThrough gives the plane a unit normal;
// positive is in front, negative behind.
float meshContactDistance(const Plane& plane, const Vector3& p) {
    return dot(plane.normal, p) + plane.d;
}

} // namespace

// Strictly inside the triangle A + E1, A + E2 in the plan plane; a point on an edge is outside.
bool pointInTriangle2D(float px, float py, float ax, float ay, float e1x, float e1y, float e2x, float e2y) {
    // u and v are the weights of E1 and E2, both left multiplied by the determinant e11 * e22 -
    // e12 * e12, so no division is needed. With A at the origin, E1 = (2,0), E2 = (0,2) and the
    // point (0.5,0.5), u and v are both 4 and the determinant is 16: 8 - 16 is below 0, so the
    // point is inside.
    const float dx = px - ax;
    const float dy = py - ay;
    const float d1 = dx * e1x + dy * e1y;
    const float d2 = dx * e2x + dy * e2y;
    const float e11 = e1x * e1x + e1y * e1y;
    const float e22 = e2x * e2x + e2y * e2y;
    const float e12 = e1x * e2x + e1y * e2y;
    const float u = d1 * e22 - d2 * e12;
    // Written as a negated comparison so that a NaN is rejected too. A triangle with no area in
    // plan has a determinant of 0 and can't pass the three tests together.
    if (!(u > 0.0f)) {
        return false;
    }
    const float v = d2 * e11 - d1 * e12;
    if (!(v > 0.0f)) {
        return false;
    }
    return u + v - (e11 * e22 - e12 * e12) < 0.0f;
}

namespace {

// The plan axes of a height axis, in cyclic order.
void meshContactPlanAxes(uint32_t heightAxis, int& first, int& second) {
    // Cyclic order keeps the plan's orientation the same for each height axis: axis 1 gives 2 and
    // 0, axis 2 gives 0 and 1.
    first = static_cast<int>((heightAxis + 1) % 3);
    second = static_cast<int>((heightAxis + 2) % 3);
}

// Drops the height coordinate and tests the remaining two. The height axis must be 0, 1 or 2, and
// the point and the corners must be in the same space.
bool meshContactInPlan(const Vector3& p, const Vector3 (&t)[3], uint32_t heightAxis) {
    int a = 0;
    int b = 0;
    meshContactPlanAxes(heightAxis, a, b);
    return pointInTriangle2D(p[a], p[b], t[0][a], t[0][b], t[1][a] - t[0][a], t[1][b] - t[0][b],
                             t[2][a] - t[0][a], t[2][b] - t[0][b]);
}

} // namespace

// Moves both ends outwards by the given length, so the segment grows by twice that. Ends at 0 and
// 2 with a length of 3 become -3 and 5. A segment of zero length has no direction and stays as it
// is.
void meshContactExtendSegment(Vector3& p, Vector3& q, float length) {
    Vector3 d = sub(q, p);
    const float l = d.length();
    if (l == 0.0f) {
        return;
    }
    d = scale(d, length / l);
    p = sub(p, d);
    q = add(q, d);
}

namespace {

ColumnMatrix4x4 meshContactColumnPose(const Matrix3x4& pose) {
    ColumnMatrix4x4 out;
    out.fromMatrix3x4(pose);
    return out;
}

// The colliders live in the context and pass from one generator to the next, so each query sets
// its switches anew instead of relying on what the previous one left. The callers that may meet a
// height surface pass exact as false for it.
template <typename Collider> void meshContactSwitches(Collider& collider, bool exact) {
    collider.setFirstContact(false);
    collider.setTemporalCoherence(false);
    collider.setPrimitiveTests(exact);
}

// These corners are in mesh space. They may be compared only with points already brought there,
// whereas mesh.worldTriangle is used where the test runs in world space.
void meshContactMeshCorners(const TriangleMeshData& data, uint32_t triangle, Vector3 (&out)[3]) {
    const uint32_t* c = data.triangles + 3 * size_t{triangle};
    for (int k = 0; k < 3; ++k) {
        out[k] = data.vertices[c[k]];
    }
}

// ---- the sphere ----

struct SphereMeshCall {
    ShapeCore& sphere;
    TriangleMeshShape& mesh;
    MeshContactSink& sink;
    // World space. The per-triangle tests take a mesh-space copy of it as a separate argument, and
    // the two must not be mixed.
    Vector3 centre;
    float radius;
};

// The sphere goes first and the mesh second, with the normal pointing from the mesh towards the
// sphere. The triangle comes in as a stored index; the sink gets the user's index for it.
void sphereMeshAdd(SphereMeshCall& call, uint32_t triangle, float separation, const Vector3& point,
                   const Vector3& normal) {
    call.sink.addContact(&call.sphere, &call.mesh, separation, point, normal, call.sphere.materialIndex,
                         call.mesh.triangleMaterial(triangle), kMeshContactNoFeature,
                         static_cast<int32_t>(call.mesh.userTriangleIndex(triangle)));
}

// A lone triangle whose edge planes leave the whole sphere inside: one contact along its normal (or none
// while the sphere is apart), and the call is done.
bool collideSphereSingleTriangle(SphereMeshCall& call, uint32_t triangle) {
    // Works in world space, unlike the general sphere tests. If the sphere clears the three edge
    // planes, neither an edge nor a corner can be the nearest feature, so the face normal alone
    // decides the contact.
    Vector3 v[3];
    call.mesh.worldTriangle(triangle, v);
    const Vector3 n = cross(sub(v[1], v[0]), sub(v[2], v[0]));
    for (int k = 0; k < 3; ++k) {
        const Vector3& from = v[k];
        const Vector3& to = v[(k + 1) % 3];
        // The plane stands upright on the edge, and its normal is n crossed with the edge, which
        // points into the triangle: n = (0,0,1) and an edge along (1,0,0) give (0,1,0). A centre
        // nearer than the radius means the sphere reaches past that edge, so the general path must
        // take over.
        const Plane edge = meshContactPlaneThrough(from, add(from, n), to);
        if (meshContactDistance(edge, call.centre) < call.radius) {
            return false;
        }
    }
    const Plane face = meshContactPlaneThrough(v[0], v[1], v[2]);
    // With radius 1 and a centre 0.25 above the face, d is -0.75. The contact point is the
    // sphere's deepest point along the normal, here 0.75 below the face. A centre behind the face
    // still gets a contact, with d below -radius.
    const float d = meshContactDistance(face, call.centre) - call.radius;
    if (d <= 0.0f) {
        sphereMeshAdd(call, triangle, d, madd(call.centre, face.normal, -call.radius), face.normal);
    }
    // True even when the sphere is apart from the face: the pair is settled, and the caller must
    // not run the general test on it.
    return true;
}

// Finds the nearest point of the triangle in mesh space, then builds the contact in world space.
// The separation is the mesh-space distance less the radius, which relies on the mesh's pose
// keeping lengths unchanged.
void collideSphereTriangle(SphereMeshCall& call, uint32_t triangle, const Vector3& localCentre) {
    Vector3 t[3];
    meshContactMeshCorners(call.mesh.meshData(), triangle, t);
    const Plane face = meshContactPlaneThrough(t[0], t[1], t[2]);
    // Triangles are one-sided: a centre behind the face gets nothing from this triangle.
    if (meshContactDistance(face, localCentre) < 0.0f) {
        return;
    }
    // s and w are the weights of the edges from t[0] to t[1] and from t[0] to t[2]; the nearest
    // point is rebuilt from them below.
    float s = 0.0f;
    float w = 0.0f;
    const float squared = distancePointTriangleSquared(localCentre, t[0], t[1], t[2], &s, &w);
    if (call.radius * call.radius <= squared) {
        return;
    }
    const Matrix3x4& pose = *call.mesh.getGlobalPose();
    const Vector3 closest = add(t[0], add(scale(sub(t[1], t[0]), s), scale(sub(t[2], t[0]), w)));
    Vector3 point;
    pose.transformPointInto(closest, point);
    Vector3 normal = sub(call.centre, point);
    // With the centre practically on the triangle, the direction from the nearest point to the
    // centre is lost in rounding, so the face normal, turned into world space, takes its place.
    if (normal.length() < kMeshContactDirectionEpsilon) {
        pose.rotation.transformInto(face.normal, normal);
    }
    normal.normalize();
    sphereMeshAdd(call, triangle, std::sqrt(squared) - call.radius, point, normal);
}

// Like collideSphereTriangle, but the normal is blended from the vertex normals, so it turns
// gradually across neighbouring triangles instead of jumping at their shared edge.
void collideSphereTriangleSmooth(SphereMeshCall& call, uint32_t triangle, const Vector3& localCentre) {
    const TriangleMeshData& data = call.mesh.meshData();
    Vector3 t[3];
    meshContactMeshCorners(data, triangle, t);
    const Vector3 n = unit(cross(sub(t[1], t[0]), sub(t[2], t[0])));
    const float height = dot(n, sub(localCentre, t[0]));
    // The plane distance is never more than the distance to the triangle, so this drops a triangle
    // that is too far or faces away before the dearer nearest-point search.
    if (height > call.radius || height < 0.0f) {
        return;
    }
    float s = 0.0f;
    float w = 0.0f;
    const float squared = distancePointTriangleSquared(localCentre, t[0], t[1], t[2], &s, &w);
    if (squared > call.radius * call.radius || squared == 0.0f) {
        return;
    }
    const float distance = std::sqrt(squared);
    if (distance - call.radius >= 0.0f || data.vertexNormals == nullptr) {
        return;
    }
    const uint32_t* c = data.triangles + 3 * size_t{triangle};
    // The three weights add up to 1: s = 0.25 and w = 0.25 leave 0.5 for the first corner. The
    // blend of unit normals is generally shorter than 1, hence the normalize after the rotation.
    const Vector3 blended =
        add(add(scale(data.vertexNormals[c[0]], 1.0f - s - w), scale(data.vertexNormals[c[1]], s)),
            scale(data.vertexNormals[c[2]], w));
    Vector3 normal;
    call.mesh.getGlobalPose()->rotation.transformInto(blended, normal);
    normal.normalize();
    // The contact point lies on the sphere's surface along the blended normal, not on the triangle
    // as in collideSphereTriangle.
    sphereMeshAdd(call, triangle, distance - call.radius, madd(call.centre, normal, -call.radius), normal);
}

// ---- the capsule ----

struct CapsuleMeshCall {
    ShapeCore& capsule;
    TriangleMeshShape& mesh;
    MeshContactSink& sink;
    Segment segment; // mesh space
    float radius;
};

// Takes the point and normal in mesh space and moves them to world space: the point with the full
// pose, the normal with the rotation alone, since a direction must not pick up the translation.
void capsuleMeshAdd(CapsuleMeshCall& call, uint32_t triangle, float separation, const Vector3& localPoint,
                    const Vector3& localNormal) {
    const Matrix3x4& pose = *call.mesh.getGlobalPose();
    Vector3 point;
    Vector3 normal;
    pose.transformPointInto(localPoint, point);
    pose.rotation.transformInto(localNormal, normal);
    call.sink.addContact(&call.capsule, &call.mesh, separation, point, normal, call.capsule.materialIndex,
                         call.mesh.triangleMaterial(triangle), kMeshContactNoFeature,
                         static_cast<int32_t>(call.mesh.userTriangleIndex(triangle)));
}

// The capsule's counterpart of collideSphereSingleTriangle, also in world space: true means the
// pair is settled, with zero, one or two contacts. It takes the world segment as an argument
// because the one in the call is in mesh space.
bool collideCapsuleSingleTriangle(CapsuleMeshCall& call, const Segment& world, uint32_t triangle) {
    Vector3 v[3];
    call.mesh.worldTriangle(triangle, v);
    const Vector3 n = cross(sub(v[1], v[0]), sub(v[2], v[0]));
    const Vector3 centre = scale(add(world.first, world.second), 0.5f);
    // The radius of a sphere around the whole capsule: a segment of length 4 with radius 1 gives
    // 3. If that sphere stays within the edge planes, so does the capsule, whatever its direction.
    const float bound = 0.5f * sub(world.second, world.first).length() + call.radius;
    for (int k = 0; k < 3; ++k) {
        const Plane edge = meshContactPlaneThrough(v[k], add(v[k], n), v[(k + 1) % 3]);
        if (meshContactDistance(edge, centre) < bound) {
            return false;
        }
    }
    const Plane face = meshContactPlaneThrough(v[0], v[1], v[2]);
    // The distance to a plane changes linearly along a segment, so its lowest point is at an end
    // and testing the two ends is enough. A capsule lying flat gets a contact at both, which keeps
    // it from tipping.
    for (const Vector3* end : {&world.first, &world.second}) {
        const float d = meshContactDistance(face, *end);
        if (d < call.radius) {
            // Moving the end by -d along the normal puts the contact point on the face's plane,
            // whether the end is above or below it.
            call.sink.addContact(&call.capsule, &call.mesh, d - call.radius, madd(*end, face.normal, -d),
                                 face.normal, call.capsule.materialIndex,
                                 call.mesh.triangleMaterial(triangle), kMeshContactNoFeature,
                                 static_cast<int32_t>(call.mesh.userTriangleIndex(triangle)));
        }
    }
    return true;
}

// The interval test of the segment (widened by the radius) and the triangle on an axis.
bool segmentTriangleAxisOverlap(const Vector3& axis, const Segment& segment, float radius,
                                const Vector3 (&t)[3], float& depth) {
    // The axis must have unit length, otherwise the projections would be in another scale than the
    // radius added to them.
    const float s0 = dot(axis, segment.first);
    const float s1 = dot(axis, segment.second);
    const float segmentMin = std::fmin(s0, s1) - radius;
    const float segmentMax = std::fmax(s0, s1) + radius;
    float triangleMin = dot(axis, t[0]);
    float triangleMax = triangleMin;
    for (int k = 1; k < 3; ++k) {
        const float p = dot(axis, t[k]);
        triangleMin = std::fmin(triangleMin, p);
        triangleMax = std::fmax(triangleMax, p);
    }
    // Intervals that just touch count as overlapping, with a depth of 0.
    if (segmentMax < triangleMin || triangleMax < segmentMin) {
        return false;
    }
    // The two ways to push the intervals apart; the shorter is the depth. A segment spanning 1 to
    // 3 with radius 0.5 covers 0.5 to 3.5; against a triangle spanning 3 to 6 the ways are 0.5 and
    // 5.5, so the depth is 0.5.
    const float first = segmentMax - triangleMin;
    const float second = triangleMax - segmentMin;
    if (first < 0.0f || second < 0.0f) {
        reportInvalidOperation("a capsule's overlap depth against a triangle is not finite", __FILE__,
                               __LINE__);
    }
    depth = std::fmin(first, second);
    return true;
}

// The least-penetration axis of an overlapping segment and triangle, turned from the triangle's centroid
// towards the segment's midpoint; false when an axis separates them.
bool findCapsuleTriangleAxis(const Segment& segment, float radius, const Vector3 (&t)[3], float& depth,
                             Vector3& axis) {
    // Room for the face normal and one cross product per edge, which are the axes tried here.
    Vector3 candidates[4];
    uint32_t count = 0;
    candidates[count++] = unit(cross(sub(t[1], t[0]), sub(t[2], t[0])));
    const Vector3 direction = sub(segment.second, segment.first);
    for (int k = 0; k < 3; ++k) {
        const Vector3 c = cross(direction, sub(t[(k + 1) % 3], t[k]));
        // An edge parallel to the segment, or a segment of zero length, gives a cross product near
        // zero that has no usable direction. It is left out, because normalizing it would yield a
        // meaningless axis.
        if (std::fabs(c.x) > kMeshContactDirectionEpsilon || std::fabs(c.y) > kMeshContactDirectionEpsilon ||
            std::fabs(c.z) > kMeshContactDirectionEpsilon) {
            candidates[count++] = unit(c);
        }
    }
    float best = kCoordinateMax;
    for (uint32_t i = 0; i < count; ++i) {
        float d = 0.0f;
        if (!segmentTriangleAxisOverlap(candidates[i], segment, radius, t, d)) {
            return false;
        }
        // The strict comparison keeps the earlier axis on a tie, so the face normal, tried first,
        // wins over an edge axis of equal depth.
        if (d < best) {
            best = d;
            axis = candidates[i];
        }
    }
    const Vector3 centroid = scale(add(add(t[0], t[1]), t[2]), 1.0f / 3.0f);
    const Vector3 middle = scale(add(segment.first, segment.second), 0.5f);
    // An axis and its opposite separate equally well, so the sign is still open at this point. The
    // contacts need the normal to point from the mesh to the capsule.
    if (dot(axis, sub(middle, centroid)) < 0.0f) {
        axis = neg(axis);
    }
    depth = best;
    return true;
}

// Where the plane of the (lengthened) edge and the direction cuts the segment: the travel t from the edge
// along the direction and the point on the edge; false unless the ends lie apart, t >= 0 and the point is
// strictly inside the edge.
bool capsuleEdgeCut(const Segment& segment, const Vector3& edgeFrom, const Vector3& edgeTo,
                    const Vector3& direction, float& travel, Vector3& onEdge) {
    Vector3 a = edgeFrom;
    Vector3 b = edgeTo;
    // Lengthening lets a segment that passes just beyond a corner still meet the edge. From here
    // on the edge and its parameter u refer to the longer version.
    meshContactExtendSegment(a, b, kMeshContactEdgeExtension);
    const Vector3 edge = sub(b, a);
    // m is the normal of the plane that holds the edge and the direction. s0 and s1 then tell on
    // which side of it the two segment ends lie, both in the same unnormalized scale.
    const Vector3 m = cross(edge, direction);
    const float s0 = dot(m, sub(segment.first, a));
    const float s1 = dot(m, sub(segment.second, a));
    // The ends must lie on opposite sides or on the plane. Equal values passing the first test
    // mean that both are 0, so the segment lies in the plane, and the division by s0 - s1 below
    // would have no result.
    if (!((s0 <= 0.0f && s1 >= 0.0f) || (s0 >= 0.0f && s1 <= 0.0f)) || s0 == s1) {
        return false;
    }
    // With s0 = 2 and s1 = -1 the cut is at 2 / 3 of the way from the first end to the second.
    const Vector3 cut = madd(segment.first, sub(segment.second, segment.first), s0 / (s0 - s1));
    const Vector3 w = sub(cut, a);
    const float ee = dot(edge, edge);
    const float ed = dot(edge, direction);
    const float dd = dot(direction, direction);
    // The cut lies in the plane of edge and direction, so w = u * edge + travel * direction has a
    // solution, found here from the dot products of both sides. A determinant of 0 means the edge
    // has no length or runs along the direction, and the two can't be told apart.
    const float determinant = ee * dd - ed * ed;
    if (determinant == 0.0f) {
        return false;
    }
    const float we = dot(w, edge);
    const float wd = dot(w, direction);
    const float u = (we * dd - wd * ed) / determinant;
    travel = (wd * ee - we * ed) / determinant;
    // The negated comparisons also turn away NaN. travel is measured in lengths of the direction,
    // so it is a distance as long as the direction is a unit vector, as it is in
    // addCapsuleEdgeContacts.
    if (!(travel >= 0.0f) || !(u > 0.0f && u < 1.0f)) {
        return false;
    }
    onEdge = madd(a, edge, u);
    return true;
}

// e is the unit normal from the triangle towards the capsule. When the segment is clear of the
// triangle, the search goes from the edge along e up to the segment; when it crosses, the segment
// part to be pushed out lies behind the edge, so the search runs along -e.
void addCapsuleEdgeContacts(CapsuleMeshCall& call, uint32_t triangle, const Vector3 (&t)[3], const Vector3& e,
                            bool crossing) {
    const Vector3 direction = crossing ? neg(e) : e;
    for (int k = 0; k < 3; ++k) {
        float travel = 0.0f;
        Vector3 onEdge;
        if (!capsuleEdgeCut(call.segment, t[k], t[(k + 1) % 3], direction, travel, onEdge)) {
            continue;
        }
        // With radius 0.5 and travel 0.25, a clear segment gives 0.25 - 0.5 = -0.25, while a
        // crossing one must first come back to the edge and then clear the radius: -(0.25 + 0.5) =
        // -0.75. The crossing case therefore needs no test against the radius.
        if (crossing) {
            capsuleMeshAdd(call, triangle, -(travel + call.radius), onEdge, e);
        } else if (travel < call.radius) {
            capsuleMeshAdd(call, triangle, travel - call.radius, onEdge, e);
        }
    }
}

// One-sided: only a triangle whose front faces the ray.
bool meshContactRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3 (&t)[3],
                            float& distance) {
    // The Möller-Trumbore test: u and v are the weights of e1 and e2 at the hit, found without
    // building the triangle's plane first.
    const Vector3 e1 = sub(t[1], t[0]);
    const Vector3 e2 = sub(t[2], t[0]);
    const Vector3 p = cross(direction, e2);
    const float determinant = dot(e1, p);
    // The determinant is minus the dot product of the direction and the unnormalized face normal.
    // It is positive only when the ray runs against the front, so this rejects back faces and
    // parallel rays and also protects the divisions below.
    if (determinant <= kMeshContactDirectionEpsilon) {
        return false;
    }
    const Vector3 s = sub(origin, t[0]);
    const float u = dot(s, p) / determinant;
    if (u < 0.0f || u > 1.0f) {
        return false;
    }
    const Vector3 q = cross(s, e1);
    const float v = dot(direction, q) / determinant;
    if (v < 0.0f || u + v > 1.0f) {
        return false;
    }
    // Measured in lengths of the direction, so a unit direction gives a distance. A hit behind the
    // origin comes out negative and is refused.
    distance = dot(e2, q) / determinant;
    return distance >= 0.0f;
}

void addCapsuleEndpointContacts(CapsuleMeshCall& call, uint32_t triangle, const Vector3 (&t)[3],
                                const Vector3& e) {
    // Each end looks back along -e for the triangle. These contacts cover an end above the
    // triangle's interior, which the edge cuts miss. An end that has already passed through finds
    // no front face ahead and adds nothing here.
    for (const Vector3* end : {&call.segment.first, &call.segment.second}) {
        float distance = 0.0f;
        if (meshContactRayTriangle(*end, neg(e), t, distance) && distance < call.radius) {
            capsuleMeshAdd(call, triangle, distance - call.radius, madd(*end, e, -distance), e);
        }
    }
}

// The corners must be in mesh space like call.segment. One triangle gives at most five contacts,
// three from its edges and two from the segment's ends, and all of them share the normal e.
void collideCapsuleTriangle(CapsuleMeshCall& call, uint32_t triangle, const Vector3 (&t)[3]) {
    float r = 0.0f;
    float s = 0.0f;
    float w = 0.0f;
    const float squared =
        simulation::segmentTriangleSquaredDistance(call.segment, t[0], t[1], t[2], &r, &s, &w);
    // Touching exactly at the radius counts as apart, so no contact of zero depth comes from here.
    if (squared >= call.radius * call.radius) {
        return;
    }
    Vector3 e;
    // A segment clear of the triangle has a well-defined nearest direction, which becomes the
    // normal. Once it touches or crosses, that direction vanishes, so the normal comes from the
    // axis of least penetration instead.
    if (squared > kMeshContactTouchEpsilon) {
        const Vector3 onSegment = madd(call.segment.first, sub(call.segment.second, call.segment.first), r);
        const Vector3 onTriangle = add(t[0], add(scale(sub(t[1], t[0]), s), scale(sub(t[2], t[0]), w)));
        e = sub(onSegment, onTriangle);
        if (e.length() == 0.0f) {
            return;
        }
        e.normalize();
        addCapsuleEdgeContacts(call, triangle, t, e, false);
    } else {
        float depth = 0.0f;
        if (!findCapsuleTriangleAxis(call.segment, call.radius, t, depth, e)) {
            return;
        }
        addCapsuleEdgeContacts(call, triangle, t, e, true);
    }
    addCapsuleEndpointContacts(call, triangle, t, e);
}

// ---- mesh against mesh ----

// The six planes of a column box, outward, inside where the distance is not above 0.
void meshContactBoxPlanes(const OrientedBox& box, Plane (&out)[6]) {
    for (int i = 0; i < 3; ++i) {
        Vector3 axis;
        box.rotation.columnInto(i, axis);
        // A box centred at 5 with extent 2 along x gives the planes x - 7 and -x + 3. At x = 5
        // both are -2, so the point is inside; at x = 8 the first is 1, so it is outside.
        const float c = dot(axis, box.centre);
        const float e = box.extents[i];
        out[2 * i].set(axis, -(c + e));
        out[2 * i + 1].set(neg(axis), c - e);
    }
}

// ---- the convex pair ----

// Hands the convex height-mesh contacts on with the pair's two shapes.
class ConvexPairMeshSink final : public ConvexMeshContactSink {
public:
    ConvexPairMeshSink(MeshContactSink& target, ShapeCore& convex, ShapeCore& mesh)
        : m_target(target), m_convex(convex), m_mesh(mesh) {}
    // The height-surface routine has already settled materials and features, so these pass through
    // unchanged; what is added is the two shapes, which it doesn't pass along.
    void addContactPoint(const ConvexMeshContact& contact) override {
        m_target.addContact(&m_convex, &m_mesh, contact.separation, contact.point, contact.normal,
                            contact.convexMaterial, contact.triangleMaterial, contact.convexFeature,
                            static_cast<int32_t>(contact.triangleFeature));
    }

private:
    MeshContactSink& m_target;
    ShapeCore& m_convex;
    ShapeCore& m_mesh;
};

// Hands the convex-mesh kernel's contacts on with the pair's two shapes: the kernel's second feature is
// the stored triangle, which the sink names by its user index and material.
class ConvexKernelMeshSink final : public ContactSink {
public:
    ConvexKernelMeshSink(MeshContactSink& target, ShapeCore& convex, TriangleMeshShape& mesh)
        : m_target(target), m_convex(convex), m_mesh(mesh) {}
    // The kernel's first feature is left unnamed and dropped. The second must be a stored triangle
    // index of this mesh, because it is used to look up the material and the user index.
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t,
                    uint32_t triangle) override {
        m_target.addContact(&m_convex, &m_mesh, separation, point, normal, m_convex.materialIndex,
                            m_mesh.triangleMaterial(triangle), kMeshContactNoFeature,
                            static_cast<int32_t>(m_mesh.userTriangleIndex(triangle)));
    }

private:
    MeshContactSink& m_target;
    ShapeCore& m_convex;
    TriangleMeshShape& m_mesh;
};

// A shape's global pose is the one pose available here, so the body fields repeat it and the
// kernel gets no field left unset.
ShapePose meshContactKernelPose(const Matrix3x4& pose) {
    ShapePose out;
    out.rotation = pose.rotation;
    out.position = pose.translation;
    Quaternion::fromMatrix3x3(out.orientation, pose.rotation);
    out.bodyRotation = out.rotation;
    out.bodyPosition = out.position;
    out.bodyOrientation = out.orientation;
    return out;
}

// A hull against a mesh without a height axis: the low-level convex-mesh kernel (the hull's faces, the
// mesh's polygons and their edges as separating axes, then clipping), on the context's workspace and
// without a kept list, its separations moved to the resting depth as the low-level pairs' are.
void generateConvexGeneralMeshContacts(ConvexShape& convex, TriangleMeshShape& mesh, MeshContactSink& sink,
                                       MeshContactContext& context) {
    // Either geometry can be absent, and the pair then produces no contacts.
    const ConvexGeometry* hull = convex.mesh->lowLevelGeometry();
    const TriangleMeshGeometry* surface = mesh.convexKernelGeometry();
    if (hull == nullptr || surface == nullptr) {
        return;
    }
    const HullPolyhedron polyhedron(*hull);
    // The kernel's working state lasts for this call, and just the result area comes from the
    // context, so nothing is carried over between pairs except that reusable memory.
    NarrowPhaseContext work;
    work.resultArea = &context.workspace;
    ConvexKernelMeshSink kernelSink(sink, convex, mesh);
    // Contacts travel from the kernel through the shifted sink, which adjusts the separation, to
    // kernelSink, which adds the shapes and the triangle's material, and then to the caller's
    // sink.
    ShiftedContactSink shifted(kernelSink, kKernelRestingDepth);
    // This resolves by its arguments to the low-level kernel, not to the shape-level generator of
    // the same name further down.
    generateConvexMeshContacts(polyhedron, *surface, meshContactKernelPose(*convex.getGlobalPose()),
                               meshContactKernelPose(*mesh.getGlobalPose()), shifted, work);
}

// A box against a mesh without a height axis: the same kernel over the box's polyhedron (a box on such a
// mesh otherwise had no contacts and fell through it); a height-surface mesh takes the box's own routine.
void generateBoxMeshContacts(ShapeCore& box, TriangleMeshShape& mesh, MeshContactSink& sink,
                             MeshContactContext& context) {
    // The kind check must come before the cast to BoxShape below.
    if (box.getKind() != static_cast<uint32_t>(kShapeBox) || mesh.getMeshData() == nullptr) {
        return;
    }
    // A height axis of 0, 1 or 2 marks a height surface; a greater value marks a general mesh. The
    // other generators draw the same line.
    if (mesh.getMeshData()->heightAxis() <= 2) {
        generateBoxHeightMeshContacts(box, mesh, sink, context);
        return;
    }
    const TriangleMeshGeometry* surface = mesh.convexKernelGeometry();
    if (surface == nullptr) {
        return;
    }
    const Vector3& half = static_cast<const BoxShape&>(box).halfExtents;
    const BoxPolyhedron polyhedron(BoxGeometry{{half.x, half.y, half.z}});
    NarrowPhaseContext work;
    work.resultArea = &context.workspace;
    ConvexKernelMeshSink kernelSink(sink, box, mesh);
    ShiftedContactSink shifted(kernelSink, kKernelRestingDepth);
    generateConvexMeshContacts(polyhedron, *surface, meshContactKernelPose(*box.getGlobalPose()),
                               meshContactKernelPose(*mesh.getGlobalPose()), shifted, work);
}

// ---- the dispatch's routines ----

// Hands a generator's contacts to a point-contact pair, with each side's material as its extra value.
class PointPairMeshSink final : public MeshContactSink {
public:
    explicit PointPairMeshSink(PointContactPair& pair) : m_pair(pair) {}
    // The pair takes the features before the materials, the reverse of this interface's order, and
    // takes the features unsigned.
    void addContact(ShapeCore* first, ShapeCore* second, float separation, const Vector3& point,
                    const Vector3& normal, uint16_t firstMaterial, uint16_t secondMaterial,
                    int32_t firstFeature, int32_t secondFeature) override {
        m_pair.addContactPoint(first, second, separation, point, normal, static_cast<uint32_t>(firstFeature),
                               static_cast<uint32_t>(secondFeature), firstMaterial, secondMaterial);
    }

private:
    PointContactPair& m_pair;
};

// The scene's context, or (without one) a context of the call's own.
template <typename Run> void meshContactWithContext(void* scratch, Run&& run) {
    if (scratch != nullptr) {
        run(*static_cast<MeshContactContext*>(scratch));
        return;
    }
    MeshContactContext own;
    run(own);
}

// The sphere generator with the triangle list the pair kept, when the query that found it ran on the
// inputs the generator would query with now; the list serves once.
void sphereMeshRoutine(ShapeCore& sphere, TriangleMeshShape& mesh, PointContactPair& pair,
                       MeshContactSink& sink, MeshContactContext& context) {
    SphereMeshTouch& kept = pair.sphereMeshTouch;
    if (sphereMeshTouchMatches(kept, mesh.meshData().collisionModel, *mesh.getGlobalPose(),
                               sphere.getGlobalPose()->translation, sphere.getSphereRadius(),
                               sphere.placementStamp(), mesh.placementStamp())) {
        // The list is lent, not copied: the pointer refers to the pair's own storage and has to
        // stay valid until the generator returns.
        context.keptSphereTriangles = pair.sphereMeshTriangles.data();
        context.keptSphereTriangleCount = pair.sphereMeshTriangles.size();
    }
    // Cleared after the comparison, which still needs it, and whether or not the list matched, so
    // an outdated record isn't kept for a later call either.
    kept.model = nullptr;
    generateSphereMeshContacts(sphere, mesh, sink, context);
    // The context goes on to serve other pairs. A pointer left here would make the next sphere use
    // this pair's triangles as its own.
    context.keptSphereTriangles = nullptr;
    context.keptSphereTriangleCount = 0;
}

// One instance per generator turns the dispatch's untyped arguments into typed ones. The mesh is
// expected as the higher shape and is checked; the kind of the lower one follows from the slot the
// routine is installed in.
template <void (*Generate)(ShapeCore&, TriangleMeshShape&, MeshContactSink&, MeshContactContext&)>
void meshContactRoutine(ShapeCore* lower, ShapeCore* higher, void* pair, void* scratch) {
    if (pair == nullptr || higher->getKind() != static_cast<uint32_t>(kShapeTriangleMesh)) {
        return;
    }
    auto& contactPair = *static_cast<PointContactPair*>(pair);
    PointPairMeshSink sink(contactPair);
    meshContactWithContext(scratch, [&](MeshContactContext& context) {
        auto& mesh = *static_cast<TriangleMeshShape*>(higher);
        // Decided at compile time: the sphere alone goes through the kept triangle list, and the
        // other instances call their generator directly.
        if constexpr (Generate == &generateSphereMeshContacts) {
            sphereMeshRoutine(*lower, mesh, contactPair, sink, context);
        } else {
            Generate(*lower, mesh, sink, context);
        }
    });
}

// Casts both shapes without checking their kind, so it may be installed only where both are
// triangle meshes, as fillMeshContactRoutines does.
void meshMeshRoutine(ShapeCore* lower, ShapeCore* higher, void* pair, void* scratch) {
    if (pair == nullptr) {
        return;
    }
    PointPairMeshSink sink(*static_cast<PointContactPair*>(pair));
    meshContactWithContext(scratch, [&](MeshContactContext& context) {
        meshMeshPairGate(*static_cast<TriangleMeshShape*>(lower), *static_cast<TriangleMeshShape*>(higher),
                         sink, context);
    });
}

// The memory tag of a scene's context.
constexpr int32_t kPhysicsTagMeshContactContext = 105;

void* meshContactCreateContext() {
    return sdkNew<MeshContactContext>(kPhysicsTagMeshContactContext);
}

// Counterpart of meshContactCreateContext. The memory is released through an untyped pointer, so
// the destructor has to be run by hand first, or the result list and the stamps would leak.
void meshContactDestroyContext(void* scratch) {
    static_cast<MeshContactContext*>(scratch)->~MeshContactContext();
    physicsFree(scratch);
}

} // namespace

// ---- context ----

MeshContactContext::MeshContactContext() {
    // The list is initialized before the three caches are pointed at it. As they share it, a query
    // replaces the indices left by the one before, and the generators clear it ahead of each
    // query.
    results.init();
    planesCache.resultList = &results;
    sphereCache.resultList = &results;
    capsuleCache.resultList = &results;
}

MeshContactContext::~MeshContactContext() {
    results.reset();
    physicsFree(m_stamps);
}

// Gives a number that no stamp in the array holds yet, so a new pass over the vertices starts
// without clearing the array. 0 means that the memory couldn't be had, and callers must then stop.
uint32_t MeshContactContext::beginVertexPass(uint32_t count) {
    if (count > m_stampCapacity) {
        auto* grown = static_cast<uint32_t*>(
            physicsAllocate(sizeof(uint32_t) * size_t{count}, kPhysicsTagMeshVertexStamps));
        // The old array is released only after the new one is in hand, so a failed allocation
        // leaves the context as it was and usable for smaller meshes.
        if (grown == nullptr) {
            return 0;
        }
        std::memset(grown, 0, sizeof(uint32_t) * size_t{count});
        physicsFree(m_stamps);
        m_stamps = grown;
        m_stampCapacity = count;
        // The fresh stamps are 0, so the counter has to continue from a value that keeps the next
        // number above 0. For a first mesh of 100 vertices the pass gets 101, and the next pass
        // gets 102.
        m_stamp = count;
    }
    // One more step would wrap the number to 0, the value of cleared stamps, and untouched
    // vertices would seem visited. The array is wiped and the count restarts above the capacity.
    if (m_stamp == 0xFFFFFFFFu) {
        std::memset(m_stamps, 0, sizeof(uint32_t) * size_t{m_stampCapacity});
        m_stamp = m_stampCapacity;
    }
    return ++m_stamp;
}

// True for the first visit in a pass and false for repeats. The vertex must be below the count
// given to beginVertexPass, and the stamp must be the one it returned, since the index isn't
// checked.
bool MeshContactContext::markVertexOnce(uint32_t vertex, uint32_t stamp) {
    if (m_stamps[vertex] == stamp) {
        return false;
    }
    m_stamps[vertex] = stamp;
    return true;
}

// ---- plane ----

void generatePlaneMeshContacts(ShapeCore& plane, TriangleMeshShape& mesh, MeshContactSink& sink,
                               MeshContactContext& context) {
    Plane world;
    plane.getPlaneGeometry(world.normal, world.d);
    meshContactSwitches(context.planesCollider, true);
    const ColumnMatrix4x4 meshToWorld = meshContactColumnPose(*mesh.getGlobalPose());
    context.results.clear();
    // A failed query is reported but doesn't return here; the result checks below decide whether
    // there is anything to go through.
    if (!context.planesCollider.collide(context.planesCache, &world, 1, mesh.meshData().collisionModel,
                                        &meshToWorld)) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "the plane query of a triangle mesh could not run");
    }
    const uint32_t count = context.planesCollider.resultCount();
    if (!context.planesCollider.hasContact() || count == 0) {
        return;
    }
    const TriangleMeshData& data = mesh.meshData();
    // Neighbouring triangles share vertices. The pass makes sure that a vertex is tested once and
    // can't add the same contact several times.
    const uint32_t stamp = context.beginVertexPass(data.vertexCount);
    if (stamp == 0) {
        return;
    }
    const uint32_t* triangles = context.planesCollider.resultIndices();
    const Matrix3x4& pose = *mesh.getGlobalPose();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t triangle = triangles[i];
        const uint32_t* corners = data.triangles + 3 * size_t{triangle};
        for (int k = 0; k < 3; ++k) {
            if (!context.markVertexOnce(corners[k], stamp)) {
                continue;
            }
            Vector3 point;
            pose.transformPointInto(data.vertices[corners[k]], point);
            const float x = meshContactDistance(world, point);
            if (x <= 0.0f) {
                // Here the mesh is the first shape and the plane the second, the reverse of the
                // sphere and capsule order, so the plane's normal again points towards the first
                // shape. A shared vertex takes the material of the first listed triangle that
                // holds it.
                sink.addContact(&mesh, &plane, x, point, world.normal, mesh.triangleMaterial(triangle),
                                plane.materialIndex, kMeshContactNoFeature, kMeshContactNoFeature);
            }
        }
    }
}

// ---- sphere ----

void generateSphereMeshContacts(ShapeCore& sphere, TriangleMeshShape& mesh, MeshContactSink& sink,
                                MeshContactContext& context) {
    const uint32_t heightAxis = mesh.getMeshData()->heightAxis();
    const bool surface = heightAxis <= 2;
    SphereMeshCall call{sphere, mesh, sink, sphere.getGlobalPose()->translation, sphere.getSphereRadius()};
    meshContactSwitches(context.sphereCollider, !surface);
    const ColumnMatrix4x4 meshToWorld = meshContactColumnPose(*mesh.getGlobalPose());
    uint32_t count = 0;
    const uint32_t* triangles = nullptr;
    // A kept list replaces the query for general meshes. A height surface always runs its own,
    // with primitive tests switched off.
    if (context.keptSphereTriangles != nullptr && !surface) {
        count = context.keptSphereTriangleCount;
        triangles = context.keptSphereTriangles;
    } else {
        context.results.clear();
        const Sphere volume{call.centre, call.radius};
        if (!context.sphereCollider.collide(context.sphereCache, volume, mesh.meshData().collisionModel,
                                            nullptr, &meshToWorld) ||
            !context.sphereCollider.hasContact()) {
            return;
        }
        count = context.sphereCollider.resultCount();
        triangles = context.sphereCollider.resultIndices();
    }
    if (count == 0) {
        return;
    }
    // With a single candidate no neighbour can be touching, so the short test may settle the pair.
    // If it returns false, nothing has been added and the general path runs.
    if (count == 1 && collideSphereSingleTriangle(call, triangles[0])) {
        return;
    }
    // A centre that has sunk below a height surface would be dropped by the one-sided triangle
    // tests. The triangle over it in plan pushes it back up: radius 1 and a height of -0.5 give a
    // separation of -1.5. This one contact ends the pair.
    if (surface) {
        for (uint32_t i = 0; i < count; ++i) {
            Vector3 v[3];
            mesh.worldTriangle(triangles[i], v);
            const Plane face = meshContactPlaneThrough(v[0], v[1], v[2]);
            const float height = meshContactDistance(face, call.centre);
            if (height < 0.0f && meshContactInPlan(call.centre, v, heightAxis)) {
                sphereMeshAdd(call, triangles[i], height - call.radius, call.centre, face.normal);
                return;
            }
        }
    }
    Vector3 localCentre;
    // Brought into mesh space once, so that the stored vertices can be used as they are instead of
    // being transformed for each triangle.
    mesh.getGlobalPose()->inverseTransformPointInto(call.centre, localCentre);
    const bool smooth = (mesh.getMeshFlags() & kSurfaceSmoothNormals) != 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (smooth) {
            collideSphereTriangleSmooth(call, triangles[i], localCentre);
        } else {
            collideSphereTriangle(call, triangles[i], localCentre);
        }
    }
}

// ---- capsule ----

void generateCapsuleMeshContacts(ShapeCore& capsule, TriangleMeshShape& mesh, MeshContactSink& sink,
                                 MeshContactContext& context) {
    auto& shape = static_cast<CapsuleShape&>(capsule);
    simulation::CapsuleVolume volume;
    shape.getWorldCapsule(volume);
    const Segment world{volume.ends[0], volume.ends[1]};
    // A capsule flagged as a ray is handled as a ray cast from its first end to its second. It
    // gives at most one contact, with separation 0 and no materials or features, and skips the
    // volume tests.
    if ((shape.getCapsuleFlags() & kCapsuleFlagRay) != 0) {
        const Vector3 along = sub(world.second, world.first);
        const float length = along.length();
        // Without a length there is no direction, and the division below would be by zero.
        if (length == 0.0f) {
            return;
        }
        const Ray ray{world.first, scale(along, 1.0f / length)};
        const uint32_t hint =
            (mesh.getMeshFlags() & kSurfaceSmoothNormals) != 0 ? kHitSmoothNormal : kHitFaceNormal;
        RaycastHit hit;
        if (mesh.raycast(ray, length, hint, hit, false)) {
            sink.addContact(&capsule, &mesh, 0.0f, hit.impactPoint, hit.impactNormal, kMeshContactNoMaterial,
                            kMeshContactNoMaterial, kMeshContactNoFeature, kMeshContactNoFeature);
        }
        return;
    }
    const uint32_t heightAxis = mesh.getMeshData()->heightAxis();
    const bool surface = heightAxis <= 2;
    meshContactSwitches(context.capsuleCollider, !surface);
    const ColumnMatrix4x4 meshToWorld = meshContactColumnPose(*mesh.getGlobalPose());
    context.results.clear();
    const Capsule query{world, volume.radius};
    if (!context.capsuleCollider.collide(context.capsuleCache, query, mesh.meshData().collisionModel, nullptr,
                                         &meshToWorld) ||
        !context.capsuleCollider.hasContact() || context.capsuleCollider.resultCount() == 0) {
        return;
    }
    const uint32_t count = context.capsuleCollider.resultCount();
    const uint32_t* triangles = context.capsuleCollider.resultIndices();
    const Matrix3x4& pose = *mesh.getGlobalPose();
    CapsuleMeshCall call{capsule, mesh, sink, Segment{}, volume.radius};
    // The segment is kept in both spaces: mesh space for the per-triangle tests, world space for
    // the single-triangle and height-surface tests.
    pose.inverseTransformPointInto(world.first, call.segment.first);
    pose.inverseTransformPointInto(world.second, call.segment.second);
    if (count == 1 && collideCapsuleSingleTriangle(call, world, triangles[0])) {
        return;
    }
    if (surface) {
        // Each end gets at most one contact from this step, from the first listed triangle that
        // has it underneath in plan. Unlike the sphere's version, it doesn't end the pair: the
        // per-triangle tests still follow.
        bool done[2] = {false, false};
        const Vector3* ends[2] = {&world.first, &world.second};
        for (uint32_t i = 0; i < count && !(done[0] && done[1]); ++i) {
            Vector3 v[3];
            mesh.worldTriangle(triangles[i], v);
            const Plane face = meshContactPlaneThrough(v[0], v[1], v[2]);
            for (int end = 0; end < 2; ++end) {
                const float w = meshContactDistance(face, *ends[end]);
                if (!done[end] && w < 0.0f && meshContactInPlan(*ends[end], v, heightAxis)) {
                    sink.addContact(&capsule, &mesh, w, *ends[end], face.normal, capsule.materialIndex,
                                    mesh.triangleMaterial(triangles[i]), kMeshContactNoFeature,
                                    static_cast<int32_t>(mesh.userTriangleIndex(triangles[i])));
                    done[end] = true;
                }
            }
        }
    }
    const Vector3 middle = scale(add(call.segment.first, call.segment.second), 0.5f);
    for (uint32_t i = 0; i < count; ++i) {
        Vector3 t[3];
        meshContactMeshCorners(mesh.meshData(), triangles[i], t);
        // The segment's midpoint decides whether a triangle faces the capsule. Judging by an end
        // instead would drop a triangle as soon as that end had gone through it.
        if (meshContactDistance(meshContactPlaneThrough(t[0], t[1], t[2]), middle) < 0.0f) {
            continue;
        }
        collideCapsuleTriangle(call, triangles[i], t);
    }
}

// ---- convex ----

void generateConvexMeshContacts(ShapeCore& convex, TriangleMeshShape& mesh, MeshContactSink& sink,
                                MeshContactContext& context) {
    if (convex.getKind() != static_cast<uint32_t>(kShapeConvex)) {
        return;
    }
    auto& shape = static_cast<ConvexShape&>(convex);
    if (shape.mesh == nullptr) {
        return;
    }
    // General meshes go to the separating-axis kernel, and height surfaces continue below with the
    // hull's world bounds.
    if (mesh.getMeshData()->heightAxis() > 2) {
        generateConvexGeneralMeshContacts(shape, mesh, sink, context);
        return;
    }
    const ConvexHeightMeshPair pair{&shape.mesh->hull(), shape.getGlobalPose(), shape.materialIndex,
                                    mesh.getMeshData(),  mesh.getGlobalPose(),  mesh.materialIndex};
    MinMaxBox bounds;
    shape.computeWorldBounds(bounds);
    ConvexPairMeshSink convexSink(sink, convex, mesh);
    generateConvexHeightMeshContacts(pair, bounds, context.workspace, convexSink);
}

// ---- mesh against mesh ----

void invertRigidPose(const Matrix3x4& pose, Matrix3x4& out) {
    // Divides the cofactors by the determinant rather than just transposing, so slight drift in
    // the rotation is inverted too. out must not be the same object as pose, because elements are
    // written while others are still to be read.
    const float* m = pose.rotation.m;
    const float c00 = m[4] * m[8] - m[5] * m[7];
    const float c01 = m[5] * m[6] - m[3] * m[8];
    const float c02 = m[3] * m[7] - m[4] * m[6];
    const float determinant = m[0] * c00 + m[1] * c01 + m[2] * c02;
    float* r = out.rotation.m;
    // A rotation that can't be inverted becomes the zero matrix, which also makes the translation
    // zero, instead of spreading infinities.
    if (determinant == 0.0f) {
        out.rotation.setZeroMatrix();
    } else {
        const float f = 1.0f / determinant;
        r[0] = c00 * f;
        r[1] = (m[2] * m[7] - m[1] * m[8]) * f;
        r[2] = (m[1] * m[5] - m[2] * m[4]) * f;
        r[3] = c01 * f;
        r[4] = (m[0] * m[8] - m[2] * m[6]) * f;
        r[5] = (m[2] * m[3] - m[0] * m[5]) * f;
        r[6] = c02 * f;
        r[7] = (m[1] * m[6] - m[0] * m[7]) * f;
        r[8] = (m[0] * m[4] - m[1] * m[3]) * f;
    }
    // Undoing x' = R x + t gives x = R^-1 x' - R^-1 t, so the new rotation must be complete before
    // it is applied to the negated translation.
    const Vector3 negated = neg(pose.translation);
    out.rotation.transformInto(negated, out.translation);
}

// Estimates how to move a point out of the grid's mesh by blending the surface offsets of the
// eight nodes around it. The point and the result are in the space of the grid's mesh. True with a
// zero vector is possible and means that no inside node contributed.
bool sampleGridAtPoint(const PenetrationMap& grid, uint32_t& nodeIndex, Vector3& penetration,
                       const Vector3& localPoint, const Vector3* vertexNormal,
                       const Matrix3x3* relativeRotation) {
    penetration.setZero();
    if (grid.words == nullptr || grid.mesh == nullptr) {
        return false;
    }
    for (int a = 0; a < 3; ++a) {
        // The negated test rejects NaN as well as points outside the box, so the conversion to a
        // cell below gets a usable number.
        if (!(localPoint[a] >= grid.minimum[a] && localPoint[a] <= grid.maximum[a])) {
            return false;
        }
    }
    uint32_t cell[3];
    for (int a = 0; a < 3; ++a) {
        const double scaled =
            (static_cast<double>(localPoint[a]) - grid.minimum[a]) * grid.inverseCellSize[a];
        const int64_t truncated = static_cast<int64_t>(scaled);
        // Clamping matters at the border, where the product can reach the node count: with n = 16
        // a value of 16 becomes cell 15.
        cell[a] = truncated < 0 ? 0u : (truncated >= grid.n ? grid.n - 1 : static_cast<uint32_t>(truncated));
    }
    // Nodes are laid out x first, then y, then z: for n = 10, cell (2,3,4) is node 2 + 30 + 400 =
    // 432.
    nodeIndex = cell[0] + cell[1] * grid.n + cell[2] * grid.nSquared;
    // The word of the cell's lowest node is enough to skip the blend when it is marked deep
    // outside.
    if (PenetrationMap::isDeepOutside(grid.words[nodeIndex])) {
        return false;
    }
    const MeshView& mesh = *grid.mesh;
    const Vector3 lowest = grid.pointAt(cell[0], cell[1], cell[2]);
    float f[3];
    for (int a = 0; a < 3; ++a) {
        // The position within the cell as a fraction along each axis, measured from its lowest
        // node.
        f[a] = (localPoint[a] - lowest[a]) * grid.inverseCellSize[a];
    }
    Vector3 inside{0.0f, 0.0f, 0.0f};
    Vector3 outside{0.0f, 0.0f, 0.0f};
    for (uint32_t c = 0; c < 8; ++c) {
        // The three low bits of c choose the corner: c = 5 is binary 101 and gives the offsets
        // (1,0,1).
        const uint32_t offset[3] = {c & 1u, (c >> 1) & 1u, (c >> 2) & 1u};
        const uint32_t x = cell[0] + offset[0];
        const uint32_t y = cell[1] + offset[1];
        const uint32_t z = cell[2] + offset[2];
        // Cells on the upper border have no neighbour beyond it. Missing corners are left out, and
        // the remaining weights aren't scaled up to make good for them.
        if (x >= grid.n || y >= grid.n || z >= grid.n) {
            continue;
        }
        const uint32_t word = grid.words[x + grid.n * y + grid.nSquared * z];
        const uint32_t triangle = word & kPmapTriangleMask;
        // The masked bits are a triangle index. One outside the mesh can't be looked up, so the
        // node adds nothing.
        if (triangle >= mesh.triangleCount) {
            continue;
        }
        const Vector3 corner = grid.pointAt(x, y, z);
        const uint32_t* t = mesh.triangles + 3 * size_t{triangle};
        float wb = 0.0f;
        float wc = 0.0f;
        const Vector3& p0 = mesh.vertices[t[0]];
        const Vector3& p1 = mesh.vertices[t[1]];
        const Vector3& p2 = mesh.vertices[t[2]];
        distancePointTriangleSquared(corner, p0, p1, p2, &wb, &wc);
        const Vector3 onTriangle = add(p0, add(scale(sub(p1, p0), wb), scale(sub(p2, p0), wc)));
        // Trilinear weights: fractions (0.25, 0.5, 0.5) give corner c = 1 the weight 0.25 * 0.5 *
        // 0.5 = 0.0625, and the eight weights add up to 1.
        float weight = 1.0f;
        for (int a = 0; a < 3; ++a) {
            weight *= offset[a] != 0 ? f[a] : 1.0f - f[a];
        }
        const Vector3 toSurface = scale(sub(onTriangle, corner), weight);
        if ((word & kPmapOutsideBit) != 0) {
            outside = add(outside, toSurface);
        } else {
            inside = add(inside, toSurface);
        }
    }
    // Inside and outside nodes are summed apart, and sums that point against each other drop the
    // sample. If one group is empty its sum is zero, the dot product is 0 and the sample goes on.
    if (dot(inside, outside) < 0.0f) {
        return false;
    }
    if (vertexNormal != nullptr) {
        Vector3 normal = *vertexNormal;
        if (relativeRotation != nullptr) {
            relativeRotation->transformInto(*vertexNormal, normal);
        }
        // The inside sum points out of the grid's mesh, while the surface of a penetrating vertex
        // faces into it. A vertex normal that agrees with the way out belongs to a far side of the
        // other mesh, and pushing along it would be wrong.
        if (dot(inside, normal) > 0.0f) {
            return false;
        }
    }
    penetration = inside;
    return true;
}

void collideMeshVerticesWithGrid(TriangleMeshShape& vertexShape, TriangleMeshShape& gridShape,
                                 const Matrix3x4& gridShapePose, const Matrix3x4& vertexShapePose,
                                 MeshContactSink& sink, MeshContactContext& context) {
    // A mesh without a map can't be sampled, so this direction of the pair adds nothing.
    const PenetrationMap* grid = gridShape.getMeshData()->penetrationMap();
    if (grid == nullptr || grid->words == nullptr) {
        return;
    }
    Matrix3x4 gridInverse;
    invertRigidPose(gridShapePose, gridInverse);
    Matrix3x4 relative;
    // relative takes a vertex straight from its own mesh space to the grid's: the vertex mesh's
    // pose first, then the inverse of the grid shape's pose.
    gridInverse.rotation.multiplyInto(vertexShapePose.rotation, relative.rotation);
    gridInverse.transformPointInto(vertexShapePose.translation, relative.translation);
    // The grid's box in world space, as six planes, queried against the vertex mesh's tree.
    OrientedBox box;
    MinMaxBox bounds;
    bounds.set(grid->minimum.x, grid->minimum.y, grid->minimum.z, grid->maximum.x, grid->maximum.y,
               grid->maximum.z);
    Vector3 localCentre;
    bounds.centerInto(localCentre);
    bounds.extentsInto(box.extents);
    gridShapePose.transformPointInto(localCentre, box.centre);
    box.rotation = gridShapePose.rotation;
    Plane planes[6];
    meshContactBoxPlanes(box, planes);
    meshContactSwitches(context.planesCollider, true);
    const ColumnMatrix4x4 vertexToWorld = meshContactColumnPose(vertexShapePose);
    context.results.clear();
    const TriangleMeshData& data = vertexShape.meshData();
    // The six planes limit the work to triangles near the grid's box. Vertices of those triangles
    // may still lie outside it, and sampleGridAtPoint refuses them.
    if (!context.planesCollider.collide(context.planesCache, planes, 6, data.collisionModel,
                                        &vertexToWorld) ||
        context.planesCollider.resultCount() == 0) {
        return;
    }
    const uint32_t stamp = context.beginVertexPass(data.vertexCount);
    if (stamp == 0) {
        return;
    }
    const uint32_t count = context.planesCollider.resultCount();
    const uint32_t* triangles = context.planesCollider.resultIndices();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* corners = data.triangles + 3 * size_t{triangles[i]};
        for (int k = 0; k < 3; ++k) {
            const uint32_t vertex = corners[k];
            if (!context.markVertexOnce(vertex, stamp)) {
                continue;
            }
            Vector3 inGrid;
            relative.transformPointInto(data.vertices[vertex], inGrid);
            const Vector3* normal = data.vertexNormals != nullptr ? &data.vertexNormals[vertex] : nullptr;
            uint32_t node = 0;
            Vector3 penetration;
            // A zero vector must be dropped here, because sampleGridAtPoint can succeed with one
            // and the contact divides by its length.
            if (!sampleGridAtPoint(*grid, node, penetration, inGrid, normal, &relative.rotation) ||
                penetration.lengthSquared() == 0.0f) {
                continue;
            }
            Vector3 worldVector;
            gridShapePose.rotation.transformInto(penetration, worldVector);
            const float depth = worldVector.length();
            Vector3 point;
            vertexShapePose.transformPointInto(data.vertices[vertex], point);
            // The offset points out of the grid's mesh, so its negative points towards the grid's
            // shape, the first of the two. An offset of (0,0,0.5) gives the separation -0.5 and
            // the normal (0,0,-1).
            sink.addContact(&gridShape, &vertexShape, -depth, point, scale(worldVector, -1.0f / depth),
                            kMeshContactNoMaterial, kMeshContactNoMaterial, kMeshContactNoFeature,
                            kMeshContactNoFeature);
        }
    }
}

// Both passes are needed, since a corner of one mesh can be inside the other while no vertex of
// the other is inside the first. The shapes reach the sink in opposite order in the two passes,
// with the grid's shape first.
void generateMeshMeshContacts(TriangleMeshShape& a, TriangleMeshShape& b, MeshContactSink& sink,
                              MeshContactContext& context) {
    const Matrix3x4 poseA = *a.getGlobalPose();
    const Matrix3x4 poseB = *b.getGlobalPose();
    collideMeshVerticesWithGrid(b, a, poseA, poseB, sink, context);
    collideMeshVerticesWithGrid(a, b, poseB, poseA, sink, context);
}

// Requires a map on both meshes, even though a single pass needs just one. With a map missing, the
// pair gets no contacts.
void meshMeshPairGate(TriangleMeshShape& a, TriangleMeshShape& b, MeshContactSink& sink,
                      MeshContactContext& context) {
    if (a.getMeshData()->penetrationMap() != nullptr && b.getMeshData()->penetrationMap() != nullptr) {
        generateMeshMeshContacts(a, b, sink, context);
        return;
    }
    // exchange returns the previous value in one atomic step, so when several threads get here
    // together, just one of them reports.
    if (!g_meshPairWarned.exchange(true)) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "two triangle meshes touch but not both carry a penetration map: they do not "
                           "collide");
    }
}

bool meshPairWarningReported() {
    return g_meshPairWarned.load();
}

// Fills the slots that pair each kind with a triangle mesh as the higher shape, the order in which
// the routines cast their arguments. The mesh pair is entered in the special table too.
void fillMeshContactRoutines(ShapePairDispatch& dispatch) {
    const auto set = [&dispatch](int32_t lower, ContactRoutine routine) {
        dispatch.contactRoutines[shapePairSlot(lower, kShapeTriangleMesh)] = routine;
    };
    set(kShapePlane, &meshContactRoutine<&generatePlaneMeshContacts>);
    set(kShapeSphere, &meshContactRoutine<&generateSphereMeshContacts>);
    set(kShapeBox, &meshContactRoutine<&generateBoxMeshContacts>);
    set(kShapeCapsule, &meshContactRoutine<&generateCapsuleMeshContacts>);
    set(kShapeConvex, &meshContactRoutine<&generateConvexMeshContacts>);
    set(kShapeTriangleMesh, &meshMeshRoutine);
    dispatch.meshSpecialRoutines[kShapeTriangleMesh] = &meshMeshRoutine;
}

// The scratch that the dispatch hands to the routines is cast to MeshContactContext, so the hooks
// installed here must be the ones that create and destroy it. Without scratch the routines still
// work, with a context per call.
void installMeshContactScratch() {
    ContactScratchHooks hooks;
    hooks.create = &meshContactCreateContext;
    hooks.destroy = &meshContactDestroyContext;
    setContactScratchHooks(hooks);
}

} // namespace vireo::physicssdk
