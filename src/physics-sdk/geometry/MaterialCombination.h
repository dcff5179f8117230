#pragma once
// How the materials of two touching shapes combine into the values of their contacts: four friction
// coefficients (static along the first friction direction, static along the second, dynamic along the
// first, dynamic along the second; the contact points' float properties 7 to 10) with a flag byte
// (the two materials' flag words ORed: bit 0 directional friction, 0x10 no friction, 0x20 friction only
// along the first component), and one combined restitution. A material pair is packed as the first
// material's index in the low 16 bits and the second's in the high 16 bits.
//
// Friction and restitution each combine by the larger of the two materials' mix modes: 0 average, 1
// minimum, 2 product, 3 maximum.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/geometry/MaterialCore.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;

inline constexpr uint32_t kMaterialComboDirectional = 0x1;
inline constexpr uint32_t kMaterialComboNoFriction = 0x10;
inline constexpr uint32_t kMaterialComboRestricted = 0x20;

inline constexpr uint32_t kMaterialMixAverage = 0;
inline constexpr uint32_t kMaterialMixMinimum = 1;
inline constexpr uint32_t kMaterialMixProduct = 2;
inline constexpr uint32_t kMaterialMixMaximum = 3;

struct MaterialCoefficients {
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t flags = 0;
};

constexpr uint32_t packMaterialPair(uint16_t first, uint16_t second) {
    return uint32_t(first) | (uint32_t(second) << 16);
}

// The value of one mix of a and b; a mode past the last mixes as the maximum.
float mixMaterialValues(uint32_t mode, float a, float b);

void combineMaterialCoefficients(const MaterialCoreDescriptor& a, const MaterialCoreDescriptor& b,
                                 MaterialCoefficients& out);
void combineMaterialCoefficients(SceneCore& scene, uint32_t packedPair, MaterialCoefficients& out);
float combineMaterialScalar(const MaterialCoreDescriptor& a, const MaterialCoreDescriptor& b);
float combineMaterialScalar(SceneCore& scene, uint32_t packedPair);
// The directional variant: the coefficients, a flag byte of only bits 0x10 and 0x20, and two unit friction
// directions perpendicular to the normal (the first along the first directional material's direction,
// else any).
void combineMaterialFrame(const MaterialCoreDescriptor& a, const MaterialCoreDescriptor& b,
                          const Vector3& normal, MaterialCoefficients& out, Vector3 (&directions)[2]);

} // namespace vireo::physicssdk
