#pragma once
// The SDK's shape kinds, as a shape record and PhysicsShape::type give them (the low level numbers its
// geometry kinds apart).

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kShapePlane = 0;
inline constexpr int32_t kShapeSphere = 1;
inline constexpr int32_t kShapeBox = 2;
inline constexpr int32_t kShapeCapsule = 3;
inline constexpr int32_t kShapeWheel = 4;
inline constexpr int32_t kShapeConvex = 5;
inline constexpr int32_t kShapeTriangleMesh = 6;
inline constexpr int32_t kShapeHeightfield = 7;
// A record that only owns shapes (an actor without geometry of its own).
inline constexpr int32_t kShapeOwnerOnly = 9;

} // namespace vireo::physicssdk
