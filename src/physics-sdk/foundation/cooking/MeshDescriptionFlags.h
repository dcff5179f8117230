#pragma once
// The triangle flags of a mesh description, shared by the cooking calls and the mass computation.

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kMeshFlagFlipNormals = 1;  // a triangle's indices are taken first, third, second
inline constexpr uint32_t kMeshFlag16BitIndices = 2; // triangle indices are 16-bit, else 32-bit

} // namespace vireo::physicssdk
