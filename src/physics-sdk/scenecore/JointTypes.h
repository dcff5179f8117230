#pragma once
// The ten joint types (the joint descriptor's type word and the core joint's), shared by the scene core's
// joint creation, the simulation library's core joint classes and the object layer's joint objects.

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kJointTypeSlider = 0;
inline constexpr int32_t kJointTypeHinge = 1;
inline constexpr int32_t kJointTypeCylindrical = 2;
inline constexpr int32_t kJointTypeSpherical = 3;
inline constexpr int32_t kJointTypePointOnLine = 4;
inline constexpr int32_t kJointTypePointInPlane = 5;
inline constexpr int32_t kJointTypeDistance = 6;
inline constexpr int32_t kJointTypePulley = 7;
inline constexpr int32_t kJointTypeFixed = 8;
inline constexpr int32_t kJointTypeSixAxis = 9;
inline constexpr int32_t kJointTypeCount = 10;

} // namespace vireo::physicssdk
