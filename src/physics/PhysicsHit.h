#pragma once
// PhysicsHit: the hit record of the engine's ray casts and sweeps, whose collider is the engine Collider
// whose shape was hit (the shape's user data), and its conversions from the SDK's ray and sweep hits.

#include "math/Vector.h"
#include "physics/sdk/SdkHits.h"

#include <cstdint>

namespace vireo {

class Collider;

// The finite distance that stands for an infinite one in sweeps (rigid-body sweeps, capsule casts).
inline constexpr float kPhysicsSweepDistanceLimit = 1.0e5f;

struct PhysicsHit {
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
    uint32_t feature = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    Collider* collider = nullptr;
};

// A sweep hit as the engine's: distance = fraction x the distance the sweep was run over, no barycentric
// values, the collider from the hit shape.
PhysicsHit physicsHitFromSweep(const physicssdk::SweepHit& hit, float sweptDistance);
// A shape ray hit as the engine's, the collider from the hit shape.
PhysicsHit physicsHitFromRaycast(const physicssdk::RaycastHit& hit);

} // namespace vireo
