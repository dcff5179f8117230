#pragma once
// The engine's small deterministic random number generator: a four-word xorshift128 state with a seeding
// rule and samplers for numbers, directions and points in simple shapes. Every sampler advances the state by
// a fixed number of steps, so two generators seeded alike give identical sequences of samples. Particle
// modules keep one each; scripts share one process-wide generator.

#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// The unit scale of the 23-bit mantissa draw (so a draw lies in [0, 1)), one full turn in radians and the
// exponent that makes sphere samples uniform by volume.
inline constexpr double kRandomUnitScale = 1.0 / 8388608.0;
inline constexpr float kRandomFullTurn = 6.28318530717958647692f;
inline constexpr float kRandomOneThird = 1.0f / 3.0f;
// The multiplier of the seeding rule.
inline constexpr uint32_t kRandomSeedMultiplier = 0x6C078965u;

struct RandomGenerator {
    // The seed-0 state.
    uint32_t x = 0;
    uint32_t y = 1;
    uint32_t z = 0x6C078966u;
    uint32_t w = 0x714ACB3Fu;

    void seed(uint32_t value);
    // One step; the new w.
    uint32_t nextUInt32();
    // One step: the new w's low 23 bits as a unit number in [0, 1).
    float nextFloat();
    // One step: b (1 - u) + a u.
    float rangeFloat(float a, float b);
    // One step (none when a = b): a value in [a, b) for a < b and in (b, a] for a > b.
    int32_t rangeInt(int32_t a, int32_t b);
    // Two steps.
    Vector3 onUnitSphere();
    // One step.
    Vector2 onUnitCircle();
    // Three steps.
    Vector3 inUnitSphere();
    // Two steps.
    Vector2 inUnitCircle();
    // Three steps: the first serves z, the third x.
    Vector3 inBox(const Vector3& halfExtents);
    // Two steps: barycentric weights of a point in a triangle.
    Vector3 inTriangle();
    // Three steps: barycentric weights of a point on one of the triangle's edges.
    Vector3 onTriangleEdge();
    // Three steps: between the inner fraction of the ellipsoid and its surface, uniform by volume.
    Vector3 inEllipsoid(const Vector3& radii, float innerFraction);
};

} // namespace vireo
