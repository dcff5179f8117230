#pragma once
// Whether two convex faces, one of each hull, touch: the vertices of one face projected into the other
// face's polygon (along the separating axis for the first face's vertices, straight down the other's
// normal for the second's), then every edge of the second face crossed against every edge of the first.
// A pure function: no allocation beyond stack arrays, no state.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// n.direction strictly inside (-band, band) makes a ray parallel to a plane.
inline constexpr float kRayPlaneParallelBand = 1.0e-7f;

// One face: its vertex count, the hull's vertices (hull frame), the face's vertex numbers in polygon order,
// its plane (hull frame) and the hull's pose.
struct TouchFace {
    uint32_t count;
    const Vector3* vertices;
    const uint8_t* indices;
    const Matrix3x4* pose;
    Plane plane;
};

// relativeA takes A's frame into B's, relativeB B's frame into A's; axis points from A towards B. True
// with the world witness point written.
bool faceFaceTouchTest(const TouchFace& faceA, const TouchFace& faceB, const Vector3& axis,
                       const Matrix3x4& relativeA, const Matrix3x4& relativeB, Vector3& witness);

// t = (n.origin + d) / (n.direction); parallel (false, t = 0) inside the band.
bool rayPlaneParameter(const Vector3& origin, const Vector3& direction, const Plane& plane, float& t);
// The crossing test tuned for convex polygons: a second crossing to one side answers outside at once.
bool pointInConvexPolygon2D(uint32_t count, const float (*points)[2], float y, float x);
// The edge p0-p1 against the edge q0-q1 moved along v, with the caller's plane through q's edge: true with
// the meeting point when p's edge crosses the plane at a point that, moved back along v by h >= 0, lies
// strictly between q0 and q1.
bool edgeCrossesEdgeAlongDirection(const Vector3& p0, const Vector3& p1, const Plane& plane,
                                   const Vector3& q0, const Vector3& q1, const Vector3& v, Vector3& point);

} // namespace vireo::physicssdk
