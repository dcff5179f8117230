#pragma once
// How the materials of two touching shapes combine into the values of their contacts: one restitution and
// the friction of the pair (static and dynamic coefficients along two directions U and V, the world U
// axis of an anisotropic pair, and a flag word), plus the two friction directions of a contact. Pure
// functions over two material records; the contact preparation calls them. A material pair is packed as
// the first shape's material index in the low 16 bits and the second's in the high 16 bits; an index past
// the scene's table names the default material.
//
// Values combine by the larger of the two materials' modes (`selectCombineMode`): maximum beats product,
// which beats minimum, which beats average. SDK parameters 5 and 6 scale every combined dynamic and static
// friction coefficient.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/MaterialCore.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;
class ShapeCore;

// Material flag word: the material's friction differs along its anisotropy direction.
inline constexpr uint32_t kMaterialAnisotropic = 0x1;
// Material and friction flags passed on to the contact preparation: no friction at all, and friction along
// the first component only.
inline constexpr uint32_t kMaterialComboNoFriction = 0x10;
inline constexpr uint32_t kMaterialComboRestricted = 0x20;
inline constexpr uint32_t kMaterialComboPassedFlags = kMaterialComboNoFriction | kMaterialComboRestricted;
// Friction flag word: the two friction directions come from frictionAxis.
inline constexpr uint32_t kFrictionAnisotropic = 0x1;

// Combine modes; every value past the last combines as the maximum.
inline constexpr int32_t kCombineAverage = 0;
inline constexpr int32_t kCombineMinimum = 1;
inline constexpr int32_t kCombineMultiply = 2;
inline constexpr int32_t kCombineMaximum = 3;

// SDK parameters that scale the combined coefficients.
inline constexpr uint32_t kParamDynamicFrictionScale = 5;
inline constexpr uint32_t kParamStaticFrictionScale = 6;

// One material as the combination reads it (the scene core keeps it as a MaterialCoreDescriptor, whose
// words hold the same fields in the same order).
struct MaterialRecord {
    float dynamicFriction;
    float staticFriction;
    float restitution;
    float dynamicFrictionV;
    float staticFrictionV;
    // The U direction, in the space of the shape that carries the material.
    Vector3 anisotropyDirection;
    uint32_t materialFlags;
    int32_t frictionCombineMode;
    int32_t restitutionCombineMode;
};

MaterialRecord materialRecordOf(const MaterialCoreDescriptor& descriptor);
// The record of a material index of the scene; an index past the table gives the default material.
MaterialRecord lookupMaterialRecord(SceneCore& scene, uint16_t index);

struct FrictionParameters {
    float staticFrictionU = 0.0f;
    float staticFrictionV = 0.0f;
    float dynamicFrictionU = 0.0f;
    float dynamicFrictionV = 0.0f;
    // World U direction; written only on the anisotropic path.
    Vector3 frictionAxis{0.0f, 0.0f, 0.0f};
    uint32_t frictionFlags = 0;
};

// The world rotations of a contact's two shapes, in the order of their materials.
struct MaterialShapePair {
    Matrix3x3 rotation[2];
};

// The pair of the two shapes' world rotations (identity for a missing shape).
MaterialShapePair materialShapePairOf(ShapeCore* first, ShapeCore* second);

constexpr uint32_t packMaterialPair(uint16_t first, uint16_t second) {
    return uint32_t(first) | (uint32_t(second) << 16);
}

int32_t selectCombineMode(int32_t modeA, int32_t modeB);
float combineMaterialValues(float a, float b, int32_t mode);

// The two restitutions by the larger restitution mode; neither scaled nor clamped.
float combineRestitution(const MaterialRecord& a, const MaterialRecord& b);
void combineRestitutionByIndices(SceneCore& scene, uint32_t packedIndices, float& out);

// Isotropic friction: the whole flag words ORed, U and V equal, dynamic at least 0 and static at least
// dynamic.
void combineFriction(const MaterialRecord& a, const MaterialRecord& b, FrictionParameters& out);
void combineFrictionByIndices(SceneCore& scene, uint32_t packedIndices, FrictionParameters& out);
// Anisotropic friction of material m (carried by the shape of the given world rotation) against other;
// frictionFlags is left as the caller set it.
void combineAnisotropicFriction(const Matrix3x3& shapeRotation, const MaterialRecord& m,
                                const MaterialRecord& other, FrictionParameters& out);
// A contact of which at least one material is anisotropic: the anisotropic material chosen, its friction
// and the two unit friction directions perpendicular to the normal (unit, world).
void prepareContactFriction(const MaterialShapePair& shapes, const MaterialRecord& a, const MaterialRecord& b,
                            const Vector3& normal, FrictionParameters& out, Vector3& direction1,
                            Vector3& direction2);
// Either case from a packed index pair; flags keep only the passed bits 0x10 and 0x20.
void prepareContactFrictionByIndices(SceneCore& scene, const MaterialShapePair& shapes,
                                     uint32_t packedIndices, const Vector3& normal, FrictionParameters& out,
                                     Vector3& direction1, Vector3& direction2);

} // namespace vireo::physicssdk
