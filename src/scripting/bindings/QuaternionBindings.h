#pragma once
// The quaternion operations scripts call that open the first networking unit: angle and axis both ways,
// the look rotation, Euler angles and the clamped linear interpolation.

namespace vireo {

// The axis an angle-and-axis query gives for no rotation.
inline constexpr float kDefaultRotationAxis[3] = {1.0f, 0.0f, 0.0f};
inline constexpr char kLookRotationZeroLine[] = "A look rotation was asked for a zero forward vector";

// The unit's registration function; its name is the unit's place in the networking units (the first).
void registerNetworkQuaternionBindings();

} // namespace vireo
