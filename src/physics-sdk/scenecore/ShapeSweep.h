#pragma once
// What a sweep of a box or a capsule through the scene hands each candidate shape, and the hit it fills.
// The swept shape is always a box or a capsule (a sphere sweeps as a capsule of zero length). The shape
// kinds' sweep operations (ShapeCore::sweepBox, ShapeCore::sweepCapsule) convert every result to one
// convention: fraction is the travelled fraction of the motion vector, normal points from the static shape
// toward the swept one, point is the world contact point at the time of impact, and for triangle-based
// shapes triangleIndex is the collision mesh's triangle and faceIndex the same after the mesh's remap.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/primitives/WorldShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsShape;

// The fraction of a sweep hit not found yet: the SDK's large bound.
inline constexpr float kSweepNoHitDistance = 1.0e34f;

// One hit of a linear sweep: the fraction of the motion (kSweepNoHitDistance while none was found), the
// shape hit, the sweeping shape, the caller's user data, the hit triangle and face, the point and normal.
// The shape sweep operations write fraction, triangleIndex, faceIndex, point and normal; the rest is the
// scene query's.
struct SweepHit {
    float fraction = kSweepNoHitDistance;
    PhysicsShape* hitShape = nullptr;
    PhysicsShape* sweepShape = nullptr;
    void* userData = nullptr;
    uint32_t triangleIndex = 0;
    uint32_t faceIndex = 0;
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
};

// The query records: the caller's word, then the swept shape in world space.
struct BoxSweepQuery {
    uint32_t callerWord = 0;
    OrientedBox box;
};
struct CapsuleSweepQuery {
    uint32_t callerWord = 0;
    Capsule capsule;
};

} // namespace vireo::physicssdk
