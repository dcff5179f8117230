#pragma once
// The math operations scripts call: vectors (arc interpolation, orthonormal bases, bounded turns),
// quaternions (from-to, interpolation, inverse, from Euler angles), matrices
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

void registerMathBindings();

} // namespace vireo
