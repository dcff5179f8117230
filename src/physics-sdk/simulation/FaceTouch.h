#pragma once
// Whether two convex faces, one of each hull of a convex pair, touch, with one witness point in world
// space: the last step of the hull overlap test once its separating-axis search has found the axis of
// least overlap and each hull's face most aligned with it. Each face is worked in the other's plane: a
// vertex of A below B's plane is moved along the axis onto it and tested inside B's polygon, a vertex of B
// below A's plane is tested inside A's polygon directly, and last the edges of B are swept along A's
// normal against the edges of A. Pure functions: stack arrays only, no state.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// n . direction strictly inside (-band, band) counts as a ray parallel to the plane.
inline constexpr float kRayPlaneParallelBand = 1.0e-6f;

// One face: its vertex count, its hull's vertices (hull-local), its one-byte vertex indices in polygon
// order, its plane (hull-local, outward) and its hull's pose.
struct TouchFace {
    uint32_t count;
    const Vector3* vertices;
    const uint8_t* indices;
    const Matrix3x4* pose;
    Plane plane;
};

// A 2D point of a face basis.
struct FacePoint2D {
    float x;
    float y;
};

// True with witness (world space) when the faces touch. axis is the separating-axis search's world axis
// (along which A's face looks towards B); relativeA takes A's frame into B's, relativeB B's into A's.
bool faceFaceTouchTest(const TouchFace& a, const TouchFace& b, const Vector3& axis,
                       const Matrix3x4& relativeA, const Matrix3x4& relativeB, Vector3& witness);
// t = (n . origin + d) / (n . direction), true; for a ray parallel to the plane t = 0 and false.
bool rayPlaneParameter(const Vector3& origin, const Vector3& direction, const Plane& plane, float& t);
// The crossing test of a convex polygon: whether (x, y) lies inside the count points. A second crossing of
// the ray towards +x answers outside at once.
bool pointInConvexPolygon2D(uint32_t count, const FacePoint2D* points, float y, float x);

} // namespace vireo::physicssdk
