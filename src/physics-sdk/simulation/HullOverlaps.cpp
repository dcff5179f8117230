/*
 * Decides whether two convex hulls touch, with the cheapest test first. hullsOverlap tries the
 * line between the centres, then calls findSeparatingAxis, which projects both hulls on face
 * normals and then on edge cross products and leaves at the first gap. The face pass fills a
 * FaceAxes for each hull, and its face list and shallowest face steer the edge pass, so it has to
 * run first. Edge directions go into the caller's scratch lists, so one scratch must not serve two
 * searches at once. The axis of least overlap then picks a face on each hull for the final touch
 * test.
 */
#include "physics-sdk/simulation/HullOverlaps.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/FaceTouch.h"
#include "physics-sdk/simulation/ShapeOverlaps.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The most polygons and edges a hull view may present to the search (vertex numbers are 8-bit, so a
// closed hull has fewer than 2 x 256 faces and 3 x 256 edges).
constexpr uint32_t kHullMaxPolygons = 512;
// Sizes the one-bit-per-edge table in collectEdgeDirections (768 / 8 = 96 bytes), so it has to
// stay a multiple of 8. Edges numbered at or past it are skipped there.
constexpr uint32_t kHullMaxEdges = 768;

// An axis-aligned box in a hull's own frame, so anything tested against it must first be mapped
// into that frame.
struct LocalBounds {
    Vector3 minimum;
    Vector3 maximum;
};

LocalBounds hullBounds(const ShapeHullView& hull) {
    // The box starts inverted so that the first vertex sets both corners; a hull without vertices
    // keeps it inverted. fmin and fmax return the other operand when one is NaN, so a NaN
    // coordinate does not spread into the box.
    LocalBounds bounds{{kCoordinateMax, kCoordinateMax, kCoordinateMax},
                       {-kCoordinateMax, -kCoordinateMax, -kCoordinateMax}};
    const Vector3* vertices = hull.vertices();
    for (uint32_t i = 0; i < hull.vertexCount(); ++i) {
        const Vector3& v = vertices[i];
        bounds.minimum.set(std::fmin(bounds.minimum.x, v.x), std::fmin(bounds.minimum.y, v.y),
                           std::fmin(bounds.minimum.z, v.z));
        bounds.maximum.set(std::fmax(bounds.maximum.x, v.x), std::fmax(bounds.maximum.y, v.y),
                           std::fmax(bounds.maximum.z, v.z));
    }
    return bounds;
}

// The hull's centre is taken to be that of its bounding sphere, which need not be the pose's
// origin.
Vector3 worldCentre(const ShapeHullView& hull, const Matrix3x4& pose) {
    BoundingSphere sphere;
    hull.localSphere(sphere);
    Vector3 out;
    return pose.transformPointInto(sphere.centre, out);
}

// The pose of frame `of` seen from frame `in`: in^-1 of.
Matrix3x4 relativePose(const Matrix3x4& in, const Matrix3x4& of) {
    Matrix3x4 inverse;
    // The rigid inverse holds for a rotation plus a translation, so neither pose may carry scale.
    in.invertRigidInto(inverse);
    Matrix3x4 out;
    inverse.rotation.multiplyInto(of.rotation, out.rotation);
    inverse.transformPointInto(of.translation, out.translation);
    return out;
}

Vector3 rotated(const Matrix3x3& rotation, const Vector3& v) {
    Vector3 out;
    return rotation.transformInto(v, out);
}

void projectHull(const ShapeHullView& hull, const Matrix3x4& pose, const Vector3& axis, float& low,
                 float& high) {
    hull.projectOntoAxis(axis, hullProjectionTransform(pose), low, high);
}

// The interval of hull X on its own polygon's normal against hull Y's; false when apart.
bool polygonAxisOverlap(const HullPolygon& polygon, const Vector3& worldNormal, const Matrix3x4& poseX,
                        const ShapeHullView& hullY, const Matrix3x4& poseY, float& depth) {
    // The polygon stores its hull's extent along the normal in the local frame. A rigid move
    // shifts both ends by normal . translation, so hull X needs no projection here: a stored [-1,
    // 1] with the pose 5 along the normal spans [4, 6].
    const float offset = worldNormal.dot(poseX.translation);
    const float lowX = polygon.minProjection + offset;
    const float highX = polygon.maxProjection + offset;
    float lowY = 0.0f;
    float highY = 0.0f;
    projectHull(hullY, poseY, worldNormal, lowY, highY);
    // The comparisons are strict, so intervals that just meet still overlap, with depth 0.
    if (lowY > highX || highY < lowX) {
        return false;
    }
    // X at [4, 6] against Y at [5, 9] gives 6 - 5 = 1 and 9 - 4 = 5. The depth is the smaller, 1,
    // the shorter way to push the hulls apart along this normal.
    const float d1 = highX - lowY;
    const float d2 = highY - lowX;
    if (d1 < 0.0f || d2 < 0.0f) {
        reportInvalidOperation("hull overlap depth is not a number", __FILE__, __LINE__);
    }
    depth = std::fmin(d1, d2);
    return true;
}

// What a face pass leaves for the edge pass: the shallowest normal with its depth and polygon, and
// the list of polygons tested. Depth starts at the coordinate maximum so that a real overlap
// replaces it. Entries of faces at or past faceCount are uninitialised.
struct FaceAxes {
    float depth = kCoordinateMax;
    Vector3 axis{0.0f, 0.0f, 0.0f};
    uint32_t face = 0;
    uint32_t faces[kHullMaxPolygons];
    uint32_t faceCount = 0;
};

// The polygons of hull X that face the direction, each against hull Y; false when one separates.
bool testPolygonAxes(const ShapeHullView& hullX, const Matrix3x4& poseX, const ShapeHullView& hullY,
                     const Matrix3x4& poseY, const Vector3& direction, FaceAxes& out) {
    const uint32_t polygons =
        hullX.polygonCount() < kHullMaxPolygons ? hullX.polygonCount() : kHullMaxPolygons;
    for (uint32_t p = 0; p < polygons; ++p) {
        const HullPolygon& polygon = hullX.polygon(p);
        const Vector3 normal = rotated(poseX.rotation, polygon.plane.normal);
        // A normal at right angles to the direction is kept, and with coinciding centres the
        // direction is zero and all normals are kept.
        if (normal.dot(direction) < 0.0f) {
            continue;
        }
        out.faces[out.faceCount++] = p;
        float depth = 0.0f;
        if (!polygonAxisOverlap(polygon, normal, poseX, hullY, poseY, depth)) {
            return false;
        }
        if (depth < out.depth) {
            out.depth = depth;
            out.axis = normal;
            out.face = p;
        }
    }
    if (out.faceCount != 0) {
        return true;
    }
    // No polygon faced the direction: every one takes part.
    for (uint32_t p = 0; p < polygons; ++p) {
        // faceCount is still 0 when this loop starts, so the list again takes at most
        // kHullMaxPolygons entries.
        out.faces[out.faceCount++] = p;
        const Vector3 normal = rotated(poseX.rotation, hullX.polygon(p).plane.normal);
        float depth = 0.0f;
        if (!testHullAxis(normal, hullX, hullY, poseX, poseY, &depth)) {
            return false;
        }
        if (depth < out.depth) {
            out.depth = depth;
            out.axis = normal;
            out.face = p;
        }
    }
    return true;
}

// Adds the unit direction, turned to a non-negative x, unless a listed one is parallel to it.
void addEdgeDirection(RecordArray<Vector3, kPhysicsTagEdgeDirections>& list, Vector3 direction) {
    // A direction and its opposite give the same separating axis, so one sign is enough. Where x
    // is 0 the sign stays as it was, and the fabs below still matches opposite pairs.
    if (direction.x < 0.0f) {
        direction.set(-direction.x, -direction.y, -direction.z);
    }
    for (uint32_t i = 0; i < list.size(); ++i) {
        // The dot measures the angle only between unit vectors, so callers normalise first. 0.9999
        // is about 0.8 degrees; dropping closer directions keeps the pair loop in
        // findSeparatingAxis short.
        if (std::fabs(list[i].dot(direction)) > kEdgeDirectionParallelDot) {
            return;
        }
    }
    list.pushBack(direction);
}

// The world directions of the listed faces' edges that lie (at least at one end) on or behind the
// reference plane and reach into the other hull's box; each edge once.
void collectEdgeDirections(RecordArray<Vector3, kPhysicsTagEdgeDirections>& list, const FaceAxes& faces,
                           const ShapeHullView& hull, const Matrix3x4& pose, const Matrix3x4& intoOther,
                           const LocalBounds& otherBounds, const Plane& reference) {
    uint8_t seen[kHullMaxEdges / 8] = {};
    const uint32_t edgeCount = hull.edgeDirectionCount();
    const Vector3* vertices = hull.vertices();
    const uint32_t vertexCount = hull.vertexCount();
    for (uint32_t f = 0; f < faces.faceCount; ++f) {
        const HullPolygon& polygon = hull.polygon(faces.faces[f]);
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            const uint32_t edge = polygon.edgeIndices[k];
            // Edge 13 is bit 5 of byte 1. The range checks stand before the table read, which they
            // keep in bounds.
            if (edge >= edgeCount || edge >= kHullMaxEdges || (seen[edge >> 3] & (1u << (edge & 7))) != 0) {
                continue;
            }
            // Marked before the tests below, so an edge rejected through one face is not tested
            // again through its neighbour.
            seen[edge >> 3] = static_cast<uint8_t>(seen[edge >> 3] | (1u << (edge & 7)));
            uint32_t a = polygon.corners[k];
            // The last corner pairs with corner 0 to close the loop; edgeIndices[k] has to name
            // the edge that leaves corner k.
            uint32_t b = polygon.corners[k + 1 < polygon.vertexCount ? k + 1 : 0];
            // Ordering the ends makes the direction independent of which way a face walks the
            // edge, and leaves b the larger, so one range check covers both.
            if (a > b) {
                const uint32_t t = a;
                a = b;
                b = t;
            }
            if (b >= vertexCount) {
                continue;
            }
            const Vector3& p0 = vertices[a];
            const Vector3& p1 = vertices[b];
            // The vertices are still in this hull's frame, so the reference plane has to be given
            // in it too. An edge crossing the plane stays.
            if (reference.distanceTo(p0) > 0.0f && reference.distanceTo(p1) > 0.0f) {
                continue;
            }
            if (!segmentOverlapsBox(intoOther, p0, p1, otherBounds.minimum, otherBounds.maximum)) {
                continue;
            }
            Vector3 local;
            p1.subtractInto(local, p0);
            Vector3 world = rotated(pose.rotation, local);
            world.normalize();
            addEdgeDirection(list, world);
        }
    }
}

// The plane of the other hull's face, given in its frame, in this hull's frame (fromOther maps the other
// hull's frame into this one).
Plane planeInFrame(const Plane& plane, const Matrix3x4& fromOther) {
    Plane out;
    out.normal = rotated(fromOther.rotation, plane.normal);
    // The moved plane must hold the moved points, so d drops by normal . translation: the plane x
    // = 2 (d = -2) moved by 3 along x gets d = -5, which is x = 5.
    out.d = plane.d - out.normal.dot(fromOther.translation);
    return out;
}

// The result points at the pose and at the hull's vertices and corners instead of copying them, so
// these must outlive it; never pass a temporary pose.
TouchFace touchFaceOf(const ShapeHullView& hull, uint32_t face, const Matrix3x4& pose) {
    const HullPolygon& polygon = hull.polygon(face);
    return TouchFace{polygon.vertexCount, hull.vertices(), polygon.corners, &pose, polygon.plane};
}

} // namespace

// On an axis that is not unit the depth is scaled by the axis length, so depths may be compared
// only between unit axes. A null depth asks just for the yes or no.
bool testHullAxis(const Vector3& axis, const ShapeHullView& hullA, const ShapeHullView& hullB,
                  const Matrix3x4& poseA, const Matrix3x4& poseB, float* depth) {
    float lowA = 0.0f;
    float highA = 0.0f;
    float lowB = 0.0f;
    float highB = 0.0f;
    projectHull(hullA, poseA, axis, lowA, highA);
    projectHull(hullB, poseB, axis, lowB, highB);
    if (lowB > highA || highB < lowA) {
        return false;
    }
    if (depth != nullptr) {
        const float d1 = highA - lowB;
        const float d2 = highB - lowA;
        if (d1 < 0.0f || d2 < 0.0f) {
            reportInvalidOperation("hull overlap depth is not a number", __FILE__, __LINE__);
        }
        *depth = std::fmin(d1, d2);
    }
    return true;
}

bool segmentOverlapsBox(const Matrix3x4& pose, const Vector3& p0, const Vector3& p1, const Vector3& boxMin,
                        const Vector3& boxMax) {
    Vector3 a;
    Vector3 b;
    pose.transformPointInto(p0, a);
    pose.transformPointInto(p1, b);
    // The box becomes a centre and half extents, and the segment a midpoint relative to that
    // centre and a half vector, so each test below compares one distance with a sum of radii.
    const float centre[3] = {0.5f * (boxMin.x + boxMax.x), 0.5f * (boxMin.y + boxMax.y),
                             0.5f * (boxMin.z + boxMax.z)};
    const float extent[3] = {0.5f * (boxMax.x - boxMin.x), 0.5f * (boxMax.y - boxMin.y),
                             0.5f * (boxMax.z - boxMin.z)};
    const float mid[3] = {0.5f * (a.x + b.x) - centre[0], 0.5f * (a.y + b.y) - centre[1],
                          0.5f * (a.z + b.z) - centre[2]};
    const float half[3] = {0.5f * (b.x - a.x), 0.5f * (b.y - a.y), 0.5f * (b.z - a.z)};
    const float reach[3] = {std::fabs(half[0]), std::fabs(half[1]), std::fabs(half[2])};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(mid[i]) > extent[i] + reach[i]) {
            return false;
        }
    }
    // The segment's direction crossed with each box axis.
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        // For the box [-1, 1] on all axes and the segment (3, 0, 0) to (0, 3, 0), the box axes
        // find no gap (1.5 against 1 + 1.5), but the cross product with z gives 4.5 against 3 and
        // separates. A zero-length segment makes both sides 0, leaving the decision to the box
        // axes.
        if (std::fabs(mid[j] * half[k] - mid[k] * half[j]) > extent[j] * reach[k] + extent[k] * reach[j]) {
            return false;
        }
    }
    return true;
}

bool findSeparatingAxis(const ShapeHullView& hullA, const ShapeHullView& hullB, const Matrix3x4& poseA,
                        const Matrix3x4& poseB, PairTestScratch& scratch, HullAxisSearch& out) {
    Vector3 direction;
    // Points from A to B: A's faces are chosen along it and B's along its opposite.
    worldCentre(hullB, poseB).subtractInto(direction, worldCentre(hullA, poseA));
    FaceAxes facesA;
    if (!testPolygonAxes(hullA, poseA, hullB, poseB, direction, facesA)) {
        return false;
    }
    Vector3 opposite;
    direction.negatedInto(opposite);
    FaceAxes facesB;
    if (!testPolygonAxes(hullB, poseB, hullA, poseA, opposite, facesB)) {
        return false;
    }
    out.bestFaceA = facesA.face;
    out.bestFaceB = facesB.face;
    out.kind = kHullAxisFaceA;
    out.depth = facesA.depth;
    out.axis = facesA.axis;
    // Strict, so A's face wins a tie; the edge stage also has to beat the face depth outright.
    if (facesB.depth < facesA.depth) {
        out.kind = kHullAxisFaceB;
        out.depth = facesB.depth;
        out.axis = facesB.axis;
    }

    // The edge stage.
    scratch.edgeDirectionsA.clear();
    scratch.edgeDirectionsB.clear();
    // Each relative pose serves twice: to carry one hull's edges into the other's box, and to
    // carry the other way's reference plane.
    const Matrix3x4 aInB = relativePose(poseB, poseA);
    const Matrix3x4 bInA = relativePose(poseA, poseB);
    // Without polygons there is no best face to index for the reference plane; both lists then
    // stay empty and the pair loop does nothing.
    if (hullA.polygonCount() != 0 && hullB.polygonCount() != 0) {
        collectEdgeDirections(scratch.edgeDirectionsA, facesA, hullA, poseA, aInB, hullBounds(hullB),
                              planeInFrame(hullB.polygon(facesB.face).plane, bInA));
        collectEdgeDirections(scratch.edgeDirectionsB, facesB, hullB, poseB, bInA, hullBounds(hullA),
                              planeInFrame(hullA.polygon(facesA.face).plane, aInB));
    }
    for (uint32_t i = 0; i < scratch.edgeDirectionsA.size(); ++i) {
        for (uint32_t j = 0; j < scratch.edgeDirectionsB.size(); ++j) {
            Vector3 axis;
            scratch.edgeDirectionsA[i].crossInto(axis, scratch.edgeDirectionsB[j]);
            if (std::fabs(axis.x) < kDegenerateEdgeCrossEpsilon &&
                std::fabs(axis.y) < kDegenerateEdgeCrossEpsilon &&
                std::fabs(axis.z) < kDegenerateEdgeCrossEpsilon) {
                continue;
            }
            // Crossing two unit vectors gives the sine of their angle as length, so normalising is
            // what makes this depth comparable with the face depths.
            axis.normalize();
            float depth = 0.0f;
            if (!testHullAxis(axis, hullA, hullB, poseA, poseB, &depth)) {
                return false;
            }
            if (depth < out.depth) {
                out.depth = depth;
                out.axis = axis;
                out.kind = kHullAxisEdges;
            }
        }
    }
    return true;
}

bool hullsOverlap(const ShapeHullView& hullA, const ShapeHullView& hullB, const Matrix3x4& poseA,
                  const Matrix3x4& poseB, PairTestScratch& scratch) {
    Vector3 centres;
    worldCentre(hullB, poseB).subtractInto(centres, worldCentre(hullA, poseA));
    // A quick way out for distant hulls. The axis is not normalised, which is fine because no
    // depth is asked for.
    if (!testHullAxis(centres, hullA, hullB, poseA, poseB, nullptr)) {
        return false;
    }
    if (hullA.polygonCount() == 0 || hullB.polygonCount() == 0) {
        return false;
    }
    HullAxisSearch search;
    if (!findSeparatingAxis(hullA, hullB, poseA, poseB, scratch, search)) {
        return false;
    }
    Vector3 axis = search.axis;
    // The search may return a normal of B or a cross product of either sign; the face choices
    // below need the axis to point from A to B.
    if (axis.dot(centres) < 0.0f) {
        axis.set(-axis.x, -axis.y, -axis.z);
    }
    Vector3 opposite;
    axis.negatedInto(opposite);
    uint32_t edgeUsed = 0;
    uint32_t faceA = 0;
    uint32_t faceB = 0;
    // The hull whose own normal gave the axis is asked for its best face, the other for its best
    // feature face; an edge axis belongs to neither, so both use the latter. The edge result in
    // edgeUsed is not read.
    switch (search.kind) {
    case kHullAxisFaceA:
        faceA = hullA.bestFace(axis, &poseA);
        faceB = hullB.bestFeatureFace(opposite, &poseB, edgeUsed);
        break;
    case kHullAxisFaceB:
        faceA = hullA.bestFeatureFace(axis, &poseA, edgeUsed);
        faceB = hullB.bestFace(opposite, &poseB);
        break;
    default:
        faceA = hullA.bestFeatureFace(axis, &poseA, edgeUsed);
        faceB = hullB.bestFeatureFace(opposite, &poseB, edgeUsed);
        break;
    }
    if (faceA >= hullA.polygonCount() || faceB >= hullB.polygonCount()) {
        return false;
    }
    const TouchFace touchA = touchFaceOf(hullA, faceA, poseA);
    const TouchFace touchB = touchFaceOf(hullB, faceB, poseB);
    // fabs because only the angle between the face normal and the axis line counts, not the side
    // it faces.
    const float alignedA = std::fabs(rotated(poseA.rotation, touchA.plane.normal).dot(axis));
    const float alignedB = std::fabs(rotated(poseB.rotation, touchB.plane.normal).dot(axis));
    const Matrix3x4 aInB = relativePose(poseB, poseA);
    const Matrix3x4 bInA = relativePose(poseA, poseB);
    Vector3 witness;
    // The better aligned face goes first, A on a tie. Faces, axis sign and relative poses have to
    // be swapped together, or the test would mix the two frames.
    if (alignedB > alignedA) {
        return faceFaceTouchTest(touchB, touchA, opposite, bInA, aInB, witness);
    }
    return faceFaceTouchTest(touchA, touchB, axis, aInB, bInA, witness);
}

} // namespace vireo::physicssdk
