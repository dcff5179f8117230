/*
 * Gives a box, held as three half extents, the queries of a simulation shape and a convex
 * polyhedron view for contact generation. Topology and unit normals sit in static tables shared
 * between boxes; what depends on size (corners, planes, projection ranges) is rebuilt by
 * buildPolyhedron, which runs in the constructor and again in setDimensions. Writing halfExtents
 * directly would therefore leave corners and faces stale. World queries fetch the global pose at
 * call time, so moving the shape needs no rebuild.
 */
#include "physics-sdk/simulation/BoxShape.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/primitives/RayTests.h"
#include "physics-sdk/simulation/DistanceQueries.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The projection range's starting values.
constexpr float kBoxProjectionStart = 1.0e30f;
constexpr float kBoxHalfSqrt2 = 0.70710678118654752f;

// Corner numbers must match the signs buildPolyhedron computes, and the winding matters because
// the triangle fan below is cut from these rows and inherits it. Face 1 runs 1, 2, 6, 5, and (c2 -
// c1) x (c6 - c1) points along +x.
constexpr uint8_t kBoxFaceCornerTable[kBoxFaceCount][kBoxFaceVertexCount] = {
    {0, 3, 2, 1}, {1, 2, 6, 5}, {4, 5, 6, 7}, {0, 4, 7, 3}, {3, 7, 6, 2}, {0, 1, 5, 4},
};
// Entry k is the edge from corner k of the face to the next one, wrapping at the end, so this
// table has to change together with the corner table. Face 1 has corners 1, 2, 6, 5 and edges 1
// (1-2), 10 (2-6), 5 (6-5) and 9 (5-1).
constexpr uint16_t kBoxFaceEdgeTable[kBoxFaceCount][kBoxFaceVertexCount] = {
    {3, 2, 1, 0}, {1, 10, 5, 9}, {4, 5, 6, 7}, {8, 7, 11, 3}, {11, 6, 10, 2}, {0, 9, 4, 8},
};
const Vector3 kBoxFaceNormals[kBoxFaceCount] = {
    {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
    {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f},
};
// The two faces of each edge, in edge order.
constexpr uint16_t kBoxEdgeFaceTable[kBoxEdgeCount * 2] = {
    0, 5, 0, 1, 0, 4, 0, 3, 2, 5, 2, 1, 2, 4, 2, 3, 3, 5, 1, 5, 1, 4, 3, 4,
};

// Row e is the normalised sum of the two face normals that kBoxEdgeFaceTable lists for edge e:
// edge 0 joins faces 0 (-z) and 5 (-y), giving (0, -0.707, -0.707). Unit length matters because
// bestFeatureFace compares these dots directly with those of the face normals.
const Vector3 kBoxEdgeNormals[kBoxEdgeCount] = {
    {0, -kBoxHalfSqrt2, -kBoxHalfSqrt2}, {kBoxHalfSqrt2, 0, -kBoxHalfSqrt2},
    {0, kBoxHalfSqrt2, -kBoxHalfSqrt2},  {-kBoxHalfSqrt2, 0, -kBoxHalfSqrt2},
    {0, -kBoxHalfSqrt2, kBoxHalfSqrt2},  {kBoxHalfSqrt2, 0, kBoxHalfSqrt2},
    {0, kBoxHalfSqrt2, kBoxHalfSqrt2},   {-kBoxHalfSqrt2, 0, kBoxHalfSqrt2},
    {-kBoxHalfSqrt2, -kBoxHalfSqrt2, 0}, {kBoxHalfSqrt2, -kBoxHalfSqrt2, 0},
    {kBoxHalfSqrt2, kBoxHalfSqrt2, 0},   {-kBoxHalfSqrt2, kBoxHalfSqrt2, 0},
};
// The last number is the offset of the edge's pair in kBoxEdgeFaceTable, twice the edge number:
// edge 10 starts at 20 and reads faces 1 and 4.
constexpr EdgeFaceRange kBoxEdgeRecords[kBoxEdgeCount] = {
    {0, 2, 0},  {0, 2, 2},  {0, 2, 4},  {0, 2, 6},  {0, 2, 8},  {0, 2, 10},
    {0, 2, 12}, {0, 2, 14}, {0, 2, 16}, {0, 2, 18}, {0, 2, 20}, {0, 2, 22},
};

// A null pose means the direction is already in the box's frame. Otherwise the transposed rotation
// serves as the inverse, which holds only for a pure rotation; the translation plays no part
// because a direction has no position.
Vector3 boxShapeLocalDirection(const Vector3& direction, const Matrix3x4* pose) {
    if (pose == nullptr) {
        return direction;
    }
    Vector3 local;
    pose->rotation.transposeTransformInto(direction, local);
    return local;
}

} // namespace

const uint8_t* boxFaceCorners(uint32_t face) {
    return kBoxFaceCornerTable[face];
}

const uint16_t* boxFaceEdges(uint32_t face) {
    return kBoxFaceEdgeTable[face];
}

const Vector3& boxFaceNormal(uint32_t face) {
    return kBoxFaceNormals[face];
}

namespace {

// Each face's fan of two triangles (corners 0 1 2 and 0 2 3), in face order.
struct BoxTriangleTable {
    uint32_t indices[2 * kBoxFaceCount * 3];
    // Filled at compile time from the corner table, so the two cannot drift apart. Face 0 with
    // corners 0, 3, 2, 1 becomes triangles (0, 3, 2) and (0, 2, 1) in slots 0 to 5; face f starts
    // at slot 6f.
    constexpr BoxTriangleTable() : indices() {
        for (uint32_t f = 0; f < kBoxFaceCount; ++f) {
            const uint8_t* c = kBoxFaceCornerTable[f];
            const uint32_t fan[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
            for (uint32_t k = 0; k < 6; ++k) {
                indices[6 * f + k] = fan[k];
            }
        }
    }
};
constexpr BoxTriangleTable kBoxTriangles;

} // namespace

const uint32_t* BoxShape::triangleIndices() const {
    return kBoxTriangles.indices;
}

// The polyhedron has to be built here because the hull view hands out corners and faces without
// checking that they are filled.
BoxShape::BoxShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index)
    : SimulationShape(record, scene, owner, index), halfExtents(record.halfExtents) {
    buildPolyhedron();
}

void BoxShape::buildPolyhedron() {
    const Vector3& e = halfExtents;
    for (uint32_t i = 0; i < kBoxCornerCount; ++i) {
        // Corners go round each z layer instead of counting in binary, so x is positive for the
        // middle two of every four: (i + 1) & 2 gives 0, 2, 2, 0 for i = 0 to 3.
        const float sx = ((i + 1) & 2) != 0 ? 1.0f : -1.0f;
        const float sy = (i & 2) != 0 ? 1.0f : -1.0f;
        const float sz = (i & 4) != 0 ? 1.0f : -1.0f;
        corners[i].set(sx * e.x, sy * e.y, sz * e.z);
    }
    for (uint32_t f = 0; f < kBoxFaceCount; ++f) {
        BoxFace& face = faces[f];
        face.vertexCount = kBoxFaceVertexCount;
        face.flags = 0;
        // The casts only fit the tables to the polygon's non-const pointers. The tables are
        // constant and shared by the boxes, so nothing may write through these pointers, and
        // nothing may free them.
        face.corners = const_cast<uint8_t*>(kBoxFaceCornerTable[f]);
        face.edgeIndices = const_cast<uint16_t*>(kBoxFaceEdgeTable[f]);
        face.plane.normal = kBoxFaceNormals[f];
        // The face centre is the box centre moved by the half extent along the normal.
        Vector3 centre{face.plane.normal.x * e.x, face.plane.normal.y * e.y, face.plane.normal.z * e.z};
        face.plane.d = -face.plane.normal.dot(centre);
        // The range starts inverted so that the first corner sets both ends. With half extents (1,
        // 2, 3), face 4 (+y) ends with d = -2 and the range -2 to 2.
        face.minProjection = kBoxProjectionStart;
        face.maxProjection = -kBoxProjectionStart;
        for (const Vector3& corner : corners) {
            const float along = corner.dot(face.plane.normal);
            face.minProjection = along < face.minProjection ? along : face.minProjection;
            face.maxProjection = along > face.maxProjection ? along : face.maxProjection;
        }
    }
}

bool BoxShape::fillLowLevelGeometry(LowLevelShapeDescriptor& out) const {
    out.kind = kShapeKindBox;
    out.values[0] = halfExtents.x;
    out.values[1] = halfExtents.y;
    out.values[2] = halfExtents.z;
    return true;
}

// The order matters: the polyhedron is rebuilt before notifyGeometryChanged, so whatever reacts to
// the notice and reads the hull view finds corners and planes of the new size.
void BoxShape::setDimensions(const Vector3& extents) {
    halfExtents = extents;
    buildPolyhedron();
    notifyGeometryChanged();
    // A zero handle means there is no low-level object to update. The values travel through a
    // variadic call, where a float arrives as a double, hence the explicit casts.
    if (lowLevelObjectA != 0) {
        lowLevelSetShapeVariadic(lowLevelObjectA, kShapeCodeHalfExtents, static_cast<double>(extents.x),
                                 static_cast<double>(extents.y), static_cast<double>(extents.z));
    }
}

Vector3 BoxShape::cornerWorld(float sx, float sy, float sz) {
    Vector3 out;
    getGlobalPose()->transformPointInto(Vector3{sx * halfExtents.x, sy * halfExtents.y, sz * halfExtents.z},
                                        out);
    return out;
}

const Vector3& BoxShape::getZeroVector() {
    static const Vector3 zero{0.0f, 0.0f, 0.0f};
    return zero;
}

// The pose's rotation goes in unchanged, which makes out a column box: column k of the matrix is
// the world direction of the box's axis k.
void BoxShape::getWorldBox(OrientedBox& out) {
    const Matrix3x4& pose = *getGlobalPose();
    out.set(pose.translation, halfExtents, pose.rotation);
}

// ---- the shape operations ----

void BoxShape::computeLocalBounds(MinMaxBox& out) const {
    out.set(-halfExtents.x, -halfExtents.y, -halfExtents.z, halfExtents.x, halfExtents.y, halfExtents.z);
}

// The reach along a world axis is that row of the rotation, in absolute values, dotted with the
// half extents, which finds the farthest corner without visiting all eight. A unit cube of half
// extents 1 turned 45 degrees about z reaches 0.707 + 0.707 = 1.414 along x and y, and 1 along z.
void BoxShape::computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const {
    Vector3 reach;
    for (int axis = 0; axis < 3; ++axis) {
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i) {
            sum += std::fabs(pose.rotation.at(axis, i)) * halfExtents[i];
        }
        *reach.componentAt(axis) = sum;
    }
    out.setCentreExtents(pose.translation, reach);
}

void BoxShape::computeLocalSphere(BoundingSphere& out) const {
    out.centre.setZero();
    out.radius = halfExtents.length();
    // Written as a negated comparison so that a NaN radius is reported too; a plain radius < 0
    // would let it pass. The sphere is still filled in after the report.
    if (!(out.radius >= 0.0f)) {
        reportInvalidOperation("a box's bounding sphere has no valid radius", __FILE__, __LINE__);
    }
}

void BoxShape::computeWorldSphere(BoundingSphere& out) {
    computeLocalSphere(out);
    out.centre = getGlobalPose()->translation;
}

// Works in the box's frame, where the box is the range -halfExtents to halfExtents, and takes the
// result back to the world. The rotation keeps the direction's length, so entry means the same in
// both frames; it is a distance only if the ray's direction is a unit vector. An entry equal to
// maxDistance still counts as a hit.
bool BoxShape::raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool) {
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 origin;
    pose.inverseTransformPointInto(ray.origin, origin);
    Vector3 direction;
    pose.rotation.transposeTransformInto(ray.direction, direction);
    Vector3 minimum;
    halfExtents.negatedInto(minimum);
    float entry = 0.0f;
    float exit = 0.0f;
    const int face = intersectRayBoxSlabs(direction, entry, minimum, halfExtents, origin, exit);
    // A miss, and a ray starting inside (its entry lies behind it), report nothing.
    if (face < 0 || entry < 0.0f || entry > maxDistance) {
        return false;
    }
    Vector3 local;
    direction.scaledInto(local, entry).addInPlace(origin);
    fillPrimitiveHit(hit, entry, hintFlags);
    pose.transformPointInto(local, hit.impactPoint);
    if ((hintFlags & kHitNormals) != 0) {
        // The remainder picks the slab axis, and the side is read from the sign of the local hit
        // point. The normal is worked out only when the hints ask for it, and its flag is or-ed in
        // so that flags already set in the hit survive.
        const int axis = face % 3;
        Vector3 localNormal{0.0f, 0.0f, 0.0f};
        *localNormal.componentAt(axis) = local[axis] > 0.0f ? 1.0f : -1.0f;
        pose.rotation.transformInto(localNormal, hit.impactNormal);
        hit.flags |= kHitNormals;
    }
    return true;
}

// Squared values are compared to avoid a square root, and strictly, so a sphere that only touches
// the box does not overlap it.
bool BoxShape::overlapSphere(const BoundingSphere& sphere) {
    const Matrix3x4& pose = *getGlobalPose();
    const float squared = simulation::pointBoxSquaredDistance(sphere.centre, pose.translation, halfExtents,
                                                              pose.rotation, nullptr);
    return squared < sphere.radius * sphere.radius;
}

// This routine takes extents before centre, whereas the distance queries take centre before
// extents; both are vectors, so a swap would compile unnoticed.
bool BoxShape::overlapOrientedBox(const OrientedBox& box) {
    const Matrix3x4& pose = *getGlobalPose();
    return overlapOrientedBoxes(halfExtents, pose.translation, pose.rotation, box.extents, box.centre,
                                box.rotation, true);
}

// The capsule is treated as its core segment: it overlaps when the segment comes closer to the box
// than the radius. Exact touching gives false, as in overlapSphere.
bool BoxShape::overlapCapsule(const simulation::CapsuleVolume& capsule) {
    const Matrix3x4& pose = *getGlobalPose();
    Segment segment;
    segment.first = capsule.ends[0];
    segment.second = capsule.ends[1];
    const float squared = simulation::segmentBoxSquaredDistance(segment, pose.translation, halfExtents,
                                                                pose.rotation, nullptr, nullptr);
    return squared < capsule.radius * capsule.radius;
}

void BoxShape::drawKind(DebugRenderer& renderer, float scale) {
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 extents;
    halfExtents.scaledInto(extents, scale);
    renderer.addBox(pose.translation, extents, pose.rotation, shapeColour());
}

// ---- the hull view ----

const Vector3* BoxShape::edgeNormals() const {
    return kBoxEdgeNormals;
}

// Record e belongs to edge normal e, and its offset indexes the array returned by edgeFaces, so
// the three arrays have to be read together.
const EdgeFaceRange* BoxShape::edgeRecords() const {
    return kBoxEdgeRecords;
}

const uint16_t* BoxShape::edgeFaces() const {
    return kBoxEdgeFaceTable;
}

void BoxShape::localSphere(BoundingSphere& out) const {
    out.centre.setZero();
    out.radius = halfExtents.length();
}

void BoxShape::projectOntoAxis(const Vector3& axis, const Matrix3x4& transform, float& minimum,
                               float& maximum) const {
    Vector3 local;
    transform.rotation.transformInto(axis, local);
    // Taking magnitudes picks the matching corner sign per component: half extents (1, 2, 3) with
    // local (1, -1, 0) give 1 + 2 + 0 = 3.
    const float reach = halfExtents.x * std::fabs(local.x) + halfExtents.y * std::fabs(local.y) +
                        halfExtents.z * std::fabs(local.z);
    const float centre = transform.translation.dot(axis);
    minimum = centre - reach;
    maximum = centre + reach;
}

// The strict comparison keeps the lowest face number among equals, so a zero direction gives face
// 0.
uint32_t BoxShape::bestFace(const Vector3& direction, const Matrix3x4* pose) const {
    const Vector3 local = boxShapeLocalDirection(direction, pose);
    uint32_t best = 0;
    float bestDot = kBoxFaceNormals[0].dot(local);
    for (uint32_t f = 1; f < kBoxFaceCount; ++f) {
        const float along = kBoxFaceNormals[f].dot(local);
        if (along > bestDot) {
            bestDot = along;
            best = f;
        }
    }
    return best;
}

uint32_t BoxShape::bestFeatureFace(const Vector3& direction, const Matrix3x4* pose,
                                   uint32_t& edgeUsed) const {
    const Vector3 local = boxShapeLocalDirection(direction, pose);
    // The direction is already local here, so a null pose is passed on; giving the pose again
    // would rotate it twice.
    const uint32_t face = bestFace(local, nullptr);
    float bestDot = kBoxFaceNormals[face].dot(local);
    int32_t bestEdge = -1;
    for (uint32_t e = 0; e < kBoxEdgeCount; ++e) {
        const float along = kBoxEdgeNormals[e].dot(local);
        // An edge must strictly beat the best face. Between two axes that takes a smaller
        // component above about 0.414 of the larger: (1, 0.2, 0) scores 0.85 on edge 10 against 1
        // on face 1 and stays a face, while (1, 0.5, 0) scores 1.06 and selects the edge.
        if (along > bestDot) {
            bestDot = along;
            bestEdge = static_cast<int32_t>(e);
        }
    }
    if (bestEdge < 0) {
        edgeUsed = 0;
        return face;
    }
    edgeUsed = 1;
    const EdgeFaceRange& record = kBoxEdgeRecords[bestEdge];
    if (record.faceCount != 2) {
        reportInvalidOperation("a box edge record does not name two faces", __FILE__, __LINE__);
    }
    const uint16_t first = kBoxEdgeFaceTable[record.offset];
    const uint16_t second = kBoxEdgeFaceTable[record.offset + 1];
    // The answer remains a face even when an edge won. For (1, 1, 0) edge 10 wins with 1.414 and
    // its faces 1 and 4 tie at 1, so face 4 is returned although bestFace would give 1.
    return kBoxFaceNormals[first].dot(local) > kBoxFaceNormals[second].dot(local) ? first : second;
}

} // namespace vireo::physicssdk
