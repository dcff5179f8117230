#pragma once
// The SDK's shape kinds, as a shape record and PhysicsShape::type give them (the low level numbers its
// geometry kinds apart).

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kShapeTypePlane = 0;
inline constexpr int32_t kShapeTypeSphere = 1;
inline constexpr int32_t kShapeTypeBox = 2;
inline constexpr int32_t kShapeTypeCapsule = 3;
inline constexpr int32_t kShapeTypeWheel = 4;
inline constexpr int32_t kShapeTypeConvexMesh = 5;
inline constexpr int32_t kShapeTypeTriangleMesh = 6;
inline constexpr int32_t kShapeTypeHeightField = 7;
// A record that only owns shapes (an actor without geometry of its own).
inline constexpr int32_t kShapeTypeOwnerOnly = 9;

} // namespace vireo::physicssdk
