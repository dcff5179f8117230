#pragma once
// The math operations scripts call: vectors (arc interpolation, orthonormal bases, bounded turns),
// quaternions (from-to, interpolation, inverse, Euler angles, angle and axis, look rotation), matrices
// (inverse, transpose, identity test, transform and projection builders), boxes (containment, distance,
// ray test), colour-space channels, the closest power of two, the one-bit test and gradient noise.

#include <cstdint>

namespace vireo {

// The closest power of two (the larger on a tie; 0 for 0); inputs above 2^31, whose next power does not
// fit in 32 bits, give 2^31.
uint32_t closestPowerOfTwo(uint32_t value);

// Noise in about [0, 1]: (gradientNoise2D + kScriptNoiseOffset) / kScriptNoiseScale.
inline constexpr float kScriptNoiseOffset = 1.0f;
inline constexpr float kScriptNoiseScale = 2.0f;
// The axis an angle-and-axis query gives for no rotation.
inline constexpr float kDefaultRotationAxis[3] = {1.0f, 0.0f, 0.0f};
inline constexpr char kLookRotationZeroLine[] = "A look rotation was asked for a zero forward vector";

void registerMathBindings();
// Also the quaternion rows that open the first networking unit.
void registerNetworkQuaternionBindings();

} // namespace vireo
