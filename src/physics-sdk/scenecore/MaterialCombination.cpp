/*
 * Turns two material records into contact friction, restitution and friction directions. The
 * index-based functions unpack a material pair, look up both records and hand them to the
 * record-based ones. Contact preparation then splits: without an anisotropic material both
 * directions share one coefficient pair, otherwise one material leads and its axis, turned into
 * world space, sets the directions. The scene is only read for its materials, and the friction
 * scales come from the SDK parameter table on each call.
 */
#include "physics-sdk/scenecore/MaterialCombination.h"

#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Below this length the cross product of the anisotropy axis and the contact normal counts as zero: the
// axis is parallel to the normal and gives no direction in the contact plane.
constexpr float kFrictionDirectionEpsilon = 1e-6f;

float materialFloatOfWord(uint32_t word) {
    float value;
    static_assert(sizeof(float) == sizeof(uint32_t));
    // Copies the bits instead of converting the number: the word 0x3F800000 becomes 1.0, where a
    // cast would give 1065353216.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

float materialDynamicScale() {
    return getSdkParameterTable().values[kParamDynamicFrictionScale];
}

float materialStaticScale() {
    return getSdkParameterTable().values[kParamStaticFrictionScale];
}

// The coefficients of an isotropic pair (steps 2 to 5 of the combination): flags are the caller's.
void materialCombineIsotropic(const MaterialRecord& a, const MaterialRecord& b, FrictionParameters& out) {
    // One mode serves both dynamic and static friction. With mode average and scales of 1, dynamic
    // 0.4 and 0.8 give 0.6, static 0.5 and 0.6 give 0.55, and the static value is then raised to
    // 0.6.
    const int32_t mode = selectCombineMode(a.frictionCombineMode, b.frictionCombineMode);
    const float dynamic =
        combineMaterialValues(a.dynamicFriction, b.dynamicFriction, mode) * materialDynamicScale();
    // Only negative results are cut off; unlike V on the anisotropic path, there is no upper limit
    // here.
    out.dynamicFrictionU = dynamic < 0.0f ? 0.0f : dynamic;
    const float staticValue =
        combineMaterialValues(a.staticFriction, b.staticFriction, mode) * materialStaticScale();
    // Static friction is never below dynamic friction.
    out.staticFrictionU = out.dynamicFrictionU > staticValue ? out.dynamicFrictionU : staticValue;
    out.dynamicFrictionV = out.dynamicFrictionU;
    out.staticFrictionV = out.staticFrictionU;
}

void materialPerpendicularDirections(const Vector3& normal, Vector3& direction1, Vector3& direction2) {
    buildPerpendicularAxes(normal, direction1, direction2);
}

// The friction directions after an anisotropic combination: across the anisotropy axis when it leaves the
// normal, else any two with U and V replaced by their means.
void materialFrictionDirections(const Vector3& normal, FrictionParameters& out, Vector3& direction1,
                                Vector3& direction2) {
    out.frictionAxis.crossProductInto(direction1, normal);
    const float length = std::sqrt(direction1.dot(direction1));
    // For a unit axis and normal the length is the sine of the angle between them, so this test
    // also keeps the division below away from zero.
    if (length > kFrictionDirectionEpsilon) {
        direction1.scaleInPlace(1.0f / length);
        // The normal and direction1 are perpendicular unit vectors, so this product needs no
        // normalising.
        normal.crossProductInto(direction2, direction1);
        out.frictionFlags |= kFrictionAnisotropic;
        return;
    }
    materialPerpendicularDirections(normal, direction1, direction2);
    // With no usable axis, U and V cannot be told apart: dynamic 0.8 and 0.2 become 0.5 for both.
    // Averaging keeps static at or above dynamic, and the anisotropic flag stays clear.
    const float dynamic = 0.5f * (out.dynamicFrictionU + out.dynamicFrictionV);
    const float staticValue = 0.5f * (out.staticFrictionU + out.staticFrictionV);
    out.dynamicFrictionU = out.dynamicFrictionV = dynamic;
    out.staticFrictionU = out.staticFrictionV = staticValue;
}

// Which material of an anisotropic pair leads, then its combination and the directions.
void materialPrepareAnisotropic(const MaterialShapePair& shapes, const MaterialRecord& a,
                                const MaterialRecord& b, const Vector3& normal, FrictionParameters& out,
                                Vector3& direction1, Vector3& direction2) {
    // The mask drops the anisotropic bit, which is set again only if the axis yields a direction:
    // 0x1 and 0x21 give 0x20 here.
    out.frictionFlags = (a.materialFlags | b.materialFlags) & kMaterialComboPassedFlags;
    bool chooseA;
    if (b.materialFlags == 0) {
        chooseA = true;
    } else if (a.materialFlags == 0) {
        chooseA = false;
    } else {
        // The more anisotropic one leads; a tie goes to the second.
        chooseA = std::fabs(a.dynamicFriction - a.dynamicFrictionV) >
                  std::fabs(b.dynamicFriction - b.dynamicFrictionV);
    }
    // The rotation must belong to the shape carrying the leading material, because the axis is
    // stored in that shape's space.
    if (chooseA) {
        combineAnisotropicFriction(shapes.rotation[0], a, b, out);
    } else {
        combineAnisotropicFriction(shapes.rotation[1], b, a, out);
    }
    materialFrictionDirections(normal, out, direction1, direction2);
}

} // namespace

MaterialRecord materialRecordOf(const MaterialCoreDescriptor& d) {
    MaterialRecord r;
    r.dynamicFriction = d.coefficients[0];
    r.staticFriction = d.coefficients[1];
    r.restitution = d.coefficients[2];
    r.dynamicFrictionV = d.coefficients[3];
    r.staticFrictionV = d.coefficients[4];
    // The direction's x is already a float, while y and z are stored as raw words holding float
    // bits.
    r.anisotropyDirection.set(d.scale, materialFloatOfWord(d.words[0]), materialFloatOfWord(d.words[1]));
    r.materialFlags = d.flags;
    r.frictionCombineMode = static_cast<int32_t>(d.moreWords[0]);
    r.restitutionCombineMode = static_cast<int32_t>(d.moreWords[1]);
    return r;
}

MaterialRecord lookupMaterialRecord(SceneCore& scene, uint16_t index) {
    const MaterialCoreDescriptor* d = scene.getMaterialParameters(index);
    if (d == nullptr) {
        // An unknown index falls back to material 0, and if that is absent too, to a
        // default-constructed descriptor, so callers always get a record.
        d = scene.getMaterialParameters(0);
    }
    return materialRecordOf(d != nullptr ? *d : MaterialCoreDescriptor{});
}

MaterialShapePair materialShapePairOf(ShapeCore* first, ShapeCore* second) {
    MaterialShapePair pair;
    ShapeCore* shapes[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const Matrix3x4* pose = shapes[i] != nullptr ? shapes[i]->getGlobalPose() : nullptr;
        if (pose != nullptr) {
            pair.rotation[i] = pose->rotation;
        } else {
            // With identity, a material's direction is taken as already being in world space.
            pair.rotation[i].setIdentity();
        }
    }
    return pair;
}

int32_t selectCombineMode(int32_t modeA, int32_t modeB) {
    // The result does not depend on the order of the materials: average (0) against multiply (2)
    // gives multiply either way.
    return modeA > modeB ? modeA : modeB;
}

float combineMaterialValues(float a, float b, int32_t mode) {
    switch (mode) {
    case kCombineAverage:
        return (a + b) * 0.5f;
    case kCombineMinimum:
        return a < b ? a : b;
    case kCombineMultiply:
        return a * b;
    // For 0.2 and 0.8 the cases above give 0.5, 0.2 and 0.16. This one gives 0.8 and also takes
    // modes outside the named range, negative ones included.
    default:
        return a > b ? a : b;
    }
}

float combineRestitution(const MaterialRecord& a, const MaterialRecord& b) {
    return combineMaterialValues(a.restitution, b.restitution,
                                 selectCombineMode(a.restitutionCombineMode, b.restitutionCombineMode));
}

void combineRestitutionByIndices(SceneCore& scene, uint32_t packedIndices, float& out) {
    // The narrowing cast keeps the low half: 0x00030001 names material 1 first and material 3
    // second.
    out = combineRestitution(lookupMaterialRecord(scene, static_cast<uint16_t>(packedIndices)),
                             lookupMaterialRecord(scene, static_cast<uint16_t>(packedIndices >> 16)));
}

void combineFriction(const MaterialRecord& a, const MaterialRecord& b, FrictionParameters& out) {
    // All bits survive here, the anisotropic one included, yet only the U coefficients of both
    // materials are read.
    out.frictionFlags = a.materialFlags | b.materialFlags;
    materialCombineIsotropic(a, b, out);
}

void combineFrictionByIndices(SceneCore& scene, uint32_t packedIndices, FrictionParameters& out) {
    combineFriction(lookupMaterialRecord(scene, static_cast<uint16_t>(packedIndices)),
                    lookupMaterialRecord(scene, static_cast<uint16_t>(packedIndices >> 16)), out);
}

void combineAnisotropicFriction(const Matrix3x3& shapeRotation, const MaterialRecord& m,
                                const MaterialRecord& other, FrictionParameters& out) {
    const bool otherAnisotropic = (other.materialFlags & kMaterialAnisotropic) != 0;
    // The other material has no say in the direction, so its two coefficients shrink to their
    // mean: 0.6 and 0.2 count as 0.4 against both U and V of the leading one.
    const float otherDynamic =
        otherAnisotropic ? 0.5f * (other.dynamicFriction + other.dynamicFrictionV) : other.dynamicFriction;
    const float otherStatic =
        otherAnisotropic ? 0.5f * (other.staticFriction + other.staticFrictionV) : other.staticFriction;
    shapeRotation.transformInto(m.anisotropyDirection, out.frictionAxis);
    const int32_t mode = selectCombineMode(m.frictionCombineMode, other.frictionCombineMode);
    const float dynamicScale = materialDynamicScale();
    const float staticScale = materialStaticScale();
    const float dynamicU = combineMaterialValues(m.dynamicFriction, otherDynamic, mode) * dynamicScale;
    const float dynamicV = combineMaterialValues(m.dynamicFrictionV, otherDynamic, mode) * dynamicScale;
    out.dynamicFrictionU = dynamicU < 0.0f ? 0.0f : dynamicU;
    // Along V the coefficient is also capped at one.
    out.dynamicFrictionV = std::clamp(dynamicV, 0.0f, 1.0f);
    const float staticU = combineMaterialValues(m.staticFriction, otherStatic, mode) * staticScale;
    const float staticV = combineMaterialValues(m.staticFrictionV, otherStatic, mode) * staticScale;
    out.staticFrictionU = out.dynamicFrictionU > staticU ? out.dynamicFrictionU : staticU;
    // Only dynamic V is capped, so static V may still exceed one.
    out.staticFrictionV = out.dynamicFrictionV > staticV ? out.dynamicFrictionV : staticV;
}

void prepareContactFriction(const MaterialShapePair& shapes, const MaterialRecord& a, const MaterialRecord& b,
                            const Vector3& normal, FrictionParameters& out, Vector3& direction1,
                            Vector3& direction2) {
    // The flags are not tested for anisotropy here; the caller has to know that one of the
    // materials is anisotropic.
    materialPrepareAnisotropic(shapes, a, b, normal, out, direction1, direction2);
}

void prepareContactFrictionByIndices(SceneCore& scene, const MaterialShapePair& shapes,
                                     uint32_t packedIndices, const Vector3& normal, FrictionParameters& out,
                                     Vector3& direction1, Vector3& direction2) {
    const MaterialRecord a = lookupMaterialRecord(scene, static_cast<uint16_t>(packedIndices));
    const MaterialRecord b = lookupMaterialRecord(scene, static_cast<uint16_t>(packedIndices >> 16));
    if (((a.materialFlags | b.materialFlags) & kMaterialAnisotropic) == 0) {
        // This branch leaves frictionAxis untouched and the anisotropic flag clear, so the axis
        // has meaning only when that flag is set.
        out.frictionFlags = (a.materialFlags | b.materialFlags) & kMaterialComboPassedFlags;
        materialCombineIsotropic(a, b, out);
        materialPerpendicularDirections(normal, direction1, direction2);
        return;
    }
    materialPrepareAnisotropic(shapes, a, b, normal, out, direction1, direction2);
}

} // namespace vireo::physicssdk
