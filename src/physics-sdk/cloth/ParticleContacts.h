#pragma once
// A cloth particle (a sphere of the cloth's half thickness) against one rigid shape: the resting test
// (does it touch now, and where must it go) and the swept test (the best contact along its move this
// step). Plane, sphere, box, capsule, convex mesh, triangle mesh and (swept only) heightfield shapes are
// handled; every other kind answers no contact.
//
// The swept record keeps the best contact over every shape it is passed through. Its hitTime encodes the
// kind: -1 none, (-1, 0) a proximity contact (-(gap / reach)), [0, 1) a swept hit at that fraction of the
// move, 1 or more a resting contact (the count averaged so far).

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class ShapeCore;

// The shape flag bits a recorded contact carries into hitShapeFlags.
inline constexpr uint32_t kParticleSweepShapeFlags = 0x40000 | 0x8000;

struct ParticleSweep {
    Vector3 start;
    Vector3 end;
    float radius;
    float reach;
    Vector3 hitPoint;
    Vector3 hitNormal;
    float hitTime;
    ShapeCore* hitShape;
    uint32_t hitShapeFlags;

    Vector3 pointAt(float t) const;
    // Always accepted; several resting contacts are averaged.
    void addRestingContact(const Vector3& point, const Vector3& normal, ShapeCore* shape);
    // Refused after a resting contact, outside [0, 1) or not earlier than a recorded hit.
    bool addSweptHit(float t, const Vector3& normal, ShapeCore* shape);
    // Refused after a hit, for a gap outside [0, reach] or not smaller than a recorded proximity.
    bool addProximity(float gap, const Vector3& point, const Vector3& normal, ShapeCore* shape);
    void copyFrom(const ParticleSweep& other) { *this = other; }
};

// start, end, radius and reach = radius, no hit.
void initParticleSweep(ParticleSweep& sweep, const Vector3& start, const Vector3& end, float radius);

// ---- the resting test ----

// True when the particle at position (world) with the radius touches the shape; then the corrected
// position and the unit surface normal (world).
bool collideParticleWithShape(ShapeCore& shape, const Vector3& position, float radius,
                              Vector3& correctedPosition, Vector3& normal);
// The per-kind tests in the shape's frame.
bool restingContactPlane(const Vector3& planeNormal, float planeDistance, const Vector3& p, float r,
                         Vector3& out, Vector3& normal);
bool restingContactSphere(float sphereRadius, const Vector3& p, float r, Vector3& out, Vector3& normal);
bool restingContactBox(const Vector3& halfExtents, const Vector3& p, float r, Vector3& out, Vector3& normal);
bool restingContactCapsule(float capsuleRadius, float halfHeight, const Vector3& p, float r, Vector3& out,
                           Vector3& normal);
// The closest point of triangle abc to the point.
Vector3 closestPointOnTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& point);

// ---- the swept test ----

// Records the best contact of the particle's move against the shape into the sweep; true when one was
// recorded. With useCurrentPoseOnly the shape is taken as resting at its current pose.
bool sweepParticleAgainstShape(ShapeCore& shape, ParticleSweep& sweep, bool useCurrentPoseOnly);

// The smallest root of a t^2 + b t + c in [lo, hi].
bool solveQuadraticInRange(float a, float b, float c, float lo, float hi, float& t);
// The first time in [0, 1] the moving sphere touches the segment p0 p1; the touched segment point.
bool sweepSphereAgainstEdge(const Vector3& start, const Vector3& move, float radius, const Vector3& p0,
                            const Vector3& p1, float& t, Vector3& point);
bool sweepSphereAgainstPoint(const Vector3& start, const Vector3& move, float radius, const Vector3& point,
                             float& t);
// Inclusive barycentric test of p against triangle abc, measured in the triangle's plane.
bool pointInTriangleBarycentric(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p);
// The ray (origin, direction; any length) against triangle abc: the crossing point and its parameter.
bool segmentTriangleCrossing(const Vector3& origin, const Vector3& direction, const Vector3& a,
                             const Vector3& b, const Vector3& c, Vector3& point, float& t);
// The ray's entry into the box (t = 0 and the origin when it starts inside).
bool rayBoxSlabs(const Vector3& origin, const Vector3& direction, const MinMaxBox& box, Vector3& point,
                 float& t);

} // namespace vireo::physicssdk
