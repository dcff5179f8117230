#pragma once
// Axis-aligned boxes, planes and spheres, and the pure functions over them that the culling,
// bounds and physics code share. Nothing here allocates, reports or keeps state.

#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

struct MinMaxBox;

// Covers center - extent to center + extent on each axis; extent is a non-negative half size.
struct CenterExtentBox {
    Vector3 center;
    Vector3 extent;

    CenterExtentBox& fromMinMax(const MinMaxBox& box);
    // Points on a face are inside.
    bool contains(const Vector3& p) const;
    // The eight corners; bit 0 of the index selects +x, bit 1 +y, bit 2 +z.
    Vector3* corners(Vector3 out[8]) const;
    // Grows the box to contain the point.
    void encapsulate(const Vector3& p);
};

// A box by its corners. The empty box has min = +infinity and max = -infinity on every axis.
struct MinMaxBox {
    Vector3 min;
    Vector3 max;

    void setEmpty();
    // True unless the box is in the empty state.
    bool isValid() const;
    MinMaxBox& setFromCenterExtent(const CenterExtentBox& box);
    // Grows the box by a point (component-wise minimum and maximum).
    void encapsulate(const Vector3& p);
    // The minimum-z face and then the maximum-z face, each a ring starting at minimum x and y.
    Vector3* cornersAsRings(Vector3 out[8]) const;
};

// Signed distance of p is dot(normal, p) + d; a point with a negative distance lies behind the plane.
struct Plane {
    Vector3 normal;
    float d;
};

struct BoundingSphere {
    Vector3 center;
    float radius;
};

// Squared distance from a point to a box (0 inside or on a face).
float sqrDistancePointToBox(const Vector3& p, const CenterExtentBox& box);
// The closest point of the box and its squared distance; a point inside is returned as it is.
void closestPointOnBox(const Vector3& p, const CenterExtentBox& box, Vector3& outPoint,
                       float& outSqrDistance);

// The box of a box transformed by an affine matrix (translation included, no divide).
CenterExtentBox& transformBox(const CenterExtentBox& box, const Matrix4x4& m, CenterExtentBox& out);
CenterExtentBox& transformBoxByPositionRotation(const CenterExtentBox& box, const Vector3& position,
                                                const Quaternion& rotation, CenterExtentBox& out);
// Undoes transformBoxByPositionRotation for a unit quaternion.
void inverseTransformBox(const CenterExtentBox& box, const Vector3& position, const Quaternion& rotation,
                         CenterExtentBox& out);
// The box of the eight transformed corners.
void transformBoxCorners(const CenterExtentBox& box, const Matrix4x4& m, CenterExtentBox& out);

// Union; an empty input gives the other box, two empty inputs an empty box.
MinMaxBox& unionMinMaxBoxes(MinMaxBox& out, const MinMaxBox& a, const MinMaxBox& b);
// Strict overlap: boxes that only touch do not overlap.
bool boxesOverlap(const CenterExtentBox& a, const CenterExtentBox& b);
// Inclusive: touching counts.
bool boxesTouch(const CenterExtentBox& a, const CenterExtentBox& b);
// Strict: a sphere that only touches the box does not intersect it.
bool sphereIntersectsBox(const CenterExtentBox& box, const BoundingSphere& sphere);

// False when the box lies wholly behind one of the selected planes (bit i of the mask selects plane i;
// bits 0 to 30 are used), else true (inside or crossing). A box whose farthest corner lies exactly on
// a plane is kept.
bool boxInsidePlanesMasked(const CenterExtentBox& box, const Plane* planes, uint32_t mask);
// The same over planes 0 to count - 1 (at most 31).
bool boxInsidePlanes(const Plane* planes, int count, const CenterExtentBox& box);
// The same test in four-wide arithmetic; the culling paths use it.
bool boxInsidePlanesFast(const CenterExtentBox& box, const Plane* planes, int count);
bool boxInsideFrustumPlanes(const CenterExtentBox& box, const Plane planes[6]);

// The smallest depth by which the point lies behind any plane, or 0 when it is behind none.
float depthBehindNearestPlane(const Vector3& p, const Plane* planes, int count);

} // namespace vireo
