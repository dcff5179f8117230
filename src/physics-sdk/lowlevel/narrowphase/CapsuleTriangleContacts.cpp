/*
 * Makes the contacts of a capsule with a triangle mesh by testing the capsule's inner segment,
 * widened by the radius, against single triangles in the mesh's frame. The mesh entry gathers the
 * triangles touched by a box around the capsule and hands them over one by one. For each, the
 * squared distance between segment and triangle first decides whether there is contact at all,
 * then which route is taken: the shallow one takes its normal from the face or the closest points,
 * the deep one from a separating-axis test. Both routes then collect edge and end contacts, and
 * fall back on one contact at the closest triangle point when there are none. Contact points and
 * normals are turned to world space just before they reach the sink.
 */
#include "physics-sdk/lowlevel/narrowphase/CapsuleTriangleContacts.h"

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/RayQueries.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"
#include "physics-sdk/lowlevel/narrowphase/KernelFrames.h"
#include "physics-sdk/primitives/DistanceTests.h"

#include <cmath>
#include <new>

namespace vireo::physicssdk {

// The comparisons with 0 and 1 are exact, so a point merely near a corner counts as edge or
// interior; the edge t1-t2 alone has a tolerance, because u + v is a rounded sum. For example (0,
// 1) gives 2, (0.3, 0.7) gives 4 and (0.3, 0.3) gives 6.
int classifyBarycentricRegion(float u, float v) {
    if (u == 0.0f) {
        if (v == 0.0f) {
            return 0;
        }
        return v == 1.0f ? 2 : 5;
    }
    if (u == 1.0f) {
        return v == 0.0f ? 1 : 7;
    }
    if (v == 0.0f) {
        return 3;
    }
    return u + v >= kBarycentricEdgeLimit ? 4 : 6;
}

// The bits 0x08, 0x10 and 0x20 belong to the edges t0-t1, t1-t2 and t2-t0. A set bit takes the
// face normal away from its edge, and a corner loses it when either of the two edges meeting there
// has its bit set. With flags 0x08, the point (0.5, 0) on edge t0-t1 answers false while (0.5,
// 0.2) in the interior answers true.
bool regionUsesFaceNormal(uint8_t flags, float u, float v) {
    switch (classifyBarycentricRegion(u, v)) {
    case 0:
        return (flags & (0x08 | 0x20)) == 0;
    case 1:
        return (flags & (0x08 | 0x10)) == 0;
    case 2:
        return (flags & (0x10 | 0x20)) == 0;
    case 3:
        return (flags & 0x08) == 0;
    case 4:
        return (flags & 0x10) == 0;
    case 5:
        return (flags & 0x20) == 0;
    case 6:
        return true;
    // Region 7 is no proper place on the triangle, so the closest-point direction is used there.
    default:
        return false;
    }
}

namespace {

// The segment widened by the radius against the triangle on one axis: false when apart, else the overlap.
bool capsuleTriangleOverlap(const Vector3& axis, const Vector3 (&triangle)[3], const Segment& segment,
                            float radius, float& overlap) {
    // The segment's ends may project in either order, so they are sorted before the radius widens
    // the interval.
    float s0 = axis.dot(segment.first);
    float s1 = axis.dot(segment.second);
    if (s0 > s1) {
        const float t = s0;
        s0 = s1;
        s1 = t;
    }
    // The radius is added unscaled, which makes the overlap a distance only when the axis has unit
    // length.
    s0 -= radius;
    s1 += radius;
    float t0 = axis.dot(triangle[0]);
    float t1 = t0;
    for (int k = 1; k < 3; ++k) {
        const float d = axis.dot(triangle[k]);
        t0 = d < t0 ? d : t0;
        t1 = d > t1 ? d : t1;
    }
    if (t0 > s1 || s0 > t1) {
        return false;
    }
    // The overlap is the shorter way to push the intervals apart, not the length they share. A
    // triangle is flat on its own face axis: at 0 against a segment from -1 to 3 with radius 0.5,
    // the widened interval is -1.5 to 3.5, a is 3.5, b is 1.5 and the overlap 1.5.
    const float a = s1 - t0;
    const float b = t1 - s0;
    overlap = a < b ? a : b;
    return true;
}

// The determinant of the matrix with columns c0, c1 and c2; edgeMeetsSegmentAlong solves its three
// equations with it by Cramer's rule.
double determinant3(const double (&c0)[3], const double (&c1)[3], const double (&c2)[3]) {
    return c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
           c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
}

// The lengthened edge i of the triangle.
void lengthenedEdge(const Vector3 (&triangle)[3], int i, Vector3& start, Vector3& end) {
    const Vector3& a = triangle[i];
    const Vector3& b = triangle[(i + 1) % 3];
    // A segment passing right over a corner could slip between two edges through rounding; the
    // extension makes neighbouring edges overlap there. A reported point can therefore lie up to
    // that length beyond the corner.
    const Vector3 unit = kernelUnitOrZero(kernelSub(b, a));
    start = kernelSub(a, kernelScale(unit, kCapsuleEdgeExtension));
    end = kernelAdd(b, kernelScale(unit, kCapsuleEdgeExtension));
}

} // namespace

// The axes tried are the face normal and the cross products of the triangle's edges with the
// segment's direction. The face axis comes first, so the edge axes have a depth to beat. The
// outputs are written only when no axis separates.
bool separateCapsuleTriangle(const Vector3 (&triangle)[3], uint8_t flags, const Segment& segment,
                             float radius, float* depth, Vector3* axis) {
    Vector3 best = kernelUnitOrZero(
        kernelCross(kernelSub(triangle[0], triangle[1]), kernelSub(triangle[0], triangle[2])));
    float bestDepth = 0.0f;
    // For a triangle without area the axis is zero: all projections are then 0 and the overlap
    // equals the radius, so such a triangle is not dropped here.
    if (!capsuleTriangleOverlap(best, triangle, segment, radius, bestDepth)) {
        return false;
    }
    const Vector3 direction = kernelUnitOrZero(kernelSub(segment.second, segment.first));
    // The bits that leave an edge out, listed for the edges t0-t1, t1-t2 and t2-t0; they are
    // separate from the bits regionUsesFaceNormal reads. Skipping an edge removes one axis, so it
    // can neither separate the shapes nor become the normal.
    static constexpr uint8_t kExcluded[3] = {0x01, 0x04, 0x02};
    for (int i = 0; i < 3; ++i) {
        if ((flags & kExcluded[i]) != 0) {
            continue;
        }
        const Vector3 edge = kernelSub(triangle[(i + 1) % 3], triangle[i]);
        Vector3 c;
        // An edge parallel to the segment gives no usable cross product, and a segment without
        // length gives none for any edge.
        if (!kernelEdgeAxis(edge, direction, c)) {
            continue;
        }
        float overlap = 0.0f;
        if (!capsuleTriangleOverlap(c, triangle, segment, radius, overlap)) {
            return false;
        }
        // The strict comparison leaves a tie with the axis found earlier, so the face normal wins
        // over an edge axis of equal depth.
        if (overlap < bestDepth) {
            bestDepth = overlap;
            best = c;
        }
    }
    const Vector3 middle = kernelScale(kernelAdd(segment.first, segment.second), 0.5f);
    const Vector3 centroid =
        kernelScale(kernelAdd(kernelAdd(triangle[0], triangle[1]), triangle[2]), 1.0f / 3.0f);
    // An overlap says nothing about the side, so the axis is turned to point from the triangle's
    // centroid towards the segment's middle. The callers rely on this: they move edges and cast
    // rays against the axis and push the capsule along it.
    if (kernelSub(middle, centroid).dot(best) < 0.0f) {
        best = kernelNegate(best);
    }
    if (depth != nullptr) {
        *depth = bestDepth;
    }
    if (axis != nullptr) {
        *axis = best;
    }
    return true;
}

// Solves for the three unknowns u on the edge, s on the segment and t along direction. With a =
// (-1, 0, 0), b = (1, 0, 0), direction (0, 1, 0) and a segment from (0, 2, -1) to (0, 2, 1), both
// u and s come out as 0.5, t as 2 and the point as the origin. t is a distance when direction has
// unit length. The outputs stay untouched on failure.
bool edgeMeetsSegmentAlong(const Vector3& a, const Vector3& b, const Vector3& direction,
                           const Segment& segment, float& t, Vector3& point) {
    // a + u (b - a) + t direction = e0 + s (e1 - e0): u (b - a) - s (e1 - e0) + t direction = e0 - a.
    const double edge[3] = {double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z};
    // Stored as e0 - e1, because the s term stands on the left of the equation with a minus sign.
    const double along[3] = {double{segment.first.x} - segment.second.x,
                             double{segment.first.y} - segment.second.y,
                             double{segment.first.z} - segment.second.z};
    const double dir[3] = {direction.x, direction.y, direction.z};
    const double rhs[3] = {double{segment.first.x} - a.x, double{segment.first.y} - a.y,
                           double{segment.first.z} - a.z};
    const double det = determinant3(edge, along, dir);
    // A vanishing determinant means that edge, segment and direction lie in one plane, or that one
    // of them has no length, so there is no single meeting point.
    if (std::fabs(det) < 1e-12) {
        return false;
    }
    const double u = determinant3(rhs, along, dir) / det;
    const double s = determinant3(edge, rhs, dir) / det;
    const double moved = determinant3(edge, along, rhs) / det;
    // Both ends count as part of the edge and the segment, and t = 0, where the edge already
    // touches the segment, is accepted.
    if (u < 0.0 || u > 1.0 || s < 0.0 || s > 1.0 || moved < 0.0) {
        return false;
    }
    t = static_cast<float>(moved);
    // The point is taken on the edge where it lies, not where it meets the segment, so that
    // contacts sit on the mesh.
    point.set(static_cast<float>(a.x + u * edge[0]), static_cast<float>(a.y + u * edge[1]),
              static_cast<float>(a.z + u * edge[2]));
    return true;
}

// For the shallow case: each edge is moved along the normal towards the segment, and t is the gap
// it crosses. The normal must have unit length for t to be comparable with the radius.
uint32_t reportEdgeContacts(const AxisFrame& meshFrame, ContactSink& sink, const Segment& segment,
                            float radius, const Vector3 (&triangle)[3], const Vector3& normal,
                            uint32_t triangleIndex) {
    uint32_t count = 0;
    const Vector3 worldNormal = frameRotateOut(meshFrame, normal);
    for (int i = 0; i < 3; ++i) {
        Vector3 start, end, point;
        lengthenedEdge(triangle, i, start, end);
        float t = 0.0f;
        // A gap of 0.3 under a radius of 0.5 gives the separation -0.2; a gap equal to the radius
        // gives no contact.
        if (edgeMeetsSegmentAlong(start, end, normal, segment, t, point) && radius > t) {
            sink.addContact(meshFrame.pointToWorld(point), worldNormal, t - radius, 0, triangleIndex);
            ++count;
        }
    }
    return count;
}

// For the deep case: the normal already points to the capsule's main side, so the edges are moved
// against it to find where the segment has passed behind the triangle.
uint32_t reportDeepEdgeContacts(const AxisFrame& meshFrame, const Vector3& normal, ContactSink& sink,
                                const Segment& segment, float radius, const Vector3 (&triangle)[3],
                                uint32_t triangleIndex) {
    uint32_t count = 0;
    const Vector3 worldNormal = frameRotateOut(meshFrame, normal);
    const Vector3 down = kernelNegate(normal);
    for (int i = 0; i < 3; ++i) {
        Vector3 start, end, point;
        lengthenedEdge(triangle, i, start, end);
        float t = 0.0f;
        if (edgeMeetsSegmentAlong(start, end, down, segment, t, point)) {
            // The way out is the distance behind the edge plus the radius: 0.1 behind with a
            // radius of 0.5 gives the separation -0.6. Unlike the shallow case, t has no upper
            // limit here.
            sink.addContact(meshFrame.pointToWorld(point), worldNormal, -(t + radius), 0, triangleIndex);
            ++count;
        }
    }
    return count;
}

// Casts a ray from each end of the segment against the normal and keeps the hits nearer than the
// radius. The shallow and the deep route share it, each with its own normal, and it can add two
// contacts to those of the edges.
uint32_t reportEndCapContacts(const AxisFrame& meshFrame, const Vector3& normal, ContactSink& sink,
                              const Segment& segment, float radius, const Vector3 (&triangle)[3],
                              uint32_t triangleIndex) {
    uint32_t count = 0;
    const Vector3 worldNormal = frameRotateOut(meshFrame, normal);
    const Vector3 down = kernelNegate(normal);
    const Vector3* ends[2] = {&segment.first, &segment.second};
    for (const Vector3* end : ends) {
        float t = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        if (intersectRayTriangle(*end, down, triangle[0], triangle[1], triangle[2], t, u, v, true) &&
            t >= 0.0f && t < radius) {
            // Stepping back from the end by t along the normal gives the hit point on the
            // triangle, provided that the normal has unit length.
            sink.addContact(meshFrame.pointToWorld(kernelSub(*end, kernelScale(normal, t))), worldNormal,
                            t - radius, 0, triangleIndex);
            ++count;
        }
    }
    return count;
}

namespace {

// The closest points of the segment and the triangle, and their squared distance.
struct CapsuleTriangleClosest {
    float squared;
    // s runs from segment.first to segment.second, u from corner 0 towards corner 1 and v from
    // corner 0 towards corner 2.
    float s, u, v;
};

CapsuleTriangleClosest capsuleTriangleClosest(const Vector3 (&triangle)[3], const Segment& segment) {
    CapsuleTriangleClosest closest{0.0f, 0.0f, 0.0f, 0.0f};
    // The segment stands between the first and the second corner in this call. The corner order
    // has to stay as it is, because the u and v it gives are used with corners 1 and 2 in the
    // region test and in capsuleTrianglePointOnTriangle.
    closest.squared = segmentTriangleSquaredDistance(triangle[0], segment, triangle[1], triangle[2],
                                                     &closest.s, &closest.u, &closest.v);
    return closest;
}

Vector3 capsuleTrianglePointOnTriangle(const Vector3 (&triangle)[3], const CapsuleTriangleClosest& closest) {
    return kernelAdd(triangle[0], kernelAdd(kernelScale(kernelSub(triangle[1], triangle[0]), closest.u),
                                            kernelScale(kernelSub(triangle[2], triangle[0]), closest.v)));
}

// The winding of the corners alone sets the side this normal points to, so it can point away from
// the capsule; the shallow route deals with that case itself.
Vector3 capsuleTriangleFaceNormal(const Vector3 (&triangle)[3]) {
    return kernelUnitOrZero(
        kernelCross(kernelSub(triangle[1], triangle[0]), kernelSub(triangle[2], triangle[0])));
}

// The shallow case's normal: the face's, or the direction from the closest triangle point to the closest
// segment point; false when that direction is needed and the two points coincide.
bool capsuleTriangleShallowNormal(const Vector3 (&triangle)[3], uint8_t flags, const Segment& segment,
                                  const CapsuleTriangleClosest& closest, Vector3& normal) {
    if (regionUsesFaceNormal(flags, closest.u, closest.v)) {
        normal = capsuleTriangleFaceNormal(triangle);
        return true;
    }
    const Vector3 onSegment =
        kernelAdd(segment.first, kernelScale(kernelSub(segment.second, segment.first), closest.s));
    const Vector3 between = kernelSub(onSegment, capsuleTrianglePointOnTriangle(triangle, closest));
    // The shallow route is entered only above the deep limit, but the points are rebuilt from
    // rounded parameters here, so a zero difference is still checked before it is made a
    // direction.
    if (between.lengthSquared() == 0.0f) {
        return false;
    }
    normal = kernelUnitOrZero(between);
    return true;
}

// The edge and end-cap contacts miss a capsule whose segment crosses the triangle, or lies wholly behind its
// face within the radius: no edge moved along the normal meets such a segment and no end stands over the face
// on the normal's side. This one contact, at the closest triangle point, pushes that capsule out instead.
uint32_t reportThroughFaceContact(const AxisFrame& meshFrame, ContactSink& sink, const Vector3& normal,
                                  float separation, const Vector3& onTriangle, uint32_t triangleIndex) {
    // A triangle without area has a zero normal, which gives no direction to push in; the negated
    // comparison refuses a NaN too.
    if (!(normal.lengthSquared() > 0.0f)) {
        return 0;
    }
    sink.addContact(meshFrame.pointToWorld(onTriangle), frameRotateOut(meshFrame, normal), separation, 0,
                    triangleIndex);
    return 1;
}

// Edge and end contacts come first. The single fallback contact is added only when both gave
// nothing and the normal is the face's, since a normal built from the closest points already leads
// to the segment.
uint32_t collideCapsuleTriangleShallow(const AxisFrame& meshFrame, uint8_t flags,
                                       const Vector3 (&triangle)[3], const Segment& segment, float radius,
                                       ContactSink& sink, uint32_t triangleIndex,
                                       const CapsuleTriangleClosest& closest) {
    Vector3 normal;
    if (!capsuleTriangleShallowNormal(triangle, flags, segment, closest, normal)) {
        return 0;
    }
    uint32_t count = reportEdgeContacts(meshFrame, sink, segment, radius, triangle, normal, triangleIndex);
    count += reportEndCapContacts(meshFrame, normal, sink, segment, radius, triangle, triangleIndex);
    if (count != 0 || !regionUsesFaceNormal(flags, closest.u, closest.v)) {
        return count;
    }
    // Behind the face the push is along the face normal turned to the segment's side, until the nearer end
    // stands a radius off the plane. A segment with an end in front crosses the plane off this triangle and
    // is left to the triangle it crosses.
    const Vector3 away = kernelNegate(normal);
    // How far each end lies behind the face; negative means in front of it.
    const float first = kernelSub(segment.first, triangle[0]).dot(away);
    const float second = kernelSub(segment.second, triangle[0]).dot(away);
    // Both ends must be behind the face or on its plane, and at least one truly behind; a segment
    // lying in the plane has no side to be pushed to.
    if (!(first >= 0.0f && second >= 0.0f && first + second > 0.0f)) {
        return count;
    }
    // With ends 0.1 and 0.3 behind and a radius of 0.5 the separation is -0.4. It stays negative,
    // because the nearer end is no farther from the plane than the closest points are from each
    // other, and that distance is below the radius.
    return reportThroughFaceContact(meshFrame, sink, away, (first < second ? first : second) - radius,
                                    capsuleTrianglePointOnTriangle(triangle, closest), triangleIndex);
}

uint32_t collideCapsuleTriangleDeep(const AxisFrame& meshFrame, uint8_t flags, const Vector3 (&triangle)[3],
                                    const Segment& segment, float radius, ContactSink& sink,
                                    uint32_t triangleIndex, const CapsuleTriangleClosest& closest) {
    Vector3 normal;
    float depth = 0.0f;
    // The axis test has the last word: if it finds a separating axis, the pair gets no contact
    // even though the closest distance was nearly zero.
    if (!separateCapsuleTriangle(triangle, flags, segment, radius, &depth, &normal)) {
        return 0;
    }
    uint32_t count =
        reportDeepEdgeContacts(meshFrame, normal, sink, segment, radius, triangle, triangleIndex);
    count += reportEndCapContacts(meshFrame, normal, sink, segment, radius, triangle, triangleIndex);
    if (count != 0) {
        return count;
    }
    // Through the triangle the push is along the deep test's axis by its overlap: on the face axis, turned to
    // the side of the segment's middle, that is as deep as the farther end lies past the plane plus the
    // radius.
    return reportThroughFaceContact(meshFrame, sink, normal, -depth,
                                    capsuleTrianglePointOnTriangle(triangle, closest), triangleIndex);
}

} // namespace

uint32_t collideCapsuleTriangle(const AxisFrame& meshFrame, uint8_t flags, const Vector3 (&triangle)[3],
                                const Segment& segment, float radius, ContactSink& sink,
                                uint32_t triangleIndex) {
    const CapsuleTriangleClosest closest = capsuleTriangleClosest(triangle, segment);
    // A distance equal to the radius does not count as touching, and the negated form drops a NaN
    // distance.
    if (!(closest.squared < radius * radius)) {
        return 0;
    }
    // The limit is on the squared distance, so 1e-8 stands for a distance of 1e-4. Below it the
    // line between the closest points is too short to give a trustworthy normal, and the
    // separating-axis test supplies one instead.
    if (closest.squared > kCapsuleTriangleDeepLimit) {
        return collideCapsuleTriangleShallow(meshFrame, flags, triangle, segment, radius, sink, triangleIndex,
                                             closest);
    }
    return collideCapsuleTriangleDeep(meshFrame, flags, triangle, segment, radius, sink, triangleIndex,
                                      closest);
}

// Expects the capsule as shape 0 and the mesh as shape 1, and answers false without contacts for
// other kinds. The return value tells whether at least one triangle gave a contact.
bool collideCapsuleMesh(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                        const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    const TriangleMeshGeometry* geometry = triangleMeshGeometryOf(geometry1);
    if (geometry0.kind != kShapeKindCapsule || geometry == nullptr) {
        return false;
    }
    const TriangleMeshData& mesh = *geometry->mesh;
    const AxisFrame capsuleFrame = axisFrameOf(pose0);
    const AxisFrame meshFrame = axisFrameOf(pose1);
    const float radius = geometry0.radius;
    const float half = geometry0.halfLength;
    Segment segment;
    // The capsule's segment lies along its local x axis. Its ends go through world space into the
    // mesh's frame, where the vertices can be used as stored.
    segment.first = framePointIn(meshFrame, capsuleFrame.pointToWorld(Vector3{-half, 0, 0}));
    segment.second = framePointIn(meshFrame, capsuleFrame.pointToWorld(Vector3{half, 0, 0}));

    ContactWorkspace* local = nullptr;
    // Without a workspace from the context, a temporary one is made on the heap and must be
    // released before returning.
    ContactWorkspace* workspace = workContext.workspace();
    if (workspace == nullptr) {
        local = sdkNewFrom<ContactWorkspace>(LowLevelHeap{});
        workspace = local;
    }
    OrientedBox box;
    box.centre = capsuleFrame.origin;
    // The box encloses the whole capsule: the round ends add the radius to the half length along
    // x, and the other two axes need the radius alone.
    box.extents.set(half + radius, radius, radius);
    for (int row = 0; row < 3; ++row) {
        // The capsule's axes are written as the rows of the box's rotation, not as its columns.
        const Vector3& a = capsuleFrame.axis(row);
        box.rotation.m[3 * row + 0] = a.x;
        box.rotation.m[3 * row + 1] = a.y;
        box.rotation.m[3 * row + 2] = a.z;
    }
    ColumnMatrix4x4 meshMatrix;
    poseToMatrix4x4(meshMatrix, pose1.position, pose1.rotation);
    BoxMeshCollider& query = workspace->boxCollider;
    // The collider belongs to a workspace that may serve other pairs, so its settings are written
    // anew before each query.
    query.setFirstContact(false);
    query.setTemporalCoherence(false);
    query.setPrimitiveTests(true);
    query.setFullTest(false);
    workspace->meshTouchCache.resultList = &workspace->array;
    // The query writes its triangle numbers to this array, so results of an earlier pair must be
    // gone before it runs.
    workspace->array.clear();
    bool touching = false;
    if (query.collide(workspace->meshTouchCache, box, mesh.collisionModel, nullptr, &meshMatrix)) {
        for (uint32_t i = 0; i < workspace->array.count; ++i) {
            const uint32_t t = workspace->array.data[i];
            // An index beyond the mesh's triangles is skipped before it is used to read the
            // corners.
            if (t >= mesh.triangleCount) {
                continue;
            }
            const uint32_t* corners = mesh.triangles + 3 * size_t{t};
            const Vector3 triangle[3] = {mesh.vertices[corners[0]], mesh.vertices[corners[1]],
                                         mesh.vertices[corners[2]]};
            // The |= evaluates the call for each triangle; a short-circuiting || would stop making
            // contacts after the first touching one.
            touching |= collideCapsuleTriangle(meshFrame, meshTriangleFlags(mesh, t), triangle, segment,
                                               radius, sink, t) != 0;
        }
    }
    if (local != nullptr) {
        sdkDeleteFrom(LowLevelHeap{}, local);
    }
    return touching;
}

} // namespace vireo::physicssdk
