/*
 * Mixes the descriptors of two materials into contact friction, restitution and friction
 * directions. The overloads taking a packed pair look both descriptors up in the scene and forward
 * to the descriptor versions, which choose a mix mode and leave the arithmetic to
 * mixMaterialValues. combineMaterialFrame builds on the friction version, then narrows its flags
 * and adds two directions in the contact plane. Nothing is stored between calls.
 */
#include "physics-sdk/geometry/MaterialCombination.h"

#include "physics-sdk/geometry/SceneCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Descriptor slots: five coefficients (dynamic friction, static friction, restitution, then the two
// frictions along the direction), the direction (scale and the two words), the flag word and the two mix
// modes (friction, restitution).
constexpr uint32_t kDynamicFriction = 0;
constexpr uint32_t kStaticFriction = 1;
constexpr uint32_t kRestitution = 2;
constexpr uint32_t kDynamicFrictionAlong = 3;
constexpr uint32_t kStaticFrictionAlong = 4;

// The larger mode number wins, so with average (0) on one side and product (2) on the other,
// frictions of 0.4 and 0.8 give 0.32 instead of 0.6.
uint32_t frictionMode(const MaterialCoreDescriptor& a, const MaterialCoreDescriptor& b) {
    return std::max(a.moreWords[0], b.moreWords[0]);
}

// A material without the directional flag offers its plain coefficient for the direction too, so
// it can be mixed with a directional one without special handling.
float directionalValue(const MaterialCoreDescriptor& m, uint32_t along, uint32_t plain) {
    return (m.flags & kMaterialComboDirectional) != 0 ? m.coefficients[along] : m.coefficients[plain];
}

// The direction's x is held as a float in scale, but y and z are float bits in integer words, so
// they are copied bytewise; a numeric conversion would give wrong values.
Vector3 directionOf(const MaterialCoreDescriptor& m) {
    Vector3 out;
    float y;
    float z;
    static_assert(sizeof(float) == sizeof(uint32_t));
    std::memcpy(&y, &m.words[0], sizeof(float));
    std::memcpy(&z, &m.words[1], sizeof(float));
    return out.set(m.scale, y, z);
}

} // namespace

float mixMaterialValues(uint32_t mode, float a, float b) {
    switch (mode) {
    case kMaterialMixAverage:
        return 0.5f * (a + b);
    case kMaterialMixMinimum:
        return std::min(a, b);
    case kMaterialMixProduct:
        return a * b;
    default:
        return std::max(a, b);
    }
}

void combineMaterialCoefficients(const MaterialCoreDescriptor& a, const MaterialCoreDescriptor& b,
                                 MaterialCoefficients& out) {
    // One mode serves all four frictions. The descriptor lists dynamic before static, whereas the
    // output has the static pair first, so the indices do not line up.
    const uint32_t mode = frictionMode(a, b);
    out.values[0] = std::max(
        0.0f, mixMaterialValues(mode, a.coefficients[kStaticFriction], b.coefficients[kStaticFriction]));
    out.values[1] = mixMaterialValues(mode, directionalValue(a, kStaticFrictionAlong, kStaticFriction),
                                      directionalValue(b, kStaticFrictionAlong, kStaticFriction));
    out.values[2] =
        mixMaterialValues(mode, a.coefficients[kDynamicFriction], b.coefficients[kDynamicFriction]);
    out.values[3] = mixMaterialValues(mode, directionalValue(a, kDynamicFrictionAlong, kDynamicFriction),
                                      directionalValue(b, kDynamicFrictionAlong, kDynamicFriction));
    out.flags = static_cast<uint8_t>((a.flags | b.flags) & 0xFF);
}

void combineMaterialCoefficients(SceneCore& scene, uint32_t packedPair, MaterialCoefficients& out) {
    // The low half names the first material: 0x00050002 means materials 2 and 5. The results are
    // dereferenced unchecked, so both indices must belong to materials the scene knows.
    const MaterialCoreDescriptor* a = scene.getMaterialParameters(static_cast<uint16_t>(packedPair));
    const MaterialCoreDescriptor* b = scene.getMaterialParameters(static_cast<uint16_t>(packedPair >> 16));
    combineMaterialCoefficients(*a, *b, out);
}

float combineMaterialScalar(const MaterialCoreDescriptor& a, const MaterialCoreDescriptor& b) {
    // Restitution has its own mode word, so a pair can average its friction and still take the
    // maximum restitution.
    return mixMaterialValues(std::max(a.moreWords[1], b.moreWords[1]), a.coefficients[kRestitution],
                             b.coefficients[kRestitution]);
}

float combineMaterialScalar(SceneCore& scene, uint32_t packedPair) {
    const MaterialCoreDescriptor* a = scene.getMaterialParameters(static_cast<uint16_t>(packedPair));
    const MaterialCoreDescriptor* b = scene.getMaterialParameters(static_cast<uint16_t>(packedPair >> 16));
    return combineMaterialScalar(*a, *b);
}

void combineMaterialFrame(const MaterialCoreDescriptor& a, const MaterialCoreDescriptor& b,
                          const Vector3& normal, MaterialCoefficients& out, Vector3 (&directions)[2]) {
    combineMaterialCoefficients(a, b, out);
    // Replaces the flags written by the call above and so has to follow it; for material flags
    // 0x11 and 0x20 the result is 0x30, without the directional bit.
    out.flags =
        static_cast<uint8_t>((a.flags | b.flags) & (kMaterialComboNoFriction | kMaterialComboRestricted));
    // When both materials are directional, the first one's direction is used, though the
    // directional coefficients of both have entered the mix.
    const MaterialCoreDescriptor* directional = (a.flags & kMaterialComboDirectional) != 0   ? &a
                                                : (b.flags & kMaterialComboDirectional) != 0 ? &b
                                                                                             : nullptr;
    Vector3 first{0.0f, 0.0f, 0.0f};
    if (directional != nullptr) {
        const Vector3 d = directionOf(*directional);
        // Removes the part of the direction that lies along the normal, which must have unit
        // length for this. With normal (0, 0, 1) and direction (1, 0, 1), along is 1 and (1, 0, 0)
        // remains.
        const float along = d.x * normal.x + d.y * normal.y + d.z * normal.z;
        first.set(d.x - along * normal.x, d.y - along * normal.y, d.z - along * normal.z);
    }
    const float length = std::sqrt(first.x * first.x + first.y * first.y + first.z * first.z);
    // Catches a pair without a directional material, where first is still zero, and a direction
    // nearly parallel to the normal; dividing by such a length would be meaningless. The negated
    // test also sends a NaN length here.
    if (!(length > 1e-6f)) {
        Vector3 second;
        buildPerpendicularAxes(normal, first, second);
        directions[0] = first;
        directions[1] = second;
        return;
    }
    first.set(first.x / length, first.y / length, first.z / length);
    directions[0] = first;
    // Normal cross first: (0, 0, 1) and (1, 0, 0) give (0, 1, 0). Both inputs are unit length and
    // perpendicular, so the result needs no normalising.
    directions[1].set(normal.y * first.z - normal.z * first.y, normal.z * first.x - normal.x * first.z,
                      normal.x * first.y - normal.y * first.x);
}

} // namespace vireo::physicssdk
