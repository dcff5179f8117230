#pragma once
// The shared numbers of the 2D physics: the bounds every script-set value is clamped to, the defaults of
// bodies, colliders and materials, and the substitutes of infinite query distances.

#include <cstdint>

namespace vireo {

// Small positive lower bound of masses, inertias, sizes and tunables; also the tolerance by which an
// interpolated transform counts as not moved.
inline constexpr float kPhysicsEpsilon = 0.00001f;
// Bounds of finite values (positions, angles, scales) that reach Box2D.
inline constexpr float kPhysicsValueMax = 1000000.0f;
inline constexpr float kPhysicsValueMin = -1000000.0f;
// Replaces an infinite query distance; also the upper bound of material values.
inline constexpr float kPlanarHugeValue = 100000.0f;
// A query over an infinite distance reports fractions of kPlanarHugeValue multiplied by this, so that they
// stay comparable with the fractions of long finite queries.
inline constexpr float kPlanarQueryLongDistanceScale = 1.0f / 100000.0f;

// Gravity y of the settings' reset and of the world a module start creates.
inline constexpr float kPlanarDefaultGravityY = -9.81f;
inline constexpr float kDefaultFriction = 0.4f;
inline constexpr float kDefaultAngularDamping = 0.05f;
// Default circle radius (and the end x of a default edge).
inline constexpr float kDefaultHalfSize = 0.5f;

// Polygon acceptance: any polygon passing these is accepted by b2PolygonShape::Set of the vendored build,
// whose weld distance is half the linear slop (0.0025) and which needs a hull of positive area.
inline constexpr float kPolygonWeldDistanceSquared = 0.0025f * 0.0025f;
inline constexpr float kPolygonMinEdgeLengthSquared = 0.0025f * 0.0025f;
inline constexpr float kPolygonMinArea = 1.1920929e-07f;

// Degrees to radians and back.
inline constexpr float kPlanarDegreesToRadians = 3.14159265358979f / 180.0f;
inline constexpr float kPlanarRadiansToDegrees = 180.0f / 3.14159265358979f;

// Memory label of the 2D physics' arrays (the layer matrix, contact events, fixture lists).
inline constexpr int32_t kMemLabelPlanarPhysics = 58;

// The layers of the layer matrix and of query masks.
inline constexpr int32_t kPlanarLayerCount = 32;

} // namespace vireo
